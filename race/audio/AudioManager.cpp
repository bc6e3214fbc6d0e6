/*
 * Plays the game's sound effects and holds the mute state, the mixer snapshots and the listener
 * position. A request names a sound id and a type: the id is looked up in the sound table, the
 * type picks a template source for settings and a pool that supplies the playing source. Init must
 * run before effects can be heard, because it makes the missing templates and the pools built on
 * them. Sounds that a caller stops by hand are tracked as shared handles, which remove themselves
 * from the list when stopped. The mute flags mirror the user profile and are checked before an
 * effect starts.
 */
#include "race/audio/AudioManager.h"

#include "data/profile/UserProfile.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/content/Catalogue.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Template.h"
#include "engine/window/Input.h"
#include "race/audio/BackgroundAudioController.h"
#include "race/audio/EngineAudioController.h"

#include <nlohmann/json.hpp>

#include <SDL2/SDL_keycode.h>

namespace Zelv::Audio {

namespace {
constexpr const char* NullMessage = "[AudioManager] AudioClip or AudioSource is null !";
}  // namespace

AudioManager* AudioManager::Existing() { return engine::FindObjectOfType<AudioManager>(); }

// Reuses a manager that already exists, so repeated calls do not create a second one. If the
// template cannot be loaded or carries no AudioManager, its instance is destroyed and a bare
// object takes its place, so the caller gets a manager either way. Init also runs on a reused
// manager, which reads the mute flags from the profile again.
AudioManager* AudioManager::CreateAndInit() {
    AudioManager* manager = Existing();
    if (!manager) {
        std::string error;
        engine::GameObject* go = nullptr;
        if (const engine::Template* t = engine::Templates::Load(TemplateAddress, &error)) go = engine::Instantiate(t);
        if (go) go->SetName("AudioManager");
        manager = go ? go->GetComponent<AudioManager>() : nullptr;
        if (!manager) {
            engine::log::Error("AudioManager: the template " + std::string(TemplateAddress) + " gives no manager (" + error +
                               "); one with default settings is made");
            if (go) engine::Destroy(go);
            go = engine::GameObject::Create("AudioManager");
            manager = go->AddComponent<AudioManager>();
        }
        engine::DontDestroyOnLoad(go);
    }
    manager->Init();
    return manager;
}

void AudioManager::Awake() { LoadContent(); }

void AudioManager::LateUpdate() {
    // The listener is the camera: it follows the main camera.
    if (!_listener) _listener = GetComponentInChildren<engine::audio::AudioListener>(true);
    // Only the position is copied to the listener; its rotation is not touched here.
    if (auto* l = _listener.Get()) l->GetTransform()->SetPosition(MainCameraPosition());
}

// Both Awake and Init call this, and the flag lets only the first call do the work. It is set
// before loading, so a failed load is not tried again. Table and mixer are independent: an
// unreadable table does not keep the mixer from loading.
void AudioManager::LoadContent() {
    if (_contentLoaded) return;
    _contentLoaded = true;
    // An empty address means the table or mixer is given by code.
    if (!AudioClipsData.empty()) _clips.LoadFromContent(AudioClipsData);
    if (_audioMixer.empty()) return;
    if (auto text = engine::content::LoadAddressedText(_audioMixer)) {
        std::string error;
        std::string why;
        auto json = engine::json::ParseDocument(*text, &why);
        auto mixer = json.is_discarded() ? std::nullopt : engine::audio::AudioMixer::FromJson(json, &error);
        if (mixer) engine::audio::AudioEngine::SetMixer(std::move(*mixer));
        else engine::log::Error("AudioManager: the mixer " + _audioMixer + " is not loaded: " + (json.is_discarded() ? "not JSON (" + why + ")" : error));
    } else {
        engine::log::Error("AudioManager: the mixer " + _audioMixer + " cannot be read");
    }
}

// The template is a child object of the manager. The rolloff and the 5 to 60 distance range are
// set only for a positional source; with a blend of 0 those fields keep their defaults.
AudioSource* AudioManager::MakeTemplate(const char* name, const char* group, float spatialBlend) {
    auto* go = engine::GameObject::Create(name, GetGameObject());
    auto* source = go->AddComponent<AudioSource>();
    source->outputAudioMixerGroup = group;
    source->spatialBlend = spatialBlend;
    if (spatialBlend > 0) {
        source->rolloffMode = engine::audio::AudioRolloffMode::Linear;
        source->minDistance = 5;
        source->maxDistance = 60;
    }
    return source;
}

// Templates come before pools because each pool is built from its template's pointer. Each step
// fills only what is still empty, so templates assigned through the component's fields are kept
// and a second call does not replace pools in use. The mute flags are read on every call, and the
// engine sound follows the effects flag.
void AudioManager::Init() {
    LoadContent();
    Data::UserProfile profile;
    _isMusicMute = profile.IsMusicMute();
    _isEffectsMute = profile.IsEffectsMute();
    if (auto* engineSound = EngineAudioController.Get()) engineSound->SetIsEngineMute(_isEffectsMute);
    if (!_sfxAudioSourcePrefab) _sfxAudioSourcePrefab = MakeTemplate("SfxSource", "Effects", 0);
    if (!_sfx3DAudioSourcePrefab) _sfx3DAudioSourcePrefab = MakeTemplate("Sfx3DSource", "Effects", 1);
    if (!_interfaceAudioSourcePrefab) _interfaceAudioSourcePrefab = MakeTemplate("InterfaceSource", "Interface", 0);
    if (!_sfxAudioSourcePool) _sfxAudioSourcePool = std::make_unique<AudioSourcePool>(_sfxAudioSourcePrefab.Get());
    if (!_sfx3DAudioSourcePool) _sfx3DAudioSourcePool = std::make_unique<AudioSourcePool>(_sfx3DAudioSourcePrefab.Get());
    if (!_interfaceAudioSourcePool) _interfaceAudioSourcePool = std::make_unique<AudioSourcePool>(_interfaceAudioSourcePrefab.Get());
    _initialised = true;
}

// For Music this is the live background source, not a template, and it is null when there is no
// background controller.
AudioSource* AudioManager::GetSourcePrefab(AudioClipTypes type) {
    switch (type) {
        case AudioClipTypes::Interface: return _interfaceAudioSourcePrefab.Get();
        case AudioClipTypes::Music: {
            auto* bg = Background();
            return bg ? bg->CurrentSource() : nullptr;
        }
        case AudioClipTypes::Sfx: return _sfxAudioSourcePrefab.Get();
        case AudioClipTypes::Sfx3D: return _sfx3DAudioSourcePrefab.Get();
    }
    return nullptr;
}

// Music has no pool of its own, so a one-shot of that type plays from the interface pool.
AudioSourcePool* AudioManager::GetAudioSourcePool(AudioClipTypes type) {
    switch (type) {
        case AudioClipTypes::Interface:
        case AudioClipTypes::Music: return _interfaceAudioSourcePool.get();
        case AudioClipTypes::Sfx: return _sfxAudioSourcePool.get();
        case AudioClipTypes::Sfx3D: return _sfx3DAudioSourcePool.get();
    }
    return nullptr;
}

// A position outweighs the type: an Interface sound given a point still comes from the 3D pool.
AudioSourcePool* AudioManager::PoolFor(AudioClipTypes type, bool positioned) {
    return positioned ? _sfx3DAudioSourcePool.get() : GetAudioSourcePool(type);
}

BackgroundAudioController* AudioManager::Background() {
    if (!BackgroundController) BackgroundController = GetComponentInChildren<BackgroundAudioController>(true);
    return BackgroundController.Get();
}

// The effects flag silences every type here, Music included. Without a config the sound uses a
// random alternative at volume 1. The template is fetched only to check that the type can play;
// the pool starts the sound. A GlobalPosition sends the sound to the 3D pool whatever its type.
void AudioManager::PlayAudioEffect(AudioClipTypes type, AudioClipsEnum clipId, const AudioClipConfig* config) {
    if (clipId == AudioClipsEnum::None || _isEffectsMute) return;
    ClipPtr clip = _clips.GetClip(clipId, config ? config->ClipListIndex : -1);
    AudioSource* prefab = GetSourcePrefab(type);
    if (!clip || !prefab) {
        engine::log::Info(NullMessage);
        return;
    }
    if (config && config->GlobalPosition) {
        if (_sfx3DAudioSourcePool) _sfx3DAudioSourcePool->PlayAtPoint(clip, *config->GlobalPosition, config->Volume);
        return;
    }
    if (type == AudioClipTypes::Sfx3D && !config)
        engine::log::Error("PlayAudioEffect: Error, 3d sound Config is null, you'd better assign global position of sound");
    // A sound without a position plays at the camera. That includes Sfx3D without a config, which
    // is reported above but still heard.
    if (AudioSourcePool* pool = GetAudioSourcePool(type)) pool->PlayAtPoint(clip, MainCameraPosition(), config ? config->Volume : 1.f);
}

std::shared_ptr<MBAudioClip> AudioManager::PlayEffectWithManualStop(AudioClipTypes type, AudioClipsEnum clipId,
                                                                    std::optional<engine::Vector3> position) {
    if (_isEffectsMute || clipId == AudioClipsEnum::None) return nullptr;
    ClipPtr clip = _clips.GetClip(clipId, -1);
    AudioSource* prefab = GetSourcePrefab(type);
    AudioSourcePool* pool = PoolFor(type, position.has_value());
    if (!clip || !prefab || !pool) return nullptr;
    AudioSource* source = pool->GetSource();
    if (!source) return nullptr;
    // The settings are written out one by one because a pooled source may still carry those of an
    // earlier use. They come from the template of the type, even when a position has moved the
    // sound to the 3D pool.
    source->SetClip(clip);
    source->outputAudioMixerGroup = prefab->outputAudioMixerGroup;
    source->playOnAwake = prefab->playOnAwake;
    source->volume = prefab->volume;
    source->maxDistance = prefab->maxDistance;
    source->minDistance = prefab->minDistance;
    source->rolloffMode = prefab->rolloffMode;
    source->customRolloff = prefab->customRolloff;
    source->loop = false;
    source->SetTimeSamples(0);
    // The blend follows the position and not the type, so Sfx3D without a position gets 0 and is
    // placed at the camera.
    source->spatialBlend = position ? 1.f : 0.f;
    source->GetTransform()->SetPosition(position ? *position : MainCameraPosition());
    source->GetGameObject()->SetName("AudioSource_ManualStop_" + clip->Name());
    auto handle = std::make_shared<MBAudioClip>(source);
    if (position) handle->GlobalPosition = position;
    std::weak_ptr<MBAudioClip> weak = handle;
    // The handle owns this callback, so capturing the handle itself as a shared pointer would make
    // a cycle that never frees it; hence the weak one. A caller can keep the handle longer than
    // the manager lives, so the watch is tested before the list is touched through this.
    handle->OnStop = [this, watch = Life().Watch(), weak] {
        if (!watch.Alive()) return;
        auto h = weak.lock();
        std::erase(_handles, h);
    };
    _handles.push_back(handle);
    return handle;
}

void AudioManager::SetSnapshot(SnapshotTypes snapType) {
    const std::string* name = nullptr;
    switch (snapType) {
        case SnapshotTypes::Default: name = &_defaultSnapshot; break;
        case SnapshotTypes::Pause: name = &_pauseSnapshot; break;
        case SnapshotTypes::RaceStatsScreen: name = &_raceStatsShapshot; break;
    }
    if (name && !engine::audio::AudioEngine::Mixer().TransitionToSnapshot(*name, SnapshotDefaultTimeToReach))
        engine::log::Error("AudioManager.SetSnapshot: the mixer has no snapshot \"" + *name + "\"");
}

// A request for the state already held returns at once, so a repeated unmute does not start the
// music again.
void AudioManager::SwitchAudioTypeState(VolumeTypes type, bool isMute, bool withSave) {
    if (type == VolumeTypes::Music) {
        if (isMute == _isMusicMute) return;
        // With no background chosen the source is left alone, so unmuting does not start music
        // nobody asked for.
        if (auto* bg = Background(); bg && bg->CurrentBackgroundState() != BackgroundType::None)
            SetSourceVolume(bg->CurrentSource(), isMute);
        if (withSave) SetIsMusicMute(isMute);
        return;
    }
    if (isMute == _isEffectsMute) return;
    if (auto* engineSound = EngineAudioController.Get()) engineSound->SetIsEngineMute(isMute);
    // The templates only carry settings (they hold no clip), so starting them again plays nothing.
    SetSourceVolume(_interfaceAudioSourcePrefab.Get(), isMute);
    SetSourceVolume(_sfxAudioSourcePrefab.Get(), isMute);
    SetSourceVolume(_sfx3DAudioSourcePrefab.Get(), isMute);
    StopAllMBAudioClips();
    if (withSave) SetIsEffectsMute(isMute);
}

// Works on the mixer only. The music and effects flags, the profile and the sources stay as they
// are, so lifting this mute leaves the separate mutes in force.
void AudioManager::SetMute(bool isMute) {
    auto& mixer = engine::audio::AudioEngine::Mixer();
    if (isMute) mixer.SetFloat("MasterVolume", -80.f);
    else mixer.ClearFloat("MasterVolume");
}

void AudioManager::StopAllMBAudioClips() {
    // Stopping removes a handle from the list: walk a copy.
    auto handles = _handles;
    // The copy also holds a reference to each handle, which keeps it alive while its own callback
    // erases it from _handles.
    for (auto& h : handles) h->Stop(true);
}

// Writes the profile and the cached flag together; Init reads the same setting back.
void AudioManager::SetIsMusicMute(bool v) {
    Data::UserProfile().SetIsMusicMute(v);
    _isMusicMute = v;
}

void AudioManager::SetIsEffectsMute(bool v) {
    Data::UserProfile().SetIsEffectsMute(v);
    _isEffectsMute = v;
}

void AudioManager::SetSourceVolume(AudioSource* source, bool isMute) {
    if (!source) return;
    if (isMute) source->Stop();
    else source->Play();
}

void AudioManager::Update() {
    // Developer key: a coin sound every frame while Q is held.
    if (engine::Input::GetKey(SDLK_q)) PlayAudioEffect(AudioClipTypes::Interface, AudioClipsEnum::CoinCollectStart);
}

void AudioManager::OnDestroy() {
    // Handles are dropped before the pools that supplied their sources. One still held by a caller
    // does no harm to the list later, as its callback tests the watch first.
    _handles.clear();
    _interfaceAudioSourcePool.reset();
    _sfxAudioSourcePool.reset();
    _sfx3DAudioSourcePool.reset();
}

// Does nothing when no manager exists; it does not create one.
void PlayInterfaceSound(AudioClipsEnum clipId) {
    if (auto* manager = AudioManager::Existing()) manager->PlayAudioEffect(AudioClipTypes::Interface, clipId);
}

// Registers the components under text names, with a text name for each listed field. These strings
// do not follow a renamed C++ member, so data that uses them depends on their exact spelling, as
// in "_raceStatsShapshot".
void RegisterAudioComponents() {
    engine::audio::RegisterAudioComponents();
    engine::RegisterComponent<AudioManager>("AudioManager", [](engine::Fields<AudioManager>& f) {
        f.Add("AudioClipsData", &AudioManager::AudioClipsData)
            .Add("_audioMixer", &AudioManager::_audioMixer)
            .Add("EngineAudioController", &AudioManager::EngineAudioController)
            .Add("BackgroundController", &AudioManager::BackgroundController)
            .Add("_interfaceAudioSourcePrefab", &AudioManager::_interfaceAudioSourcePrefab)
            .Add("_sfxAudioSourcePrefab", &AudioManager::_sfxAudioSourcePrefab)
            .Add("_sfx3DAudioSourcePrefab", &AudioManager::_sfx3DAudioSourcePrefab)
            .Add("_defaultSnapshot", &AudioManager::_defaultSnapshot)
            .Add("_pauseSnapshot", &AudioManager::_pauseSnapshot)
            .Add("_raceStatsShapshot", &AudioManager::_raceStatsShapshot);
    });
    engine::RegisterComponent<BackgroundAudioController>("BackgroundAudioController", [](engine::Fields<BackgroundAudioController>& f) {
        f.Add("_audioSource1", &BackgroundAudioController::_audioSource1).Add("_audioSource2", &BackgroundAudioController::_audioSource2);
    });
    engine::RegisterComponent<EngineAudioController>("EngineAudioController", [](engine::Fields<EngineAudioController>& f) {
        f.Add("_isDebug", &EngineAudioController::_isDebug)
            .Add("_lowAccel", &EngineAudioController::_lowAccel)
            .Add("_highAccel", &EngineAudioController::_highAccel)
            .Add("_lowDeccel", &EngineAudioController::_lowDeccel)
            .Add("_highDeccel", &EngineAudioController::_highDeccel)
            .Add("lowAccelClip", &EngineAudioController::lowAccelClip)
            .Add("lowDecelClip", &EngineAudioController::lowDecelClip)
            .Add("highAccelClip", &EngineAudioController::highAccelClip)
            .Add("highDecelClip", &EngineAudioController::highDecelClip);
    });
}

}  // namespace Zelv::Audio
