#pragma once
// The running rover's own sounds, played by a component on its cockpit (beside the hub):
//   - the tyre-skid loop of the surface the wheels slide on: each report keeps it for AddSkidTime,
//     a report of another surface replaces the sound at once, and at most one skid loop plays;
//   - the boost loop while any booster fires (counted: it stops when the last booster stops);
//   - the ground-hit thuds of parts and wheels, louder the harder the hit (at most full volume);
//   - the low-battery alarm, chosen by the planet, which waits for the race music to reach the next
//     whole multiple of the alarm's length before it starts, so that it keeps the music's beat.
// The alarm follows the hub's energy and the game state; disabling the controller (the rover is
// cleared) silences every loop.
//
// The rover's parts reach it through Physics::IRoverSounds (RoverSounds.h); tests may call it.
#include "core/flow/GameModeManager.h"
#include "data/catalogue/CatalogueEnums.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/kernel/Routine.h"
#include "engine/reactive/Disposable.h"
#include "race/audio/AudioTypes.h"
#include "rover/race/RaceServices.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Zelv::Physics {
class RoverBlackBox;
}

namespace Zelv::Audio {

class AudioManager;
class MBAudioClip;
using Physics::SpecialAudioFX;

class RoverAudioController : public engine::Component {
public:
    static constexpr float AddSkidTime = 0.1f;
    static constexpr float SkidVolume = 0.2f;  // the skid loop plays at this share of its source's volume
    static constexpr float MinWheelGroundHitForce = 4, MaxWheelGroundHitForce = 15;
    static constexpr float VolumeAtMinWheelForce = 0, VolumeAtMaxWheelForce = 1;
    static constexpr float MinPartGroundHitForce = 5, MaxPartGroundHitForce = 15;
    static constexpr float VolumeAtMinForce = 0.2f, VolumeAtMaxForce = 1;

    // A wheel skids on a surface whose skid sound is clipId.
    void AddWheelSkidTime(AudioClipsEnum clipId);
    // Fades the skid loop out and forgets every report.
    void WheelStopSkid();
    void BoostStart();
    void BoostStop();
    // A part or wheel hit something on otherLayer with this relative velocity, at position if given.
    void PlayPartHitEffect(SpecialAudioFX effectType, int otherLayer, engine::Vector2 relativeVelocity,
                           std::optional<engine::Vector3> position = std::nullopt);
    // Fades out the skid, boost and low-battery loops.
    void StopRoverSounds();
    // Starts the alarm (or its wait for the beat) while the battery is in its red zone, above 0, in
    // a running race; otherwise stops it.
    void CheckLowFuelAlarmStatus();

    // ---- the rules, apart from the sounds
    // The volume of a hit, or nullopt when it is too soft to be heard.
    static std::optional<float> HitVolume(SpecialAudioFX effectType, engine::Vector2 relativeVelocity);
    // The thud of a hit on this layer in this biome.
    static AudioClipsEnum HitSound(int otherLayer, std::optional<Data::BiomeType> biome);
    static AudioClipsEnum LowFuelSound(std::optional<Data::BiomeType> biome);
    // Seconds from music time t (of a track of length m) to the next whole multiple of the alarm's
    // length a, or to the track's end if that comes first; 0 when a or m is not a length.
    static float AlarmDelay(float t, float m, float a);

    // ---- state, for tests
    bool IsSkidPlaying() const { return _wheelSkidClip != nullptr; }
    AudioClipsEnum CurrentSkidClip() const { return _currentSkidClip; }
    bool IsBoostPlaying() const { return _boostActiveClip != nullptr; }
    int ActiveBoostCount() const { return _countActiveBoost; }
    bool IsLowFuelAlarmPlaying() const { return _lowFuelAudio != nullptr; }
    bool IsLowFuelAlarmPending() const { return _coLowFuelAudioSync.IsRunning(); }
    MBAudioClip* SkidSound() const { return _wheelSkidClip.get(); }
    MBAudioClip* BoostSound() const { return _boostActiveClip.get(); }
    MBAudioClip* AlarmSound() const { return _lowFuelAudio.get(); }
    // One frame of the skid timers.
    void Step(float dt);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    using Slot = std::shared_ptr<MBAudioClip> RoverAudioController::*;
    // A looping manual-stop sound on the effects channel kept in slot; false when nothing can play.
    bool StartLoop(Slot slot, AudioClipsEnum clipId, float volumeMultiply, bool randomStart);
    void StopLoop(Slot slot);
    bool StartSkid(AudioClipsEnum clipId);
    void StartLowFuelAlarm();
    void StopLowFuelAlarm();
    static engine::Routine LowFuelAudioSync(RoverAudioController* self, AudioClipsEnum clipId);
    void BindToRover();
    void Unbind();

    AudioManager* Manager();

    engine::Ref<AudioManager> _audio;
    int64_t _audioLookedUpInFrame = -1;
    std::shared_ptr<MBAudioClip> _wheelSkidClip, _boostActiveClip, _lowFuelAudio;
    engine::RoutineHandle _coLowFuelAudioSync;
    int _countActiveBoost = 0;
    // Skid sound id -> seconds left, in the order the ids came.
    std::vector<std::pair<AudioClipsEnum, float>> _wheelSkidClips;
    AudioClipsEnum _currentSkidClip = AudioClipsEnum::None;

    engine::rx::CompositeDisposable _roverDataSubscriber;
    engine::Ref<Physics::RoverBlackBox> _rover;
    engine::Ref<GameModes::GameModeManager> _stateManager;
    std::optional<GameModes::StateChangeAction::Token> _stateSubscription;
};

}  // namespace Zelv::Audio
