#pragma once
// The rover's sounds in the race (Physics::IRoverSounds): its one-off sounds through the audio
// manager, its engine onto the engine sound, its failure pitch onto the music, and its skids,
// boosts, ground hits and low-battery alarm onto the RoverAudioController put on the cockpit of
// each rover built. Every call goes on to the sounds installed before as well.
//
//   Zelv::Audio::InstallRoverSounds();   // by the race flow, at start-up (once; again after the
//                                        // rover's services were reset)
#include "rover/race/RaceServices.h"

#include "engine/kernel/Object.h"

namespace Zelv::Audio {

class RoverAudioController;

class RaceRoverSounds final : public Physics::IRoverSounds {
public:
    explicit RaceRoverSounds(Physics::IRoverSounds* rest) : _rest(rest) {}

    void PlayAudioEffect(int type, int id) override;
    void PlayPartHitEffect(Physics::SpecialAudioFX fx, int otherLayer, engine::Vector2 relativeVelocity,
                           std::optional<engine::Vector2> position) override;
    void StartEngine() override;
    void StopEngine(bool smooth) override;
    void EnableBackgroundPitchEffect() override;
    void DisableBackgroundPitchEffect() override;
    void BoostStart() override;
    void BoostStop() override;
    void AddWheelSkidTime(int id) override;
    void AttachRoverSounds(engine::GameObject* cockpit) override;
    void StopRoverSounds() override;

    // The sound player of the current rover (nullptr without one).
    RoverAudioController* Controller();
    Physics::IRoverSounds* Rest() const { return _rest; }

private:
    Physics::IRoverSounds* _rest;
    engine::Ref<RoverAudioController> _controller;
};

void InstallRoverSounds();

}  // namespace Zelv::Audio
