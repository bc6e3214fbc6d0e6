#pragma once
// What the race rover uses of its neighbours: the track (mode, start, checkpoint record), the game
// state, sounds, camera shake, vibration, the touch pedals of the race screen and the floating
// damage numbers.
//
// The rover reaches them only through the interfaces below. RaceServices() holds the ones in use;
// until the race world and the race screen install their own, each slot holds a stand-in with the
// least behaviour that lets a rover race headless. The stand-ins record what they were asked.
#include "core/flow/GameModeTypes.h"
#include "core/toolkit/DeviceUtils.h"
#include "engine/kernel/Math.h"
#include "engine/window/Color.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Transform;
}

namespace Zelv::Physics {

using GameModes::GameModeState;
using GameModes::RaceEndReason;

// Sound ids the rover plays (the audio catalogue's numbers).
namespace Sounds {
inline constexpr int None = 0;
inline constexpr int PilotHit = 430;
inline constexpr int OutOfFuel = 524;
inline constexpr int PartBrokenExplosion = 530;
inline constexpr int PartDisconnect = 531;
inline constexpr int IceWallObstacleHit = 431;
inline constexpr int IceWallObstacleDestroy = 432;
inline constexpr int TypeSfx = 400;
}  // namespace Sounds

enum class SpecialAudioFX { WheelGroundHit = 0, PartGroundHit = 1 };
enum class TrackModeValue { None = 0, Menu = 1, Level = 2, Infinity = 3, Hide = 4, Show = 5 };

// The checkpoint record the track keeps while a checkpoint is active.
struct CheckpointSaveData {
    float Energy = 0;
    std::map<std::string, int> PartsHealth;  // part object name -> health (intact parts only)
    int CollectedRaceCoins = 0;
    bool IceCockpitRoofBroken = false;
};

class ITrack {
public:
    virtual ~ITrack() = default;
    virtual TrackModeValue CurrentTrackMode() const = 0;
    virtual engine::Vector2 StartTrackPosition() const = 0;
    // The record while a checkpoint is active; nullptr otherwise.
    virtual const CheckpointSaveData* ActiveCheckpoint() const = 0;
    // False in a night biome (the light controller's day flag).
    virtual bool IsDay() const = 0;
};

class IGameStates {
public:
    virtual ~IGameStates() = default;
    virtual GameModeState State() const = 0;
    // FAIL_NEXT_FRAME with the reason, not from a rejected checkpoint.
    virtual void RequestFail(RaceEndReason reason) = 0;
};

class IRoverSounds {
public:
    virtual ~IRoverSounds() = default;
    virtual void PlayAudioEffect(int type, int id) = 0;
    // The other object's layer picks the clip; relative velocity and position as the hit gave them.
    virtual void PlayPartHitEffect(SpecialAudioFX fx, int otherLayer, engine::Vector2 relativeVelocity,
                                   std::optional<engine::Vector2> position) = 0;
    virtual void StartEngine() = 0;
    virtual void StopEngine(bool smooth) = 0;
    virtual void EnableBackgroundPitchEffect() = 0;
    virtual void DisableBackgroundPitchEffect() = 0;
    // The looping boost sound: counted, so every start needs its stop.
    virtual void BoostStart() {}
    virtual void BoostStop() {}
    // Keeps the wheel skid loop of that sound id playing a moment longer (called each step it skids).
    virtual void AddWheelSkidTime(int id) {}
    // The hub of a new rover hands over its cockpit: the rover's own sound player goes on it and
    // lives with it (the skid, boost and ground-hit sounds and the low-battery alarm).
    virtual void AttachRoverSounds(engine::GameObject* cockpit) {}
    // Fades out the rover's skid, boost and low-battery loops (the results window opening).
    virtual void StopRoverSounds() {}
};

class IRoverEffects {
public:
    virtual ~IRoverEffects() = default;
    virtual void ExplosionCamera() = 0;
    virtual void Vibrate(Vibration::VibrationTypes type) = 0;
    // The pilot camera follows the pilot's body from here on.
    virtual void FollowWithPilotCamera(engine::Transform* body) {}
};

// The race screen's three control buttons.
class ITouchPedals {
public:
    virtual ~ITouchPedals() = default;
    virtual bool GasPressed() const = 0;
    virtual bool BrakePressed() const = 0;
    virtual bool BoostPressed() const = 0;
};

class PartDamageSpawnerFX;

// A floating damage number a part's spawner asks for when the part loses health.
struct DamageNumberRequest {
    PartDamageSpawnerFX* spawner = nullptr;  // on the part's object
    engine::Vector3 position;                // where the number appears
    engine::Vector2 direction;               // the way it is thrown (unit length, or zero: not thrown)
    int value = 0;                           // the health lost
    float healthShare = 1;                   // the part's health share after the loss
    engine::Color color = engine::Color::White;  // the spawner's own style colour
};
// Makes the number; the object made, or nullptr when it shows nothing.
using DamageNumberFactory = std::function<engine::GameObject*(const DamageNumberRequest&)>;

struct RoverServices {
    ITrack* track = nullptr;
    IGameStates* states = nullptr;
    IRoverSounds* sounds = nullptr;
    IRoverEffects* effects = nullptr;
    ITouchPedals* pedals = nullptr;  // nullptr: the race screen shows none (keyboard only)
    DamageNumberFactory damageNumbers;  // empty: each spawner's own simple rising digits
    std::function<void()> stopReplayPlayer;  // stops the shadow's replay; empty: no replay runs
};

RoverServices& RaceServices();

// Day or night of the current mission, class-wide: false in a night biome, where the parts that
// carry lamps light them. The track in use answers; with none it is day.
struct LightController {
    static bool IsDay() { return !RaceServices().track || RaceServices().track->IsDay(); }
};

// ---- stand-ins -----------------------------------------------------------------------------------

class StandInTrack final : public ITrack {
public:
    TrackModeValue CurrentTrackMode() const override { return mode; }
    engine::Vector2 StartTrackPosition() const override { return start; }
    const CheckpointSaveData* ActiveCheckpoint() const override { return checkpoint ? &*checkpoint : nullptr; }
    bool IsDay() const override { return day; }
    TrackModeValue mode = TrackModeValue::Level;
    bool day = true;
    engine::Vector2 start{0, 0};
    std::optional<CheckpointSaveData> checkpoint;
};

// The game state of the run; a fail request is recorded (the state machine applies it next frame).
class StandInGameStates final : public IGameStates {
public:
    GameModeState State() const override { return state; }
    void RequestFail(RaceEndReason reason) override { fails.push_back(reason); }
    GameModeState state = GameModeState::IN_GAME_SCENE;  // the rover is built before the run starts
    std::vector<RaceEndReason> fails;
};

class StandInRoverSounds final : public IRoverSounds {
public:
    void PlayAudioEffect(int type, int id) override { effects.push_back(id); }
    void PlayPartHitEffect(SpecialAudioFX fx, int otherLayer, engine::Vector2 relativeVelocity,
                           std::optional<engine::Vector2> position) override {
        hits.push_back(fx);
    }
    void StartEngine() override { calls.push_back("StartEngine"); }
    void StopEngine(bool smooth) override { calls.push_back(smooth ? "StopEngine smooth" : "StopEngine"); }
    void EnableBackgroundPitchEffect() override { calls.push_back("EnablePitch"); }
    void DisableBackgroundPitchEffect() override { calls.push_back("DisablePitch"); }
    void BoostStart() override { ++boostStarts; }
    void BoostStop() override { ++boostStops; }
    void AddWheelSkidTime(int id) override { skids.push_back(id); }
    void AttachRoverSounds(engine::GameObject* cockpit) override { ++attached; }
    void StopRoverSounds() override { calls.push_back("StopRoverSounds"); }
    std::vector<int> skids;
    int attached = 0;
    int boostStarts = 0, boostStops = 0;
    std::vector<int> effects;
    std::vector<SpecialAudioFX> hits;
    std::vector<std::string> calls;
};

class StandInRoverEffects final : public IRoverEffects {
public:
    void ExplosionCamera() override { ++shakes; }
    void Vibrate(Vibration::VibrationTypes type) override { vibrations.push_back(type); }
    void FollowWithPilotCamera(engine::Transform* body) override { pilotCameraTarget = body; }
    int shakes = 0;
    engine::Transform* pilotCameraTarget = nullptr;
    std::vector<Vibration::VibrationTypes> vibrations;
};

class StandInPedals final : public ITouchPedals {
public:
    bool GasPressed() const override { return gas; }
    bool BrakePressed() const override { return brake; }
    bool BoostPressed() const override { return boost; }
    bool gas = false, brake = false, boost = false;
};

struct RoverStandIns {
    StandInTrack track;
    StandInGameStates states;
    StandInRoverSounds sounds;
    StandInRoverEffects effects;
    StandInPedals pedals;
};

RoverStandIns& RaceStandIns();
// Fresh stand-ins in every slot (the pedals slot included, the damage numbers back to the simple
// ones), for start-up and tests.
void ResetRaceServices();

}  // namespace Zelv::Physics
