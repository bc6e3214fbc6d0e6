#pragma once
// A speech bubble: a view with a header, an optional description and a button, that grows in when
// opened and shrinks away when closed; its button makes it wobble (shrink and regrow).
#include "engine/tween/Tween.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/ViewUI.h"

#include <string>

namespace Zelv::UI {

class BubbleSpeechViewUI : public ViewUI {
public:
    engine::Ref<engine::ui::Text> _uiTextHeader;
    engine::Ref<engine::ui::Text> _uiTextDescription;  // may be absent
    engine::Ref<engine::ui::Button> _uiButtonClose;
    float _openPrependInterval = 0;

    static void DeclareFields(engine::Fields<BubbleSpeechViewUI>& f);

    void SetInfo(const std::string& header, const std::string& description);
    void Open(bool isForce) override;
    void Close() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool Animating() const { return _sequence.IsActive(); }

private:
    void Wobble();
    void Kill();
    engine::tween::Sequence _sequence;
};

}  // namespace Zelv::UI
