#pragma once
// The garage's hints pop-up: the hints the player has opened, one page each, the first new one
// shown first; paging marks a hint viewed.
#include "data/catalogue/ConstructorHintsManager.h"
#include "engine/kernel/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/ViewUI.h"

#include <memory>
#include <string>
#include <vector>

namespace Zelv::Garage {

class PopUpHint : public UI::WindowUI {
public:
    static constexpr double FRAME_TIME = 0.1;
    engine::Ref<engine::ui::Button> _uiButtonEmptyBack;  // the area around the panel
    engine::Ref<engine::ui::Button> _uiButtonBack;
    engine::Ref<engine::ui::Button> _uiButtonPrev;
    engine::Ref<engine::ui::Button> _uiButtonNext;
    engine::Ref<engine::ui::Text> _uiTextHeader;
    engine::Ref<engine::ui::Text> _uiTextInfo;
    engine::Ref<engine::ui::Image> _uiImageInfo;  // the picture, or the animation's current frame
    engine::Ref<engine::ui::Image> _sticker;      // its parent shows only for a hint with a sticker

    static void DeclareFields(engine::Fields<PopUpHint>& f);

    // Viewed hints in order, then opened hints not yet viewed, each once.
    static std::vector<std::string> Pages();
    // The sprite of a hint picture's address; empty when the art is not there.
    static std::string HintSprite(const std::string& address);
    void Open(bool isForce) override;
    void InitButtons() override;
    void SetHint(int index);
    int Page() const { return _currentHintIndex; }
    int PageCount() const { return int(_availableHints.size()); }
    // The page's frames, 0.1 s each on game time, round and round until stopped or hidden.
    static engine::Routine CoGIF(PopUpHint* self, std::vector<std::string> frames);

private:
    std::vector<std::string> _availableHints;  // the pages' hint ids in order
    int _currentHintIndex = 0;
    engine::RoutineHandle _coGIF;
};

}  // namespace Zelv::Garage
