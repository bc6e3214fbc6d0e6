#pragma once
// The music: one track at a time, the menu, the garage or the race track of the current planet's
// biome. The menu and garage tracks are two versions of one piece and cross-fade at the same sample
// position; every other change stops the old track and fades the new one in from one of its fixed
// start times, drawn at random. A failure slows the music down to a low pitch; the run continuing
// brings it back.
#include "engine/audio/AudioSource.h"
#include "engine/kernel/Routine.h"
#include "engine/tween/Tween.h"
#include "data/catalogue/CatalogueEnums.h"
#include "race/audio/AudioTypes.h"

#include <functional>
#include <optional>
#include <vector>

namespace Zelv::Audio {

using engine::audio::AudioSource;
using engine::audio::ClipPtr;

class BackgroundAudioController : public engine::Component {
public:
    static constexpr float BackgroundFadeInTime = 0.5f;
    static constexpr float OnFailBackgroundPitch = 0.3f;
    static constexpr float OnFailBackgroundPitchFadeInTime = 2.5f;
    static constexpr float OnFailBackgroundPitchFadeOutTime = 1.5f;

    // The two music sources (content); missing ones are made under this object.
    engine::Ref<AudioSource> _audioSource1, _audioSource2;

    // The start times (seconds) a music id may start at; nullptr for an id that is not music.
    static const std::vector<float>* StartTimes(AudioClipsEnum musicId);
    // The race track of a biome. Terra, Sand, Ice, Cave and Acid have their own; the event planets
    // borrow one (Xmas the ice track, Halloween the cave track) and every other biome plays Terra's.
    static AudioClipsEnum RaceMusicFor(Data::BiomeType biome);

    // The biome of the current mission (none outside a mission): the player progress's, unless a
    // test has put its own in place (an empty function restores it).
    using BiomeSource = std::function<std::optional<Data::BiomeType>()>;
    static void SetBiomeSource(BiomeSource source);
    // The biome of the current mission as that source gives it.
    static std::optional<Data::BiomeType> CurrentBiome();

    void SetBackgroundState(BackgroundType state);
    void EnableBackgroundPitchEffect();
    void DisableBackgroundPitchEffect();

    AudioSource* CurrentSource() const { return _currentSource.Get(); }
    BackgroundType CurrentBackgroundState() const { return _currentBackgroundState; }
    // The clip each music id got when the controller was made.
    ClipPtr ClipOf(AudioClipsEnum musicId) const;

    void Awake() override;
    void OnDestroy() override;

private:
    void EnsureClips();
    void StartTrack(AudioClipsEnum musicId, const ClipPtr& clip, float fadeTime);
    static engine::Routine CrossFade(BackgroundAudioController* self, ClipPtr clip);
    AudioSource* OtherSource() const;

    engine::Ref<AudioSource> _currentSource;
    BackgroundType _currentBackgroundState = BackgroundType::None;
    ClipPtr _menuClip, _constructorClip;
    // A planet's race music is decoded when its first race starts, not with the menu music: each
    // track decoded is several megabytes held for the rest of the session.
    mutable ClipPtr _raceClipTerra, _raceClipDesert, _raceClipIce, _raceClipCave, _raceClipAcid;
    bool _clipsTaken = false;
    engine::tween::Tween _backgroundPitchFade;
    engine::tween::Tween _audioFadeSequence;
    engine::RoutineHandle _crossFade;
};

}  // namespace Zelv::Audio
