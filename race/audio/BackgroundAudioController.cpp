/*
 * Drives the music from a single requested state. SetBackgroundState compares the request with the
 * current state, finds the race track through the mission's biome when needed, and then either
 * restarts the current source with StartTrack or lets the CrossFade routine swap the two sources.
 * Clips come from the manager's sound table: the menu and garage ones are taken together, the race
 * ones on first request. The volume fade and the pitch slide are separate tweens, each killed
 * before its successor starts, so that two do not write the same value.
 */
#include "race/audio/BackgroundAudioController.h"

#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"
#include "race/audio/AudioManager.h"

#include <random>

namespace Zelv::Audio {

using engine::tween::Tweens;

namespace {

// Seconds into the track. A table must not be empty, since StartTrack draws an index up to size()
// - 1, and its entries must lie within the recording.
const std::vector<float> kConstructorStarts{0, 18, 34, 50, 82};
const std::vector<float> kTerraStarts{0, 16, 64, 96};
const std::vector<float> kDesertStarts{0, 19.19f, 38.4f, 57.6f, 67.2f, 96, 115.19f, 134.4f};
const std::vector<float> kIceStarts{0, 19.2f, 38.4f, 57.6f, 76.8f, 96, 115.2f};
const std::vector<float> kCaveStarts{0, 21.33f, 42.66f, 64, 85.33f, 106.66f};
const std::vector<float> kAcidStarts{0, 20.57f, 41.14f, 61.71f, 75.43f, 89.14f, 102.85f, 116.5f};

// The replaceable source lives in a function-local static and is empty until SetBiomeSource fills
// it.
BackgroundAudioController::BiomeSource& Biome() {
    static BackgroundAudioController::BiomeSource source;
    return source;
}

std::optional<Data::BiomeType> MissionBiome() {
    // A source put in place has the last word: if it returns no biome, the player progress is not
    // asked.
    if (Biome()) return Biome()();
    auto* progress = Data::UserProgress::Instance();
    auto mission = progress ? progress->CurrentMission() : nullptr;
    if (!mission || !mission->Location) return std::nullopt;
    return mission->Location->Biome;
}

std::mt19937& Rng() {
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}

AudioSource* MakeMusicSource(engine::GameObject* parent, const char* name) {
    auto* source = engine::GameObject::Create(name, parent)->AddComponent<AudioSource>();
    source->outputAudioMixerGroup = "Music";
    source->loop = true;
    return source;
}

}  // namespace

void BackgroundAudioController::SetBiomeSource(BiomeSource source) { Biome() = std::move(source); }

std::optional<Data::BiomeType> BackgroundAudioController::CurrentBiome() { return MissionBiome(); }

const std::vector<float>* BackgroundAudioController::StartTimes(AudioClipsEnum musicId) {
    switch (musicId) {
        case AudioClipsEnum::MusicMenu:
        case AudioClipsEnum::MusicConstructor: return &kConstructorStarts;
        case AudioClipsEnum::MusicRaceTerra: return &kTerraStarts;
        case AudioClipsEnum::MusicRaceDesert: return &kDesertStarts;
        case AudioClipsEnum::MusicRaceIce: return &kIceStarts;
        case AudioClipsEnum::MusicRaceCave: return &kCaveStarts;
        case AudioClipsEnum::MusicRaceAcid: return &kAcidStarts;
        default: return nullptr;
    }
}

AudioClipsEnum BackgroundAudioController::RaceMusicFor(Data::BiomeType biome) {
    switch (biome) {
        case Data::BiomeType::Terra: return AudioClipsEnum::MusicRaceTerra;
        case Data::BiomeType::Sand: return AudioClipsEnum::MusicRaceDesert;
        case Data::BiomeType::Ice:
        case Data::BiomeType::Xmas: return AudioClipsEnum::MusicRaceIce;
        case Data::BiomeType::Cave:
        case Data::BiomeType::Halloween: return AudioClipsEnum::MusicRaceCave;
        case Data::BiomeType::Acid: return AudioClipsEnum::MusicRaceAcid;
        default: return AudioClipsEnum::MusicRaceTerra;
    }
}

// Sources set in the content are kept. The first one starts as the current one, so the first
// cross-fade moves to the second.
void BackgroundAudioController::Awake() {
    if (!_audioSource1) _audioSource1 = MakeMusicSource(GetGameObject(), "MusicSource1");
    if (!_audioSource2) _audioSource2 = MakeMusicSource(GetGameObject(), "MusicSource2");
    _currentSource = _audioSource1;
    EnsureClips();
}

void BackgroundAudioController::OnDestroy() {
    _backgroundPitchFade.Kill();
    _audioFadeSequence.Kill();
}

// Prefers the manager above this object, then the live one. While neither is found _clipsTaken
// stays false, and the next SetBackgroundState tries again.
void BackgroundAudioController::EnsureClips() {
    if (_clipsTaken) return;
    auto* manager = GetComponentInParent<AudioManager>(true);
    if (!manager) manager = AudioManager::Existing();
    if (!manager) return;
    _clipsTaken = true;
    auto& clips = manager->Clips();
    _menuClip = clips.GetClip(AudioClipsEnum::MusicMenu, -1);
    _constructorClip = clips.GetClip(AudioClipsEnum::MusicConstructor, -1);
}

// Race slots are mutable so that this const method can fill them on first request. A slot that is
// still empty after a lookup is looked up again next time; before EnsureClips has succeeded no
// lookup is made.
ClipPtr BackgroundAudioController::ClipOf(AudioClipsEnum musicId) const {
    auto race = [&](ClipPtr& slot) {
        if (slot || !_clipsTaken) return slot;
        auto* manager = const_cast<BackgroundAudioController*>(this)->GetComponentInParent<AudioManager>(true);
        if (!manager) manager = AudioManager::Existing();
        if (manager) slot = manager->Clips().GetClip(musicId, -1);
        return slot;
    };
    switch (musicId) {
        case AudioClipsEnum::MusicMenu: return _menuClip;
        case AudioClipsEnum::MusicConstructor: return _constructorClip;
        case AudioClipsEnum::MusicRaceTerra: return race(_raceClipTerra);
        case AudioClipsEnum::MusicRaceDesert: return race(_raceClipDesert);
        case AudioClipsEnum::MusicRaceIce: return race(_raceClipIce);
        case AudioClipsEnum::MusicRaceCave: return race(_raceClipCave);
        case AudioClipsEnum::MusicRaceAcid: return race(_raceClipAcid);
        default: return nullptr;
    }
}

AudioSource* BackgroundAudioController::OtherSource() const {
    return _currentSource.Get() == _audioSource1.Get() ? _audioSource2.Get() : _audioSource1.Get();
}

void BackgroundAudioController::SetBackgroundState(BackgroundType state) {
    if (state == _currentBackgroundState) return;
    EnsureClips();
    AudioClipsEnum raceId = AudioClipsEnum::None;
    if (state == BackgroundType::Race) {
        auto biome = CurrentBiome();
        // The biome is settled before anything is touched, so this return leaves the playing music
        // and the stored state as they were, and the same request can be repeated later.
        if (!biome) {
            engine::log::Error("BackgroundAudioController.SetBackgroundState: no current mission, so no race music");
            return;
        }
        raceId = RaceMusicFor(*biome);
    }
    // A cross-fade may still be waiting for the end of its frame; cancelled here, it cannot swap
    // the sources after this newer request.
    if (_crossFade) StopRoutine(_crossFade);
    _crossFade = {};
    const BackgroundType from = _currentBackgroundState;
    switch (state) {
        case BackgroundType::None:
            _audioFadeSequence.Kill();
            if (auto* s = CurrentSource()) s->Stop();
            break;
        case BackgroundType::Menu:
            // Only a direct change between Menu and Constructor cross-fades. Coming from Race or
            // None, the track starts afresh at a drawn time.
            if (from == BackgroundType::Constructor) _crossFade = StartRoutine(CrossFade(this, _menuClip));
            else StartTrack(AudioClipsEnum::MusicMenu, _menuClip, BackgroundFadeInTime);
            break;
        case BackgroundType::Constructor:
            if (from == BackgroundType::Menu) _crossFade = StartRoutine(CrossFade(this, _constructorClip));
            else StartTrack(AudioClipsEnum::MusicConstructor, _constructorClip, BackgroundFadeInTime);
            break;
        case BackgroundType::Race: StartTrack(raceId, ClipOf(raceId), BackgroundFadeInTime); break;
    }
    _currentBackgroundState = state;
}

void BackgroundAudioController::StartTrack(AudioClipsEnum musicId, const ClipPtr& clip, float fadeTime) {
    AudioSource* source = CurrentSource();
    if (!source) return;
    source->Stop();
    // The pitch slide goes first, or it would keep writing after the reset below and carry a
    // failure's slow pitch into the new track.
    _backgroundPitchFade.Kill();
    source->pitch = 1;
    source->SetClip(clip);
    auto* manager = AudioManager::Existing();
    // When muted, the source is left stopped but already holds the new clip.
    if (manager && manager->IsMusicMute()) return;
    const auto* starts = StartTimes(musicId);
    if (!starts || !clip) return;
    // Both bounds are included: Terra's four entries give an index from 0 to 3, so index 2 starts
    // the track at 64 s.
    std::uniform_int_distribution<size_t> pick(0, starts->size() - 1);
    const float start = (*starts)[pick(Rng())];
    source->SetTime(start);
    engine::log::Infof("BackgroundAudioController: {} from {} s", engine::EnumToString(musicId), start);
    // Silent before Play, so the track is not heard at full volume before the fade's first step.
    source->volume = 0;
    source->Play();
    _audioFadeSequence.Kill();
    // The tween holds a Ref, not the raw pointer, because the source may be destroyed while the
    // fade runs.
    engine::Ref<AudioSource> ref(source);
    _audioFadeSequence = Tweens::To<float>([ref] { return ref ? ref->volume : 0.f; },
                                           [ref](const float& v) {
                                               if (AudioSource* s = ref.Get()) s->volume = v;
                                           },
                                           1.f, fadeTime)
                             .SetLink(*this);
}

// The clip is taken by value so that the coroutine owns it across the wait; a reference could
// dangle by the time it resumes.
engine::Routine BackgroundAudioController::CrossFade(BackgroundAudioController* self, ClipPtr clip) {
    co_await engine::WaitForEndOfFrame{};
    AudioSource* oldSource = self->CurrentSource();
    AudioSource* newSource = self->OtherSource();
    // The swap comes before the mute check, so CurrentSource holds the requested clip even when
    // nothing is started.
    self->_currentSource = newSource;
    if (!newSource) co_return;
    newSource->SetClip(clip);
    auto* manager = AudioManager::Existing();
    if (manager && manager->IsMusicMute()) co_return;
    self->_audioFadeSequence.Kill();
    engine::Ref<AudioSource> oldRef(oldSource), newRef(newSource);
    auto volumeTween = [](engine::Ref<AudioSource> ref, float to) {
        return Tweens::To<float>([ref] { return ref ? ref->volume : 0.f; },
                                 [ref](const float& v) {
                                     if (AudioSource* s = ref.Get()) s->volume = v;
                                 },
                                 to, BackgroundFadeInTime);
    };
    // Keeps the two versions in step: with the old track at sample 441000, the new one enters at
    // sample 441000 too.
    if (oldSource) newSource->SetTimeSamples(oldSource->TimeSamples());
    newSource->volume = 0;
    newSource->Play();
    auto sequence = Tweens::NewSequence();
    // Join runs the second fade alongside the first, so the change takes 0.5 s in all, not 1 s.
    sequence.Append(volumeTween(oldRef, 0.f)).Join(volumeTween(newRef, 1.f));
    sequence.SetEase(engine::tween::EaseType::OutSine).SetLink(*self).OnComplete([oldRef] {
        // The old source plays on under the fade and is stopped only when it is silent.
        if (AudioSource* s = oldRef.Get()) {
            s->Stop();
            s->volume = 1;
        }
    });
    self->_audioFadeSequence = sequence;
}

void BackgroundAudioController::EnableBackgroundPitchEffect() {
    AudioSource* source = CurrentSource();
    // Skips only a pitch already at the target. A call during a slide starts a new one from the
    // pitch reached: at 0.65 on the way up, it falls from 0.65 to 0.3 over the full 2.5 s.
    if (!source || source->pitch == OnFailBackgroundPitch) return;
    _backgroundPitchFade.Kill();
    engine::Ref<AudioSource> ref(source);
    _backgroundPitchFade = Tweens::To<float>([ref] { return ref ? ref->pitch : 1.f; },
                                             [ref](const float& v) {
                                                 if (AudioSource* s = ref.Get()) s->pitch = v;
                                             },
                                             OnFailBackgroundPitch, OnFailBackgroundPitchFadeInTime)
                               .SetLink(*this);
}

// The way back, from whatever pitch the slide has reached up to 1 in 1.5 s. StartTrack does not
// need it, as it resets the pitch itself.
void BackgroundAudioController::DisableBackgroundPitchEffect() {
    AudioSource* source = CurrentSource();
    if (!source || source->pitch == 1.f) return;
    _backgroundPitchFade.Kill();
    engine::Ref<AudioSource> ref(source);
    _backgroundPitchFade = Tweens::To<float>([ref] { return ref ? ref->pitch : 1.f; },
                                             [ref](const float& v) {
                                                 if (AudioSource* s = ref.Get()) s->pitch = v;
                                             },
                                             1.f, OnFailBackgroundPitchFadeOutTime)
                               .SetLink(*this);
}

}  // namespace Zelv::Audio
