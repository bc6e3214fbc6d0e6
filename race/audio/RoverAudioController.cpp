/*
 * Turns the rover's reports and state changes into sounds, keeping its loops in three slots of one
 * handle each. StartLoop fills a slot and StopLoop empties it, while a callback on the handle
 * empties it when something else stops the sound, so the other methods can test the slot to learn
 * whether the loop is on. Skid reports refresh a timer that Step counts down, boosts use a
 * counter, and the alarm follows a check rerun on energy and game-state changes. OnEnable makes
 * the subscriptions; OnDisable drops them before it silences the loops.
 */
#include "race/audio/RoverAudioController.h"

#include "core/toolkit/Presets.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "race/audio/AudioManager.h"
#include "race/audio/BackgroundAudioController.h"
#include "rover/race/RoverBlackBox.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Audio {

using GameModes::GameModeState;
using Presets::LayerHelper;

AudioManager* RoverAudioController::Manager() {
    // The manager outlives every rover; without one it is looked for again at most once a frame,
    // since a skidding rover reports every physics step.
    if (auto* m = _audio.Get()) return m;
    if (_audioLookedUpInFrame == engine::Time::frameCount) return nullptr;
    // The frame is noted before the search, so a failed search also counts and later calls in the
    // same frame return at once.
    _audioLookedUpInFrame = engine::Time::frameCount;
    _audio = AudioManager::Existing();
    return _audio.Get();
}

// ---- rules ---------------------------------------------------------------------------------------

std::optional<float> RoverAudioController::HitVolume(SpecialAudioFX effectType, engine::Vector2 v) {
    float volume = 0;
    switch (effectType) {
        case SpecialAudioFX::PartGroundHit: {
            const float speed = v.Magnitude();
            if (speed < MinPartGroundHitForce) return std::nullopt;
            // The volume rises from 0.2 by 0.1 for each unit of speed above 5: a hit at 10 gives
            // 0.2 + 5/10 = 0.7. It reaches 1 at 13, before the nominal maximum of 15, and the cap
            // below holds it there.
            volume = VolumeAtMinForce + (speed - MinPartGroundHitForce) / (MaxPartGroundHitForce - MinPartGroundHitForce);
            break;
        }
        case SpecialAudioFX::WheelGroundHit: {
            // Only the vertical part counts for a wheel, so fast travel along level ground makes
            // no thud by itself. A vertical speed of 9.5 gives 0 + 5.5/11 = 0.5.
            const float speed = std::fabs(v.y);
            if (speed < MinWheelGroundHitForce) return std::nullopt;
            volume = VolumeAtMinWheelForce + (speed - MinWheelGroundHitForce) / (MaxWheelGroundHitForce - MinWheelGroundHitForce);
            break;
        }
    }
    // Harder hits than the loudest one are as loud, never louder than the source allows.
    volume = std::min(volume, 1.f);
    // A wheel hit at exactly 4 passes the minimum but comes out at volume 0, and is dropped here.
    // Written as a negated comparison, the test also rejects a NaN, which the earlier comparisons
    // let through.
    if (!(volume > 0)) return std::nullopt;
    return volume;
}

AudioClipsEnum RoverAudioController::HitSound(int otherLayer, std::optional<Data::BiomeType> biome) {
    if (LayerHelper::IsFluidLayer(otherLayer)) return AudioClipsEnum::PartLiquidHit;
    // The biome matters only on terrain layers: a hit on any other solid layer, or with no biome
    // known, gets the plain ground thud even on an ice or sand planet.
    if (LayerHelper::IsTerrainLayer(otherLayer) && biome) {
        if (*biome == Data::BiomeType::Ice) return AudioClipsEnum::PartSnowHit;
        if (*biome == Data::BiomeType::Sand) return AudioClipsEnum::PartSandHit;
    }
    return AudioClipsEnum::PartGroundHit;
}

AudioClipsEnum RoverAudioController::LowFuelSound(std::optional<Data::BiomeType> biome) {
    if (!biome) return AudioClipsEnum::FuelLowDefault;
    switch (*biome) {
        case Data::BiomeType::Terra:
        case Data::BiomeType::Halloween: return AudioClipsEnum::FuelLowTerra;
        case Data::BiomeType::Cave: return AudioClipsEnum::FuelLowCave;
        case Data::BiomeType::Acid: return AudioClipsEnum::FuelLowAcid;
        default: return AudioClipsEnum::FuelLowDefault;
    }
}

float RoverAudioController::AlarmDelay(float t, float m, float a) {
    // Without an alarm length (or a track) there is no beat to wait for: the alarm starts at once.
    if (!(a > 0) || !(m > 0) || !std::isfinite(t)) return 0;
    // With a = 8 and m = 60, music at t = 13 gives ceil(1.625) = 2, so the target is 16 and the
    // wait 3 seconds. At t = 58 the next multiple, 64, lies past the end, so the target is 60 and
    // the wait 2 seconds. A time exactly on a multiple waits 0.
    const float next = std::min(a * std::ceil(t / a), m);
    // A reading past the track's end would make the difference negative, so it counts as no wait.
    return std::max(0.f, next - t);
}

// ---- loops ---------------------------------------------------------------------------------------

bool RoverAudioController::StartLoop(Slot slot, AudioClipsEnum clipId, float volumeMultiply, bool randomStart) {
    auto* manager = Manager();
    auto handle = manager ? manager->PlayEffectWithManualStop(AudioClipTypes::Sfx, clipId) : nullptr;
    if (!handle) return false;
    // Forget the handle once it has stopped, whoever stopped it (muting the effects stops them all).
    auto managerStop = std::move(handle->OnStop);
    // The callback is stored in the handle itself, so a shared pointer captured there would form a
    // cycle and the handle would never be freed.
    std::weak_ptr<MBAudioClip> weak = handle;
    handle->OnStop = [managerStop, weak, slot, self = engine::Ref<RoverAudioController>(this)] {
        // The callback found on the handle is wrapped, not replaced, so whatever was set there
        // before still runs.
        if (managerStop) managerStop();
        auto* me = self.Get();
        // The slot is emptied only if it still holds this very handle. A loop that finishes
        // stopping after its successor was stored must not erase the successor.
        if (me && me->*slot && me->*slot == weak.lock()) (me->*slot).reset();
    };
    handle->SetLoop();
    if (volumeMultiply != 1) handle->SetVolumeMultiply(volumeMultiply);
    if (randomStart) handle->SetRandomStartTime();
    handle->Play();
    this->*slot = std::move(handle);
    return true;
}

void RoverAudioController::StopLoop(Slot slot) {
    // The handle leaves the slot before it is stopped, so the slot reads as empty at once, even
    // while the sound fades, and a new loop can take it. The local copy keeps the handle alive
    // through the Stop call.
    auto handle = std::move(this->*slot);
    (this->*slot).reset();
    if (handle) handle->Stop(true);
}

bool RoverAudioController::StartSkid(AudioClipsEnum clipId) {
    if (!StartLoop(&RoverAudioController::_wheelSkidClip, clipId, SkidVolume, true)) return false;
    // The id is recorded only after a successful start and stays after the loop stops, so it names
    // the last skid sound started; whether one plays now is told by the slot.
    _currentSkidClip = clipId;
    return true;
}

void RoverAudioController::AddWheelSkidTime(AudioClipsEnum clipId) {
    // A loop stopped from outside (the effects muted) leaves nothing to keep alive.
    if (!_wheelSkidClip) _wheelSkidClips.clear();
    auto found = std::find_if(_wheelSkidClips.begin(), _wheelSkidClips.end(), [&](const auto& e) { return e.first == clipId; });
    if (found != _wheelSkidClips.end()) {
        // The time is reset, not added to: several wheels reporting the same surface in one step
        // still leave 0.1 seconds, so the sound ends promptly after the last report.
        found->second = AddSkidTime;
        return;
    }
    if (clipId != _currentSkidClip) {
        StopLoop(&RoverAudioController::_wheelSkidClip);
        _wheelSkidClips.clear();
    }
    // When the start fails no entry is stored, so the next report takes this path again and
    // retries.
    if (!_wheelSkidClip && !StartSkid(clipId)) return;
    _wheelSkidClips.emplace_back(clipId, AddSkidTime);
}

void RoverAudioController::WheelStopSkid() {
    StopLoop(&RoverAudioController::_wheelSkidClip);
    _wheelSkidClips.clear();
}

void RoverAudioController::Step(float dt) {
    if (!_wheelSkidClip) return;
    for (auto& entry : _wheelSkidClips) entry.second -= dt;
    // An entry at exactly 0 survives. With steps of 0.05 seconds, a report lasts through two steps
    // (0.05, then 0) and is dropped on the third.
    std::erase_if(_wheelSkidClips, [](const auto& e) { return e.second < 0; });
    const bool current = std::any_of(_wheelSkidClips.begin(), _wheelSkidClips.end(), [&](const auto& e) { return e.first == _currentSkidClip; });
    if (current) return;
    StopLoop(&RoverAudioController::_wheelSkidClip);
    if (_wheelSkidClips.empty()) return;
    // The surface reported last longest takes over; on a tie the later one.
    auto best = _wheelSkidClips.begin();
    for (auto it = _wheelSkidClips.begin(); it != _wheelSkidClips.end(); ++it)
        if (it->second >= best->second) best = it;
    StartSkid(best->first);
}

void RoverAudioController::Update() { Step(float(engine::Time::deltaTime)); }

void RoverAudioController::BoostStart() {
    if (_countActiveBoost == 0) StartLoop(&RoverAudioController::_boostActiveClip, AudioClipsEnum::BoostActive, 1, false);
    // The count rises even if the loop could not start, so that each later BoostStop has its
    // match. Two overlapping boosters take it 1, 2, 1, 0: the first start begins the loop and the
    // last stop ends it.
    ++_countActiveBoost;
}

void RoverAudioController::BoostStop() {
    // A stop after the count was cleared (the controller was disabled while a booster fired) finds
    // nothing to count down.
    if (_countActiveBoost <= 0) return;
    if (--_countActiveBoost == 0) StopLoop(&RoverAudioController::_boostActiveClip);
}

// ---- hits ----------------------------------------------------------------------------------------

void RoverAudioController::PlayPartHitEffect(SpecialAudioFX effectType, int otherLayer, engine::Vector2 relativeVelocity,
                                             std::optional<engine::Vector3> position) {
    const auto volume = HitVolume(effectType, relativeVelocity);
    // Vibration is decided apart from the sound, so it comes even when no audio manager exists.
    // The comparison is strict: a part hit at exactly 5 sounds at 0.2 but does not vibrate.
    if (effectType == SpecialAudioFX::PartGroundHit && relativeVelocity.Magnitude() > MinPartGroundHitForce)
        if (auto* effects = Physics::RaceServices().effects) effects->Vibrate(Vibration::VibrationTypes::Selection);
    if (!volume) return;
    auto* manager = Manager();
    if (!manager) return;
    AudioClipConfig config;
    config.Volume = *volume;
    config.GlobalPosition = position;
    manager->PlayAudioEffect(AudioClipTypes::Sfx, HitSound(otherLayer, BackgroundAudioController::CurrentBiome()), config);
}

// ---- low-battery alarm ---------------------------------------------------------------------------

void RoverAudioController::CheckLowFuelAlarmStatus() {
    auto* rover = _rover.Get();
    auto* states = Physics::RaceServices().states;
    // An empty battery does not count as low, so the alarm stops when the energy reaches 0 as well
    // as when it leaves the red zone or the race is no longer running.
    const bool alarm = rover && rover->IsEnergyInRedZone() && rover->RealEnergy.Value() > 0 && states &&
                       states->State() == GameModeState::GAME_RUNING;
    if (alarm) {
        // This check runs on each energy change, so it must leave a playing or waiting alarm
        // alone; otherwise the wait for the beat would begin anew at each change and might never
        // end.
        if (!_lowFuelAudio && !_coLowFuelAudioSync.IsRunning()) StartLowFuelAlarm();
    } else if (_lowFuelAudio || _coLowFuelAudioSync.IsRunning()) {
        StopLowFuelAlarm();
    }
}

void RoverAudioController::StartLowFuelAlarm() {
    _coLowFuelAudioSync = StartRoutine(LowFuelAudioSync(this, LowFuelSound(BackgroundAudioController::CurrentBiome())));
}

void RoverAudioController::StopLowFuelAlarm() {
    // The wait must be ended as well as the loop, or it would start the alarm after this call had
    // silenced it.
    if (_coLowFuelAudioSync.IsRunning()) StopRoutine(_coLowFuelAudioSync);
    _coLowFuelAudioSync = {};
    StopLoop(&RoverAudioController::_lowFuelAudio);
}

engine::Routine RoverAudioController::LowFuelAudioSync(RoverAudioController* self, AudioClipsEnum clipId) {
    // Values that cannot be read stay 0, which AlarmDelay answers with no wait, so the alarm still
    // sounds when no music is playing.
    float t = 0, m = 0, a = 0;
    if (auto* manager = self->Manager()) {
        if (auto* music = manager->Background())
            if (auto* source = music->CurrentSource(); source && source->Clip()) {
                t = source->Time();
                m = source->Clip()->Length();
            }
        if (auto clip = manager->Clips().GetClip(clipId, -1)) a = clip->Length();
    }
    // The music plays in real time, so the wait for its beat does too.
    if (const float delay = AlarmDelay(t, m, a); delay > 0) co_await engine::WaitForSecondsRealtime(delay);
    // The handle is cleared before the loop starts, so the alarm no longer counts as waiting. If
    // StartLoop then fails, both marks are empty and the next check can try again.
    self->_coLowFuelAudioSync = {};
    self->StartLoop(&RoverAudioController::_lowFuelAudio, clipId, 1, false);
}

void RoverAudioController::StopRoverSounds() {
    WheelStopSkid();
    // The booster count is kept here, unlike in OnDisable, since boosters still firing will send
    // their stops later.
    StopLoop(&RoverAudioController::_boostActiveClip);
    StopLowFuelAlarm();
}

// ---- life ----------------------------------------------------------------------------------------

void RoverAudioController::BindToRover() {
    // Without a RoverBlackBox on the same object the reference stays null, and
    // CheckLowFuelAlarmStatus then never raises the alarm.
    _rover = GetComponent<Physics::RoverBlackBox>();
    if (auto* rover = _rover.Get()) {
        engine::Ref<RoverAudioController> self(this);
        auto check = [self](const float&) {
            if (auto* s = self.Get()) s->CheckLowFuelAlarmStatus();
        };
        _roverDataSubscriber.Add(rover->RealEnergy.Subscribe(check));
        _roverDataSubscriber.Add(rover->MaxEnergy.Subscribe(check));
    }
    // Only a state machine that exists is listened to; none is made for the rover.
    if (auto managers = engine::FindObjectsOfType<GameModes::GameModeManager>(); !managers.empty()) {
        _stateManager = managers.front();
        engine::Ref<RoverAudioController> self(this);
        _stateSubscription = managers.front()->OnGameStateChangeAction.Add([self](GameModeState, const GameModes::ContextPtr&) {
            if (auto* s = self.Get()) s->CheckLowFuelAlarmStatus();
        });
    }
}

void RoverAudioController::Unbind() {
    _roverDataSubscriber.Clear();
    // The token can be removed only from the manager that issued it, so that manager is remembered
    // with it; if it is already gone, the token is just dropped.
    if (auto* manager = _stateManager.Get(); manager && _stateSubscription) manager->OnGameStateChangeAction.Remove(*_stateSubscription);
    _stateManager = nullptr;
    _stateSubscription.reset();
    _rover = nullptr;
}

void RoverAudioController::OnEnable() { BindToRover(); }

void RoverAudioController::OnDisable() {
    // The subscriptions go first, so that no energy or state change can start the alarm again once
    // the loops are stopped.
    Unbind();
    WheelStopSkid();
    StopLowFuelAlarm();
    StopLoop(&RoverAudioController::_boostActiveClip);
    // The boosters that fire now are counted again when they next start.
    _countActiveBoost = 0;
}

}  // namespace Zelv::Audio
