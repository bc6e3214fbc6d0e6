/*
 * Colours the start, checkpoint and finish platforms for the planet and runs what happens when the
 * rover reaches them. OnCreated finds the mission's location and hands its view to ApplyLook with
 * the scheme of the platform type. A rover part entering a trigger clears the platform's active
 * flag; then a checkpoint reports to the TrackController and cycles its lamps, while a finish
 * plays its sequence and calls OnRoverFinished. SetDefaultState arms checkpoints and the finish
 * again, but leaves checkpoints alone while the track has an active one.
 */
#include "race/track/Platforms.h"

#include "race/track/TrackController.h"
#include "race/track/TrackObjects.h"

#include "core/flow/FlowServices.h"
#include "core/toolkit/Presets.h"
#include "engine/kernel/ComponentType.h"
#include "engine/kernel/Fields.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/tween/Tweens.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBlackBox.h"

namespace Zelv::Track {

using engine::tween::Tweens;

namespace {

engine::Color ToColor(const Data::DataItem::Color32& c) { return engine::Color(c.r, c.g, c.b, c.a); }

// Sprites and meshes carry their own colour field with 0..255 channels; other drawables take the
// colour through the material, scaled to 0..1.
void SetRendererColor(engine::render::Drawable& d, engine::Color c) {
    if (auto* sprite = dynamic_cast<engine::render::SpriteRenderer*>(&d)) sprite->color = c;
    else if (auto* mesh = dynamic_cast<engine::render::MeshRenderer*>(&d)) mesh->color = c;
    else d.GetMaterial().SetColor("_Color", {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f});
}

float Alpha(const engine::render::SpriteRenderer* s) { return s ? float(s->color.a) / 255.f : 0.f; }
// Ignores a null sprite and clamps before rounding: 0.75 is 191.25 and is stored as 191.
void SetAlpha(engine::render::SpriteRenderer* s, float a) {
    if (s) s->color.a = uint8_t(std::lround(std::clamp(a, 0.f, 1.f) * 255.f));
}

// A tween of a sprite's alpha that dies with the sprite.
engine::tween::Tween FadeSprite(engine::render::SpriteRenderer* s, float to, double duration) {
    // Held as a reference because the callbacks run later, when the sprite may be gone. The
    // pointer passed in must not be null, as SetLink dereferences it.
    engine::Ref<engine::render::SpriteRenderer> ref = s;
    return Tweens::To<float>([ref] { return Alpha(ref.Get()); }, [ref](const float& a) { SetAlpha(ref.Get(), a); }, to, duration)
        .SetLink(*s);
}

}  // namespace

// ---- looks ------------------------------------------------------------------------------------

void BasePlatformObstacle::ApplyLook(const std::vector<SchemeItem>& scheme, const std::vector<DecalItem>& decals,
                                     const CheckpointViewData& view, Data::BiomeType biome) {
    for (const auto& item : scheme) {
        const engine::Color k = item.ColorGetter ? ToColor(item.ColorGetter(view)) : engine::Color::White;
        // With PlatformOnlyDirt set, only items that force dirt get it: for a DirtAlpha of 0.6 a
        // checkpoint's platform and edges get 0.6 and its fence 0.
        const float dirt = item.ForceDirt || !view.PlatformOnlyDirt ? view.DirtAlpha : 0.f;
        for (const auto& ref : item.Renderers) {
            auto* r = ref.Get();
            if (!r) continue;
            SetRendererColor(*r, k);
            auto& material = r->GetMaterial();
            material.SetFloat("_DirtAlpha", dirt);
            material.SetInt("_DirtTexSet", view.DirtTexture.empty() ? 0 : 1);
        }
    }
    // Switched both ways, so decals of other biomes are hidden as well as this one's shown.
    for (const auto& decal : decals)
        if (auto* o = decal.Object.Get()) o->SetActive(decal.Biome == biome);
}

// Without player progress or a location for the mission nothing is applied, and the platform keeps
// the look it came with.
void BasePlatformObstacle::OnCreated() {
    auto* progress = Flow::PlayerProgress();
    if (!progress) return;
    auto location = Data::GameLocationsManager::Instance().GetLocationByMissionID(progress->ActiveCompanyMissionID());
    if (!location) return;
    ApplyLook(ColorScheme(), Decals(), location->CheckpointView, location->Biome);
}

// The last value of each item is ForceDirt: the platform takes the view's dirt even under
// PlatformOnlyDirt, the ship does not.
std::vector<BasePlatformObstacle::SchemeItem> StartObstacle::ColorScheme() const {
    return {{_ship, [](const CheckpointViewData& d) { return d.ShipColor; }, false},
            {_plaform, [](const CheckpointViewData& d) { return d.StartPlatformColor; }, true}};
}

std::vector<BasePlatformObstacle::SchemeItem> CheckpointObst::ColorScheme() const {
    return {{_fence, [](const CheckpointViewData& d) { return d.FenceColor; }, false},
            {_plaform, [](const CheckpointViewData& d) { return d.PlatformColor; }, true},
            {_platformEdges, [](const CheckpointViewData& d) { return d.EdgeColor; }, true}};
}

std::vector<BasePlatformObstacle::SchemeItem> FinishObst::ColorScheme() const {
    return {{_platformItems, [](const CheckpointViewData& d) { return d.FinishPlatformColor; }, true},
            {_otherItems, [](const CheckpointViewData& d) { return d.FinishFlagColor; }, false}};
}

// ---- lamps ------------------------------------------------------------------------------------

void CheckpointLamp::Awake() { SetAlpha(_enableLampRenderer.Get(), 0); }

// Fades the lit sprite in while the unlit one stays, hiding the unlit one only when the fade
// completes, so the lamp does not vanish in between.
void CheckpointLamp::On() {
    _on = true;
    auto *onLook = _enableLampRenderer.Get(), *offLook = _disableLampRenderer.Get();
    auto* light = _pointLight.Get();
    if (onLook) onLook->GetGameObject()->SetActive(true);
    if (light) light->GetGameObject()->SetActive(true);
    // An Off fade still running would deactivate the lit sprite and the light on completing, so
    // both tweens go before new ones start.
    _fadeTween.Kill();
    _lightTween.Kill();
    if (onLook) {
        engine::Ref<engine::render::SpriteRenderer> off = offLook;
        _fadeTween = FadeSprite(onLook, 1, _fadeTime).OnComplete([off] {
            if (auto* o = off.Get()) o->GetGameObject()->SetActive(false);
        });
    }
    if (light) _lightTween = Tweens::To<float>(&light->intensity, _enableLightIntensity, _fadeTime).SetLink(*light);
}

// Mirror of On: the unlit sprite is shown at once, and the lit sprite and the light are
// deactivated only after fading to 0.
void CheckpointLamp::Off() {
    _on = false;
    auto *onLook = _enableLampRenderer.Get(), *offLook = _disableLampRenderer.Get();
    auto* light = _pointLight.Get();
    if (offLook) offLook->GetGameObject()->SetActive(true);
    _fadeTween.Kill();
    _lightTween.Kill();
    if (onLook) {
        engine::Ref<engine::render::SpriteRenderer> on = onLook;
        _fadeTween = FadeSprite(onLook, 0, _fadeTime).OnComplete([on] {
            if (auto* o = on.Get()) o->GetGameObject()->SetActive(false);
        });
    }
    if (light) {
        engine::Ref<engine::render::Light2D> l = light;
        _lightTween = Tweens::To<float>(&light->intensity, 0.f, _fadeTime).SetLink(*light).OnComplete([l] {
            if (auto* o = l.Get()) o->GetGameObject()->SetActive(false);
        });
    }
}

void CheckpointLamp::OnDestroy() {
    _fadeTween.Kill();
    _lightTween.Kill();
}

// ---- checkpoint -------------------------------------------------------------------------------

void CheckpointObst::OnCreated() {
    BasePlatformObstacle::OnCreated();
    // Every checkpoint trigger of a track has one width: the first platform of the track in use
    // gives it (a platform of an earlier track, now gone, no longer counts).
    // Without one named, the box trigger on the platform itself.
    if (!_checkpointTrigger)
        for (auto* box : GetGameObject()->GetComponents<engine::BoxCollider2D>())
            if (box->IsTrigger()) {
                _checkpointTrigger = box;
                break;
            }
    // The shared TriggerOffset is kept while its source platform lives and its length is at least
    // 0.00001; otherwise this platform measures it anew.
    if (_offsetSource && (TriggerOffset - engine::Vector2{0, 0}).SqrMagnitude() >= 1e-10f) return;
    if (auto* trigger = _checkpointTrigger.Get()) {
        // Half the width: a trigger 4 wide gives (2, 0).
        TriggerOffset = {trigger->Size().x * 0.5f, 0};
        _offsetSource = this;
    }
}

void CheckpointObst::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!IsActive() || !other || other->GetGameObject()->Layer() != Presets::LayerPresets::RoverPhysicParts) return;
    // An unset IsSaveAllowed permits saving. A refusal, like a missing track, leaves the platform
    // active, so a later entry can still reach it.
    if (IsSaveAllowed && !IsSaveAllowed()) return;
    auto* track = TrackController::Instance();
    if (!track) return;
    // Cleared before reporting, because several rover parts can enter and each would otherwise
    // count as reaching the checkpoint.
    SetIsActive(false);
    track->CheckpointReached(*this);
    PlayActivateAnimation();
}

// An index outside the list is ignored, which covers a platform without lamps.
void CheckpointObst::SwitchLamp(int index) {
    if (index < 0 || size_t(index) >= _lamps.size()) return;
    if (auto* lamp = _lamps[size_t(index)].Get()) lamp->On();
}

// Lights the lamps in turn, holds them, turns them off and repeats. With three lamps, lamp 0 goes
// on at once and the timer runs from 0 to 2; past 1 it lights lamp 1, and lamp 2 waits for the
// callback after the timer.
void CheckpointObst::PlayActivateAnimation() {
    _activeAnimSequence.Kill();
    _idleAnimationTimer = 0;
    _currentLamp = 0;
    SwitchLamp(0);
    const int n = int(_lamps.size());
    auto timer = Tweens::To<float>(&_idleAnimationTimer, float(std::max(0, n - 1)), LampEnableCycleTime)
                     .SetEase(engine::tween::EaseType::Linear)
                     .OnUpdate([this] {
                         // at most one lamp an update
                         if (_idleAnimationTimer - float(_currentLamp) > 1) SwitchLamp(++_currentLamp);
                     });
    _activeAnimSequence = Tweens::NewSequence();
    _activeAnimSequence.Append(timer);
    // The timer stops at n - 1, where its lead over _currentLamp is exactly 1 and not more, so the
    // last lamp needs this separate step.
    if (n > 1) _activeAnimSequence.AppendCallback([this] { SwitchLamp(++_currentLamp); });
    _activeAnimSequence.AppendInterval(AllLampEnableTime);
    _activeAnimSequence.AppendCallback([this] {
        for (auto& lamp : _lamps)
            if (auto* l = lamp.Get()) l->Off();
        _idleAnimationTimer = 0;
        // The direct SwitchLamp(0) is outside the loop. With several lamps, -1 lets the next pass
        // light lamp 0 as soon as the timer rises above 0.
        _currentLamp = -1;
    });
    _activeAnimSequence.AppendInterval(AllLampDisableTime);
    _activeAnimSequence.SetLoops(-1, engine::tween::LoopType::Restart).SetLink(*this);
}

void CheckpointObst::SetDefaultState() {
    // A reached platform stays spent and keeps blinking across the respawns at its checkpoint.
    if (auto* track = TrackController::Instance(); track && track->HasActiveCheckpoint()) return;
    SetIsActive(true);
    // Stopped before the lamps go off, or its next steps would light them again.
    _activeAnimSequence.Kill();
    for (auto& lamp : _lamps)
        if (auto* l = lamp.Get()) l->Off();
}

// Killed rather than paused, so blinking again takes a new PlayActivateAnimation call.
void CheckpointObst::OnDisable() { _activeAnimSequence.Kill(); }
void CheckpointObst::OnDestroy() {
    _activeAnimSequence.Kill();
    // Gives up the shared source, so the next checkpoint created measures its own trigger.
    if (_offsetSource.Get() == this) _offsetSource = nullptr;
}

// ---- finish -----------------------------------------------------------------------------------

void FinishObst::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!IsActive() || !other || other->GetGameObject()->Layer() != Presets::LayerPresets::RoverPhysicParts) return;
    // Parts that enter later find the platform inactive, so the finish is reported once until a
    // reset.
    SetIsActive(false);
    PlayFinishAnimation();
    if (OnRoverFinished) OnRoverFinished();
}

// With all three sprites present the lines brighten from 0 to 0.25 s, the pole runs from 0.25 to 1
// s, and the checker, inserted at 0.15, overlaps both and ends at 1.15 s. A missing sprite is
// skipped; without lines the pole starts at 0.
void FinishObst::PlayFinishAnimation() {
    _finishSequence.Kill();
    _finishSequence = Tweens::NewSequence();
    if (auto* lines = _linesSR.Get()) _finishSequence.Append(FadeSprite(lines, 0.75f, 0.25));
    if (auto* pole = _poleLineSR.Get())
        _finishSequence.Append(pole->GetMaterial().TweenFloat("_Activity", 1, 0.75).SetEase(engine::tween::EaseType::OutQuart).SetLink(*pole));
    if (auto* checker = _checkerSR.Get()) _finishSequence.Insert(0.15, checker->GetMaterial().TweenFloat("_Activity", 1, 1).SetLink(*checker));
    _finishSequence.SetLink(*this);
}

void FinishObst::SetDefaultState() {
    // Killed first so that no tween can overwrite the starting values set below.
    _finishSequence.Kill();
    SetAlpha(_linesSR.Get(), 0.25f);
    if (auto* pole = _poleLineSR.Get()) pole->GetMaterial().SetFloat("_Activity", 0);
    if (auto* checker = _checkerSR.Get()) checker->GetMaterial().SetFloat("_Activity", 0);
    SetIsActive(true);
}

void FinishObst::OnDestroy() { _finishSequence.Kill(); }

// Each field is registered under the exact string given here. IsSaveAllowed and OnRoverFinished
// are not among them and have to be set from code.
void RegisterPlatformComponents() {
    engine::RegisterComponent<CheckpointLamp>("CheckpointLamp", [](engine::Fields<CheckpointLamp>& f) {
        f.Add("_fadeTime", &CheckpointLamp::_fadeTime)
            .Add("_disableLampRenderer", &CheckpointLamp::_disableLampRenderer)
            .Add("_enableLampRenderer", &CheckpointLamp::_enableLampRenderer)
            .Add("_pointLight", &CheckpointLamp::_pointLight)
            .Add("_enableLightIntensity", &CheckpointLamp::_enableLightIntensity);
    });
    engine::RegisterComponent<StartObstacle>("StartObstacle", [](engine::Fields<StartObstacle>& f) {
        f.Add("_ship", &StartObstacle::_ship).Add("_plaform", &StartObstacle::_plaform);
    });
    engine::RegisterComponent<CheckpointObst>("CheckpointObst", [](engine::Fields<CheckpointObst>& f) {
        f.Add("_checkpointTrigger", &CheckpointObst::_checkpointTrigger)
            .Add("AllLampDisableTime", &CheckpointObst::AllLampDisableTime)
            .Add("AllLampEnableTime", &CheckpointObst::AllLampEnableTime)
            .Add("LampEnableCycleTime", &CheckpointObst::LampEnableCycleTime)
            .Add("_lamps", &CheckpointObst::_lamps)
            .Add("_fence", &CheckpointObst::_fence)
            .Add("_plaform", &CheckpointObst::_plaform)
            .Add("_platformEdges", &CheckpointObst::_platformEdges);
    });
    engine::RegisterComponent<FinishObst>("FinishObst", [](engine::Fields<FinishObst>& f) {
        f.Add("_platformItems", &FinishObst::_platformItems)
            .Add("_otherItems", &FinishObst::_otherItems)
            .Add("_linesSR", &FinishObst::_linesSR)
            .Add("_checkerSR", &FinishObst::_checkerSR)
            .Add("_poleLineSR", &FinishObst::_poleLineSR);
    });
}

}  // namespace Zelv::Track
