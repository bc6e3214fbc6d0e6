/*
 * Lets the player dress the pilot from owned clothes, and shows the profile card with an editable
 * name and totals. The wardrobe window opens its list group, which sorts the owned ids into helm,
 * chest and pants, builds one row per set and selects what is worn. A click changes only the
 * selected button and the preview pilot; ApplySkin writes the choice to the player progress, while
 * the back button selects the saved outfit again. Callbacks hold engine references and test them
 * before use, because a click or tween may outlive its target. The install function registers both
 * windows for building on first opening.
 */
#include "progression/pilot/PilotWardrobe.h"

#include "core/toolkit/TextPresets.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/services/Preferences.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Screen.h"
#include "engine/tween/Tweens.h"
#include "core/toolkit/TweenHelpers.h"
#include "race/audio/AudioManager.h"
#include "ui/ButtonBinding.h"
#include "ui/UIManager.h"

#include <algorithm>
#include <stdexcept>

namespace Zelv::UI {

namespace {

using Presets::TextPresets;
namespace eui = engine::ui;

// A plain substring test: the part may stand anywhere in the string, and an empty part matches
// every string.
bool Contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// The id without its last "_"-separated segment.
std::string SetNameOf(const std::string& id) {
    // "a_b_helm" gives "a_b", so the helm, chest and pants of one set share a name. An id without
    // an underscore is its own set name.
    const auto cut = id.rfind('_');
    return cut == std::string::npos ? id : id.substr(0, cut);
}

Data::SkinPtr FindSkin(const std::string& id) {
    // A failed lookup may throw; it becomes null here so that callers can skip one unknown id and
    // carry on with the rest.
    try {
        return Data::SkinsManager::Instance().GetGameItemByID(id);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The order matters: Open uses a position in this array as the index into its helm, chest and
// pants lists.
constexpr std::array<SkinPartClothes, 3> kSlots{SkinPartClothes::Helm, SkinPartClothes::Chest, SkinPartClothes::Pants};

}  // namespace

// ---- the interface pilot

void PilotSkinnerUI::DeclareFields(engine::Fields<PilotSkinnerUI>& f) {
    f.Add("CustomSkinUpdate", &PilotSkinnerUI::CustomSkinUpdate)
        .Add("_showSkinDetails", &PilotSkinnerUI::_showSkinDetails)
        .Add("_detailPrefab", &PilotSkinnerUI::_detailPrefab)
        .Add("_armSR", &PilotSkinnerUI::_armSR)
        .Add("_assSR", &PilotSkinnerUI::_assSR)
        .Add("_backArmSR", &PilotSkinnerUI::_backArmSR)
        .Add("_backFootSR", &PilotSkinnerUI::_backFootSR)
        .Add("_backForearmSR", &PilotSkinnerUI::_backForearmSR)
        .Add("_backLegSR", &PilotSkinnerUI::_backLegSR)
        .Add("_bellySR", &PilotSkinnerUI::_bellySR)
        .Add("_footSR", &PilotSkinnerUI::_footSR)
        .Add("_foreArmSR", &PilotSkinnerUI::_foreArmSR)
        .Add("_headSR", &PilotSkinnerUI::_headSR)
        .Add("_legSR", &PilotSkinnerUI::_legSR)
        .Add("_neckSR", &PilotSkinnerUI::_neckSR)
        .Add("_torsoSR", &PilotSkinnerUI::_torsoSR);
}

// The table of image members indexed by element value. Its order must follow the numeric values of
// SkinPartElement, because ElementImage casts the element to an index; a swapped pair would paint
// one body part with another's sprite.
const std::array<engine::Ref<eui::Image> PilotSkinnerUI::*, PilotSkinnerUI::kElements>& PilotSkinnerUI::ElementMembers() {
    static const std::array<engine::Ref<eui::Image> PilotSkinnerUI::*, kElements> members{
        &PilotSkinnerUI::_armSR,    &PilotSkinnerUI::_assSR,     &PilotSkinnerUI::_backArmSR, &PilotSkinnerUI::_backFootSR,
        &PilotSkinnerUI::_backForearmSR, &PilotSkinnerUI::_backLegSR, &PilotSkinnerUI::_bellySR, &PilotSkinnerUI::_footSR,
        &PilotSkinnerUI::_foreArmSR, &PilotSkinnerUI::_headSR,   &PilotSkinnerUI::_legSR,     &PilotSkinnerUI::_neckSR,
        &PilotSkinnerUI::_torsoSR};
    return members;
}

eui::Image* PilotSkinnerUI::ElementImage(SkinPartElement element) const {
    // The range test guards the array access against values outside the table. The result is also
    // null when the layout leaves that image unset, so callers check one pointer for both cases.
    const int i = int(element);
    if (i < 0 || i >= kElements) return nullptr;
    return (this->*ElementMembers()[size_t(i)]).Get();
}

// With CustomSkinUpdate set, the base class's enable and disable steps are both skipped. The flag
// should stay the same between the two calls, otherwise one base step runs without its
// counterpart.
void PilotSkinnerUI::OnEnable() {
    if (!CustomSkinUpdate) BasePilotSkinner::OnEnable();
}

void PilotSkinnerUI::OnDisable() {
    if (!CustomSkinUpdate) BasePilotSkinner::OnDisable();
}

void PilotSkinnerUI::SetSlotSprite(SkinPartElement element, const engine::render::SpriteRef& sprite) {
    if (auto* img = ElementImage(element)) img->SetSprite(sprite.Address());
}

// Generates the thirteen string setters, each wrapping the string in a SpriteRef and passing
// through SetSlotSprite, so that null handling stays in one place.
#define ZELV_PILOT_UI_SETTER(Name, element) \
    void PilotSkinnerUI::Set##Name##SR(const std::string& s) { SetSlotSprite(SkinPartElement::element, engine::render::SpriteRef(s)); }
ZELV_PILOT_UI_SETTER(Arm, Arm)
ZELV_PILOT_UI_SETTER(Ass, Ass)
ZELV_PILOT_UI_SETTER(BackArm, BackArm)
ZELV_PILOT_UI_SETTER(BackFoot, BackFoot)
ZELV_PILOT_UI_SETTER(BackForearm, BackForearm)
ZELV_PILOT_UI_SETTER(BackLeg, BackLeg)
ZELV_PILOT_UI_SETTER(Belly, Belly)
ZELV_PILOT_UI_SETTER(Foot, Foot)
ZELV_PILOT_UI_SETTER(ForeArm, ForeArm)
ZELV_PILOT_UI_SETTER(Head, Head)
ZELV_PILOT_UI_SETTER(Leg, Leg)
ZELV_PILOT_UI_SETTER(Neck, Neck)
ZELV_PILOT_UI_SETTER(Torso, Torso)
#undef ZELV_PILOT_UI_SETTER

engine::Transform* PilotSkinnerUI::GetPartTransform(SkinPartElement element) const {
    auto* img = ElementImage(element);
    return img ? img->GetTransform() : nullptr;
}

// Gives the factor that fits a sprite inside a rectangle with its proportions kept. A 100x200
// sprite in a 100x100 rectangle is relatively narrower (0.5 < 1), so height decides: 100/200 =
// 0.5, drawn as 50x100. A 200x100 sprite is limited by width and also gets 0.5. Sizes that would
// divide by zero give 1.
float PilotSkinnerUI::FitScale(engine::Vector2 sprite, engine::Vector2 rect) {
    if (sprite.x <= 0 || sprite.y <= 0 || rect.y <= 0) return 1;
    return sprite.x / sprite.y < rect.x / rect.y ? rect.y / sprite.y : rect.x / sprite.x;
}

// Places the skin's extra pictures on top of the body parts. The scale is measured from the sprite
// the part has now, so the part's own sprite must be set before this runs. Details for parts
// without an image are skipped.
void PilotSkinnerUI::ApplyDetails(const Data::RoverPilotSkinDataItem& skin) {
    for (const auto& detail : skin.GetSkinPartDetailItem()) {
        auto* owner = ElementImage(detail.SkinPart);
        if (!owner) continue;
        auto* ownerRect = owner->GetComponent<eui::RectTransform>();
        const float scale = FitScale(owner->NativeSize(), ownerRect ? ownerRect->Size() : engine::Vector2{});
        // One detail an element: one already there goes back to the pool first, never left on show.
        RemoveDetail(detail.SkinPart);
        // A pooled reference may point to an image destroyed meanwhile. Each one taken leaves the
        // pool, alive or not, and the search stops at the first live one.
        eui::Image* img = nullptr;
        while (!img && !_detailsPool.empty()) {
            img = _detailsPool.front().Get();
            _detailsPool.erase(_detailsPool.begin());
        }
        // Nothing reusable: the prefab is tried first, then a bare object with a rectangle. Either
        // way the object ends up with an Image, added if the prefab has none on its root.
        if (!img) {
            engine::GameObject* go = nullptr;
            if (const engine::Template* t = _detailPrefab.Get()) go = engine::Instantiate(t, owner->GetGameObject());
            if (!go) {
                go = engine::GameObject::Create("Detail", owner->GetGameObject());
                go->AddComponent<eui::RectTransform>();
            }
            img = go->GetComponent<eui::Image>();
            if (!img) img = go->AddComponent<eui::Image>();
        }
        _detailsActive[detail.SkinPart] = img;
        // A pooled image may still hang under the body part it last decorated, so it is moved to
        // its new owner before it is placed.
        img->GetTransform()->SetParent(owner->GetTransform(), false);
        img->GetGameObject()->SetActive(true);
        // Details lie over the pilot as decoration and must not catch pointer input meant for what
        // is beneath.
        img->raycastTarget = false;
        img->SetSprite(detail.Model);
        if (auto* rt = img->GetComponent<eui::RectTransform>()) {
            // Read after SetSprite, since the native size belongs to the new picture. Size and
            // offset share the owner's scale, so the detail keeps its place on the part: at scale
            // 0.5 a 40x20 detail with offset 10 becomes 20x10 at offset 5.
            const engine::Vector2 size = img->NativeSize();
            rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
            rt->SetSizeDelta({size.x * scale, size.y * scale});
            rt->SetAnchoredPosition({detail.OffsetX * scale, detail.OffsetY * scale});
        }
        img->GetGameObject()->SetName(detail.Model);
    }
}

// Takes the element's detail off show and keeps its image for reuse by ApplyDetails. An image that
// no longer exists isn't pooled, but its map entry goes all the same. An element without a detail
// is left alone.
void PilotSkinnerUI::RemoveDetail(SkinPartElement element) {
    auto it = _detailsActive.find(element);
    if (it == _detailsActive.end()) return;
    if (auto* img = it->second.Get()) {
        img->GetGameObject()->SetActive(false);
        _detailsPool.push_back(it->second);
    }
    _detailsActive.erase(it);
}

// ---- slot buttons and rows

void SkinPartSelectorUI::DeclareFields(engine::Fields<SkinPartSelectorUI>& f) {
    f.Add("_selectButton", &SkinPartSelectorUI::_selectButton)
        .Add("_lockMarker", &SkinPartSelectorUI::_lockMarker)
        .Add("_selectionMarker", &SkinPartSelectorUI::_selectionMarker)
        .Add("_icon", &SkinPartSelectorUI::_icon)
        .Add("_appearAnimation", &SkinPartSelectorUI::_appearAnimation);
}

// Each case sets both markers, so the outcome doesn't depend on the previous state. The state is
// stored even when a marker is missing, because OnSkinPartSelect relies on it to refuse locked
// buttons.
void SkinPartSelectorUI::SetState(ClothesPartState state) {
    SelectorState = state;
    auto show = [](engine::GameObject* o, bool on) {
        if (o) o->SetActive(on);
    };
    switch (state) {
        case ClothesPartState::Locked:
            // A locked button shows only its lock, never a selection beside it.
            show(_lockMarker.Get(), true);
            show(_selectionMarker.Get(), false);
            break;
        case ClothesPartState::Available:
            show(_lockMarker.Get(), false);
            show(_selectionMarker.Get(), false);
            break;
        case ClothesPartState::Selected:
            show(_lockMarker.Get(), false);
            show(_selectionMarker.Get(), true);
            break;
    }
}

void SkinPartSelectorUI::SetItem(const Data::SkinPtr& item) {
    // Stored before the icon check: selection and ApplySkin read this item, so a button without an
    // icon still works.
    SkinDataItem = item;
    auto* icon = _icon.Get();
    if (!icon || !item) return;
    // The slot's telling picture: the head for a helm, the torso for a chest, the leg for pants.
    const SkinPartElement main = item->SkinClothes == SkinPartClothes::Helm    ? SkinPartElement::Head
                                 : item->SkinClothes == SkinPartClothes::Chest ? SkinPartElement::Torso
                                                                               : SkinPartElement::Leg;
    // If no part has a picture for the main element, the icon keeps its former sprite; if several
    // match, the last one stays.
    for (const auto& part : item->GetSkinPartDataItem())
        if (part.SkinPart == main && !part.Model.empty()) icon->SetSprite(part.Model);
}

void SkinVariantUI::DeclareFields(engine::Fields<SkinVariantUI>& f) {
    f.Include<BaseSkinPartContainerUI>()
        .Add("_helmetSelector", &SkinVariantUI::_helmetSelector)
        .Add("_chestSelector", &SkinVariantUI::_chestSelector)
        .Add("_pantsSelector", &SkinVariantUI::_pantsSelector)
        .Add("_appearAnimation", &SkinVariantUI::_appearAnimation);
}

// Starts the row over with an empty, paused sequence. Paused, because the button animations added
// to it must wait until the row itself has come in; Open plays it from the row's callback.
void SkinVariantUI::ClearSequence() {
    if (_appearSequence.IsActive()) _appearSequence.Kill(false);
    _appearSequence = engine::tween::Tweens::NewSequence();
    _appearSequence.Pause();
}

void SkinVariantUI::SetAllItemAnimation() {
    if (!_appearSequence.IsActive()) ClearSequence();
    for (auto* sel : {HelmetSelector(), ChestSelector(), PantsSelector()}) {
        // Buttons switched off get no animation, so they leave no gap in the row's sequence.
        // Active ones are hidden and queued in helm, chest, pants order.
        if (!sel || !sel->GetGameObject()->ActiveSelf()) continue;
        auto* appear = sel->_appearAnimation.Get();
        if (!appear) continue;
        // Hidden from now on: the button shows only when its own appear brings it in.
        if (auto* g = appear->_canvasGroup.Get()) g->alpha = appear->_startFadeValue;
        RoverTweenExtensions::ShiftAppend(_appearSequence, appear->Appear(), 1.5f);
    }
}

void SkinVariantUI::OnDestroy() {
    // A running sequence would go on touching buttons that are being destroyed with the row.
    if (_appearSequence.IsActive()) _appearSequence.Kill(false);
}

// None is a valid value with no button, hence null; a value outside the enumeration is a
// programming error and throws. Null can also mean that the layout has no button for the slot.
SkinPartSelectorUI* SkinVariantUI::GetSkinPartByDataItem(SkinPartClothes slot) const {
    switch (slot) {
        case SkinPartClothes::None: return nullptr;
        case SkinPartClothes::Helm: return HelmetSelector();
        case SkinPartClothes::Chest: return ChestSelector();
        case SkinPartClothes::Pants: return PantsSelector();
    }
    throw std::out_of_range("SkinClothes");
}

void SkinVariantUI::SetSkinPartData(const Data::SkinPtr& item) {
    if (!item) return;
    // The item's own slot picks the button. Its state goes back to Available, which drops any
    // selection or lock, so Open selects the worn outfit only after all rows have been filled.
    if (auto* sel = GetSkinPartByDataItem(item->SkinClothes)) {
        sel->GetGameObject()->SetActive(true);
        sel->SetItem(item);
        sel->SetState(SkinPartSelectorUI::ClothesPartState::Available);
    }
    BaseSkinPartContainerUI::SetSkinPartData(item);
}

// ---- the list group

void PilotSkinWindowGroup::DeclareFields(engine::Fields<PilotSkinWindowGroup>& f) {
    f.Include<BaseWindowGroup>()
        .Add("BaseWindow", &PilotSkinWindowGroup::BaseWindow)
        .Add("_randomButton", &PilotSkinWindowGroup::_randomButton)
        .Add("SkinVariantUIPrefab", &PilotSkinWindowGroup::SkinVariantUIPrefab)
        .Add("_rowsParent", &PilotSkinWindowGroup::_rowsParent)
        .Add("_mainPilotSkinner", &PilotSkinWindowGroup::_mainPilotSkinner)
        .Add("_scrollRect", &PilotSkinWindowGroup::_scrollRect);
}

engine::Ref<SkinPartSelectorUI>& PilotSkinWindowGroup::SelectedOf(SkinPartClothes slot) {
    // Returns a reference so that callers can assign the selection through it. Anything but Helm
    // and Chest falls to the pants entry, so pass only the three real slots.
    return slot == SkinPartClothes::Helm ? _selectedHelm : slot == SkinPartClothes::Chest ? _selectedChest : _selectedPants;
}

// Rebuilds the list from current progress on every opening, so newly owned clothes appear. The
// order is fixed by dependencies: lists give the set names, names give the rows, rows get items
// and click handlers, the layout is settled and measured, and only then do animation and selection
// follow.
void PilotSkinWindowGroup::Open() {
    if (auto* b = _randomButton.Get()) b->GetGameObject()->SetActive(true);
    const auto* progress = Data::UserProgress::Instance();
    std::array<std::vector<std::string>, 3> lists;  // helm, chest, pants
    if (progress)
        for (const auto& id : progress->AvailablePilotSkins.Value()) {
            // The hidden skin never gets a row or a button; SelectSkinCombination treats it
            // separately when it is worn.
            if (id == hackedSkinName) continue;
            if (Contains(id, "helm")) lists[0].push_back(id);
            if (Contains(id, "chest")) lists[1].push_back(id);
            if (Contains(id, "pants")) lists[2].push_back(id);
        }
    // The longest list names the rows, so a set lacking a piece in another slot still has its row.
    // Ties favour pants, then chest: with 4 helms, 5 chests and 5 pants the pants order is used.
    const size_t n = std::max({lists[0].size(), lists[1].size(), lists[2].size()});
    const auto& ordering = lists[2].size() == n ? lists[2] : lists[1].size() == n ? lists[1] : lists[0];
    _setNames.clear();
    for (const auto& id : ordering) _setNames.push_back(SetNameOf(id));

    // Rows are made as needed and kept.
    auto* templ = SkinVariantUIPrefab.Get();
    engine::GameObject* parent = _rowsParent.Get() ? _rowsParent.Get() : GetGameObject();
    // Only missing rows are created: with 3 kept and 5 needed, two are added as Row3 and Row4.
    // Without a prefab no row is made, which is why later loops are bounded by the row count as
    // well as by the set count.
    while (templ && _uiSkinVariants.size() < n) {
        engine::GameObject* clone = engine::Instantiate(templ->GetGameObject(), parent, false);
        clone->SetName("Row" + std::to_string(_uiSkinVariants.size()));
        clone->SetActive(true);
        _uiSkinVariants.emplace_back(clone->GetComponent<SkinVariantUI>());
    }

    // The first set (in order) that a worn id names.
    _minIndex = int(_setNames.size());
    // The index starts one past the last set, meaning nothing found, and only gets smaller. If the
    // worn pieces belong to sets 4 and 2, the result is 2.
    if (progress)
        for (const auto& [slot, worn] : progress->PilotSkin.Value())
            for (size_t i = 0; i < _setNames.size(); ++i)
                if (Contains(worn, _setNames[i])) {
                    _minIndex = std::min(_minIndex, int(i));
                    break;
                }
    _screenBounds = {0, 0, float(eui::Screen::Width()), float(eui::Screen::Height())};
    // A reopening may come while the previous entrance still runs; it is stopped so that two
    // sequences don't drive the same rows.
    if (_appearSequence.IsActive()) _appearSequence.Kill(false);
    _appearSequence = engine::tween::Tweens::NewSequence();
    for (auto& r : _uiSkinVariants)
        if (auto* row = r.Get()) row->ClearSequence();

    // The handlers of the last opening are removed before new ones are added; otherwise one click
    // on a kept row would select several times.
    for (auto& [button, token] : _bindings)
        if (auto* b = button.Get()) b->onClick.Remove(token);
    _bindings.clear();
    engine::Ref<PilotSkinWindowGroup> self(this);
    for (size_t i = 0; i < _setNames.size() && i < _uiSkinVariants.size(); ++i) {
        auto* row = _uiSkinVariants[i].Get();
        if (!row) continue;
        for (size_t k = 0; k < kSlots.size(); ++k) {
            const auto& list = lists[k];
            // The row takes the first id in the slot's list that contains its set name. If there
            // is none, or the catalogue doesn't know the id, SetSkinPartData isn't called and the
            // button stays as it was.
            auto it = std::find_if(list.begin(), list.end(), [&](const std::string& id) { return Contains(id, _setNames[i]); });
            if (it != list.end())
                if (auto item = FindSkin(*it)) row->SetSkinPartData(item);
            auto* sel = row->GetSkinPartByDataItem(kSlots[k]);
            if (auto* b = sel ? sel->OnButtonClickEvent() : nullptr) {
                engine::Ref<SkinPartSelectorUI> ref(sel);
                const SkinPartClothes slot = kSlots[k];
                _bindings.emplace_back(b, b->onClick.Add([self, ref, slot] {
                    if (auto* g = self.Get(); g && ref.Get()) g->OnSkinPartSelect(ref.Get(), slot);
                }));
            }
        }
    }

    // A worn set that no row shows (or a single set) leaves the list at its start, never past its end.
    const int sets = int(_setNames.size());
    // Maps the set index to the scroll range 0 to 1. With 5 sets and index 2 this is 2/4 = 0.5. A
    // single set would divide by zero, hence the test for more than one.
    _openedScroll = sets > 1 && _minIndex < sets ? float(_minIndex) / float(sets - 1) : 0.f;
    if (auto* scroll = _scrollRect.Get()) scroll->SetNormalizedPosition({_openedScroll, 0});

    // The rows come in one after another, each then bringing in its slot buttons; rows already passed
    // to the left stay as they are.
    if (auto* content = _rowsParent.Get()) eui::LayoutRebuilder::ForceRebuildLayoutImmediate(eui::RectOf(content));
    // The corners below are read after the forced layout pass; before it, newly created rows would
    // not have their final positions. A row without a rectangle or an appear animation simply
    // stays visible.
    for (size_t i = 0; i < _setNames.size() && i < _uiSkinVariants.size(); ++i) {
        auto* row = _uiSkinVariants[i].Get();
        auto* rect = row ? eui::RectOf(row->GetGameObject()) : nullptr;
        auto* appear = row ? row->_appearAnimation.Get() : nullptr;
        if (!rect || !appear) continue;
        engine::Vector2 c[4];
        rect->GetWorldCorners(c);
        // Corner 0 supplies the minima and corner 2 the maxima of the row's rectangle, compared
        // with the full screen size.
        if (!RowAppears(eui::Rect::MinMax(c[0].x, c[0].y, c[2].x, c[2].y), _screenBounds)) continue;
        // The buttons are hidden and queued before the row starts to fade in, so they can't flash
        // up together with it.
        row->SetAllItemAnimation();
        if (auto* g = appear->_canvasGroup.Get()) g->alpha = appear->_startFadeValue;
        auto rowIn = appear->Appear();
        engine::Ref<SkinVariantUI> rowRef(row);
        // Appended to the row's own animation, so the buttons start once the row is in. The row
        // may be gone or its sequence killed by then, so both are checked.
        rowIn.AppendCallback([rowRef] {
            if (auto* v = rowRef.Get(); v && v->_appearSequence.IsActive()) v->_appearSequence.Play();
        });
        RoverTweenExtensions::ShiftAppend(_appearSequence, rowIn, 1.5f);
    }
    _appearSequence.SetLink(*this);
    _appearSequence.Play();

    // Must follow the filling loop, which puts the filled buttons back to Available. This call
    // marks the worn pieces and dresses the preview pilot.
    if (progress) SelectSkinCombination(progress->PilotSkin.Value());
    // A zero token means no handler is attached, so repeated openings without a disable in between
    // don't add a second one.
    if (auto* b = _randomButton.Get(); b && !_randomToken)
        _randomToken = b->onClick.Add([self] {
            if (auto* g = self.Get()) g->RandomSkinSelect();
        });
    BaseWindowGroup::Open();
}

// Decides whether a row takes part in the entrance. On a screen from 0 to 1000, a row at 1200 to
// 1400 doesn't overlap, but its centre 1300 is past the middle at 500, so it animates and is ready
// when scrolled to. A row at -300 to -100 fails both tests. Merely touching an edge is no overlap.
bool PilotSkinWindowGroup::RowAppears(const eui::Rect& row, const eui::Rect& screen) {
    const bool overlaps = row.xMin() < screen.xMax() && row.xMax() > screen.xMin() && row.yMin() < screen.yMax() && row.yMax() > screen.yMin();
    return overlaps || (row.xMin() + row.width / 2) >= (screen.xMin() + screen.width / 2);
}

void PilotSkinWindowGroup::Close() { BaseWindowGroup::Close(); }

// Detaches all click handlers and hides the random button. The rows are kept for the next opening,
// and the token returns to zero so that Open attaches the random handler again.
void PilotSkinWindowGroup::OnDisable() {
    if (auto* b = _randomButton.Get()) {
        b->GetGameObject()->SetActive(false);
        if (_randomToken) b->onClick.Remove(_randomToken);
    }
    _randomToken = 0;
    for (auto& [button, token] : _bindings)
        if (auto* b = button.Get()) b->onClick.Remove(token);
    _bindings.clear();
    OnWindowActiveSubscriber.Clear();
}

// Selects the buttons matching the given ids, as if each had been clicked. A slot with no id, or
// whose id no active button carries, keeps its present selection.
void PilotSkinWindowGroup::SelectSkinCombination(const std::map<SkinPartClothes, std::string>& skins) {
    auto wanted = [&](SkinPartClothes slot) {
        auto it = skins.find(slot);
        return it == skins.end() ? std::string() : it->second;
    };
    const bool hackedHelm = wanted(SkinPartClothes::Helm) == hackedSkinName;
    // With the hidden helm wanted, every helm button is locked. OnSkinPartSelect then refuses
    // them, so a later random pick can change chest and pants but not the helm until Open fills
    // the rows again.
    if (hackedHelm) {
        for (auto& r : _uiSkinVariants)
            if (auto* sel = r.Get() ? r->HelmetSelector() : nullptr) sel->SetState(SkinPartSelectorUI::ClothesPartState::Locked);
        // The helm worn is the hidden one: no earlier pick stays selected, so Apply keeps it.
        _selectedHelm = nullptr;
    }
    for (SkinPartClothes slot : kSlots) {
        const std::string id = wanted(slot);
        if (id.empty()) continue;
        for (auto& r : _uiSkinVariants) {
            auto* row = r.Get();
            auto* sel = row ? row->GetSkinPartByDataItem(slot) : nullptr;
            // Inactive buttons are passed over, since a kept row may still hold an item from an
            // earlier opening. The full id must match here, unlike the substring test used when
            // filling rows.
            if (sel && sel->GetGameObject()->ActiveSelf() && sel->SkinDataItem && sel->SkinDataItem->ID() == id) {
                OnSkinPartSelect(sel, slot);
                break;
            }
        }
    }
}

// The one place where a selection changes, for clicks, restored outfits and random picks alike. It
// dresses the preview pilot only; player progress is untouched until ApplySkin.
void PilotSkinWindowGroup::OnSkinPartSelect(SkinPartSelectorUI* selector, SkinPartClothes slot) {
    if (!selector || selector->SelectorState == SkinPartSelectorUI::ClothesPartState::Locked) return;
    auto& selected = SelectedOf(slot);
    if (slot == SkinPartClothes::Helm)
        if (auto* cur = selected.Get(); cur && cur->SkinDataItem && cur->SkinDataItem->ID() == hackedSkinName) return;
    // The former button is released first, so each slot has one selected button at most. Selecting
    // the same button again skips this step and just reapplies the skin.
    if (auto* prev = selected.Get(); prev && prev != selector) prev->SetState(SkinPartSelectorUI::ClothesPartState::Available);
    selected = selector;
    if (auto* pilot = _mainPilotSkinner.Get(); pilot && selector->SkinDataItem) pilot->ApplySkin(*selector->SkinDataItem);
    selector->SetState(SkinPartSelectorUI::ClothesPartState::Selected);
}

void PilotSkinWindowGroup::ApplySkin() {
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return;
    const auto& worn = progress->PilotSkin.Value();
    // A slot without a selected button keeps what is worn (the hidden helm among them).
    auto idOf = [&](SkinPartClothes slot) {
        auto* sel = SelectedOf(slot).Get();
        if (sel && sel->SkinDataItem) return sel->SkinDataItem->ID();
        // With no helm selected and none recorded as worn, the helm falls back to the hidden skin.
        // Chest and pants fall back to an empty id instead.
        if (slot == SkinPartClothes::Helm && !sel) {
            auto it = worn.find(slot);
            return it != worn.end() ? it->second : hackedSkinName;
        }
        auto it = worn.find(slot);
        return it != worn.end() ? it->second : std::string();
    };
    std::map<SkinPartClothes, std::string> skins;
    for (SkinPartClothes slot : kSlots)
        if (auto id = idOf(slot); !id.empty()) skins[slot] = id;
    engine::log::Infof("PilotInfoWindow: applied {} {} {}", skins[SkinPartClothes::Helm], skins[SkinPartClothes::Chest],
                       skins[SkinPartClothes::Pants]);
    progress->ChangePilotSkin(skins);
}

// The default here is the saved outfit, not a factory one. The window's back button calls this so
// that unsaved picks don't remain on the preview pilot.
void PilotSkinWindowGroup::ReturnToDefaultSkin() {
    if (const auto* progress = Data::UserProgress::Instance()) SelectSkinCombination(progress->PilotSkin.Value());
}

void PilotSkinWindowGroup::RandomSkinSelect() {
    const auto* progress = Data::UserProgress::Instance();
    if (!progress) return;
    std::map<SkinPartClothes, std::string> pick;
    // Only slots with a recorded worn item are drawn; another slot isn't in the pick and so keeps
    // its selection.
    for (const auto& [slot, worn] : progress->PilotSkin.Value()) {
        std::vector<std::string> candidates;
        for (const auto& id : progress->AvailablePilotSkins.Value()) {
            if (id == hackedSkinName) continue;
            // The catalogue item decides the slot here, not the words in the id. Ids the catalogue
            // doesn't know are left out.
            if (auto item = FindSkin(id); item && item->SkinClothes == slot) candidates.push_back(id);
        }
        // No candidate for a slot: it keeps what is worn.
        if (candidates.empty()) {
            pick[slot] = worn;
            continue;
        }
        // Both bounds are inclusive, so three candidates give 0 to 2. An empty list would wrap the
        // upper bound around, which the check above prevents. The worn item can be drawn again.
        std::uniform_int_distribution<size_t> d(0, candidates.size() - 1);
        pick[slot] = candidates[d(random)];
    }
    // Going through the normal selection keeps markers and preview in step; the player still has
    // to apply the result.
    SelectSkinCombination(pick);
}

// ---- the wardrobe window

void PilotInfoWindow::DeclareFields(engine::Fields<PilotInfoWindow>& f) {
    f.Include<WindowUI>()
        .Add("_applyButton", &PilotInfoWindow::_applyButton)
        .Add("_applyText", &PilotInfoWindow::_applyText)
        .Add("_pilotTitle", &PilotInfoWindow::_pilotTitle)
        .Add("_clothesWindowGroup", &PilotInfoWindow::_clothesWindowGroup);
}

void PilotInfoWindow::Awake() {
    // Gives the group its way back to this window before the first opening can use it.
    if (auto* g = _clothesWindowGroup.Get()) g->BaseWindow = this;
    _topPanelState.ShowBackButton = true;
    _topPanelState.WindowTitle = "WINDOW_SUIT_HEADER";
    engine::Ref<PilotInfoWindow> self(this);
    _topPanelState.OnBackButtonClicked = [self] {
        auto* w = self.Get();
        if (!w) return;
        // The outfit is restored before the window closes, while the group's rows and selections
        // are still in use.
        if (auto* g = w->_clothesWindowGroup.Get()) g->ReturnToDefaultSkin();
        w->Close();
    };
}

void PilotInfoWindow::InitTextFields() {
    WindowUI::InitTextFields();
    if (auto* t = _pilotTitle.Get()) t->SetText(TextPresets::GetLocalization("PILOT"));
    if (auto* t = _applyText.Get()) t->SetText(TextPresets::GetLocalization("APPLY"));
}

void PilotInfoWindow::InitButtons() {
    WindowUI::InitButtons();
    engine::Ref<PilotInfoWindow> self(this);
    // The choice is saved before Close, because ApplySkin reads the group's selected buttons. The
    // sound and the closing follow even if no group is set.
    BindClickWhileOpen(WindowActiveSubscriber, _applyButton.Get(), [self] {
        auto* w = self.Get();
        if (!w) return;
        if (auto* g = w->_clothesWindowGroup.Get()) g->ApplySkin();
        Audio::PlayInterfaceSound(Audio::AudioClipsEnum::ClothesApply);
        w->Close();
    });
}

void PilotInfoWindow::Open(bool isForce) {
    WindowUI::Open(isForce);
    // Runs at each opening rather than once, since the rows depend on the clothes owned and worn
    // at that moment.
    if (auto* g = _clothesWindowGroup.Get()) g->Open();
}

// ---- the profile card

void PilotStatsWindow::DeclareFields(engine::Fields<PilotStatsWindow>& f) {
    f.Include<WindowUI>()
        .Add("_closeButton", &PilotStatsWindow::_closeButton)
        .Add("_backgroundCloseButton", &PilotStatsWindow::_backgroundCloseButton)
        .Add("_nameField", &PilotStatsWindow::_nameField)
        .Add("_header", &PilotStatsWindow::_header)
        .Add("_statisticsHeader", &PilotStatsWindow::_statisticsHeader)
        .Add("_distanceLabel", &PilotStatsWindow::_distanceLabel)
        .Add("_distanceValue", &PilotStatsWindow::_distanceValue)
        .Add("_partsLabel", &PilotStatsWindow::_partsLabel)
        .Add("_partsValue", &PilotStatsWindow::_partsValue);
}

void PilotStatsWindow::Start() {
    auto* progress = Data::UserProgress::Instance();
    // Without progress there is no name to follow; the field then shows just the stored preference
    // that Open reads.
    if (!progress) return;
    engine::Ref<PilotStatsWindow> self(this);
    if (auto* field = _nameField.Get()) field->characterLimit = MaxNameLength;
    // Keeps the field in step with name changes made elsewhere. The subscription is held in a
    // member so that OnDestroy can end it.
    _nameSub = progress->PlayerName.Subscribe([self](const std::string& name) {
        if (auto* w = self.Get(); w && w->_nameField.Get()) w->_nameField->SetText(name);
    });
}

void PilotStatsWindow::OnDestroy() {
    _nameSub.Dispose();
    WindowUI::OnDestroy();
}

void PilotStatsWindow::InitTextFields() {
    WindowUI::InitTextFields();
    auto set = [](eui::Text* t, const char* key) {
        if (t) t->SetText(TextPresets::GetLocalization(key));
    };
    set(_header.Get(), "PROFILE");
    set(_statisticsHeader.Get(), "STATISTICS");
    set(_distanceLabel.Get(), "TOTAL_DISTANCE");
    set(_partsLabel.Get(), "TOTAL_PARTS_PROGRESS");
}

void PilotStatsWindow::InitButtons() {
    WindowUI::InitButtons();
    engine::Ref<PilotStatsWindow> self(this);
    auto close = [self] {
        if (auto* w = self.Get()) w->Close();
    };
    BindClickWhileOpen(WindowActiveSubscriber, _closeButton.Get(), close);
    BindClickWhileOpen(WindowActiveSubscriber, _backgroundCloseButton.Get(), close);
}

void PilotStatsWindow::Open(bool isForce) {
    WindowUI::Open(isForce);
    if (auto* field = _nameField.Get()) {
        field->characterLimit = MaxNameLength;
        field->SetText(engine::Preferences::GetString("ProfileName", "Player"));
        // The token shows whether the handler is attached, so a second Open without a Close
        // doesn't make one edit run twice.
        if (!_endEditToken) {
            engine::Ref<PilotStatsWindow> self(this);
            _endEditToken = field->onEndEdit.Add([self](const std::string& text) {
                if (auto* w = self.Get()) w->OnNameEdited(text);
            });
        }
    }
    const auto* progress = Data::UserProgress::Instance();
    // Both totals stay 0 when no progress is loaded. Mission entries may be null and are skipped.
    float mileage = 0;
    size_t parts = 0;
    if (progress) {
        for (const auto& [id, mission] : progress->CompanyMissions.Value())
            if (mission) mileage += mission->TotalMileage;
        parts = progress->RoverParts.Value().size();
    }
    // The sum is cut to whole units only at the end, so fractions of single missions still add up:
    // 0.6 and 0.7 show as 1, not 0.
    if (auto* t = _distanceValue.Get()) t->SetText(TextPresets::GetLocalization("MILEAGE_FORMAT", std::to_string(int(mileage))));
    if (auto* t = _partsValue.Get())
        t->SetText(TextPresets::GetLocalization("PROGRESS_FORMAT", std::to_string(parts),
                                                std::to_string(Data::RoverPartsManager::Instance().GetAllPartsCount())));
}

void PilotStatsWindow::Close() {
    if (auto* field = _nameField.Get()) {
        // An edit still open ends first: what was typed is kept, as a tap elsewhere would keep it.
        field->DeactivateInputField();
        // Cleared only after the field is deactivated, because the final edit reaches OnNameEdited
        // through this event. In the reverse order the typed name would be lost.
        field->onEndEdit.Clear();
    }
    // Zero again, so the next Open attaches a fresh handler.
    _endEditToken = 0;
    WindowUI::Close();
}

// Cleans the typed name, refuses an empty one and stores a changed one. The field is corrected in
// each case, so it never goes on showing text that was not accepted.
void PilotStatsWindow::OnNameEdited(const std::string& text) {
    auto* progress = Data::UserProgress::Instance();
    // Trims spaces at both ends and keeps inner ones. In "  Rover 7 " the first kept index is 2
    // and the last 8, so 8 - 2 + 1 = 7 characters remain: "Rover 7". Text of spaces alone has no
    // first index and becomes empty.
    const size_t first = text.find_first_not_of(' ');
    std::string name = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
    // The field's rules hold for a name from anywhere: printable characters, at most MaxNameLength.
    name = engine::ui::InputField::Sanitize(name, MaxNameLength);
    const std::string current = progress ? progress->PlayerName.Value() : engine::Preferences::GetString("ProfileName", "Player");
    // Tested after trimming and sanitizing, so a name made up only of removed characters is
    // refused too, and the current name is put back.
    if (name.empty()) {
        engine::log::Info("PilotStatsWindow: an empty name is not taken; the name stays");
        if (auto* field = _nameField.Get()) field->SetText(current);
        return;
    }
    // Compared first so that the field is written only when cleaning altered the text.
    if (auto* field = _nameField.Get(); field && field->GetText() != name) field->SetText(name);
    // An unchanged name ends here, which spares a needless log line and a write to the progress.
    if (name == current) return;
    engine::log::Infof("PilotStatsWindow: the pilot is now called {}", name);
    if (progress) progress->ChangeProfileName(name);
}

// ---- installation

void RegisterPilotComponents() {
    engine::RegisterComponent<PilotSkinnerUI>("PilotSkinnerUI");
    engine::RegisterComponent<SkinPartSelectorUI>("SkinPartSelectorUI");
    engine::RegisterComponent<SkinVariantUI>("SkinVariantUI");
    engine::RegisterComponent<PilotSkinWindowGroup>("PilotSkinWindowGroup");
    engine::RegisterComponent<PilotInfoWindow>("PilotInfoWindow");
    engine::RegisterComponent<PilotStatsWindow>("PilotStatsWindow");
}

// Registers the two windows with the manager. A null manager or a missing overlay canvas is logged
// and gives false, with nothing registered.
bool InstallPilotWindows(UIManager* manager) {
    auto* canvas = manager ? manager->OverlayCanvas() : nullptr;
    if (!canvas) {
        engine::log::Error("InstallPilotWindows: there is no interface to hold the wardrobe");
        return false;
    }
    engine::GameObject* windows = canvas->GetGameObject()->FindChild("Windows");
    // A canvas without a "Windows" child still works: the windows then hang directly under the
    // canvas.
    engine::GameObject* parent = windows ? windows : canvas->GetGameObject();
    // Each is built when it is first opened.
    auto* o = manager->AddLazyWindow(UiWindows::PilotInfo, parent,
                                     LayoutWindowBuilder<PilotInfoWindow>(PILOT_INFO_WINDOW_ADDRESS, "InstallPilotWindows"));
    manager->AddLazyWindow(UiWindows::PilotStats, parent, LayoutWindowBuilder<PilotStatsWindow>(PILOT_STATS_WINDOW_ADDRESS, "InstallPilotWindows"));
    // Makes the wardrobe the first child of its parent, ahead of the siblings already there. The
    // profile card keeps the position it was added at.
    if (o) o->SetSiblingIndex(0);
    return true;
}

}  // namespace Zelv::UI
