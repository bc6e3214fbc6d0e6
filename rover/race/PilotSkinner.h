#pragma once
// Dresses a pilot figure in the skins the player wears. The figure has one sprite a body slot
// (13 slots, in the order of SkinPartElement); a skin replaces the sprites of some slots and may lay
// a detail sprite just behind a slot. The base follows the player's choice while enabled; the race
// variant draws with sprite renderers (the wardrobe's interface variant overrides the same steps).
#include "data/catalogue/SkinsManager.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "engine/reactive/Disposable.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

#include <array>
#include <map>
#include <vector>

namespace Zelv::Physics {

using Data::SkinPartElement;

class BasePilotSkinner : public engine::Component {
public:
    virtual bool ShowSkinDetails() const = 0;
    virtual void ApplyDetails(const Data::RoverPilotSkinDataItem& skin) = 0;
    virtual void RemoveDetail(SkinPartElement slot) = 0;
    // Sets the sprite of one slot (slots outside 0..12 change nothing).
    virtual void SetSlotSprite(SkinPartElement slot, const engine::render::SpriteRef& sprite) = 0;
    virtual engine::Transform* GetPartTransform(SkinPartElement slot) const = 0;

    // Applies every skin the player wears, in the order of the player's map.
    void UpdateSkin();
    // Applies the skin of every id of a wardrobe map, in the map's order (an unknown id is logged and
    // skipped).
    void ApplySkins(const std::map<Data::SkinPartClothes, std::string>& skins);
    void ApplySkin(const Data::RoverPilotSkinDataItem& skin);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    std::vector<engine::rx::Disposable> _onActiveSubscriber;

private:
    bool _pending = false;
};

class PilotSkinner : public BasePilotSkinner {
public:
    static constexpr int kSlots = 13;
    engine::TemplateRef _detailPrefab;
    // The slot renderers in slot order: Arm, Ass, BackArm, BackFoot, BackForearm, BackLeg, Belly,
    // Foot, ForeArm, Head, Leg, Neck, Torso (a figure may leave some empty).
    engine::Ref<engine::render::SpriteRenderer> _armSR, _assSR, _backArmSR, _backFootSR, _backForearmSR, _backLegSR, _bellySR, _footSR, _foreArmSR, _headSR, _legSR, _neckSR, _torsoSR;
    // The slot renderer members in slot order.
    static const std::array<engine::Ref<engine::render::SpriteRenderer> PilotSkinner::*, kSlots>& SlotMembers();
    std::vector<engine::Ref<engine::render::SpriteRenderer>> _detailsPool;
    std::map<SkinPartElement, engine::Ref<engine::render::SpriteRenderer>> _detailsActive;

    bool ShowSkinDetails() const override { return true; }
    void ApplyDetails(const Data::RoverPilotSkinDataItem& skin) override;
    void RemoveDetail(SkinPartElement slot) override;
    void SetSlotSprite(SkinPartElement slot, const engine::render::SpriteRef& sprite) override;
    engine::Transform* GetPartTransform(SkinPartElement slot) const override;
    void IncreaseSortingOrder(int incrementCount);

    engine::render::SpriteRenderer* Slot(SkinPartElement slot) const;
};

void RegisterPilotSkinnerComponents();

}  // namespace Zelv::Physics
