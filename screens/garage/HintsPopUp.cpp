#include "screens/garage/HintsPopUp.h"

#include "core/toolkit/TextPresets.h"
#include "data/catalogue/ConstructorHintsManager.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "ui/SpriteHelperUI.h"

#include <fmt/format.h>

#include <algorithm>

namespace Zelv::Garage {

using Presets::TextPresets;

void PopUpHint::DeclareFields(engine::Fields<PopUpHint>& f) {
    f.Include<UI::WindowUI>()
        .Add("_headerText", &PopUpHint::_headerText)
        .Add("_bodyText", &PopUpHint::_bodyText)
        .Add("_picture", &PopUpHint::_picture)
        .Add("_prevButton", &PopUpHint::_prevButton)
        .Add("_nextButton", &PopUpHint::_nextButton)
        .Add("_backButton", &PopUpHint::_backButton);
}

std::string PopUpHint::HintSprite(const std::string& address) { return UI::SpriteHelperUI::SpriteOfAsset(address); }

std::vector<std::string> PopUpHint::Pages() {
    std::vector<std::string> pages;
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return pages;
    auto add = [&](const std::string& id) {
        if (std::find(pages.begin(), pages.end(), id) == pages.end()) pages.push_back(id);
    };
    for (const auto& id : progress->ViewedHints.Value()) add(id);
    for (const auto& id : progress->OpenedHints.Value()) add(id);
    return pages;
}

void PopUpHint::Open(bool isForce) {
    _pages = Pages();
    int start = 0;
    if (auto* progress = Data::UserProgress::Instance()) {
        const auto& viewed = progress->ViewedHints.Value();
        for (size_t i = 0; i < _pages.size(); ++i)
            if (std::find(viewed.begin(), viewed.end(), _pages[i]) == viewed.end()) {
                start = int(i);
                break;
            }
    }
    UI::WindowUI::Open(isForce);
    SetHint(start);
}

void PopUpHint::InitButtons() {
    engine::Ref<PopUpHint> self(this);
    auto bind = [&](engine::ui::Button* b, std::function<void()> fn) {
        if (!b) return;
        auto token = b->onClick.Add(std::move(fn));
        engine::Ref<engine::ui::Button> ref(b);
        WindowActiveSubscriber.Add(engine::rx::Disposable::Create([ref, token] {
            if (auto* button = ref.Get()) button->onClick.Remove(token);
        }));
    };
    bind(_prevButton.Get(), [self] {
        if (auto* s = self.Get()) s->SetHint(s->_page - 1);
    });
    bind(_nextButton.Get(), [self] {
        if (auto* s = self.Get()) s->SetHint(s->_page + 1);
    });
    bind(_backButton.Get(), [self] {
        if (auto* s = self.Get()) s->OnBackButton();
    });
}

void PopUpHint::SetHint(int index) {
    const int n = int(_pages.size());
    // A pop-up opened with no hint shows an empty page instead of reading past the list.
    if (n == 0) {
        _page = 0;
        _frames.clear();
        if (auto* h = _headerText.Get()) h->SetText(TextPresets::GetLocalization(Presets::InGameText::HINT) + " 0/0");
        if (auto* b = _bodyText.Get()) b->SetText("");
        if (auto* p = _picture.Get()) p->GetGameObject()->SetActive(false);
        if (auto* b = _prevButton.Get()) b->GetGameObject()->SetActive(false);
        if (auto* b = _nextButton.Get()) b->GetGameObject()->SetActive(false);
        return;
    }
    _page = std::clamp(index, 0, n - 1);
    const std::string& id = _pages[size_t(_page)];
    if (auto* b = _prevButton.Get()) b->GetGameObject()->SetActive(_page > 0);
    if (auto* b = _nextButton.Get()) b->GetGameObject()->SetActive(_page < n - 1);
    if (auto* h = _headerText.Get())
        h->SetText(fmt::format("{} {}/{}", TextPresets::GetLocalization(Presets::InGameText::HINT), _page + 1, n));
    auto hint = Data::ConstructorHintsManager::Instance().FindItem<ConstructorHintDataItem>(id);
    // The hint's text is its long description; a hint the catalogue no longer holds shows its id's text.
    if (auto* b = _bodyText.Get()) b->SetText(TextPresets::GetLocalization(hint ? hint->LocalizationCodeFullAnnotation() : id));
    _frames.clear();
    if (hint)
        for (const auto& frame : hint->Frames())
            if (auto sprite = HintSprite(frame); !sprite.empty()) _frames.push_back(sprite);
    _frame = 0;
    _frameTime = 0;
    if (auto* p = _picture.Get()) {
        p->GetGameObject()->SetActive(!_frames.empty());
        if (!_frames.empty()) p->SetSprite(_frames.front());
    }
    if (auto* progress = Data::UserProgress::Instance()) progress->ViewHint(id);
}

void PopUpHint::Update() {
    if (_frames.size() < 2) return;
    _frameTime += engine::Time::deltaTime;
    while (_frameTime >= FRAME_TIME) {
        _frameTime -= FRAME_TIME;
        _frame = (_frame + 1) % int(_frames.size());
        if (auto* p = _picture.Get()) p->SetSprite(_frames[size_t(_frame)]);
    }
}

}  // namespace Zelv::Garage
