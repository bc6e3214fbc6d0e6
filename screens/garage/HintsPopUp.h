#pragma once
// The garage's hints pop-up: the hints the player has opened, one page each, the first new one
// shown first; paging marks a hint viewed.
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/ViewUI.h"

#include <string>
#include <vector>

namespace Zelv::Garage {

class PopUpHint : public UI::WindowUI {
public:
    static constexpr double FRAME_TIME = 0.1;
    engine::Ref<engine::ui::Text> _headerText;
    engine::Ref<engine::ui::Text> _bodyText;
    engine::Ref<engine::ui::Image> _picture;
    engine::Ref<engine::ui::Button> _prevButton;
    engine::Ref<engine::ui::Button> _nextButton;
    engine::Ref<engine::ui::Button> _backButton;

    static void DeclareFields(engine::Fields<PopUpHint>& f);

    // Viewed hints in order, then opened hints not yet viewed, each once.
    static std::vector<std::string> Pages();
    // The sprite of a hint picture's address; empty when the art is not there.
    static std::string HintSprite(const std::string& address);
    void Open(bool isForce) override;
    void InitButtons() override;
    void SetHint(int index);
    int Page() const { return _page; }
    int PageCount() const { return int(_pages.size()); }
    void Update() override;

private:
    std::vector<std::string> _pages;
    std::vector<std::string> _frames;
    int _page = 0;
    int _frame = 0;
    double _frameTime = 0;
};

}  // namespace Zelv::Garage
