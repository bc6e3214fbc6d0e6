#pragma once
// The title of one planet: its name, picture, biome icon and, when asked for, the stars earned on
// it out of those it offers. The missions window shows the selected planet with it; the star
// road's cell of a planet reward shows the planet the reward opens.
#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/GameLocations.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <string>

namespace Zelv::UI {

class PlanetTitleUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _planetName;
    engine::Ref<engine::GameObject> _planetProgressContainer;
    engine::Ref<engine::ui::Text> _planetProgressText;
    engine::Ref<engine::ui::Image> _planetSprite;
    engine::Ref<engine::ui::Image> _planetBiomeSprite;
    float _planetBiomSpriteAlphaMain = 1.f;
    float _planetBiomSpriteAlphaNew = 0.45f;
    engine::Ref<engine::ui::RectTransform> _rectTransform;

    static void DeclareFields(engine::Fields<PlanetTitleUI>& f);

    // Shows the location; the star progress box is shown exactly when isAvailable.
    void Init(const Data::GameLocationDataItem& location, bool isAvailable);

    // --- the star road's planet cell
    // Shows the location of the bundle's first mission, progress box hidden. False, with the error
    // line "PlanetTitleUI.InternalUpdateValues:: can't find DataItem for stars: <starCount>", when
    // the bundle names no mission or its location is not in the catalogue (the title is left as it was).
    bool InitFromReward(int starCount, const CompositeResource& bundle);
    // The cell's state: the biome icon takes the "new" alpha while the stage is reached and its
    // reward not given, the main alpha otherwise; the progress box stays hidden.
    void SetRewardState(bool starsEnough, bool isGiven);

    // "<earned>/<3 x campaign missions>" of a location in the loaded player progress.
    static std::string ProgressText(const Data::GameLocationDataItem& location);
    // The sprite of a location's picture ("Planets/<id>" for the shipped planets); empty without art.
    static std::string PlanetSprite(const Data::GameLocationDataItem& location);
};

// Registers the component kind for layouts.
void RegisterPlanetTitle();

}  // namespace Zelv::UI
