/*
 * Passes the rover parts' sound calls on to whatever receiver was installed before, if there was
 * one, and then to the live audio objects. Engine and music calls go through the audio manager,
 * while skids, boosts and hits go to the RoverAudioController on the rover, found by Controller.
 * Targets are looked up at call time and skipped when absent, so calls are accepted before the
 * manager or the rover exists. InstallRoverSounds puts the object into the race services.
 */
#include "race/audio/RoverSounds.h"

#include "engine/kernel/GameObject.h"
#include "race/audio/AudioManager.h"
#include "race/audio/BackgroundAudioController.h"
#include "race/audio/EngineAudioController.h"
#include "race/audio/RoverAudioController.h"
#include "rover/race/RoverBlackBox.h"

#include <memory>

namespace Zelv::Audio {

namespace {
AudioManager* Manager() {
    return AudioManager::Existing();
}
EngineAudioController* EngineSound() {
    auto* m = Manager();
    return m ? m->EngineAudioController.Get() : nullptr;
}
BackgroundAudioController* Music() {
    auto* m = Manager();
    return m ? m->Background() : nullptr;
}
}  // namespace

RoverAudioController* RaceRoverSounds::Controller() {
    // The controller last found or attached is reused while it lives. Once it is gone, the current
    // hub is asked again, so a new rover is picked up without a fresh attach; a failed search is
    // repeated on the next call.
    if (auto* c = _controller.Get()) return c;
    auto* hub = Physics::RoverBlackBox::Instance();
    _controller = hub ? hub->GetComponent<RoverAudioController>() : nullptr;
    return _controller.Get();
}

void RaceRoverSounds::PlayAudioEffect(int type, int id) {
    if (_rest) _rest->PlayAudioEffect(type, id);
    // Both numbers are cast unchecked, so callers must use the values of AudioClipTypes and
    // AudioClipsEnum.
    if (auto* m = Manager()) m->PlayAudioEffect(static_cast<AudioClipTypes>(type), static_cast<AudioClipsEnum>(id));
}

void RaceRoverSounds::PlayPartHitEffect(Physics::SpecialAudioFX fx, int otherLayer, engine::Vector2 relativeVelocity,
                                        std::optional<engine::Vector2> position) {
    if (_rest) _rest->PlayPartHitEffect(fx, otherLayer, relativeVelocity, position);
    std::optional<engine::Vector3> at;
    // A flat position is placed at depth 0; a missing one stays missing and does not become the
    // origin.
    if (position) at = engine::Vector3{position->x, position->y, 0};
    if (auto* c = Controller()) c->PlayPartHitEffect(fx, otherLayer, relativeVelocity, at);
}

void RaceRoverSounds::StartEngine() {
    if (_rest) _rest->StartEngine();
    if (auto* engine = EngineSound()) engine->StartEngine();
}

void RaceRoverSounds::StopEngine(bool smooth) {
    if (_rest) _rest->StopEngine(smooth);
    if (auto* engine = EngineSound()) engine->StopEngine(smooth);
}

void RaceRoverSounds::EnableBackgroundPitchEffect() {
    if (_rest) _rest->EnableBackgroundPitchEffect();
    if (auto* music = Music()) music->EnableBackgroundPitchEffect();
}

void RaceRoverSounds::DisableBackgroundPitchEffect() {
    if (_rest) _rest->DisableBackgroundPitchEffect();
    if (auto* music = Music()) music->DisableBackgroundPitchEffect();
}

void RaceRoverSounds::BoostStart() {
    if (_rest) _rest->BoostStart();
    if (auto* c = Controller()) c->BoostStart();
}

void RaceRoverSounds::BoostStop() {
    if (_rest) _rest->BoostStop();
    if (auto* c = Controller()) c->BoostStop();
}

void RaceRoverSounds::AddWheelSkidTime(int id) {
    if (_rest) _rest->AddWheelSkidTime(id);
    if (auto* c = Controller()) c->AddWheelSkidTime(static_cast<AudioClipsEnum>(id));
}

void RaceRoverSounds::AttachRoverSounds(engine::GameObject* cockpit) {
    if (_rest) _rest->AttachRoverSounds(cockpit);
    if (!cockpit) return;
    auto* controller = cockpit->GetComponent<RoverAudioController>();
    // A controller already on the cockpit is reused, so attaching twice does not add a second one
    // with its own loops and alarm.
    if (!controller) controller = cockpit->AddComponent<RoverAudioController>();
    _controller = controller;
}

void RaceRoverSounds::StopRoverSounds() {
    if (_rest) _rest->StopRoverSounds();
    if (auto* c = Controller()) c->StopRoverSounds();
}

void InstallRoverSounds() {
    auto& slot = Physics::RaceServices().sounds;
    if (dynamic_cast<RaceRoverSounds*>(slot)) return;
    static std::unique_ptr<RaceRoverSounds> sounds;
    // The earlier receiver, which may be null, is taken from the slot before the slot is
    // overwritten, so the chain does not lead back to this object. The static pointer owns the
    // object because the slot does not.
    sounds = std::make_unique<RaceRoverSounds>(slot);
    slot = sounds.get();
}

}  // namespace Zelv::Audio
