/*
 * Decides between day and night from the active mission's biome and applies the answer to two
 * global lights and to sprite materials; separately it sets floating stones moving. Each query
 * reads the current mission again, but here the lights are switched only when Init runs, and a
 * sprite's material only when its selector is enabled. The stone tween is built in Awake, then
 * played, paused and killed with its component.
 */
#include "race/track/Lights.h"

#include "core/flow/FlowServices.h"
#include "data/catalogue/GameLocations.h"
#include "engine/kernel/ComponentType.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Animator.h"
#include "engine/render/Drawable.h"
#include "engine/render/Light2D.h"
#include "engine/tween/Tweens.h"

namespace Zelv::Track {

namespace {

// Uses the supplied function when there is one. Otherwise all callers share one generator, seeded
// on first use, so stones differ from each other and from run to run.
float Draw(const std::function<float()>& random) {
    if (random) return random();
    static std::mt19937 rng{std::random_device{}()};
    return std::uniform_real_distribution<float>(0.f, 1.f)(rng);
}

engine::Ref<LightController> g_controller;

}  // namespace

bool LightController::IsDayMission(std::string_view missionId) {
    auto location = Data::GameLocationsManager::Instance().GetLocationByMissionID(missionId);
    return !location || IsDayBiome(location->Biome);
}

// Without player progress there is no mission to ask about, so it is day.
bool LightController::IsDay() {
    auto* progress = Flow::PlayerProgress();
    return !progress || IsDayMission(progress->ActiveCompanyMissionID());
}

void LightController::Init() {
    const bool day = IsDay();
    if (auto* light = _dayGlobalLight.Get()) light->SetActive(day);
    if (auto* light = _nightGlobalLight.Get()) light->SetActive(!day);
}

// Keeps the found controller in g_controller and searches the scene only while that reference is
// empty. Returns null when the scene has none; Ensure is the call that makes one.
LightController* LightController::Instance() {
    if (!g_controller) {
        auto found = engine::FindObjectsOfType<LightController>();
        g_controller = found.empty() ? nullptr : found.front();
    }
    return g_controller.Get();
}

// Init is not called here, so a caller that wants the lights to match the mission calls it
// afterwards.
LightController* LightController::Ensure() {
    if (auto* c = Instance()) return c;
    auto* root = engine::GameObject::Create("LightController");
    auto* c = root->AddComponent<LightController>();
    auto global = [root](const char* name, engine::Color color, float intensity) {
        auto* go = engine::GameObject::Create(name);
        go->SetParent(root, false);
        auto* light = go->AddComponent<engine::render::Light2D>();
        light->type = engine::render::LightType::Global;
        light->color = color;
        light->intensity = intensity;
        return go;
    };
    // Daylight shows the lit sprites as drawn; the night is a deep blue dusk the lamps cut through.
    c->_dayGlobalLight = global("DayGlobalLight", engine::Color::White, 1);
    c->_nightGlobalLight = global("NightGlobalLight", engine::Color::Hex(0x5A6AA8), 0.32f);
    g_controller = c;
    return c;
}

void LightMaterialSelector::OnEnable() {
    auto* target = targetRender.Get();
    if (!target) return;
    target->SetSharedMaterial(LightController::IsDay() ? spriteUnlitMaterial.Get() : spriteLitMaterial.Get());
}

void LevitationStoneController::OnEnable() {
    if (auto* animator = _animator.Get()) animator->Play(_animationClipName, 0, Draw(random));
}

void LevitationStoneTweenController::Awake() { Build(); }

void LevitationStoneTweenController::Build() {
    auto* t = GetTransform();
    // Varies the height per stone: with _distance 1, draws of 0, 0.5 and nearly 1 give 0.8, 1 and
    // nearly 1.2.
    const float rise = _distance * (0.8f + 0.4f * Draw(random));
    const engine::Vector3 from = t->LocalPosition();
    engine::Ref<engine::Transform> self = t;
    // The tween works on the offset from the starting height, and the setter changes y alone, so x
    // and z moved elsewhere are kept.
    auto move = engine::tween::Tweens::To<float>(
        [self, from] { return self ? self->LocalPosition().y - from.y : 0.f; },
        [self, from](const float& v) {
            if (auto* s = self.Get()) s->SetLocalPosition({s->LocalPosition().x, from.y + v, s->LocalPosition().z});
        },
        rise, _duration);
    if (_curve.Length() > 0) move.SetEase(_curve);
    else move.SetEase(engine::tween::EaseType::InOutSine);
    _levitationSequence = engine::tween::Tweens::NewSequence();
    // With Yoyo every second loop runs backwards, so a _duration of 2 seconds makes a full rise
    // and fall take 4.
    _levitationSequence.Append(move).SetLoops(-1, engine::tween::LoopType::Yoyo).SetLink(*this);
    // A stone inactive in the hierarchy stays still until OnEnable plays the sequence.
    if (!GetGameObject()->ActiveInHierarchy()) _levitationSequence.Pause();
}

void LevitationStoneTweenController::OnEnable() { _levitationSequence.Play(); }
void LevitationStoneTweenController::OnDisable() { _levitationSequence.Pause(); }
void LevitationStoneTweenController::OnDestroy() { _levitationSequence.Kill(); }

void RegisterLightComponents() {
    engine::RegisterComponent<LightController>("LightController", [](engine::Fields<LightController>& f) {
        f.Add("_dayGlobalLight", &LightController::_dayGlobalLight).Add("_nightGlobalLight", &LightController::_nightGlobalLight);
    });
    engine::RegisterComponent<LightMaterialSelector>("LightMaterialSelector", [](engine::Fields<LightMaterialSelector>& f) {
        f.Add("spriteLitMaterial", &LightMaterialSelector::spriteLitMaterial)
            .Add("spriteUnlitMaterial", &LightMaterialSelector::spriteUnlitMaterial)
            .Add("targetRender", &LightMaterialSelector::targetRender);
    });
    engine::RegisterComponent<LevitationStoneController>("LevitationStoneController", [](engine::Fields<LevitationStoneController>& f) {
        f.Add("_animator", &LevitationStoneController::_animator).Add("_animationClipName", &LevitationStoneController::_animationClipName);
    });
    engine::RegisterComponent<LevitationStoneTweenController>("LevitationStoneTweenController",
                                                              [](engine::Fields<LevitationStoneTweenController>& f) {
                                                                  // _curve and random are not registered, so they keep
                                                                  // their defaults unless code sets them; a curve
                                                                  // without keys means the InOutSine ease.
                                                                  f.Add("_duration", &LevitationStoneTweenController::_duration)
                                                                      .Add("_distance", &LevitationStoneTweenController::_distance);
                                                              });
}

}  // namespace Zelv::Track
