#pragma once
// Day and night on the track, and the small scenery movers that go with it.
//
// Night planets (their biome among the night biomes) are lit by a dim night light, so that the
// rover's lamps, the checkpoint lamps and the track's lanterns show; every other planet by a flat
// day light. Sprites that must look right either way pick their lit or unlit material.
#include "data/catalogue/CatalogueEnums.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/render/Animator.h"
#include "engine/render/Drawable.h"
#include "engine/render/Material.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tween.h"

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>

namespace Zelv::Track {

class LightController : public engine::Component {
public:
    using BiomeType = Data::BiomeType;
    static inline const std::set<BiomeType> _nightBiomes{BiomeType::Cave, BiomeType::Halloween};

    // The two global lights of the race scene (their objects are switched).
    engine::Ref<engine::GameObject> _dayGlobalLight, _nightGlobalLight;

    // Day unless the current mission's planet has a night biome (asked afresh on every call).
    static bool IsDay();
    // Day on a biome outside the night biomes.
    static bool IsDayBiome(BiomeType biome) { return !_nightBiomes.contains(biome); }
    // Day for the mission: unknown missions are in daylight.
    static bool IsDayMission(std::string_view missionId);

    // Shows the day light exactly in daytime and the night light exactly at night.
    void Init();

    // The scene's controller, made with its two lights on first use.
    static LightController* Ensure();
    static LightController* Instance();
};

// Gives a sprite the lit material at night and the unlit one by day, each time it is enabled.
class LightMaterialSelector : public engine::Component {
public:
    engine::render::MaterialRef spriteLitMaterial, spriteUnlitMaterial;
    engine::Ref<engine::render::Drawable> targetRender;

    void OnEnable() override;
};

// A floating stone whose animator plays its bobbing state from a random point, so that neighbours
// do not move in step.
class LevitationStoneController : public engine::Component {
public:
    engine::Ref<engine::render::Animator> _animator;
    std::string _animationClipName = "LevitationStone";
    // Uniform draws in [0, 1); replaceable for tests.
    std::function<float()> random;

    void OnEnable() override;
};

// A floating stone moved up and down by a tween: up by _distance x (0.8 .. 1.2) from where it
// stands in _duration, back and forth for ever; it pauses while the stone is inactive.
class LevitationStoneTweenController : public engine::Component {
public:
    engine::tween::Sequence _levitationSequence;
    float _duration = 2;
    float _distance = 1;
    engine::tween::AnimationCurve _curve;
    std::function<float()> random;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Build();
};

void RegisterLightComponents();

}  // namespace Zelv::Track
