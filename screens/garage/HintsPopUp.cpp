/*
 * Builds the hint pop-up's page list from the player's progress and shows one page at a time with
 * its text, picture and sticker. Opening takes a snapshot of the hint ids and picks a starting
 * page; from then on the opening call and the previous and next buttons all go through SetHint,
 * which redraws the page and reports the hint as viewed. A picture with several frames is animated
 * by a routine that SetHint stops and replaces on each page change.
 */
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
        .Add("_uiButtonEmptyBack", &PopUpHint::_uiButtonEmptyBack)
        .Add("_uiButtonBack", &PopUpHint::_uiButtonBack)
        .Add("_uiButtonPrev", &PopUpHint::_uiButtonPrev)
        .Add("_uiButtonNext", &PopUpHint::_uiButtonNext)
        .Add("_uiTextHeader", &PopUpHint::_uiTextHeader)
        .Add("_uiTextInfo", &PopUpHint::_uiTextInfo)
        .Add("_uiImageInfo", &PopUpHint::_uiImageInfo)
        .Add("_sticker", &PopUpHint::_sticker);
}

std::string PopUpHint::HintSprite(const std::string& address) { return UI::SpriteHelperUI::SpriteOfAsset(address); }

// Viewed hints come first, then opened ones not yet listed, each id once. With viewed {A, B} and
// opened {B, C} the pages are A, B, C. Without a progress object the list is empty, which SetHint
// accepts.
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
    _availableHints = Pages();
    int start = 0;
    // Starts at the first page not viewed yet: for pages A, B, C with A and B viewed, index 2,
    // shown as 3/3. When every page has been viewed the start stays at 0.
    if (auto* progress = Data::UserProgress::Instance()) {
        const auto& viewed = progress->ViewedHints.Value();
        for (size_t i = 0; i < _availableHints.size(); ++i)
            if (std::find(viewed.begin(), viewed.end(), _availableHints[i]) == viewed.end()) {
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
        // The click handler is removed when WindowActiveSubscriber disposes of this entry; the
        // button is looked up again then, as it may already be gone.
        WindowActiveSubscriber.Add(engine::rx::Disposable::Create([ref, token] {
            if (auto* button = ref.Get()) button->onClick.Remove(token);
        }));
    };
    bind(_uiButtonPrev.Get(), [self] {
        if (auto* s = self.Get()) s->SetHint(s->_currentHintIndex - 1);
    });
    bind(_uiButtonNext.Get(), [self] {
        if (auto* s = self.Get()) s->SetHint(s->_currentHintIndex + 1);
    });
    // The back button and a tap beside the panel both close the window.
    for (auto* b : {_uiButtonBack.Get(), _uiButtonEmptyBack.Get()})
        bind(b, [self] {
            if (auto* s = self.Get()) s->OnBackButton();
        });
}

void PopUpHint::SetHint(int index) {
    const int n = int(_availableHints.size());
    // The previous page's animation must end first, or its loop would keep writing old frames into
    // the shared image.
    if (_coGIF) StopRoutine(_coGIF);
    _coGIF = {};
    auto showSticker = [this](const std::string& sprite) {
        auto* sticker = _sticker.Get();
        if (!sticker) return;
        // The sticker's parent is switched together with it when there is one, so anything else
        // under that parent hides too.
        auto* holder = sticker->GetGameObject()->Parent() ? sticker->GetGameObject()->Parent() : sticker->GetGameObject();
        holder->SetActive(!sprite.empty());
        if (sprite.empty()) return;
        sticker->SetSprite(sprite);
        sticker->SetNativeSize();
    };
    // A pop-up opened with no hint shows an empty page instead of reading past the list.
    if (n == 0) {
        _currentHintIndex = 0;
        if (auto* h = _uiTextHeader.Get()) h->SetText(TextPresets::GetLocalization(Presets::InGameText::HINT) + " 0/0");
        if (auto* b = _uiTextInfo.Get()) b->SetText("");
        if (auto* p = _uiImageInfo.Get()) p->GetGameObject()->SetActive(false);
        if (auto* b = _uiButtonPrev.Get()) b->GetGameObject()->SetActive(false);
        if (auto* b = _uiButtonNext.Get()) b->GetGameObject()->SetActive(false);
        showSticker({});
        return;
    }
    // An index past either end stays on the nearest page: with 3 pages, 3 becomes 2 and -1 becomes
    // 0.
    _currentHintIndex = std::clamp(index, 0, n - 1);
    const std::string& id = _availableHints[size_t(_currentHintIndex)];
    if (auto* b = _uiButtonPrev.Get()) b->GetGameObject()->SetActive(_currentHintIndex > 0);
    if (auto* b = _uiButtonNext.Get()) b->GetGameObject()->SetActive(_currentHintIndex < n - 1);
    if (auto* h = _uiTextHeader.Get())
        h->SetText(fmt::format("{} {}/{}", TextPresets::GetLocalization(Presets::InGameText::HINT), _currentHintIndex + 1, n));
    auto hint = Data::ConstructorHintsManager::Instance().FindItem<ConstructorHintDataItem>(id);
    // The hint's text is its long description; a hint the catalogue no longer holds shows its id's text.
    if (auto* b = _uiTextInfo.Get()) b->SetText(TextPresets::GetLocalization(hint ? hint->LocalizationCodeFullAnnotation() : id));
    std::vector<std::string> frames;
    // Frames whose sprite cannot be found are dropped, so the image is hidden if none remain.
    if (hint)
        for (const auto& frame : hint->Frames())
            if (auto sprite = HintSprite(frame); !sprite.empty()) frames.push_back(sprite);
    if (auto* p = _uiImageInfo.Get()) {
        p->GetGameObject()->SetActive(!frames.empty());
        if (!frames.empty()) p->SetSprite(frames.front());
    }
    // A single frame needs no routine. The list is moved away here, so the first frame has to be
    // set before this.
    if (frames.size() > 1) _coGIF = StartRoutine(CoGIF(this, std::move(frames)));
    showSticker(hint && !hint->Sticker().empty() ? HintSprite(hint->Sticker()) : std::string{});
    // Marking the hint viewed does not reorder the open pages, because _availableHints is a copy.
    if (auto* progress = Data::UserProgress::Instance()) progress->ViewHint(id);
}

// Loops until SetHint stops it. The frames are taken by value because the routine outlives the
// call that started it, and the list must not be empty, since its size is the divisor of the
// wrap-around: with 3 frames, 0, 1, 2, 0.
engine::Routine PopUpHint::CoGIF(PopUpHint* self, std::vector<std::string> frames) {
    for (size_t i = 0;; i = (i + 1) % frames.size()) {
        if (auto* p = self->_uiImageInfo.Get()) p->SetSprite(frames[i]);
        co_await engine::WaitForSeconds(FRAME_TIME);
    }
}

}  // namespace Zelv::Garage
