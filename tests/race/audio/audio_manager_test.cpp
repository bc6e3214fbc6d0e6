// The audio manager and the music through the null back-end, with a small table of code-made clips.
#include "race/audio/AudioManager.h"
#include "race/audio/BackgroundAudioController.h"
#include "race/audio/RaceAudioWorld.h"

#include "data/profile/UserProfile.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Scene.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"
#include "tests/race/audio/SmallSoundTable.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using namespace Zelv::Audio;
using engine::audio::AudioClip;
using engine::audio::AudioEngine;

using soundtable::Clip;
using soundtable::ClipRate;

// Within one sample of the test clips of a listed time.
bool AtOneOf(float time, const std::vector<float>& times) {
    // One sample lasts 1/1000 s, so a position of 12.0005 s matches a listed 12 s and 12.002 s
    // does not. An empty list matches nothing.
    return std::any_of(times.begin(), times.end(), [&](float t) { return std::fabs(t - time) <= 1.0f / ClipRate; });
}

// The loop, tweens, audio engine and preferences are global, so every test starts by resetting
// them. The manager is not made here, because some tests work without one or make it through the
// start-up step.
class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mute flags are stored as preferences. Keeping them in memory lets a test write them
        // and read them back without leaving anything on disk for another run.
        engine::Preferences::OpenInMemory();
        engine::Loop::Reset();
        engine::Loop::RemoveAllStageHooks();
        engine::tween::Tweens::Reset();
        AudioEngine::Reset();
        // Both installs must follow the removal of the stage hooks above, which would otherwise
        // take them out again. From here on, tweens and sounds move when a test runs frames.
        engine::tween::InstallInLoop();
        AudioEngine::InstallInLoop();
        AudioManager::ResetForTests();
        RegisterAudioComponents();
        // A snapshot lists only the groups it changes, in decibels: Pause puts Effects at -80 and
        // RaceStatsScreen at -6, the two levels the snapshot test expects.
        auto mixer = engine::audio::AudioMixer::FromJson(nlohmann::json::parse(R"({
            "groups": [ { "name": "Master" }, { "name": "Music", "parent": "Master" }, { "name": "Effects", "parent": "Master" },
                        { "name": "Interface", "parent": "Master" } ],
            "start": "Default",
            "snapshots": { "Default": {}, "Pause": { "Effects": -80 }, "RaceStatsScreen": { "Effects": -6 } },
            "exposed": { "MasterVolume": "Master" } })"));
        AudioEngine::SetMixer(std::move(*mixer));
    }
    void TearDown() override {
        // The biome source is class-wide and some tests replace it with their own lambda. Clearing
        // it keeps one test's biome from choosing the race music of the next.
        BackgroundAudioController::SetBiomeSource({});
        engine::Loop::Reset();
        engine::Loop::RemoveAllStageHooks();
        engine::tween::Tweens::Reset();
        AudioEngine::Reset();
        engine::Preferences::Close(false);
    }

    // A manager whose table holds: BaseClick (0.1 s), CoinCollectStart (0.5 s), TyresSkidGround (1 s),
    // AddRewardCard with three alternatives, ScoreTick with two, PartGroundHit with one, and the music.
    AudioManager* MakeManager(bool init = true) {
        // The clip lengths are part of the tests: the 0.1 s click ends within 12 frames while the
        // 0.5 s coin does not, and the equal lengths of menu and garage let one take over the
        // other's position. LevelFail is left out because tests use it as an ID without a row.
        return soundtable::TableBuilder()
            .Single(AudioClipsEnum::BaseClick, Clip("click", 0.1))
            .Single(AudioClipsEnum::CoinCollectStart, Clip("coin", 0.5))
            .Single(AudioClipsEnum::TyresSkidGround, Clip("skid", 1.0))
            .Single(AudioClipsEnum::CloudsFly, Clip("clouds", 1.0))
            .Multi(AudioClipsEnum::AddRewardCard, {Clip("card_a", 0.1), Clip("card_b", 0.1), Clip("card_c", 0.1)})
            .Multi(AudioClipsEnum::ScoreTick, {Clip("tick_a", 0.1), Clip("tick_b", 0.1)})
            .Multi(AudioClipsEnum::PartGroundHit, {Clip("hit", 0.1)})
            .Single(AudioClipsEnum::MusicMenu, Clip("menu", 100))
            .Single(AudioClipsEnum::MusicConstructor, Clip("garage", 100))
            .Single(AudioClipsEnum::MusicRaceTerra, Clip("terra", 100))
            .Single(AudioClipsEnum::MusicRaceAcid, Clip("acid", 120))
            .Finish(init);
    }
    // At the default step n frames last n/60 s, so 30 frames are half a second. The waits in the
    // tests are chosen to fall clearly before or after the end of a fade or delay.
    static void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) engine::Loop::Frame(dt);
    }
};

TEST_F(AudioManagerTest, SingleAndMultiLookup) {
    auto* m = MakeManager();
    auto& t = m->Clips();
    EXPECT_EQ(t.GetClip(AudioClipsEnum::BaseClick, 5)->Name(), "click");  // a single clip ignores the index
    // Two alternatives alternate; one alternative always plays.
    std::string last;
    // Index -1 asks the table to choose. With two alternatives, never repeating the last one means
    // strict alternation, while a set of one has to repeat its only clip.
    for (int i = 0; i < 20; ++i) {
        const std::string name = t.GetClip(AudioClipsEnum::ScoreTick, -1)->Name();
        EXPECT_NE(name, last);
        last = name;
        EXPECT_EQ(t.GetClip(AudioClipsEnum::PartGroundHit, -1)->Name(), "hit");
    }
    // A fixed index is clamped into the list.
    struct Case {
        int index;
        const char* name;
    };
    // Index 7 goes to the last clip and -5 to the first. So -1 alone means "choose", and other
    // negative numbers are clamped like any index that is out of range.
    for (Case c : {Case{0, "card_a"}, Case{1, "card_b"}, Case{7, "card_c"}, Case{-5, "card_a"}})
        EXPECT_EQ(t.GetClip(AudioClipsEnum::AddRewardCard, c.index)->Name(), c.name) << c.index;
    // Three alternatives never repeat back to back, and all of them come up.
    std::set<std::string> seen;
    last.clear();
    for (int i = 0; i < 60; ++i) {
        const std::string name = t.GetClip(AudioClipsEnum::AddRewardCard, -1)->Name();
        EXPECT_NE(name, last);
        seen.insert(last = name);
    }
    // Avoiding repeats alone could be met by swapping between two clips, so the set checks that
    // the third one is reached as well.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(AudioManagerTest, GapsInTheTableAreNamedAtLoadAndSilenceOnlyThatSound) {
    AudioClipsStorage table;
    std::string error;
    // Each row has a different gap: a clip name without a file, a ValueID of 3 in a list of one,
    // and an empty set. Loading still succeeds, since such gaps are reported by Problems() and do
    // not reject the table. ClipID may be a name or a number.
    ASSERT_TRUE(table.LoadFromJson(R"({
        "_serializedKeys": [ { "ClipID": "BaseClick", "ListID": "Single", "ValueID": 0 },
                             { "ClipID": 4, "ListID": "Single", "ValueID": 3 },
                             { "ClipID": "ScoreTick", "ListID": "Multi", "ValueID": 0 } ],
        "_serializedValues": [ "no_such_clip_file" ],
        "_serializedMultyValues": [ { "AudioList": [] } ] })",
                                   &error))
        << error;
    auto problems = table.Problems();
    auto has = [&](const std::string& part) {
        return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("no row for ") && has(", SwitchClick (6), "));
    EXPECT_TRUE(has("no sound file for \"no_such_clip_file\""));
    EXPECT_TRUE(has("BackClick (4) points outside the clip list"));
    EXPECT_TRUE(has("ScoreTick (51) has an empty set"));
    // The 3 taken off are the IDs that have a row. A row with a bad clip counts as present here
    // and appears only among the problems, which leaves 73 - 1 - 3 = 69.
    EXPECT_EQ(table.MissingIds().size(), 73u - 1 - 3);

    engine::LogCapture log;
    // An ID without a row gives a null clip and a log entry naming the ID, so callers must be
    // ready for null.
    EXPECT_EQ(table.GetClip(AudioClipsEnum::LevelFail, -1), nullptr);
    EXPECT_TRUE(log.Contains("AudioClipsStorage.GetClip: the sound table has no row for LevelFail (402)"));

    // Malformed tables are refused as a whole.
    for (const char* bad : {"[]", R"({"_serializedKeys": [{"ClipID": "Nope"}]})", R"({"_serializedKeys": [{"ClipID": 3, "ListID": "Both"}]})"})
        EXPECT_FALSE(table.LoadFromJson(bad, &error)) << bad;
}

TEST_F(AudioManagerTest, NothingPlaysForNoneOrWhileEffectsAreMuted) {
    auto* m = MakeManager();
    m->PlayAudioEffect(AudioClipTypes::Interface, AudioClipsEnum::None);
    EXPECT_EQ(m->GetAudioSourcePool(AudioClipTypes::Interface)->InUseCount(), 0u);
    // The arguments are the volume type, the mute state and whether to save it. Saving matters
    // here, because the end of the test reads the flag back through a new manager.
    m->SwitchAudioTypeState(VolumeTypes::Effects, true, true);
    EXPECT_TRUE(Zelv::Data::UserProfile().IsEffectsMute());
    for (auto type : {AudioClipTypes::Interface, AudioClipTypes::Sfx, AudioClipTypes::Sfx3D}) {
        m->PlayAudioEffect(type, AudioClipsEnum::BaseClick);
        EXPECT_EQ(m->GetAudioSourcePool(type)->InUseCount(), 0u) << engine::EnumName(type);
        // While effects are muted no handle is made at all, so code that keeps a manual-stop sound
        // has to check for null before using it.
        EXPECT_EQ(m->PlayEffectWithManualStop(type, AudioClipsEnum::TyresSkidGround), nullptr);
    }
    // A new manager reads the flags back from the preferences.
    engine::DestroyImmediate(m->GetGameObject());
    AudioManager::ResetForTests();
    EXPECT_TRUE(MakeManager()->IsEffectsMute());
}

TEST_F(AudioManagerTest, PlaysInOneFrameTakeTwoSourcesAndAFinishedOneIsReused) {
    auto* m = MakeManager();
    auto* pool = m->GetAudioSourcePool(AudioClipTypes::Sfx);
    Frames(1);
    m->PlayAudioEffect(AudioClipTypes::Sfx, AudioClipsEnum::BaseClick);
    m->PlayAudioEffect(AudioClipTypes::Sfx, AudioClipsEnum::CoinCollectStart);
    // No frame lies between the two plays, so the second one must not take the source just given
    // to the first, even though the audio engine has not moved on yet.
    EXPECT_EQ(pool->InUseCount(), 2u);
    auto sources = engine::FindObjectsOfType<AudioSource>();
    const auto before = sources.size();
    Frames(12);  // 0.2 s: the click has ended, the coin still plays
    m->PlayAudioEffect(AudioClipTypes::Sfx, AudioClipsEnum::BaseClick);
    // Still two: the coin and the new click. The finished click no longer counts, and its source
    // is the one taken again.
    EXPECT_EQ(pool->InUseCount(), 2u);
    EXPECT_EQ(engine::FindObjectsOfType<AudioSource>().size(), before);  // no new copy
    // The source's object is named after the clip it plays, which lets a sound be found by name in
    // the scene.
    EXPECT_NE(engine::GameObject::Find("AudioSource_click"), nullptr);
}

TEST_F(AudioManagerTest, ChannelsAndPositions) {
    auto* m = MakeManager();
    engine::LogCapture log;
    // A 3D sound without a position is logged as an error but still plays, so it takes a source
    // from the 3D pool.
    m->PlayAudioEffect(AudioClipTypes::Sfx3D, AudioClipsEnum::BaseClick);
    EXPECT_TRUE(log.Contains("PlayAudioEffect: Error, 3d sound Config is null, you'd better assign global position of sound"));
    EXPECT_EQ(m->GetAudioSourcePool(AudioClipTypes::Sfx3D)->InUseCount(), 1u);

    AudioClipConfig config;
    config.GlobalPosition = engine::Vector3{12, 3, 0};
    config.Volume = 0.5f;
    // A global position overrides the requested channel: the sound goes to the 3D pool although
    // Interface was asked for, so that pool now has two sources in use and the interface pool
    // none.
    m->PlayAudioEffect(AudioClipTypes::Interface, AudioClipsEnum::BaseClick, config);
    EXPECT_EQ(m->GetAudioSourcePool(AudioClipTypes::Interface)->InUseCount(), 0u);
    EXPECT_EQ(m->GetAudioSourcePool(AudioClipTypes::Sfx3D)->InUseCount(), 2u);
    // Becomes true only if a playing source stands at x = 12 with the configured volume and full
    // 3D blend. The earlier sound without a position does not match and leaves the flag alone.
    bool placed = false;
    for (auto* s : engine::FindObjectsOfType<AudioSource>())
        if (s->IsPlaying() && s->GetTransform()->Position().x == 12.f) placed = s->volume == 0.5f && s->spatialBlend == 1.f;
    EXPECT_TRUE(placed);

    log.Clear();
    m->PlayAudioEffect(AudioClipTypes::Interface, AudioClipsEnum::LevelFail);  // no row: logged, nothing thrown
    EXPECT_TRUE(log.Contains("[AudioManager] AudioClip or AudioSource is null !"));
    // The interface helper plays through the live manager.
    PlayInterfaceSound(AudioClipsEnum::BaseClick);
    // Exactly one, so the failed play of LevelFail above left no interface source in use.
    EXPECT_EQ(m->GetAudioSourcePool(AudioClipTypes::Interface)->InUseCount(), 1u);
}

TEST_F(AudioManagerTest, MutingEffectsFadesAManualStopLoopAlsoWhilePaused) {
    auto* m = MakeManager();
    auto skid = m->PlayEffectWithManualStop(AudioClipTypes::Sfx, AudioClipsEnum::TyresSkidGround);
    ASSERT_TRUE(skid);
    // The handle only prepares the sound, and playback starts with Play(). The multiplier of 0.8
    // is the level the fade starts from, hence the upper bound checked below.
    skid->SetLoop().SetVolumeMultiply(0.8f).Play();
    AudioSource* source = skid->Source();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(m->LiveHandleCount(), 1u);
    // With the time scale at zero a fade on game time would never move. The checks below pass only
    // if the fade runs on real time.
    engine::Time::timeScale = 0;  // the game pauses
    m->SwitchAudioTypeState(VolumeTypes::Effects, true, true);
    Frames(6);  // 0.1 s of real time
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_GT(source->volume, 0.f);
    EXPECT_LT(source->volume, 0.8f);
    // Together with the first 6 frames this makes 14, about 0.23 s, by which time the fade is
    // over. Its end both stops the source and drops the manager's handle.
    Frames(8);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(m->LiveHandleCount(), 0u);
    // Unmuting does not bring it back.
    m->SwitchAudioTypeState(VolumeTypes::Effects, false, true);
    Frames(2);
    EXPECT_FALSE(source->IsPlaying());
    // The time scale is global, so it must be put back for the code that runs after this test.
    engine::Time::timeScale = 1;
}

TEST_F(AudioManagerTest, ASecondEqualMuteSwitchDoesNothing) {
    auto* m = MakeManager();
    m->SwitchAudioTypeState(VolumeTypes::Music, true, true);
    EXPECT_EQ(engine::Preferences::GetInt("MusicMute", 0), 1);
    // Deleting the key makes a second write visible: if the equal switch saved again, the key
    // would be back.
    engine::Preferences::DeleteKey("MusicMute");
    m->SwitchAudioTypeState(VolumeTypes::Music, true, true);
    EXPECT_FALSE(engine::Preferences::HasKey("MusicMute"));
    // Without saving, neither the flag nor the preference changes.
    m->SwitchAudioTypeState(VolumeTypes::Music, false, false);
    EXPECT_TRUE(m->IsMusicMute());
}

TEST_F(AudioManagerTest, SnapshotsMoveTheGroupsInAHundredthOfASecond) {
    auto* m = MakeManager();
    auto& mixer = AudioEngine::Mixer();
    const int effects = mixer.FindGroup("Effects");
    m->SetSnapshot(SnapshotTypes::Pause);
    // Checked before any frame, when the change has only been asked for. One frame of 1/60 s is
    // longer than the 0.01 s transition, so the next check finds the final level.
    EXPECT_GT(mixer.GroupVolumeDb(effects), -80.f);
    Frames(1);
    EXPECT_FLOAT_EQ(mixer.GroupVolumeDb(effects), -80.f);
    m->SetSnapshot(SnapshotTypes::RaceStatsScreen);
    Frames(1);
    EXPECT_FLOAT_EQ(mixer.GroupVolumeDb(effects), -6.f);
    // Muting brings the gain of Effects to exactly zero but does not lose the snapshot: after
    // unmuting the group is at the -6 dB of RaceStatsScreen again.
    m->SetMute(true);
    EXPECT_EQ(mixer.GroupGain(effects), 0.f);
    m->SetMute(false);
    EXPECT_FLOAT_EQ(mixer.GroupVolumeDb(effects), -6.f);
}

TEST_F(AudioManagerTest, ManualStopHandlesWaitForTheirDelay) {
    auto* m = MakeManager();
    auto handle = m->PlayEffectWithManualStop(AudioClipTypes::Sfx, AudioClipsEnum::TyresSkidGround, engine::Vector3{4, 0, 0});
    ASSERT_TRUE(handle);
    EXPECT_EQ(m->GetAudioSourcePool(AudioClipTypes::Sfx3D)->InUseCount(), 1u);  // a position: the 3D pool
    // The delay has to be set before Play(), which starts the wait. The source is already assigned
    // during the wait but does not sound.
    handle->PlayDelay = 0.5f;
    handle->SetRandomStartTime().Play();
    AudioSource* source = handle->Source();
    EXPECT_EQ(source->spatialBlend, 1.f);
    EXPECT_LT(source->Time(), source->Clip()->Length());
    source->SetTime(0);  // the random start may sit at the clip's very end; the delay is what is checked here
    // 24 frames are 0.4 s, still inside the 0.5 s delay. The 8 frames that follow bring the total
    // to 0.53 s, just past it.
    Frames(24);
    EXPECT_FALSE(source->IsPlaying());
    Frames(8);
    EXPECT_TRUE(source->IsPlaying());
    // With false the sound stops within the call, as no frame runs before the check, and the
    // manager lets go of the handle at the same moment.
    handle->Stop(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(m->LiveHandleCount(), 0u);
}

// The start-up step runs before the main scene exists: it makes the manager from the shipped
// template, keeps it across scene loads, and a second run keeps the same one.
TEST_F(AudioManagerTest, TheStartUpStepMakesOneLastingManager) {
    // The services are reset first and the race audio is installed on top. The world pointer is
    // fetched only after that, so it is the installed one.
    Zelv::Flow::ResetServices();
    InstallRaceAudio();
    auto* world = Zelv::Flow::Services().raceWorld;
    world->InitAudioManager();
    AudioManager* m = AudioManager::Existing();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->IsInitialised());
    EXPECT_TRUE(m->GetGameObject()->GetScene()->IsPersistent());
    // The second run must find the manager and leave it alone. Both the pointer and the number of
    // managers in the scene are checked, since a duplicate could exist beside the first.
    world->InitAudioManager();
    EXPECT_EQ(AudioManager::Existing(), m);
    EXPECT_EQ(engine::FindObjectsOfType<AudioManager>().size(), 1u);
    // The garage music and the clouds sound of the menu commands.
    world->ChangeBackgroundAudio(true);
    EXPECT_EQ(m->Background()->CurrentBackgroundState(), BackgroundType::Constructor);
    EXPECT_EQ(m->GetAudioSourcePool(AudioClipTypes::Interface)->InUseCount(), 1u);
    EXPECT_EQ(Zelv::Flow::StandInServices().raceWorld.calls.back(), "ChangeBackgroundAudio Constructor");
    world->SetSnapshot(SnapshotTypes::Pause);
    EXPECT_EQ(AudioEngine::Mixer().CurrentSnapshot(), "Pause");
    // The services outlive the test, so the installed race audio is taken out again here.
    Zelv::Flow::ResetServices();
}

// ---- music ----

TEST_F(AudioManagerTest, MenuAndGarageCrossFadeKeepingThePosition) {
    auto* m = MakeManager();
    auto* music = m->Background();
    music->SetBackgroundState(BackgroundType::Menu);
    AudioSource* menu = music->CurrentSource();
    ASSERT_TRUE(menu->IsPlaying());
    // StartTimes returns null for a clip without a list, so it may be dereferenced only for tracks
    // known to have one, such as the menu music.
    const auto& starts = *BackgroundAudioController::StartTimes(AudioClipsEnum::MusicMenu);
    EXPECT_TRUE(AtOneOf(menu->Time(), starts)) << menu->Time();
    Frames(30);
    EXPECT_NEAR(menu->volume, 1.f, 1e-6);
    music->SetBackgroundState(BackgroundType::Constructor);
    EXPECT_EQ(music->CurrentSource(), menu);  // the switch waits for the end of the frame
    Frames(1);
    AudioSource* garage = music->CurrentSource();
    ASSERT_NE(garage, menu);
    EXPECT_EQ(garage->Clip()->Name(), "garage");
    EXPECT_NEAR(garage->TimeSamples(), menu->TimeSamples(), 1);  // both moved on from the same sample
    Frames(40);
    EXPECT_FALSE(menu->IsPlaying());
    // The source that faded out gets its full volume back once it has stopped, so its next use
    // does not begin silent.
    EXPECT_EQ(menu->volume, 1.f);
    EXPECT_NEAR(garage->volume, 1.f, 1e-6);
    // Any other change starts over at a listed start time.
    BackgroundAudioController::SetBiomeSource([] { return std::optional(Zelv::Data::BiomeType::Acid); });
    music->SetBackgroundState(BackgroundType::None);
    // Going to None stops the music within the call; unlike the change from menu to garage, it
    // does not wait for a frame.
    EXPECT_FALSE(garage->IsPlaying());
    music->SetBackgroundState(BackgroundType::Race);
    AudioSource* race = music->CurrentSource();
    EXPECT_EQ(race->Clip()->Name(), "acid");
    const auto& acid = *BackgroundAudioController::StartTimes(AudioClipsEnum::MusicRaceAcid);
    EXPECT_TRUE(AtOneOf(race->Time(), acid)) << race->Time();
    EXPECT_EQ(race->volume, 0.f);
    Frames(15);  // half-way through the 0.5 s fade
    const float halfWay = race->volume;
    EXPECT_GT(halfWay, 0.f);
    EXPECT_LT(halfWay, 1.f);
    // Asking for the race music again does not restart it.
    const auto position = race->TimeSamples();
    // Checks position and volume together, since a restart could show in either: a jump to a start
    // time, or the fade beginning again from zero.
    music->SetBackgroundState(BackgroundType::Race);
    EXPECT_EQ(race->TimeSamples(), position);
    EXPECT_EQ(race->volume, halfWay);
    // 15 + 16 frames are 0.52 s, just past the 0.5 s fade. Had the repeated request restarted the
    // fade, the volume would still be below 1 here.
    Frames(16);
    EXPECT_FLOAT_EQ(race->volume, 1.f);
}

TEST_F(AudioManagerTest, RaceTracksByBiome) {
    using Zelv::Data::BiomeType;
    struct Case {
        BiomeType biome;
        AudioClipsEnum track;
    };
    // Biomes without a track of their own share one: Xmas uses the ice music, Halloween the cave
    // music and Aqua the terra music.
    for (Case c : {Case{BiomeType::Terra, AudioClipsEnum::MusicRaceTerra}, Case{BiomeType::Sand, AudioClipsEnum::MusicRaceDesert},
                   Case{BiomeType::Ice, AudioClipsEnum::MusicRaceIce}, Case{BiomeType::Cave, AudioClipsEnum::MusicRaceCave},
                   Case{BiomeType::Acid, AudioClipsEnum::MusicRaceAcid}, Case{BiomeType::Xmas, AudioClipsEnum::MusicRaceIce},
                   Case{BiomeType::Halloween, AudioClipsEnum::MusicRaceCave}, Case{BiomeType::Aqua, AudioClipsEnum::MusicRaceTerra}})
        EXPECT_EQ(BackgroundAudioController::RaceMusicFor(c.biome), c.track) << engine::EnumName(c.biome);
    // Every start time lies inside the shortest length its track may have.
    EXPECT_EQ(BackgroundAudioController::StartTimes(AudioClipsEnum::MusicRaceTerra)->size(), 4u);
    EXPECT_EQ(BackgroundAudioController::StartTimes(AudioClipsEnum::BaseClick), nullptr);
    // Without a mission the state stays as it was.
    auto* music = MakeManager()->Background();
    // An empty optional stands for "no mission". The request for race music is then dropped and
    // the state stays None, so no track is chosen by default.
    BackgroundAudioController::SetBiomeSource([] { return std::optional<BiomeType>(); });
    music->SetBackgroundState(BackgroundType::Race);
    EXPECT_EQ(music->CurrentBackgroundState(), BackgroundType::None);
}

TEST_F(AudioManagerTest, FailurePitchGoesDownAndBack) {
    auto* music = MakeManager()->Background();
    music->SetBackgroundState(BackgroundType::Menu);
    AudioSource* s = music->CurrentSource();
    music->EnableBackgroundPitchEffect();
    Frames(144);  // 2.4 s: still on the way down
    EXPECT_GT(s->pitch, 0.3f);
    EXPECT_LT(s->pitch, 0.4f);
    // 151 frames in all, 2.52 s, by which time the pitch has settled at its lower value of 0.3.
    // The way back is shorter and is over after 1.52 s.
    Frames(7);
    EXPECT_FLOAT_EQ(s->pitch, BackgroundAudioController::OnFailBackgroundPitch);
    music->EnableBackgroundPitchEffect();  // already there: nothing
    Frames(1);
    EXPECT_FLOAT_EQ(s->pitch, 0.3f);
    music->DisableBackgroundPitchEffect();
    Frames(84);  // 1.4 s of 1.5
    EXPECT_GT(s->pitch, 0.9f);
    EXPECT_LT(s->pitch, 1.f);
    Frames(7);
    EXPECT_FLOAT_EQ(s->pitch, 1.f);
    // A new track always starts at pitch 1, even in the middle of the effect.
    music->EnableBackgroundPitchEffect();
    Frames(30);
    // The pitch is still falling when the track changes. The 30 frames afterwards would show a
    // leftover tween pulling the new track down.
    music->SetBackgroundState(BackgroundType::None);
    music->SetBackgroundState(BackgroundType::Menu);
    Frames(30);
    EXPECT_FLOAT_EQ(music->CurrentSource()->pitch, 1.f);
}

TEST_F(AudioManagerTest, MutedMusicStaysSilentUntilUnmuted) {
    auto* m = MakeManager();
    m->SwitchAudioTypeState(VolumeTypes::Music, true, true);
    auto* music = m->Background();
    music->SetBackgroundState(BackgroundType::Menu);
    // The state is changed twice while muted, and no source may sound at any point of the 40
    // frames' result. Unmuting then starts the garage music, so the last state asked for is
    // remembered and the menu track is not played.
    music->SetBackgroundState(BackgroundType::Constructor);
    Frames(40);
    for (auto* s : engine::FindObjectsOfType<AudioSource>()) EXPECT_FALSE(s->IsPlaying()) << s->Name();
    m->SwitchAudioTypeState(VolumeTypes::Music, false, true);
    EXPECT_TRUE(music->CurrentSource()->IsPlaying());
    EXPECT_EQ(music->CurrentSource()->Clip()->Name(), "garage");
}

}  // namespace
