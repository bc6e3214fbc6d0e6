#pragma once
// The looks of the start, checkpoint and finish platforms: colours, dirt and biome decorations from
// the current mission's location, the checkpoint's lamps and its running-light loop, the finish
// line's animation.
#include "data/catalogue/CatalogueEnums.h"
#include "data/catalogue/GameLocations.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Drawable.h"
#include "engine/render/Light2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "race/track/BaseObst.h"

#include <functional>
#include <vector>

namespace Zelv::Track {

using CheckpointViewData = Data::DataItem::GameLocationDataItem::CheckpointViewData;

// A decoration shown only on one biome.
struct DecalItem {
    Data::BiomeType Biome = Data::BiomeType::Terra;
    engine::Ref<engine::GameObject> Object;
};

class BasePlatformObstacle : public BaseObst {
public:
    struct SchemeItem {
        std::vector<engine::Ref<engine::render::Drawable>> Renderers;
        std::function<Data::DataItem::Color32(const CheckpointViewData&)> ColorGetter;
        bool ForceDirt = false;  // these renderers always show dirt
    };

    virtual std::vector<SchemeItem> ColorScheme() const = 0;
    virtual std::vector<DecalItem> Decals() const = 0;

    // Colours and dirt from the location (none: nothing), decorations by its biome.
    static void ApplyLook(const std::vector<SchemeItem>& scheme, const std::vector<DecalItem>& decals,
                          const CheckpointViewData& view, Data::BiomeType biome);

    void Awake() override { OnCreated(); }

protected:
    // The look of the current mission's location; a platform made without one keeps its template's.
    virtual void OnCreated();
};

// A checkpoint lamp: an off look, an on look faded over it and a light brought up to its intensity.
class CheckpointLamp : public engine::Component {
public:
    float _fadeTime = 0.25f;
    engine::Ref<engine::render::SpriteRenderer> _disableLampRenderer, _enableLampRenderer;
    engine::Ref<engine::render::Light2D> _pointLight;
    float _enableLightIntensity = 90;

    void On();
    void Off();
    bool IsOn() const { return _on; }

    void Awake() override;
    void OnDestroy() override;

private:
    engine::tween::Tween _fadeTween, _lightTween;
    bool _on = false;
};

void RegisterPlatformComponents();

}  // namespace Zelv::Track
