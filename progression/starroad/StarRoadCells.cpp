/*
 * Drives the reward cells of the star road, the rows that hold them and the star markers.
 * UpdateValues stores the stage and its reward source, lets the concrete cell fill in its content
 * and then derives the look; later refreshes go through SetElementState alone. A tap leads through
 * HandleButtonClick to Claim, which asks the source for the reward and opens a window for it.
 * Tween and click callbacks hold Ref handles and test them at each run, since the objects may be
 * gone by then.
 */
#include "progression/starroad/StarRoadCells.h"

#include "core/toolkit/Presets.h"
#include "core/toolkit/TextFormatter.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/PartPacksManager.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/catalogue/SkinsManager.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"
#include "rewards/RewardWindow.h"
#include "ui/Buttons.h"
#include "ui/UIManager.h"
#include "ui/widgets/Tooltip.h"

namespace Zelv::UI {

using engine::Vector2;
using engine::Vector3;
using engine::tween::Sequence;
using engine::tween::Tweens;
using GameCurrency::CurrencyTypes;
using Presets::TextPresets;
namespace eui = engine::ui;

namespace {
// Turns channels of 0 to 255 into 0 to 1, so 128 becomes about 0.5; the float divisor avoids
// integer division.
template <typename C>
eui::ColorF ColorOf(const C& c) {
    return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
}
void Show(engine::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
// Takes a reference to a component and switches the whole game object it sits on; an empty
// reference is ignored.
template <typename T>
void Show(const engine::Ref<T>& r, bool on) {
    if (auto* c = r.Get()) c->GetGameObject()->SetActive(on);
}
// Gives one bundle for each reward entry, in the order of the response.
std::vector<CompositeResource> Bundles(const Backend::ProfileAndRewardResponse& response) {
    std::vector<CompositeResource> out;
    for (auto& r : response.profileAndRewardResponse.rewards) out.push_back(CompositeResource::Parse(r));
    return out;
}
UIManager* Manager() { return UIManager::Instance(); }
}  // namespace

// ---- base cell

bool BaseStarRoadRewardUI::IsGiven() const {
    // A cell without this source counts as not claimed. The list is fetched anew on each call and
    // kept in a local, so both iterators belong to the same container.
    if (!Source.OpenedRewards) return false;
    auto list = Source.OpenedRewards();
    return std::find(list.begin(), list.end(), StarCount) != list.end();
}

// StarCount is the stage's threshold, _starCount what the player has collected. Both, and Source,
// must be set before the two calls at the end, because the claimed check and the error log read
// them. With 40 stars collected a stage at 50 is locked; with exactly 50 it is not.
void BaseStarRoadRewardUI::UpdateValues(int starCount, const Stage& stage, RewardSource source, eui::RectTransform* tooltip) {
    StarCount = stage.first;
    _starCount = starCount;
    Source = std::move(source);
    _tooltip = tooltip;
    if (auto* swap = dynamic_cast<CustomButtonWithMainSpriteSwap*>(_button.Get())) swap->SetLocked(starCount < StarCount);
    InternalUpdateValues(starCount, stage, Source);
    SetElementState();
}

void BaseStarRoadRewardUI::SetElementState() {
    const bool given = IsGiven();
    const StarRoadCellLook look = CurrentLook();
    if (auto* bg = _uiImageBackground.Get()) bg->SetSprite(look.readyBackground ? _spriteBackgroundClaimedReady : _spriteBackgroundMain);
    Show(_OpenReadyShineAnimation.Get(), look.shine);
    Show(_checkmark, look.checkmark);
    if (auto* b = _button.Get()) b->SetInteractable(look.buttonEnabled);
    // The old border tween goes first, as a repeated refresh would otherwise leave two tweens
    // moving the same border.
    RoverTweenExtensions::KillAndNull(_animatedBorder, false);
    if (auto* border = _border.Get()) {
        // The border's parent is the frame, so hiding it hides the running border as well.
        Show(border->GetGameObject()->Parent(), look.frame);
        if (look.frame) AnimateBorder();
    }
    InternalSetElementState(given);
}

// HandleButtonClick reads the same flag, so taps do nothing while the lock is on.
void BaseStarRoadRewardUI::SetIsLocked(bool locked) {
    Show(_lockedIcon, locked);
    _isLocked = locked;
    SetElementState();
}

// With enough stars a tap claims the stage unless it was claimed before; with too few it shows a
// tooltip naming the stars required. The tooltip goes to the centre of the anchor given to
// UpdateValues, or gets no position when there is none.
void BaseStarRoadRewardUI::HandleButtonClick() {
    if (_isRequestingReward || _isLocked) return;
    if (StarsEnough()) {
        if (IsGiven()) return;
        Claim();
        return;
    }
    if (auto* tip = TooltipView.Get()) {
        std::optional<Vector2> at;
        if (auto* anchor = _tooltip.Get()) at = anchor->WorldBounds().Center();
        tip->Show(TextPresets::GetLocalization(Presets::InGameText::NOT_ENOUGH_STARS, StarCount), at);
    }
}

// Claims the stage and shows what came back. Part packs are opened in the same step, and their
// contents appear together with the other rewards; a response without packs goes to
// OpenSingleReward. The request flag and the screen block cover the whole exchange, and both are
// released after success and after a caught exception.
void BaseStarRoadRewardUI::Claim() {
    if (!Source.GetStarRoadReward) return;
    _isRequestingReward = true;
    auto* swap = dynamic_cast<CustomButtonWithMainSpriteSwap*>(_button.Get());
    if (swap) swap->SetLocked(true);
    // Without a window manager an empty handle stands in, so the Dispose at the end needs no
    // check.
    engine::rx::Disposable block = Manager() ? Manager()->BlockScreen() : engine::rx::Disposable::Empty();
    try {
        auto response = Source.GetStarRoadReward(StarCount);
        auto bundles = Bundles(response);
        auto packs = StarRoadRules::PackIds(bundles);
        if (packs.empty()) {
            OpenSingleReward(response);
        } else {
            auto* progress = Data::UserProgress::Instance();
            std::vector<CompositeResource> contents;
            if (progress) contents = Bundles(progress->GetPartPacksReward(packs, true));
            auto config = std::make_shared<ChestsRewardWindowConfig>();
            // The first pack alone decides the chest type shown, even when the response holds
            // several.
            config->SetChestsData(StarRoadRules::ShownWithPacks(bundles, contents), ChestRewardUIAdapter::GetTypeFromID(packs.front()),
                                  false);
            OpenChestWindow(config);
        }
    } catch (const std::exception& e) {
        // Nothing was shown: the cell stays as it was and can be tapped again.
        engine::log::Errorf("BaseStarRoadRewardUI.HandleButtonClick: the claim of the stage at {} stars failed: {}", StarCount,
                            e.what());
        // Undoes the locked look set before the request, going by the star count again.
        if (swap) swap->SetLocked(!StarsEnough());
    }
    _isRequestingReward = false;
    block.Dispose();
}

// Adds all bundles into one. Pure currency takes the chest route; anything else gets a
// RewardWindowConfig, with planets sent to a window of their own where one exists.
void BaseStarRoadRewardUI::OpenSingleReward(const Backend::ProfileAndRewardResponse& response) {
    CompositeResource sum;
    for (auto& b : Bundles(response)) sum = sum + b;
    if (sum.IsOnlyCurrency()) {
        auto config = std::make_shared<ChestsRewardWindowConfig>();
        config->SetChestsData({sum}, ChestType::AsIs, false);
        OpenChestWindow(config);
        return;
    }
    auto config = std::make_shared<RewardWindowConfig>();
    config->SetChestsData({sum}, ChestType::AsIs, false);
    // Bars further taps after the claim. On the planet path without a window, SetElementState runs
    // later and sets the button anew from the cell's look.
    if (auto* b = _button.Get()) b->SetInteractable(false);
    auto* m = Manager();
    if (!m) return;
    if (sum.IsLocation()) {
        // A planet shows in the single-reward window; where the interface has none, the cell
        // takes its claimed look at once (the reward window shows no planet).
        if (m->GetWindowByType(Flow::UiWindows::SingleItemOffer)) m->OpenWindow(Flow::UiWindows::SingleItemOffer, config);
        else SetElementState();
        return;
    }
    m->OpenWindow(Flow::UiWindows::RewardWindow, config);
}

void BaseStarRoadRewardUI::OpenChestWindow(std::shared_ptr<ChestsRewardWindowConfig> config) {
    if (auto* m = Manager()) m->OpenWindow(Flow::UiWindows::RewardWindow, std::move(config), false, true);
    _isRequestingReward = false;
    if (auto* b = _button.Get()) b->SetInteractable(false);
}

// Sends the border piece clockwise round the frame without end, from the top left corner. Each leg
// first turns the piece to its direction, then moves it while stretching it.
void BaseStarRoadRewardUI::AnimateBorder() {
    auto* border = _border.Get();
    if (!border) return;
    auto* frame = eui::RectOf(border->GetGameObject()->Parent());
    if (!frame) return;
    const float w = frame->Size().x / 2, h = frame->Size().y / 2;
    // The short sides take time in proportion to their length, so the average speed is the same
    // all round. A frame of 200 by 120 gives 5 * 120 / 200 = 3 seconds for a vertical side against
    // 5 for a horizontal one, 16 for a full round. A width of zero would divide by zero and gives
    // 0 instead.
    const float d = frame->Size().x > 0 ? 5 * frame->Size().y / frame->Size().x : 0;
    border->anchoredPosition = {-w, h};
    engine::Ref<eui::RectTransform> ref(border);
    auto move = [ref](Vector2 to, float t) {
        return Tweens::To<Vector2>([ref] { return ref.Get() ? ref->anchoredPosition : Vector2{}; },
                                   [ref](const Vector2& v) {
                                       if (auto* r = ref.Get()) r->anchoredPosition = v;
                                   },
                                   to, t);
    };
    auto stretch = [ref](float t) {
        auto s = Tweens::NewSequence();
        auto scale = [ref](float x, float dur) {
            return Tweens::To<float>([ref] { return ref.Get() ? ref->GetGameObject()->GetTransform()->LocalScale().x : 1.f; },
                                     [ref](const float& v) {
                                         if (auto* r = ref.Get()) r->GetGameObject()->GetTransform()->SetLocalScale({v, 1, 1});
                                     },
                                     x, dur);
        };
        // The piece grows to 21 times its width by the middle of the leg and is back to 1 at the
        // corner, where the next leg turns it.
        s.Append(scale(21, t / 2)).Append(scale(1, t / 2));
        return s;
    };
    auto leg = [&](float angle, Vector2 to, float t) {
        auto s = Tweens::NewSequence();
        s.AppendCallback([ref, angle] {
            if (auto* r = ref.Get()) r->GetGameObject()->GetTransform()->SetLocalEulerAngles({0, 0, angle});
        });
        s.Append(move(to, t)).Join(stretch(t));
        return s;
    };
    auto seq = Tweens::NewSequence();
    // The last leg ends at the starting corner, so the loop restarts without a jump.
    seq.Append(leg(0, {w, h}, 5)).Append(leg(-90, {w, -h}, d)).Append(leg(-180, {-w, -h}, 5)).Append(leg(-270, {-w, h}, d));
    seq.SetLoops(-1).SetLink(*this);
    _animatedBorder = seq;
}

// Plays the unlocking: the icon shrinks, then rises while it grows, and fades along the way. The
// cell counts as locked until the closing callback runs; without an icon there is nothing to play
// and it is unlocked at once.
void BaseStarRoadRewardUI::AnimateLock() {
    SetIsLocked(true);
    auto* icon = _lockedIcon.Get();
    if (!icon) {
        SetIsLocked(false);
        return;
    }
    auto* t = icon->GetGameObject()->GetTransform();
    engine::Ref<eui::Image> ref(icon);
    auto scale = [ref](float to, float dur) {
        return Tweens::To<float>([ref] { return ref.Get() ? ref->GetGameObject()->GetTransform()->LocalScale().x : 1.f; },
                                 [ref](const float& v) {
                                     if (auto* i = ref.Get()) i->GetGameObject()->GetTransform()->SetLocalScale({v, v, 1});
                                 },
                                 to, dur);
    };
    // The resting position is taken before any tween runs: the rise is measured from it, and the
    // closing callback puts the icon back there.
    const Vector3 start = t->LocalPosition();
    auto rise = Tweens::To<float>([ref, start] { return ref.Get() ? ref->GetGameObject()->GetTransform()->LocalPosition().y : start.y; },
                                  [ref, start](const float& y) {
                                      if (auto* i = ref.Get()) i->GetGameObject()->GetTransform()->SetLocalPosition({start.x, y, start.z});
                                  },
                                  start.y + _animationLockMoveCoeff, _animationLockMoveTime);
    rise.SetEase(_animationLockMoveEase);
    auto fade = Tweens::To<float>([ref] { return ref.Get() ? ref->color.a : 1.f; },
                                  [ref](const float& a) {
                                      if (auto* i = ref.Get()) i->color.a = a;
                                  },
                                  _animationLockFadeCoeff, _animationLockFadeTime);
    fade.SetEase(_animationLockFadeEase);
    auto seq = Tweens::NewSequence();
    auto down = scale(_animationLockScaleDownCoeff, _animationLockScaleDownTime);
    down.SetEase(_animationLockScaleDownEase);
    auto up = scale(_animationLockScaleUpCoeff, _animationLockScaleUpTime);
    up.SetEase(_animationLockScaleUpEase);
    // The fade is placed by time from the start of the sequence, not after the previous tween, so
    // it can overlap the shrinking or the rise depending on the configured pause.
    seq.Append(down).Append(rise).Join(up).Insert(_animationLockFadePauseTime, fade);
    engine::Ref<BaseStarRoadRewardUI> self(this);
    seq.AppendCallback([self, ref, start] {
        if (auto* i = ref.Get()) {
            // The icon is back where it was for a later lock; it stays hidden while unlocked.
            i->GetGameObject()->GetTransform()->SetLocalPosition(start);
            i->GetGameObject()->GetTransform()->SetLocalScale({1, 1, 1});
            i->color.a = 1;
        }
        if (auto* c = self.Get()) c->SetIsLocked(false);
    });
    seq.SetLink(*this);
    _animatedLock = seq;
}

// Callers return through this when a stage's item is missing or unknown, which leaves the cell
// with the content it had.
void BaseStarRoadRewardUI::LogNotFound(const char* className) const {
    engine::log::Errorf("{}.{}:: can't find DataItem for stars: {}", className, "InternalUpdateValues", StarCount);
}

// Each enabling adds one click handler together with the disposable that removes it, and OnDisable
// clears them; without that pairing a cell switched off and on would handle one tap twice. The
// border is started again here because OnDisable stops it.
void BaseStarRoadRewardUI::OnEnable() {
    auto* b = _button.Get();
    if (!b) return;
    engine::Ref<BaseStarRoadRewardUI> self(this);
    auto token = b->onClick.Add([self] {
        if (auto* c = self.Get()) c->HandleButtonClick();
    });
    engine::Ref<eui::Button> ref(b);
    _buttonSubscriber.Add(engine::rx::Disposable::Create([ref, token] {
        if (auto* btn = ref.Get()) btn->onClick.Remove(token);
    }));
    if (CurrentLook().frame && _border.Get()) AnimateBorder();
}

void BaseStarRoadRewardUI::OnDisable() {
    _buttonSubscriber.Clear();
    StopAnimations();
}

void BaseStarRoadRewardUI::OnDestroy() { StopAnimations(); }

void BaseStarRoadRewardUI::StopAnimations() {
    RoverTweenExtensions::KillAndNull(_animatedBorder, false);
    RoverTweenExtensions::KillAndNull(_animatedLock, false);
}

// ---- kinds

void StarRoadCurrencyUI::InternalUpdateValues(int, const Stage& stage, const RewardSource& source) {
    // A stage without currency leaves the cell as it was, and unlike the other kinds it logs
    // nothing.
    auto first = stage.second.FirstCurrency();
    if (!first) return;
    if (auto* c = _currencyContainer.Get()) c->SetCurrencyData(*first, true);
    if (auto* beam = _beamImage.Get()) beam->color = ColorOf(Presets::ColorPresets::GetShadowColorByCurrency(first->CurrencyType));
    if (auto* icon = _rewardIcon.Get(); icon && source.GetSprite) icon->SetSprite(source.GetSprite(first->CurrencyType));
}

void StarRoadCurrencyUI::InternalSetElementState(bool) { Show(_beamImage, Live()); }

void StarRoadPartRewardUI::Init(const Data::RoverPartDataItem& part) {
    GetGameObject()->SetName(part.ID());
    // The part's picture of the garage sheet.
    if (auto* s = _partSprite.Get()) s->SetSprite("Parts/" + part.ID());
}

void StarRoadPartRewardUI::InternalUpdateValues(int, const Stage& stage, const RewardSource&) {
    if (stage.second.RoverPartCards.empty()) return LogNotFound("StarRoadPartRewardUI");
    // The cell has room for one part, so just the first entry of the stage's part cards is shown,
    // with its count.
    auto& [id, count] = *stage.second.RoverPartCards.begin();
    auto part = Data::RoverPartsManager::Instance().GetGameItemByID(id);
    if (!part) return LogNotFound("StarRoadPartRewardUI");
    if (auto* t = _count.Get()) t->text = Utils::TextFormatter::FormatPartsFormat(count, Utils::TextFormatter::CurrencyIconPosition::Right, 100);
    if (auto* t = _name.Get()) t->text = TextPresets::GetLocalization(part->LocalizationName());
    Init(*part);
}

void StarRoadPartRewardUI::InternalSetElementState(bool) { Show(_shineSprite, Live()); }

void StarRoadSkinRewardUI::InternalUpdateValues(int, const Stage& stage, const RewardSource&) {
    if (stage.second.PilotSkins.empty()) return LogNotFound("StarRoadSkinRewardUI");
    auto skin = Data::SkinsManager::Instance().GetGameItemByID(*stage.second.PilotSkins.begin());
    if (!skin) return LogNotFound("StarRoadSkinRewardUI");
    GetGameObject()->SetName(skin->ID());
    if (auto* t = _name.Get()) t->text = TextPresets::GetLocalization(skin->LocalizationName());
    if (auto* s = _skinSprite.Get()) {
        // The picture follows the piece of clothing, not the single skin; clothes other than helm,
        // chest and pants keep this general one.
        const char* sprite = "Rewards/skin";
        switch (skin->SkinClothes) {
        case Data::SkinPartClothes::Helm: sprite = "Rewards/skin_helm"; break;
        case Data::SkinPartClothes::Chest: sprite = "Rewards/skin_chest"; break;
        case Data::SkinPartClothes::Pants: sprite = "Rewards/skin_pants"; break;
        default: break;
        }
        s->SetSprite(sprite);
    }
}

void StarRoadSkinRewardUI::InternalSetElementState(bool) { Show(_shineSprite, Live()); }

// The object's name is set to the pack's id here, and InternalUpdateValues compares against it to
// tell whether the cell already shows that pack. Renaming the object elsewhere would cause a new
// Init at the next refresh.
void PartPackUI::Init(const Data::PartPackDataItem& pack) {
    if (auto* t = _name.Get()) t->text = TextPresets::GetLocalization(pack.LocalizationName());
    GetGameObject()->SetName(pack.ID());
    if (auto* i = _uiImagePack.Get())
        i->SetSprite(SpriteHelperUI::Default().GetChestSpriteByValue(int(ChestRewardUIAdapter::GetTypeFromID(pack.ID())), false));
}

void PartPackUI::InternalUpdateValues(int, const Stage& stage, const RewardSource&) {
    if (stage.second.PartPacks.empty()) return LogNotFound("PartPackUI");
    auto pack = Data::PartPacksManager::Instance().GetGameItemByID(*stage.second.PartPacks.begin());
    if (!pack) return LogNotFound("PartPackUI");
    if (GetGameObject()->Name() != pack->ID()) Init(*pack);  // a refresh of the same pack changes nothing
}

// The title decides whether the reward is one it can show; only then does the cell take over the
// title's object name.
void StarRoadPlanetRewardUI::InternalUpdateValues(int starCount, const Stage& stage, const RewardSource&) {
    if (auto* title = _planetTitle.Get(); title && title->InitFromReward(starCount, stage.second))
        GetGameObject()->SetName(title->GetGameObject()->Name());
}

void StarRoadPlanetRewardUI::InternalSetElementState(bool isGiven) {
    if (auto* title = _planetTitle.Get()) title->SetRewardState(StarsEnough(), isGiven);
}

// ---- stage row and marker

void StarRoadStageView::PutReward(eui::RectTransform* cell, bool isPrem) {
    auto* into = (isPrem ? _premRewardContainer : _defaultRewardContainer).Get();
    if (!cell || !into) return;
    cell->GetGameObject()->SetParent(into->GetGameObject(), false);
    cell->anchoredPosition = {0, 0};
}

void StarRoadStageView::PutMark(eui::RectTransform* marker) {
    if (!marker) return;
    marker->GetGameObject()->SetParent(GetGameObject(), false);
    // Last among the siblings, so the marker is drawn over the row's other children.
    marker->GetGameObject()->GetTransform()->SetAsLastSibling();
    marker->anchoredPosition = {0, 0};
}

void StarRoadMarkerUI::Init(int starCount, int collected) {
    if (auto* t = _starCountText.Get()) t->text = std::to_string(starCount);
    // Reaching the number exactly is enough: at 50 collected the marker for 50 is open, at 49 it
    // is locked, the same rule as in the cells.
    if (auto* i = _uiImageMarker.Get()) i->SetSprite(collected >= starCount ? _uiImageBackgroundOpen : _uiImageBackgroundLock);
}

}  // namespace Zelv::UI
