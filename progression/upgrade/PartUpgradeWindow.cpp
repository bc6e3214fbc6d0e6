/*
 * Runs the card that shows one rover part, raises its level and sells its extra. SetWindowConfig
 * keeps the typed config; Open then finds the owned progress, draws the card and subscribes to the
 * part's level. A purchase just changes the profile, and the level subscription redraws the card
 * from it. The shared field _openWindowType tells that redraw whether to write the new values at
 * once or play them, and it is set one level ahead. When a level also adds a copy, the doubling
 * window opens over the card and the copy count is redrawn after it closes.
 */
#include "progression/upgrade/PartUpgradeWindow.h"

#include "core/toolkit/Presets.h"
#include "core/toolkit/TextFormatter.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/DataErrors.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "progression/upgrade/Tweening.h"
#include "ui/ButtonBinding.h"
#include "ui/InterfaceSounds.h"
#include "ui/PopUps.h"
#include "ui/widgets/CollectionInstantiator.h"
#include "ui/widgets/Layouts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace Zelv::Upgrade {

using Data::RoverPartsManager;
using Data::ProfileItems::UserPart;
using engine::tween::EaseType;
using engine::tween::Sequence;
using engine::tween::Tweens;
using GameCurrency::CurrencyManager;
using GameCurrency::CurrencyTypes;
using Presets::InGameText;
using Presets::TextPresets;
namespace T = Tweening;

namespace {

using engine::ui::ToColorF;
RoverPartsManager& Parts() { return RoverPartsManager::Instance(); }

// Half to even, at one decimal and to a whole number.
float RoundOneDecimal(float v) { return float(std::nearbyint(double(v) * 10.0) / 10.0); }
// With the default rounding mode 2.5 gives 2 and 3.5 gives 4, so ties do not drift upwards.
float RoundWhole(float v) { return float(std::nearbyint(double(v))); }

// Null is accepted here and in the helpers below, so a layout may leave out a widget without a
// test at each call.
void Show(engine::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
// For components. A GameObject pointer picks the plain overload above, since a non-template
// function wins on an equal match.
template <class C>
void Show(C* c, bool on) {
    if (c) c->GetGameObject()->SetActive(on);
}
void SetText(engine::ui::Text* t, const std::string& s) {
    if (t) t->SetText(s);
}
std::string Upper(std::string s) {
    // The cast matters: toupper is undefined for a negative char. It works byte by byte, so in the
    // C locale letters outside ASCII stay as they are.
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// Drops the sign and adds no percent sign: -0.15 becomes "15". The wording around it comes from
// the localised text.
std::string Percent(double v) { return fmt::format("{:.0f}", std::fabs(v) * 100.0); }
}  // namespace

void PartUpgradeWindow::DeclareFields(engine::Fields<PartUpgradeWindow>& f) {
    using W = PartUpgradeWindow;
    // Brings in the base window's own fields, which the list below does not repeat.
    f.Include<UI::WindowUI>()
        .Add("_backButton", &W::_backButton)
        .Add("_backgroundButton", &W::_backgroundButton)
        .Add("_upgradeButton", &W::_upgradeButton)
        .Add("_upgradeButtonText", &W::_upgradeButtonText)
        .Add("_infoButton", &W::_infoButton)
        .Add("_extraDescriptionBubble", &W::_extraDescriptionBubble)
        .Add("_nameText", &W::_nameText)
        .Add("_levelText", &W::_levelText)
        .Add("_rarityText", &W::_rarityText)
        .Add("_categoryText", &W::_categoryText)
        .Add("_copiesBlock", &W::_copiesBlock)
        .Add("_countLabelText", &W::_countLabelText)
        .Add("_countValueText", &W::_countValueText)
        .Add("_nextCountLevelText", &W::_nextCountLevelText)
        .Add("_planetText", &W::_planetText)
        .Add("_levelShineGroup", &W::_levelShineGroup)
        .Add("_levelShineParticles", &W::_levelShineParticles)
        .Add("_partImage", &W::_partImage)
        .Add("_cardSlider", &W::_cardSlider)
        .Add("_propertiesContainer", &W::_propertiesContainer)
        .Add("_uiTooltipNotEnoughCardsPosition", &W::_uiTooltipNotEnoughCardsPosition)
        .Add("_tooltip", &W::_tooltip)
        .Add("_extraBlock", &W::_extraBlock)
        .Add("_extraHeaderText", &W::_extraHeaderText)
        .Add("_extraText", &W::_extraText)
        .Add("_extraLevelRequirementText", &W::_extraLevelRequirementText)
        .Add("_extraBuyButton", &W::_extraBuyButton)
        .Add("_extraAvailableMarker", &W::_extraAvailableMarker)
        .Add("_modifierBlock", &W::_modifierBlock)
        .Add("_modifierHeaderText", &W::_modifierHeaderText)
        .Add("_modifierNoteText", &W::_modifierNoteText)
        .Add("_levelTextAnimation", &W::_levelTextAnimation)
        .Add("_partCountValueAnimation", &W::_partCountValueAnimation)
        .Add("_partShineAnimation", &W::_partShineAnimation)
        .Add("_idleParticles", &W::_idleParticles)
        .Add("_mainShineImage", &W::_mainShineImage)
        .Add("_partRarityShineImages", &W::_partRarityShineImages)
        .Add("_partRarityDownshineImages", &W::_partRarityDownshineImages)
        .Add("_partRarityShineImageColors", &W::_partRarityShineImageColors)
        .Add("_partRarityDownshineImageColors", &W::_partRarityDownshineImageColors)
        .Add("_rarityTextGlow", &W::_rarityTextGlow)
        .Add("_rarityTextGlowRestPosition", &W::_rarityTextGlowRestPosition)
        .Add("_upgradeAnimationDelay", &W::_upgradeAnimationDelay)
        .Add("_levelTextAnimDelay", &W::_levelTextAnimDelay)
        .Add("_propertyContainerAnimDelay", &W::_propertyContainerAnimDelay)
        .Add("_delayBetweenPropertyUpdate", &W::_delayBetweenPropertyUpdate)
        .Add("_partCountAfterOpenAnimDelay", &W::_partCountAfterOpenAnimDelay)
        .Add("_partCountValueAnimDelay", &W::_partCountValueAnimDelay);
}

// ---- derived values ---------------------------------------------------------------------------------

Data::RoverPartPtr PartUpgradeWindow::Part() const { return _partConfig ? _partConfig->PartDataItem() : nullptr; }

UpgradeWindowState PartUpgradeWindow::WindowState() const {
    // A card without a config counts as the Constructor state; methods that need the part test for
    // it separately.
    return _partConfig ? _partConfig->WindowState : UpgradeWindowState::Constructor;
}

// The pointer is borrowed from a member and must not be kept. For a package it is the record made
// in UnwrapLevelDependedData; until that exists the owned progress answers.
const UserPart* PartUpgradeWindow::ShownPart() const {
    if (IsPackage() && _packagePart) return _packagePart.get();
    return _partUserProgress.get();
}

// Levels are stored from 0 and shown from 1. The planet preview reports the top level whatever is
// owned, and a part not owned gives 0, so 0 alone does not prove ownership.
int PartUpgradeWindow::CurrentPartLevel() const {
    if (WindowState() == UpgradeWindowState::PlanetMenu) return Part() ? Parts().PartMaxLevel(PartId()) : 0;
    const auto* part = ShownPart();
    return part ? part->Level.Value() : 0;
}

bool PartUpgradeWindow::IsPartReachMaxLevel() const {
    if (WindowState() == UpgradeWindowState::PlanetMenu) return true;
    // No part counts as the top level, which also stops the price lookup and the upgrade click.
    return !Part() || CurrentPartLevel() >= Parts().PartMaxLevel(PartId());
}

// At stored level 2 this asks for the price of level 3. An empty result means either the top level
// or a lookup that threw, and callers treat both as "cannot be raised".
std::optional<CompositeResource> PartUpgradeWindow::NextLevelPrice() const {
    if (IsPartReachMaxLevel()) return std::nullopt;
    try {
        return Parts().GetLevelPrice(PartId(), CurrentPartLevel() + 1);
    } catch (const std::exception& e) {
        // A price table without the level: the part cannot be raised, and the card says so in the log.
        engine::log::Errorf("PartUpgradeWindow: {}", e.what());
        return std::nullopt;
    }
}

// Gives zero coins both when there is no next level and when the level asks for no coins. Use
// NextLevelPrice to tell the two apart.
CurrencyItem PartUpgradeWindow::CurrentPartUpgradeCurrencyPrice() const {
    auto price = NextLevelPrice();
    if (!price) return CurrencyItem::ZeroCoins();
    const int32_t* coins = price->CurrencyItems.Find(CurrencyTypes::COINS);
    return CurrencyItem(coins ? *coins : 0, CurrencyTypes::COINS);
}

int PartUpgradeWindow::NeededCoinsToUpgrade() const {
    // Neither zero nor positive: a test for "nothing needed" fails here, and so does a test for a
    // shortfall.
    if (WindowState() == UpgradeWindowState::PlanetMenu) return -1;
    return CurrencyManager::NeedMoreMoney(CurrentPartUpgradeCurrencyPrice());
}

// Reports one currency at a time, as the amount still lacking and not the full price. It is also
// empty when there is no price at all, so PartUpgradeClick checks the price first.
std::optional<CurrencyItem> PartUpgradeWindow::UpgradeShortfall() const {
    auto price = NextLevelPrice();
    if (!price) return std::nullopt;
    // Coins first, as the button shows them; then any other currency the level asks.
    if (const int need = NeededCoinsToUpgrade(); need > 0) return CurrencyItem(need, CurrencyTypes::COINS);
    for (auto& [type, amount] : price->CurrencyItems)
        if (const int need = CurrencyManager::NeedMoreMoney(CurrencyItem(amount, type)); need > 0) return CurrencyItem(need, type);
    return std::nullopt;
}

std::optional<CurrencyItem> PartUpgradeWindow::CurrentPartExtraCurrencyPrice() const {
    Data::RoverPartValues values;
    // Two cases end up empty: a part with no extra, and an extra whose values carry no price.
    if (!Part() || !Parts().TryGetExtraProperties(PartId(), values)) return std::nullopt;
    return values.Price;
}

// A result of 0 means that the balance covers the price or that there is none. The planet preview
// gives -1, so testing for non-zero refuses that case too.
CurrencyItem PartUpgradeWindow::NeededCoinsToExtra() const {
    auto price = CurrentPartExtraCurrencyPrice();
    if (!price) return CurrencyItem::ZeroCoins();
    if (WindowState() == UpgradeWindowState::PlanetMenu) return CurrencyItem(-1, price->CurrencyType);
    return CurrencyItem(CurrencyManager::NeedMoreMoney(*price), price->CurrencyType);
}

int PartUpgradeWindow::CurrentPartUpgradeCardPrice() const {
    // The preview shows the card total for the whole part instead of the cost of one level.
    if (WindowState() == UpgradeWindowState::PlanetMenu) return Part() ? Parts().CardsMaxCount(PartId()) : 0;
    auto price = NextLevelPrice();
    return price ? price->Cards : 0;
}

int PartUpgradeWindow::PartFreeCards() const {
    if (WindowState() == UpgradeWindowState::PlanetMenu || !Part()) return 0;
    try {
        return Data::CardsManager::GetFreeCardsHas(PartId());
    } catch (const std::exception& e) {
        engine::log::Errorf("PartUpgradeWindow: {}", e.what());
        // A failed lookup is logged and counts as no cards, so it can block an upgrade but not
        // grant one.
        return 0;
    }
}

bool PartUpgradeWindow::IsEnoughCardsToUpgrade() const {
    if (WindowState() == UpgradeWindowState::PlanetMenu) return false;
    // A surplus is clamped: a price of 12 with 15 free gives 0, which is enough. At the top level
    // the price is 0, so this also turns true there, and callers rely on the zero gain or the
    // level test instead.
    return std::max(0, CurrentPartUpgradeCardPrice() - PartFreeCards()) == 0;
}

bool PartUpgradeWindow::IsPackage() const {
    auto part = Part();
    return part && RoverPartsManager::IsPackage(*part);
}

// ---- window operations ------------------------------------------------------------------------------

void PartUpgradeWindow::Awake() {
    if (auto* t = _tooltip.Get()) t->Close();
    if (UI::ViewHooks::closeTooltip) UI::ViewHooks::closeTooltip();
}

void PartUpgradeWindow::SetWindowConfig(std::shared_ptr<UI::BaseWindowConfig> config) {
    UI::WindowUI::SetWindowConfig(config);
    // A config of another type becomes null here, and the drawing methods then find no part and
    // return early.
    _partConfig = std::dynamic_pointer_cast<ConstructorPartWindowConfig>(config);
}

// The progress comes first because the drawing below reads it, and the Open mode keeps the first
// draw from being animated. The values are filled in before the base class opens the window.
void PartUpgradeWindow::Open(bool isForce) {
    auto* progress = Data::UserProgress::Instance();
    _partUserProgress = progress && _partConfig ? progress->GetRoverPartProgressByID(PartId()) : nullptr;
    _openWindowType = OpenWindowType::Open;
    UnwrapLevelDependedData();
    UnwrapPartData();
    UI::BringToFront(*this);
    UI::WindowUI::Open(isForce);
    UnwrapRarityData();
}

void PartUpgradeWindow::InitTextFields() {
    UI::WindowUI::InitTextFields();
    // Set before the part is looked up, so the button has its label even without a part.
    SetText(_upgradeButtonText.Get(), TextPresets::GetLocalization(InGameText::UPGRADE));
    auto part = Part();
    if (!part) return;
    if (auto* t = _rarityText.Get()) {
        t->SetText(TextPresets::GetLocalizationByPartRarity(part->Rarity));
        using Presets::ColorPresets;
        switch (part->Rarity) {
            case Data::RarityType::Common: t->color = ToColorF(ColorPresets::RARITY_COMMON); break;
            case Data::RarityType::Rare: t->color = ToColorF(ColorPresets::RARITY_RARE); break;
            case Data::RarityType::Epic: t->color = ToColorF(ColorPresets::RARITY_EPIC); break;
            default: break;  // a legendary part keeps the text's own colour
        }
    }
    SetText(_categoryText.Get(), TextPresets::GetLocalizationByPartCategory(part->PartCategory));
}

void PartUpgradeWindow::InitButtons() {
    UI::WindowUI::InitButtons();
    // The handlers hold this Ref and test it at the click, instead of keeping a raw pointer to the
    // card.
    engine::Ref<PartUpgradeWindow> self(this);
    auto close = [self] {
        if (auto* w = self.Get()) w->Close();
    };
    UI::BindClickWhileOpen(WindowActiveSubscriber, _backButton.Get(), close);
    UI::BindClickWhileOpen(WindowActiveSubscriber, _backgroundButton.Get(), close);
    const bool package = IsPackage();
    if (auto* b = _upgradeButton.Get()) {
        // Hidden at the top level, for a package and when the price cannot be found. DrawCardLevel
        // decides it again on later redraws.
        b->GetGameObject()->SetActive(!IsPartReachMaxLevel() && !package && NextLevelPrice().has_value());
        UI::BindClickWhileOpen(WindowActiveSubscriber, b, [self] {
            if (auto* w = self.Get()) w->PartUpgradeClick();
        });
    }
    if (auto* b = _infoButton.Get()) {
        b->GetGameObject()->SetActive(!package);
        UI::BindClickWhileOpen(WindowActiveSubscriber, b, [self] {
            if (auto* w = self.Get()) w->OnPartInfoClick();
        });
    }
    // Just the click is bound here; whether the button shows is decided in DrawExtraBuyButton.
    UI::BindClickWhileOpen(WindowActiveSubscriber, _extraBuyButton.Get(), [self] {
        if (auto* w = self.Get()) w->OnBuyExtraClick();
    });
}

// The card has no minimised state, so the request closes it and the argument is ignored.
void PartUpgradeWindow::Minimize(bool) { Close(); }

void PartUpgradeWindow::Close() {
    if (auto* bubble = _extraDescriptionBubble.Get()) bubble->Close(false);
    if (auto* t = _tooltip.Get()) t->Close();
    if (UI::ViewHooks::closeTooltip) UI::ViewHooks::closeTooltip();
    // Both sequences end while the window is still open. The copy count has a redraw on kill, so
    // cutting its delay short does not leave the old number.
    _partUpgradeSequence.Kill(true);
    _partCountOpen.Kill(true);
    if (Hooks::checkPlayButton) Hooks::checkPlayButton();
    if (UI::ViewHooks::closeTips) UI::ViewHooks::closeTips(true);
    UI::WindowUI::Close();
}

// Works as a lock as well as a look: PartUpgradeClick returns while the button is not
// interactable.
void PartUpgradeWindow::SetInteractableButtons(bool interactable) {
    if (auto* b = _upgradeButton.Get()) {
        b->SetInteractable(interactable);
        b->SetAnimate(interactable);
    }
}

// ---- static part data -------------------------------------------------------------------------------

void PartUpgradeWindow::UnwrapPartData() {
    // The upgrade animation locks the button and unlocks it from a callback, so opening starts
    // from the unlocked state whatever happened before.
    SetInteractableButtons(true);
    auto part = Part();
    if (!part) return;
    const std::string id = PartId();
    if (auto* image = _partImage.Get()) {
        // The icon at its own size, kept inside the card's frame.
        image->SetSprite("Parts/" + id);
        // The native size has to be restored before the fit. Otherwise a second opening would
        // scale the size left by the first one.
        image->SetNativeSize();
        auto* rect = image->GetRectTransform();
        const engine::Vector2 size = rect->sizeDelta;
        // The tightest of three limits wins: a 100 by 100 icon grows by 1.6 to 160 by 160, and a
        // 300 by 100 icon shrinks by 0.8 to 240 by 80. The floor of 1 prevents a division by zero.
        const float fit = std::min({1.6f, 240.f / std::max(1.f, size.x), 200.f / std::max(1.f, size.y)});
        rect->SetSizeDelta(size * fit);
    }
    SetText(_nameText.Get(), IsPackage() ? TextPresets::GetLocalization(InGameText::PART_NAME_PP)
                                         : TextPresets::GetLocalization(part->LocalizationName()));
    const bool planet = WindowState() == UpgradeWindowState::PlanetMenu;
    Show(_planetText.Get(), planet);
    if (planet) SetText(_planetText.Get(), TextPresets::GetLocalization(InGameText::PART_OPEN_PLANET, Upper(_partConfig->LocationName)));

    Data::RoverPartValues extra;
    const bool hasExtra = Parts().TryGetExtraProperties(id, extra);
    Show(_extraBlock.Get(), hasExtra);
    // Hidden until the owned progress says otherwise, so a part not owned shows no marker.
    Show(_extraAvailableMarker.Get(), false);
    if (hasExtra) {
        // One is added because levels count from 0 inside: a top level stored as 4 is shown as 5.
        SetText(_extraLevelRequirementText.Get(),
                TextPresets::GetLocalization(InGameText::EXTRA_PROPERTY_LEVEL_REQUIREMENT, Parts().PartMaxLevel(id) + 1));
        SetText(_extraHeaderText.Get(), TextPresets::GetLocalization("extra_header_" + part->LocalizationName()));
        SetText(_extraText.Get(), TextPresets::GetLocalization("extra_description_" + part->LocalizationName()));
        if (auto* b = _extraBuyButton.Get()) b->SetInteractableState(true);
        engine::Ref<PartUpgradeWindow> self(this);
        if (auto owned = _partUserProgress) {
            Show(_extraAvailableMarker.Get(), owned->Extra.Value());
            // Buying the extra draws nothing by itself; this handler hides the button and shows
            // the marker when the profile changes.
            WindowActiveSubscriber.Add(owned->Extra.Subscribe([self](const bool& has) {
                auto* w = self.Get();
                if (!w) return;
                w->DrawExtraBuyButton();
                Show(w->_extraAvailableMarker.Get(), has);
            }));
            // At the top level the requirement has been met, so its text gives way to the buy
            // button.
            WindowActiveSubscriber.Add(owned->Level.Subscribe([self](const int32_t&) {
                auto* w = self.Get();
                if (!w) return;
                Show(w->_extraLevelRequirementText.Get(), !w->IsPartReachMaxLevel());
                w->DrawExtraBuyButton();
            }));
            // The extra is priced in its own currency; the look follows that balance.
            const CurrencyTypes currency = extra.Price ? extra.Price->CurrencyType : CurrencyTypes::COINS;
            WindowActiveSubscriber.Add(CurrencyManager::GetCurrency(currency).Balance().Subscribe([self](const int32_t&) {
                auto* w = self.Get();
                // The need is worked out again on each call, so the look follows spending
                // elsewhere too. A need of 0 means the balance covers the price.
                if (auto* b = w ? w->_extraBuyButton.Get() : nullptr) b->SetIsEnoughCoinsState(w->NeededCoinsToExtra().Price == 0);
            }));
        } else {
            // A part not owned (a planet preview) shows the extra as not bought, with no buy button.
            Show(_extraLevelRequirementText.Get(), false);
            Show(_extraBuyButton.Get(), false);
        }
    }

    // There is no level to follow for a part not owned or for a package, so the card is drawn once
    // and no level subscription is made.
    if (!_partUserProgress || IsPackage()) {
        UnwrapLevelDependedData();
        return;
    }
    engine::Ref<PartUpgradeWindow> self(this);
    // The handler lives inside this record's own Level, so capturing the shared_ptr would make the
    // record keep itself alive.
    std::weak_ptr<UserPart> weak = _partUserProgress;
    WindowActiveSubscriber.Add(_partUserProgress->Level.Subscribe([self, weak](const int32_t& level) {
        auto* w = self.Get();
        auto owned = weak.lock();
        if (!w || !owned) return;
        w->UnwrapLevelDependedData();
        // Set after the draw, so it governs the next level change. If the part is now at 3 and its
        // next copy comes at 4, the coming redraw is done without animation, because the doubling
        // window will celebrate it.
        w->_openWindowType = owned->NextLevelToIncrementCount() == level + 1 ? OpenWindowType::UpgradeWithoutAnim : OpenWindowType::Upgrade;
    }));
}

void PartUpgradeWindow::DrawExtraBuyButton() {
    auto* b = _extraBuyButton.Get();
    if (!b) return;
    const bool owned = _partUserProgress && _partUserProgress->Extra.Value();
    // Three conditions together: the part is owned, its extra is not bought yet, and the level is
    // at the top.
    b->GetGameObject()->SetActive(_partUserProgress && !owned && IsPartReachMaxLevel());
    if (auto price = CurrentPartExtraCurrencyPrice()) b->TextNeededCoins(GameCurrency::GetFormattedValue(*price, false, 100, true));
}

void PartUpgradeWindow::UnwrapRarityData() {
    auto part = Part();
    if (!part) return;
    const auto shadow = ToColorF(Presets::ColorPresets::GetShadowColorByPartRarity(part->Rarity));
    if (auto* p = _idleParticles.Get()) p->color = shadow;
    if (auto* i = _mainShineImage.Get()) i->color = shadow;
    // Puts the glow back at its rest position each time the card opens.
    if (auto* g = _rarityTextGlow.Get()) g->SetAnchoredPosition(_rarityTextGlowRestPosition);
    // The rarity is used as an index into the colour lists. Where a list is too short, the images
    // keep their own colour.
    const size_t r = size_t(part->Rarity);
    for (auto& ref : _partRarityShineImages)
        if (auto* i = ref.Get(); i && r < _partRarityShineImageColors.size()) i->color = _partRarityShineImageColors[r];
    for (auto& ref : _partRarityDownshineImages)
        if (auto* i = ref.Get(); i && r < _partRarityDownshineImageColors.size()) i->color = _partRarityDownshineImageColors[r];
}

// ---- level-dependent data ---------------------------------------------------------------------------

void PartUpgradeWindow::UnwrapLevelDependedData() {
    auto part = Part();
    if (!part) return;
    const bool package = IsPackage();
    Show(_cardSlider.Get(), !package);
    Show(_copiesBlock.Get(), !package);
    if (package) {
        // A new record for ShownPart to return, so a package can be drawn even when no progress
        // exists for it.
        _packagePart = std::make_shared<UserPart>(part, 0, 0, false);
        UpdatePartProperties(false);
        DrawCardLevel(true);
        DrawPartLevelValue(1);
        Show(_planetText.Get(), false);
        return;
    }
    // A level that adds a copy leaves the old count on show, so the bump after the doubling window
    // can reveal the new one.
    if (_openWindowType != OpenWindowType::UpgradeWithoutAnim) DrawPartCount();
    DrawCardLevel(IsPartReachMaxLevel());
    DrawUpgradeButton();
    // A level line that is cut short writes the level it was built for, so the old sequence has to
    // end before the new level is drawn below.
    _partUpgradeSequence.Kill(true);

    const int level = CurrentPartLevel();
    if (_openWindowType != OpenWindowType::Upgrade) {
        // The bar takes -1 as its target at the top level, where no further cards are asked for.
        if (auto* bar = _cardSlider.Get())
            bar->SetValue(PartFreeCards(), IsPartReachMaxLevel() ? -1 : CurrentPartUpgradeCardPrice(), part->Rarity);
        UpdatePartProperties(false);
        DrawPartLevelValue(level);
        DrawUpgradeButton();
        return;
    }

    // Locked until the card bar has finished moving; the callback further down unlocks it.
    SetInteractableButtons(false);
    auto seq = Tweens::NewSequence();
    seq.AppendInterval(_upgradeAnimationDelay);
    // Follows the end of what has been appended, as a base for the inserts below. A delay of 0.3
    // and a fill lasting 0.5 would put it at 0.8.
    double blinkAt = _upgradeAnimationDelay;
    const int free = PartFreeCards();
    const int next = IsPartReachMaxLevel() ? -1 : CurrentPartUpgradeCardPrice();
    if (auto* bar = _cardSlider.Get()) {
        int reached = 0;
        try {
            // The cards paid for the level just reached. If the lookup throws, reached stays 0 and
            // the bar starts from the current count.
            reached = std::max(0, Parts().GetLevelPrice(PartId(), level).Cards);
        } catch (const std::exception&) {
        }
        // The profile has already paid, so the bar starts from the count before the payment: with
        // 3 cards left after paying 10, it starts at 13 and moves by -10.
        auto fill = bar->SetAnimatedValue(free + reached, -reached, next);
        blinkAt += fill.Duration();
        seq.Append(fill);
    }
    engine::Ref<PartUpgradeWindow> self(this);
    const auto rarity = part->Rarity;
    seq.AppendCallback([self, free, next, rarity] {
        UI::InterfaceSounds::Play(UI::InterfaceClip::PartUpgradeFlash);
        auto* w = self.Get();
        if (!w) return;
        // The button unlocks before the blink and the rows have finished. An upgrade made
        // meanwhile ends this sequence when the card is redrawn.
        w->SetInteractableButtons(true);
        if (auto* bar = w->_cardSlider.Get()) bar->SetValue(free, next, rarity);
    });
    if (auto* shine = _partShineAnimation.Get()) seq.Append(shine->GetUpgradeBlinkAnimation());
    // Placed by time instead of appended, so the rows run alongside the blink. When no row changes
    // there is nothing to insert.
    if (auto rows = UpdatePartProperties(true)) seq.Insert(blinkAt + _propertyContainerAnimDelay, *rows);
    seq.Insert(blinkAt + _levelTextAnimDelay, LevelLineAnimation(level));
    seq.SetLink(*this);
    _partUpgradeSequence = seq;
    _partUpgradeSequence.Play();
}

// Bumps the level line and changes its text when the bump is over. The result is not played here;
// the caller inserts it into the upgrade sequence.
Sequence PartUpgradeWindow::LevelLineAnimation(int newLevel) {
    auto seq = Tweens::NewSequence();
    engine::Ref<PartUpgradeWindow> self(this);
    auto* bump = _levelTextAnimation.Get();
    seq.AppendCallback([self] {
        auto* w = self.Get();
        if (!w) return;
        if (auto* b = w->_levelTextAnimation.Get()) b->DoSizeAnimation(EaseType::InQuad, EaseType::OutBack, 1).Play();
        if (auto* g = w->_levelShineGroup.Get()) {
            // A separate sequence played from the callback: 0.15 up, a burst of 20 particles and
            // 0.15 down, without lengthening the sequence that is returned.
            auto flash = Tweens::NewSequence();
            flash.Append(T::GroupAlphaTo(g, 1, 0.15));
            engine::Ref<UI::UIParticleSystem> particles = w->_levelShineParticles;
            flash.AppendCallback([particles] {
                if (auto* p = particles.Get()) p->Emit(20);
            });
            flash.Append(T::GroupAlphaTo(g, 0, 0.15));
            flash.SetLink(*w).Play();
        }
    });
    // Waits as long as the bump lasts, or 0.15 when the layout has no bump widget, so the sound
    // and the new text still come.
    seq.AppendInterval(bump ? bump->_animationTime : 0.15f);
    auto redraw = [self, newLevel] {
        if (auto* w = self.Get()) w->DrawPartLevelValue(newLevel);
    };
    seq.AppendCallback([redraw] {
        UI::InterfaceSounds::Play(UI::InterfaceClip::LevelUp);
        redraw();
    });
    // Cut short, the line still shows the new level.
    seq.OnKill(redraw);
    return seq;
}

// Chooses the properties to show, matches the row views to them, then fills or animates each row.
// It returns a sequence only when animation was asked for and at least one row changes.
std::optional<Sequence> PartUpgradeWindow::UpdatePartProperties(bool withAnimation) {
    auto* container = _propertiesContainer.Get();
    // The rows are made from the container's children, so an empty container gives nothing to work
    // from.
    if (!container || container->Children().empty() || !Part()) return std::nullopt;
    const std::string id = PartId();
    auto& parts = Parts();
    const auto listed = parts.GetProperties(id, true);
    std::vector<RoverPartProperties> shown;
    const int level = CurrentPartLevel();
    const bool rotates = (Part()->NeededMEToolbarComponent & int32_t(Data::ModelElementToolbarComponents::Rotate)) != 0;
    // The set drops duplicates, and GetOrderedProperties decides the order of the rows.
    for (auto p : parts.GetOrderedProperties(std::set<RoverPartProperties>(listed.begin(), listed.end()))) {
        if (p == RoverPartProperties::ToolbarComponent) {
            // This row says that the part cannot rotate, so it is listed when the rotate bit is
            // absent.
            if (!rotates) shown.push_back(p);
            continue;
        }
        // Judged at the current level: a property still at 0 gets no row, even if the next level
        // would raise it.
        if (parts.GetPropertyValue(id, p, level) != 0) shown.push_back(p);
    }
    auto views = CollectionInstantiator::Update<RoverPartPropertyUI, RoverPartProperties>(container, shown);
    _rows.assign(views.begin(), views.end());
    const bool max = IsPartReachMaxLevel();
    // A package is compared with level 0 instead of a next level.
    const int target = IsPackage() ? 0 : level + 1;
    const bool ready = IsEnoughCardsToUpgrade();
    std::optional<Sequence> joined;
    int animated = 0;
    for (size_t i = 0; i < views.size(); ++i) {
        const auto p = shown[i];
        const float current = p == RoverPartProperties::ToolbarComponent ? 0.f : RoundOneDecimal(parts.GetPropertyValue(id, p, level));
        // The gain is taken from the rounded value the player sees: 10.26 is shown as 10.3, and a
        // next value of 13.1 gives 2.8, shown as +3. At the top level the lookup is skipped, since
        // there is no next level.
        const float gain = (max || p == RoverPartProperties::ToolbarComponent) ? 0.f : RoundWhole(parts.GetPropertyValue(id, p, target) - current);
        if (!withAnimation) {
            views[i]->SetValueImmediately(id, p, current, gain, ready);
            continue;
        }
        if (auto row = views[i]->GetUpgradeAnimation(id, p, current, gain, ready)) {
            if (!joined) joined = Tweens::NewSequence();
            // Spaced by the rows that animate, not by their index: if the second of three rows
            // does not change, the third starts one delay after the first.
            joined->Insert(_delayBetweenPropertyUpdate * animated, *row);
            ++animated;
        }
    }
    return withAnimation ? joined : std::nullopt;
}

std::vector<RoverPartPropertyUI*> PartUpgradeWindow::PropertyRows() const {
    std::vector<RoverPartPropertyUI*> out;
    for (auto& r : _rows)
        if (auto* row = r.Get(); row && row->GetGameObject()->ActiveSelf()) out.push_back(row);
    return out;
}

// The flag hides the controls for raising the level; the package path passes true for that reason,
// whatever the level is.
void PartUpgradeWindow::DrawCardLevel(bool isMaxLevel) {
    if (isMaxLevel) {
        Show(_nextCountLevelText.Get(), false);
        Show(_upgradeButton.Get(), false);
        if (auto* bar = _cardSlider.Get(); bar && Part()) bar->SetValue(PartFreeCards(), -1, Part()->Rarity);
        return;
    }
    // A missing price hides the button, so the player is not offered an upgrade that cannot be
    // priced.
    Show(_upgradeButton.Get(), NextLevelPrice().has_value());
    // The -1 for a part not owned fails the test below and hides the line. The text adds one, so
    // stored level 4 reads as 5.
    const int n = _partUserProgress ? _partUserProgress->NextLevelToIncrementCount() : -1;
    Show(_nextCountLevelText.Get(), n > 0);
    if (n > 0) SetText(_nextCountLevelText.Get(), TextPresets::GetLocalization(InGameText::NEXT_LEVEL_INC_PART_COUNT, n + 1));
}

void PartUpgradeWindow::DrawPartLevelValue(int level) {
    SetText(_levelText.Get(), TextPresets::GetLocalization(InGameText::CURRENT_LEVEL, level + 1));
    // The modifiers are redrawn with the level, because their values and the note about the next
    // level depend on it.
    DrawPartModifiers();
}

void PartUpgradeWindow::DrawPartModifiers() {
    const std::string id = PartId();
    const bool has = Part() && Parts().HasPropertyMultiplier(id);
    Show(_modifierBlock.Get(), has);
    if (!has) return;
    double increment = 0;
    // Returns the values and writes the increment through the second argument. An empty result is
    // handled below.
    auto values = Parts().GetAllPropertyMultipliersValues(id, increment);
    if (!values) {
        // Not owned: the values of the first level.
        if (auto* mod = Parts().AllRoverPartsModifierValues.Find(id)) {
            increment = mod->IncrementPerLevel;
            values.emplace();
            for (auto& [prop, name] : engine::EnumValues<RoverPartProperties>())
                if (float v = mod->GetValue(prop); v != 0) values->push_back(v);
        }
    }
    CoreToolkit::FormatArgs args;
    for (float v : values.value_or(std::vector<float>{})) args.emplace_back(Percent(v));
    SetText(_modifierHeaderText.Get(), TextPresets::GetLocalization("multiplier_header_" + id, args));
    const bool max = IsPartReachMaxLevel();
    Show(_modifierNoteText.Get(), !max);
    if (!max) {
        // Two steps up from the stored level: one to turn it into the shown level and one for the
        // next. Stored 0 is shown as 1, so the note says 2, the same as for a part not owned.
        const int nextShown = _partUserProgress ? _partUserProgress->Level.Value() + 2 : 2;
        SetText(_modifierNoteText.Get(), TextPresets::GetLocalization(InGameText::MULTIPLIER_PER_LEVEL, Percent(increment), nextShown));
    }
}

void PartUpgradeWindow::DrawPartCount() {
    // A part limited to one copy has nothing to count, so the block is hidden.
    const bool visible = Part() && Parts().PartMaxCount(PartId()) > 1;
    Show(_copiesBlock.Get(), visible);
    if (!visible) return;
    SetText(_countLabelText.Get(), TextPresets::GetLocalization(InGameText::PART_COUNT));
    if (WindowState() == UpgradeWindowState::PlanetMenu)
        SetText(_countValueText.Get(), fmt::format("{}", Parts().PartMaxCount(PartId())));
    else
        SetText(_countValueText.Get(), fmt::format("{}", _partUserProgress ? _partUserProgress->Count.Value() : 0));
}

void PartUpgradeWindow::DrawUpgradeButton() {
    auto* b = _upgradeButton.Get();
    if (!b) return;
    const auto price = CurrentPartUpgradeCurrencyPrice();
    b->TextNeededCoins(Utils::TextFormatter::FormatCurrency(price.Price, price.CurrencyType,
                                                               Utils::TextFormatter::CurrencyIconPosition::Right, 100));
    // Cards and coins set two separate looks. Neither decides the purchase, since PartUpgradeClick
    // checks both again.
    b->SetInteractableState(IsEnoughCardsToUpgrade());
    b->SetIsEnoughCoinsState(NeededCoinsToUpgrade() == 0);
}

// ---- actions ----------------------------------------------------------------------------------------

void PartUpgradeWindow::ShowTooltip(const std::string& text) {
    auto* t = _tooltip.Get();
    if (!t) return;
    // Stays empty when the layout has no anchor, and the tooltip is then shown without a given
    // position.
    std::optional<engine::Vector2> at;
    if (auto* r = _uiTooltipNotEnoughCardsPosition.Get()) at = r->Position();
    t->Show(text, at);
}

void PartUpgradeWindow::OpenNotEnough(const CurrencyItem& needed) {
    if (auto* m = UI::UIManager::Instance())
        m->OpenWindow(UI::UiWindows::PopUpNotEnoughResources, std::make_shared<UI::NotEnoughResourcesWindowConfig>(needed));
}

void PartUpgradeWindow::PartUpgradeClick() {
    // The preview is turned away here too, since it reports the top level.
    if (!_isActive || !_partUserProgress || IsPackage() || IsPartReachMaxLevel()) return;
    // A running upgrade is still being shown: a second tap waits for it.
    if (_upgradeButton.Get() && !_upgradeButton->IsInteractable()) return;
    const auto price = NextLevelPrice();
    if (!price) return;  // logged: the price table lacks the level
    if (!IsEnoughCardsToUpgrade()) {
        // Positive here, because the test above has just found the free cards to be too few.
        const int shortfall = CurrentPartUpgradeCardPrice() - PartFreeCards();
        ShowTooltip(TextPresets::GetLocalization(InGameText::NEED_CARDS_FOR_UPGRADE, shortfall));
        return;
    }
    if (auto need = UpgradeShortfall()) {
        OpenNotEnough(*need);
        return;
    }
    // Both values are read before the upgrade, since they move on with it. If the level is 2 and
    // the next copy comes at 3, this upgrade adds a copy.
    const int before = _partUserProgress->Level.Value();
    const bool addsCopy = _partUserProgress->NextLevelToIncrementCount() == before + 1;
    const std::string id = PartId();
    try {
        // The player progress pays the whole price from the wallet and the saved profile alike.
        Data::UserProgress::Instance()->UpgradePart(id);
    } catch (const std::exception& e) {
        engine::log::Errorf("PartUpgradeWindow: the upgrade of {} failed: {}", id, e.what());
        return;
    }
    if (_partUserProgress->Level.Value() == before) return;  // nothing was raised, nothing was paid
    UI::InterfaceSounds::Play(UI::InterfaceClip::PartUpgrade);
    // By now the level subscription has redrawn the card, and listeners hear of an upgrade only
    // after the level has really changed.
    OnPartUpgraded.Invoke(id);
    if (addsCopy) OpenDoubling();
}

void PartUpgradeWindow::OpenDoubling() {
    auto* manager = UI::UIManager::Instance();
    if (!manager) return;
    // Hidden while the doubling window is open. Both ways out, a failed opening and the start of
    // closing, have to bring it back.
    if (auto* top = manager->GetTopPanel()) top->SetVisible(false);
    auto config = std::make_shared<ConstructorPartWindowConfig>(PartId());
    if (_partConfig) config->ModelElement = _partConfig->ModelElement;
    auto* doubling = manager->OpenWindow(UI::UiWindows::PartDoubling, config);
    if (!doubling) {
        // Undoes the hiding, and draws the copy count that the level redraw left for the doubling
        // window.
        if (auto* top = manager->GetTopPanel()) top->SetVisible(true);
        DrawPartCount();
        return;
    }
    engine::Ref<PartUpgradeWindow> self(this);
    engine::Ref<UI::WindowUI> window(doubling);
    // The token is known once Add has returned, while the handler needs it to remove itself, so
    // both share it through a pointer.
    auto started = std::make_shared<CoreToolkit::HandlerList<>::Token>(0);
    auto finished = std::make_shared<CoreToolkit::HandlerList<>::Token>(0);
    *started = doubling->OnCloseStarted.Add([window, started] {
        // The panel returns as soon as closing begins; the count below waits until the window has
        // closed, so that its bump can be seen.
        if (auto* m = UI::UIManager::Instance(); m && m->GetTopPanel()) m->GetTopPanel()->SetVisible(true);
        if (auto* w = window.Get()) w->OnCloseStarted.Remove(*started);
    });
    *finished = doubling->OnCloseFinished.Add([self, window, finished] {
        // Each handler serves one opening. Left in place, it would run again if the same window
        // were opened later.
        if (auto* w = window.Get()) w->OnCloseFinished.Remove(*finished);
        auto* card = self.Get();
        if (!card) return;
        auto seq = Tweens::NewSequence();
        seq.AppendInterval(card->_partCountAfterOpenAnimDelay);
        seq.AppendInterval(card->_partCountValueAnimDelay);
        auto* bump = card->_partCountValueAnimation.Get();
        engine::Ref<PartUpgradeWindow> again(card);
        seq.AppendCallback([again] {
            if (auto* c = again.Get(); c && c->_partCountValueAnimation.Get())
                c->_partCountValueAnimation->DoSizeAnimation(EaseType::InQuad, EaseType::OutBack, 1).Play();
        });
        // The number changes when the bump ends. Without a bump widget a wait of 0.15 stands in
        // its place.
        seq.AppendInterval(bump ? bump->_animationTime : 0.15f);
        auto redraw = [again] {
            if (auto* c = again.Get()) c->DrawPartCount();
        };
        seq.AppendCallback(redraw);
        // If the card closes during the delays, the new count is still written.
        seq.OnKill(redraw);
        seq.SetLink(*card);
        card->_partCountOpen = seq;
        card->_partCountOpen.Play();
    });
}

void PartUpgradeWindow::OnPartInfoClick() {
    auto* bubble = _extraDescriptionBubble.Get();
    auto part = Part();
    if (!bubble || !part) return;
    // A second tap on the button closes the bubble instead of opening it again.
    if (bubble->IsShowing()) {
        bubble->Close(false);
        return;
    }
    bubble->Show(TextPresets::GetLocalization(part->LocalizationCodeFullAnnotation()));
}

void PartUpgradeWindow::OnBuyExtraClick() {
    // The same conditions that show the buy button are checked again at the click, along with the
    // window being active.
    if (!_isActive || !_partUserProgress || !IsPartReachMaxLevel() || _partUserProgress->Extra.Value()) return;
    // Non-zero covers both a real shortage and the -1 of the preview. The refusal opens the
    // resources window and spends nothing.
    if (const auto need = NeededCoinsToExtra(); need.Price != 0) {
        // Reported in the extra price's own currency.
        OpenNotEnough(need);
        return;
    }
    try {
        // Nothing is redrawn here, as the subscription to Extra does that. On failure the error is
        // logged and the card stays as it was.
        Data::UserProgress::Instance()->UpgradePartExtra(PartId());
    } catch (const std::exception& e) {
        engine::log::Errorf("PartUpgradeWindow: the extra of {} failed: {}", PartId(), e.what());
    }
}

// ---- set-up -----------------------------------------------------------------------------------------

void RegisterPartWindows() {
    // Ties text names to the component classes; renaming a class does not change its string here.
    engine::RegisterComponent<RoverPartPropertyUI>("RoverPartPropertyUI");
    engine::RegisterComponent<PartShineAnimationUI>("PartShineAnimationUI");
    engine::RegisterComponent<PartDoublingAnimationUI>("PartDoublingAnimationUI");
    engine::RegisterComponent<PartDoublingWindow>("PartDoublingWindow");
    engine::RegisterComponent<PartUpgradeWindow>("PartUpgradeWindow");
}

// Registers builders for both windows and creates neither yet. It returns false, with nothing
// registered, when there is no overlay canvas.
bool InstallPartWindows(UI::UIManager* manager) {
    auto* canvas = manager ? manager->OverlayCanvas() : nullptr;
    if (!canvas) {
        engine::log::Error("InstallPartWindows: there is no interface to hold the part windows");
        return false;
    }
    engine::GameObject* windows = canvas->GetGameObject()->FindChild("Windows");
    // Without a "Windows" child the windows are placed directly under the canvas.
    engine::GameObject* parent = windows ? windows : canvas->GetGameObject();
    // Each is built when it is first opened.
    manager->AddLazyWindow(UI::UiWindows::PartProgression, parent, [](engine::GameObject* under) -> UI::WindowUI* {
        auto* cardObject = engine::InstantiateTemplate(PART_UPGRADE_WINDOW_ADDRESS, under);
        auto* card = cardObject ? cardObject->GetComponent<PartUpgradeWindow>() : nullptr;
        // Covers a template that could not be made and one that lacks the card component. In the
        // second case the object is destroyed, so it does not stay behind under the parent.
        if (!card) {
            engine::log::Error("InstallPartWindows: the part card layout cannot be built");
            if (cardObject) engine::Destroy(cardObject);
            return nullptr;
        }
        // The card bar and the floating tooltip are the widgets' own pieces.
        if (auto* bar = cardObject->FindChild("Panel/Left/CardBar")) {
            card->_cardSlider = UI::BuildCardSlider(bar);
            // The builder's result is tested before it is sized. A card without a bar still works,
            // since the code above checks the bar before each use.
            if (auto* rect = card->_cardSlider ? card->_cardSlider->GetGameObject()->GetComponent<engine::ui::RectTransform>() : nullptr)
                rect->SetSizeDelta({290, 48});
        }
        if (auto* tip = engine::InstantiateTemplate("Assets/UI/Tooltip.prefab", cardObject)) card->_tooltip = tip->GetComponent<UI::TooltipUI>();
        // Handed over switched off, so the card is not seen between being built and being opened.
        cardObject->SetActive(false);
        return card;
    });
    manager->AddLazyWindow(UI::UiWindows::PartDoubling, parent,
                           UI::LayoutWindowBuilder<PartDoublingWindow>(PART_DOUBLING_WINDOW_ADDRESS, "InstallPartWindows"));
    return true;
}

// Sets nothing but the part id, leaving the rest of the config at its defaults. Without an
// interface manager the call does nothing.
void OpenPartWindow(const std::string& partId) {
    if (auto* m = UI::UIManager::Instance())
        m->OpenWindow(UI::UiWindows::PartProgression, std::make_shared<ConstructorPartWindowConfig>(partId));
}

}  // namespace Zelv::Upgrade
