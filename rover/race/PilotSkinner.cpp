/*
 * Puts the player's worn skins on the figure as sprites. A report from the skin map only sets a
 * flag; the next Update clears it and dresses the figure through UpdateSkin, ApplySkins and
 * ApplySkin, so several reports in one frame cost one dressing. The base class walks the skins and
 * calls virtual slot steps, which PilotSkinner carries out on its renderers. Detail renderers move
 * between an active map keyed by slot and a pool of hidden ones kept for reuse.
 */
#include "rover/race/PilotSkinner.h"

#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/kernel/Fields.h"

namespace Zelv::Physics {

using engine::render::SpriteRenderer;

void BasePilotSkinner::OnEnable() {
    // Every report of the player's skin map dresses the figure at the next frame check.
    if (auto* progress = Data::UserProgress::Instance())
        _onActiveSubscriber.push_back(progress->PilotSkin.Subscribe([this](const auto&) { _pending = true; }));
}

// The subscription captures this, so it must be disposed before the object goes. A report still
// waiting for its Update is dropped.
void BasePilotSkinner::OnDisable() {
    for (auto& d : _onActiveSubscriber) d.Dispose();
    _onActiveSubscriber.clear();
    _pending = false;
}

// After an earlier OnDisable the list is already empty and this does nothing more.
void BasePilotSkinner::OnDestroy() { OnDisable(); }

void BasePilotSkinner::Update() {
    if (!_pending) return;
    // Cleared before the dressing, so a report raised during it is kept for the next frame.
    _pending = false;
    UpdateSkin();
}

void BasePilotSkinner::UpdateSkin() {
    if (auto* progress = Data::UserProgress::Instance()) ApplySkins(progress->PilotSkin.Value());
}

// Where two skins cover the same slot, the one later in the map's order wins.
void BasePilotSkinner::ApplySkins(const std::map<Data::SkinPartClothes, std::string>& skins) {
    for (const auto& [slot, id] : skins) {
        auto skin = Data::SkinsManager::Instance().GetGameItemByID(id);
        if (!skin) {
            // A skin the catalogue lacks leaves the figure as it is.
            engine::log::Error("PilotSkinner.UpdateSkin: no pilot skin " + id);
            continue;
        }
        ApplySkin(*skin);
    }
}

void BasePilotSkinner::ApplySkin(const Data::RoverPilotSkinDataItem& skin) {
    for (const auto& part : skin.GetSkinPartDataItem()) {
        // Runs before the sprite checks, so the old detail goes even when the slot keeps its
        // sprite.
        RemoveDetail(part.SkinPart);
        // An absent sprite (none named, or none of that name in the atlases) keeps the slot's sprite.
        if (part.Model.empty()) continue;
        const engine::render::SpriteRef sprite(part.Model);
        if (!sprite) continue;
        SetSlotSprite(part.SkinPart, sprite);
    }
    // Details come after all parts: laid inside the loop, they could be taken off again by a later
    // part's RemoveDetail.
    if (ShowSkinDetails()) ApplyDetails(skin);
}

// Pointers to members let one table serve every figure. The position is the slot's number, so
// index 9 is _headSR; reordering the entries would dress the wrong body parts.
const std::array<engine::Ref<SpriteRenderer> PilotSkinner::*, PilotSkinner::kSlots>& PilotSkinner::SlotMembers() {
    static const std::array<engine::Ref<SpriteRenderer> PilotSkinner::*, kSlots> members{
        &PilotSkinner::_armSR, &PilotSkinner::_assSR, &PilotSkinner::_backArmSR, &PilotSkinner::_backFootSR, &PilotSkinner::_backForearmSR, &PilotSkinner::_backLegSR, &PilotSkinner::_bellySR, &PilotSkinner::_footSR, &PilotSkinner::_foreArmSR, &PilotSkinner::_headSR, &PilotSkinner::_legSR, &PilotSkinner::_neckSR, &PilotSkinner::_torsoSR};
    return members;
}

// Null means either a slot out of range or one this figure has no renderer for; callers treat both
// alike.
SpriteRenderer* PilotSkinner::Slot(SkinPartElement slot) const {
    const int i = static_cast<int>(slot);
    return i >= 0 && i < kSlots ? (this->*SlotMembers()[size_t(i)]).Get() : nullptr;
}

void PilotSkinner::SetSlotSprite(SkinPartElement slot, const engine::render::SpriteRef& sprite) {
    if (auto* r = Slot(slot)) r->sprite = sprite;
}

engine::Transform* PilotSkinner::GetPartTransform(SkinPartElement slot) const {
    auto* r = Slot(slot);
    return r ? r->GetTransform() : nullptr;
}

void PilotSkinner::ApplyDetails(const Data::RoverPilotSkinDataItem& skin) {
    for (const auto& detail : skin.GetSkinPartDetailItem()) {
        engine::Transform* parent = GetPartTransform(detail.SkinPart);
        if (!parent) continue;  // no renderer for that slot on this figure
        // One detail a slot: a second one on the same slot replaces the first.
        RemoveDetail(detail.SkinPart);
        SpriteRenderer* r = nullptr;
        // A pooled renderer may have been destroyed meanwhile. Such entries are dropped until a
        // living one turns up or the pool is empty.
        while (!r && !_detailsPool.empty()) {
            r = _detailsPool.front().Get();
            _detailsPool.erase(_detailsPool.begin());
        }
        if (!r) {
            engine::GameObject* go = nullptr;
            // Without a template, or if it yields no object, a plain object is made, and a missing
            // renderer is added below.
            if (const engine::Template* t = _detailPrefab.Get()) go = engine::Instantiate(t, parent->GetGameObject());
            if (!go) go = engine::GameObject::Create("Detail", parent->GetGameObject());
            r = go->GetComponent<SpriteRenderer>();
            if (!r) r = go->AddComponent<SpriteRenderer>();
        }
        _detailsActive[detail.SkinPart] = r;
        r->GetGameObject()->SetName(detail.Model);
        // Not null here: the parent transform above came from this same slot's renderer.
        const SpriteRenderer* owner = Slot(detail.SkinPart);
        r->SetSortingLayer(owner->sortingLayer);
        // One step below the owner, so with the owner at 10 the detail draws at 9, behind it.
        r->sortingOrder = owner->sortingOrder - 1;
        r->color = owner->color;  // a tinted figure (the shadow pilot) tints its details alike
        // A pooled renderer may still hang under another slot, so it is moved before its local
        // offset is set.
        r->GetTransform()->SetParent(parent, false);
        r->sprite = engine::render::SpriteRef(detail.Model);
        const engine::render::Sprite* s = r->sprite.Get();
        // Offsets are in pixels and are divided by the sprite's pixels per unit: 50 at 100 gives
        // 0.5 units. The fallback of 100 also avoids dividing by zero.
        const float ppu = s && s->PixelsPerUnit() > 0 ? s->PixelsPerUnit() : 100.f;
        r->GetTransform()->SetLocalPosition({detail.OffsetX / ppu, detail.OffsetY / ppu, 0});
        r->GetGameObject()->SetActive(true);
    }
}

// The map entry is erased even when its renderer is gone, but only a living renderer enters the
// pool.
void PilotSkinner::RemoveDetail(SkinPartElement slot) {
    auto it = _detailsActive.find(slot);
    if (it == _detailsActive.end()) return;
    if (auto* r = it->second.Get()) {
        r->GetGameObject()->SetActive(false);
        _detailsPool.push_back(it->second);
    }
    _detailsActive.erase(it);
}

// Every slot moves by the same amount, so their order among themselves is kept. Repeated calls add
// up.
void PilotSkinner::IncreaseSortingOrder(int incrementCount) {
    for (auto member : SlotMembers())
        if (auto* r = (this->*member).Get()) r->sortingOrder += incrementCount;
}

void RegisterPilotSkinnerComponents() {
    engine::RegisterComponent<PilotSkinner>("PilotSkinner", [](engine::Fields<PilotSkinner>& f) {
        f.Add("_detailPrefab", &PilotSkinner::_detailPrefab);
        // Paired by index with SlotMembers, so both lists must keep the same order, or a
        // template's field would fill another slot.
        static const char* const names[] = {"_armSR", "_assSR", "_backArmSR", "_backFootSR", "_backForearmSR", "_backLegSR", "_bellySR", "_footSR", "_foreArmSR", "_headSR", "_legSR", "_neckSR", "_torsoSR"};
        for (int i = 0; i < PilotSkinner::kSlots; ++i) f.Add(names[i], PilotSkinner::SlotMembers()[size_t(i)]);
    });
}

}  // namespace Zelv::Physics
