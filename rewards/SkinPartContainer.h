#pragma once
// The look of a pilot-skin reward shared by the reward views and the wardrobe's rows: the localised
// skin title in white, no quantity, and the skin put on the view's own pilot figure.
#include "data/catalogue/SkinsManager.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "rover/race/PilotSkinner.h"

namespace Zelv::UI {

class BaseSkinPartContainerUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _uiTextSkinName;
    engine::Ref<engine::ui::Text> _uiTextQuantity;
    engine::Ref<Physics::BasePilotSkinner> SkinVariantSkinner;

    static void DeclareFields(engine::Fields<BaseSkinPartContainerUI>& f);
    // Nothing for no skin.
    virtual void SetSkinPartData(const Data::SkinPtr& skin);
    // The title drops in from (0, offset) to where it stood, fading in (clear until it starts).
    engine::tween::Sequence GetTitleJump(float offset, float duration);
};

}  // namespace Zelv::UI
