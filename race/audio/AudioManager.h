#pragma once
// The scene-wide sound service: plays every sound but the music tracks and engine loops from the
// sound table through three pools of sources (interface, effects, positioned effects), hands out
// handles for sounds the caller stops, moves the mixer between snapshots and keeps the music and
// effects mute flags that mirror the device preferences.
//
// Interface code plays its clicks with
//   Zelv::Audio::PlayInterfaceSound(Zelv::Audio::AudioClipsEnum::BaseClick);
// which does nothing while the main scene (and so the manager) is not there.
//
// The start-up step runs before the main scene is loaded and never again on returns to the menu, so
// the manager is made then, from its template, and kept for the whole run: the music goes on across
// the main scene's reloads and the manager is initialised exactly once.
#include "core/toolkit/Singleton.h"
#include "race/audio/AudioClipsStorage.h"
#include "race/audio/AudioSourcePool.h"
#include "race/audio/AudioTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::Audio {

class BackgroundAudioController;
class EngineAudioController;

class AudioManager : public CoreToolkit::MBSingleton<AudioManager> {
public:
    static constexpr float SnapshotDefaultTimeToReach = 0.01f;
    static constexpr const char* MixerAddress = "Assets/GameData/AAResources/Audio/MainMixer.mixer";

    // --- content (declared fields)
    std::string AudioClipsData = AudioClipsStorage::Address;  // address of the sound table
    std::string _audioMixer = MixerAddress;                    // address of the mixer
    engine::Ref<Zelv::Audio::EngineAudioController> EngineAudioController;
    engine::Ref<BackgroundAudioController> BackgroundController;
    // Template sources, one per channel; a missing one is made with the channel's default settings.
    engine::Ref<AudioSource> _interfaceAudioSourcePrefab, _sfxAudioSourcePrefab, _sfx3DAudioSourcePrefab;
    std::string _defaultSnapshot = "Default", _pauseSnapshot = "Pause", _raceStatsShapshot = "RaceStatsScreen";

    static constexpr const char* TemplateAddress = "Assets/GameData/AAResources/Audio/AudioManager.prefab";

    // The live manager, never created by asking (nullptr without one).
    static AudioManager* Existing();
    // The start-up step: makes the manager from its template when there is none (kept across scene
    // loads) and initialises it.
    static AudioManager* CreateAndInit();

    void Init();
    bool IsInitialised() const { return _initialised; }

    void PlayAudioEffect(AudioClipTypes type, AudioClipsEnum clipId, const AudioClipConfig* config = nullptr);
    void PlayAudioEffect(AudioClipTypes type, AudioClipsEnum clipId, const AudioClipConfig& config) {
        PlayAudioEffect(type, clipId, &config);
    }
    // A sound for the caller to configure, start and stop; nullptr when nothing can play.
    std::shared_ptr<MBAudioClip> PlayEffectWithManualStop(AudioClipTypes type, AudioClipsEnum clipId,
                                                          std::optional<engine::Vector3> position = std::nullopt);
    void SetSnapshot(SnapshotTypes snapType);
    void SwitchAudioTypeState(VolumeTypes type, bool isMute, bool withSave);
    // Pins the mixer's "MasterVolume" at -80 dB, or lets the mixer's own value apply again.
    void SetMute(bool isMute);
    void StopAllMBAudioClips();

    bool IsMusicMute() const { return _isMusicMute; }
    bool IsEffectsMute() const { return _isEffectsMute; }
    // Store the preference, then the flag.
    void SetIsMusicMute(bool v);
    void SetIsEffectsMute(bool v);

    AudioSource* GetSourcePrefab(AudioClipTypes type);
    AudioSourcePool* GetAudioSourcePool(AudioClipTypes type);
    static void SetSourceVolume(AudioSource* source, bool isMute);

    AudioClipsStorage& Clips() { return _clips; }
    BackgroundAudioController* Background();
    size_t LiveHandleCount() const { return _handles.size(); }

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void LoadContent();
    AudioSource* MakeTemplate(const char* name, const char* group, float spatialBlend);
    AudioSourcePool* PoolFor(AudioClipTypes type, bool positioned);

    engine::Ref<engine::audio::AudioListener> _listener;
    AudioClipsStorage _clips;
    std::unique_ptr<AudioSourcePool> _interfaceAudioSourcePool, _sfxAudioSourcePool, _sfx3DAudioSourcePool;
    std::vector<std::shared_ptr<MBAudioClip>> _handles;
    bool _isMusicMute = false, _isEffectsMute = false;
    bool _contentLoaded = false, _initialised = false;
};

// Plays an interface sound on the main scene's manager; nothing without one.
void PlayInterfaceSound(AudioClipsEnum clipId);

// Registers the sound components for scenes (safe to call more than once).
void RegisterAudioComponents();

}  // namespace Zelv::Audio
