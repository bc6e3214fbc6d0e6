#pragma once
// An audio manager on the null back-end with a small table of code-made clips (1000 samples a
// second, so that long tracks cost little), the game's mixer groups and snapshots, and a music
// player under it. Each test calls Open() in its set-up and Close() in its tear-down.
#include "engine/audio/AudioEngine.h"
#include "engine/kernel/GameObject.h"
#include "race/audio/AudioManager.h"
#include "race/audio/BackgroundAudioController.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace soundtable {

using namespace Zelv::Audio;
constexpr int ClipRate = 1000;

inline ClipPtr Clip(const std::string& name, double seconds) {
    std::vector<float> v(static_cast<size_t>(seconds * ClipRate), 0.25f);
    return engine::audio::AudioClip::FromSamples(name, ClipRate, 1, v);
}

// The mixer with the game's groups; call after the audio engine was reset.
inline void InstallMixer() {
    auto mixer = engine::audio::AudioMixer::FromJson(nlohmann::json::parse(R"({
        "groups": [ { "name": "Master" }, { "name": "Music", "parent": "Master" }, { "name": "Effects", "parent": "Master" },
                    { "name": "Interface", "parent": "Master" } ],
        "start": "Default",
        "snapshots": { "Default": {}, "Pause": { "Effects": -80 }, "RaceStatsScreen": { "Effects": -6 } },
        "exposed": { "MasterVolume": "Master" } })"));
    engine::audio::AudioEngine::SetMixer(std::move(*mixer));
}

// Fills an inactive manager's clip table; Finish() gives it its music player, activates it and
// (unless told not to) initialises it.
class TableBuilder {
public:
    TableBuilder() : _go(engine::GameObject::Create("AudioManager")) {
        _go->SetActive(false);
        _manager = _go->AddComponent<AudioManager>();
        _manager->AudioClipsData.clear();
        _manager->_audioMixer.clear();
    }
    TableBuilder& Single(AudioClipsEnum id, ClipPtr c) {
        auto& t = _manager->Clips();
        t.AudioKeys().push_back({id, AudioListIDs::Single, static_cast<int>(t.AudioValues().size())});
        t.AudioValues().emplace_back(std::move(c));
        return *this;
    }
    TableBuilder& Multi(AudioClipsEnum id, std::vector<ClipPtr> clips) {
        auto& t = _manager->Clips();
        MultiValue set;
        for (auto& c : clips) set.AudioList.emplace_back(std::move(c));
        t.AudioKeys().push_back({id, AudioListIDs::Multi, static_cast<int>(t.AudioMultiValues().size())});
        t.AudioMultiValues().push_back(std::move(set));
        return *this;
    }
    AudioManager* Finish(bool init = true) {
        _manager->BackgroundController = engine::GameObject::Create("BackgroundAudio", _go)->AddComponent<BackgroundAudioController>();
        _go->SetActive(true);
        if (init) _manager->Init();
        return _manager;
    }

private:
    engine::GameObject* _go;
    AudioManager* _manager;
};

// The rover's sounds: skids "skid_ground" and "skid_sand" (1 s), "boost" (1 s), the hits "hit",
// "hit_liquid", "hit_sand", "hit_snow" (0.1 s), the alarms "alarm_default" (2.4 s), "alarm_terra"
// (4 s), "alarm_cave" (2 s) and "alarm_acid" (0.5 s), 10 s of the menu and garage music and
// 100 s of each race music.
inline AudioManager* MakeManager() {
    return TableBuilder()
        .Single(AudioClipsEnum::TyresSkidGround, Clip("skid_ground", 1))
        .Single(AudioClipsEnum::TyresSkidSand, Clip("skid_sand", 1))
        .Single(AudioClipsEnum::BoostActive, Clip("boost", 1))
        .Single(AudioClipsEnum::PartLiquidHit, Clip("hit_liquid", 0.1))
        .Single(AudioClipsEnum::PartSandHit, Clip("hit_sand", 0.1))
        .Single(AudioClipsEnum::PartSnowHit, Clip("hit_snow", 0.1))
        .Multi(AudioClipsEnum::PartGroundHit, {Clip("hit", 0.1)})
        .Single(AudioClipsEnum::FuelLowDefault, Clip("alarm_default", 2.4))
        .Single(AudioClipsEnum::FuelLowTerra, Clip("alarm_terra", 4))
        .Single(AudioClipsEnum::FuelLowCave, Clip("alarm_cave", 2))
        .Single(AudioClipsEnum::FuelLowAcid, Clip("alarm_acid", 0.5))
        .Single(AudioClipsEnum::MusicMenu, Clip("music_menu", 10))
        .Single(AudioClipsEnum::MusicConstructor, Clip("music_garage", 10))
        .Single(AudioClipsEnum::MusicRaceTerra, Clip("music_terra", 100))
        .Single(AudioClipsEnum::MusicRaceDesert, Clip("music_desert", 100))
        .Single(AudioClipsEnum::MusicRaceIce, Clip("music_ice", 100))
        .Single(AudioClipsEnum::MusicRaceCave, Clip("music_cave", 100))
        .Single(AudioClipsEnum::MusicRaceAcid, Clip("music_acid", 100))
        .Finish();
}

// The sources of the effects pools now playing the named clip.
inline std::vector<AudioSource*> Playing(const std::string& clip) {
    std::vector<AudioSource*> out;
    for (auto* s : engine::FindObjectsOfType<AudioSource>())
        if (s->IsPlaying() && s->Clip() && s->Clip()->Name() == clip) out.push_back(s);
    return out;
}

}  // namespace soundtable
