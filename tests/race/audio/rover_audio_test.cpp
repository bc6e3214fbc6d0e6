// The rover's own sounds on a bare hub, through the null back-end: the skid loop kept alive by
// reports, the counted boost loop, the ground-hit volumes and sounds, and the low-battery alarm that
// waits for the music's beat.
#include "race/audio/RoverAudioController.h"
#include "race/audio/RoverSounds.h"
#include "tests/race/audio/SmallSoundTable.h"

#include "core/toolkit/Presets.h"
#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"
#include "race/audio/AudioSourcePool.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBlackBox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Zelv::Audio;
using namespace soundtable;
using Zelv::Data::BiomeType;
using Zelv::GameModes::GameModeState;
using Zelv::Physics::RaceStandIns;
using Zelv::Physics::RoverBlackBox;
using Layers = Zelv::Presets::LayerPresets;

class RoverSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::Loop::Reset();
        engine::Loop::RemoveAllStageHooks();
        engine::tween::Tweens::Reset();
        engine::audio::AudioEngine::Reset();
        engine::tween::InstallInLoop();
        engine::audio::AudioEngine::InstallInLoop();
        AudioManager::ResetForTests();
        RegisterAudioComponents();
        InstallMixer();
        Zelv::Physics::ResetRaceServices();
        BackgroundAudioController::SetBiomeSource([this] { return biome; });
        manager = MakeManager();
        // The rover: its hub on the cockpit, and the sound player the race puts beside it.
        InstallRoverSounds();
        cockpit = engine::GameObject::Create("Cockpit");
        hub = cockpit->AddComponent<RoverBlackBox>();
        Zelv::Physics::RaceServices().sounds->AttachRoverSounds(cockpit);
        rover = cockpit->GetComponent<RoverAudioController>();
        ASSERT_NE(rover, nullptr);
    }
    void TearDown() override {
        BackgroundAudioController::SetBiomeSource({});
        engine::Loop::Reset();
        engine::Loop::RemoveAllStageHooks();
        engine::tween::Tweens::Reset();
        engine::audio::AudioEngine::Reset();
        Zelv::Physics::ResetRaceServices();
        engine::Preferences::Close(false);
    }
    static void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) engine::Loop::Frame(dt);
    }
    static std::string ClipOf(MBAudioClip* sound) {
        return sound && sound->Source() && sound->Source()->Clip() ? sound->Source()->Clip()->Name() : "";
    }
    // The race music of the biome playing from the given time; a battery of 100 charged to `energy`.
    AudioSource* RaceAt(float musicTime, float energy) {
        auto* music = manager->Background();
        music->SetBackgroundState(BackgroundType::Race);
        Frames(1);
        auto* source = music->CurrentSource();
        source->SetTime(musicTime);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        hub->MaxEnergy.SetValue(100);
        hub->RealEnergy.SetValue(energy);
        return source;
    }

    std::optional<BiomeType> biome = BiomeType::Terra;
    AudioManager* manager = nullptr;
    engine::GameObject* cockpit = nullptr;
    RoverBlackBox* hub = nullptr;
    RoverAudioController* rover = nullptr;
};

TEST_F(RoverSoundsTest, SkidReportsKeepOneLoopThatFadesAfterTheLastAndANewSurfaceReplacesIt) {
    auto& sounds = *Zelv::Physics::RaceServices().sounds;
    // Reports every frame for half a second: one quiet loop all along.
    for (int i = 0; i < 30; ++i) {
        sounds.AddWheelSkidTime(500);
        sounds.AddWheelSkidTime(500);  // the other wheel
        Frames(1);
    }
    EXPECT_EQ(Playing("skid_ground").size(), 1u);
    auto* loop = rover->SkidSound();
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->Source()->loop);
    EXPECT_FLOAT_EQ(loop->Source()->volume, RoverAudioController::SkidVolume);
    // Sand replaces the sound at once; the ground loop fades out beside it.
    sounds.AddWheelSkidTime(502);
    EXPECT_EQ(ClipOf(rover->SkidSound()), "skid_sand");
    EXPECT_EQ(rover->CurrentSkidClip(), AudioClipsEnum::TyresSkidSand);
    for (int i = 0; i < 15; ++i) {
        sounds.AddWheelSkidTime(502);
        Frames(1);
    }
    EXPECT_TRUE(Playing("skid_ground").empty()) << "the ground loop has faded out";
    EXPECT_EQ(Playing("skid_sand").size(), 1u);
    // The reports end: the loop holds 0.1 s, then fades out over 0.2 s.
    Frames(5);
    EXPECT_TRUE(rover->IsSkidPlaying());
    Frames(2);
    EXPECT_FALSE(rover->IsSkidPlaying());
    Frames(15);
    EXPECT_TRUE(Playing("skid_sand").empty());
    // Muting the effects fades the skid out; while muted the reports start nothing and record
    // nothing, and the first report after unmuting starts the loop again.
    sounds.AddWheelSkidTime(500);
    ASSERT_TRUE(rover->IsSkidPlaying());
    manager->SwitchAudioTypeState(VolumeTypes::Effects, true, true);
    for (int i = 0; i < 20; ++i) {
        sounds.AddWheelSkidTime(500);
        Frames(1);
    }
    EXPECT_FALSE(rover->IsSkidPlaying());
    EXPECT_TRUE(Playing("skid_ground").empty());
    manager->SwitchAudioTypeState(VolumeTypes::Effects, false, true);
    sounds.AddWheelSkidTime(500);
    EXPECT_TRUE(rover->IsSkidPlaying());
}

TEST_F(RoverSoundsTest, TheBoostLoopSoundsWhileAnyBoosterFiresAndDisablingForgetsTheCount) {
    auto& sounds = *Zelv::Physics::RaceServices().sounds;
    sounds.BoostStart();
    sounds.BoostStart();
    EXPECT_EQ(Playing("boost").size(), 1u);
    sounds.BoostStop();
    EXPECT_TRUE(rover->IsBoostPlaying()) << "one booster still fires";
    sounds.BoostStop();
    EXPECT_FALSE(rover->IsBoostPlaying());
    Frames(15);
    EXPECT_TRUE(Playing("boost").empty());
    // Disabled while a booster fires: the loop stops and the count starts again from none, so the
    // next booster is heard and a late stop of the old one counts nothing.
    sounds.BoostStart();
    rover->SetEnabled(false);
    EXPECT_FALSE(rover->IsBoostPlaying());
    EXPECT_EQ(rover->ActiveBoostCount(), 0);
    rover->SetEnabled(true);
    sounds.BoostStop();
    EXPECT_EQ(rover->ActiveBoostCount(), 0);
    sounds.BoostStart();
    EXPECT_TRUE(rover->IsBoostPlaying());
    EXPECT_EQ(rover->ActiveBoostCount(), 1);
}

TEST_F(RoverSoundsTest, GroundHitsByForceLayerAndPlanet) {
    struct Case {
        Zelv::Physics::SpecialAudioFX fx;
        engine::Vector2 v;
        std::optional<float> volume;
        bool vibrates;
    } cases[] = {
        {Zelv::Physics::SpecialAudioFX::PartGroundHit, {3, 4}, 0.2f, false},   // exactly 5
        {Zelv::Physics::SpecialAudioFX::PartGroundHit, {0, -10}, 0.7f, true},
        {Zelv::Physics::SpecialAudioFX::PartGroundHit, {9, 12}, 1.0f, true},   // 15: full volume, not 1.2
        {Zelv::Physics::SpecialAudioFX::PartGroundHit, {0, 40}, 1.0f, true},
        {Zelv::Physics::SpecialAudioFX::PartGroundHit, {4.9f, 0}, std::nullopt, false},
        {Zelv::Physics::SpecialAudioFX::WheelGroundHit, {20, -3.9f}, std::nullopt, false},  // only v.y counts
        {Zelv::Physics::SpecialAudioFX::WheelGroundHit, {0, -9.5f}, 0.5f, false},
        {Zelv::Physics::SpecialAudioFX::WheelGroundHit, {0, 30}, 1.0f, false},
    };
    auto& vibrations = RaceStandIns().effects.vibrations;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.fx) << " " << c.v.x << "," << c.v.y);
        vibrations.clear();
        Frames(10);  // the last thud has ended
        Zelv::Physics::RaceServices().sounds->PlayPartHitEffect(c.fx, Layers::TerrainGrass, c.v, engine::Vector2{3, 1});
        auto thuds = Playing("hit");
        ASSERT_EQ(thuds.size(), c.volume ? 1u : 0u);
        if (c.volume) {
            EXPECT_NEAR(thuds[0]->volume, *c.volume, 1e-5f);
            EXPECT_EQ(thuds[0]->spatialBlend, 1.f) << "placed where the hit was";
            EXPECT_FLOAT_EQ(thuds[0]->GetTransform()->Position().x, 3);
        }
        EXPECT_EQ(vibrations.size(), c.vibrates ? 1u : 0u);
    }
    // The thud by what was hit and where.
    struct Sound {
        int layer;
        std::optional<BiomeType> biome;
        AudioClipsEnum sound;
    } sounds[] = {
        {Layers::Water, BiomeType::Ice, AudioClipsEnum::PartLiquidHit},
        {Layers::TerrainDirt, BiomeType::Ice, AudioClipsEnum::PartSnowHit},
        {Layers::TerrainDust, BiomeType::Sand, AudioClipsEnum::PartSandHit},
        {Layers::TerrainGrass, BiomeType::Terra, AudioClipsEnum::PartGroundHit},
        {Layers::TerrainGrass, std::nullopt, AudioClipsEnum::PartGroundHit},
        {Layers::RoverPhysicParts, BiomeType::Sand, AudioClipsEnum::PartGroundHit},
    };
    for (const Sound& s : sounds) EXPECT_EQ(RoverAudioController::HitSound(s.layer, s.biome), s.sound) << s.layer;
    biome = BiomeType::Sand;
    Frames(10);
    Zelv::Physics::RaceServices().sounds->PlayPartHitEffect(Zelv::Physics::SpecialAudioFX::WheelGroundHit, Layers::TerrainDirt,
                                                            {0, 8}, std::nullopt);
    auto sand = Playing("hit_sand");
    ASSERT_EQ(sand.size(), 1u);
    EXPECT_EQ(sand[0]->spatialBlend, 0.f) << "no position: heard as is";
}

TEST_F(RoverSoundsTest, TheAlarmWaitsForTheNextMultipleOfItsLengthOnTheMusicClock) {
    // 10 s into the music with a 4 s alarm: it starts at 12 s of music.
    auto* music = RaceAt(10, 50);
    EXPECT_FALSE(rover->IsLowFuelAlarmPending());
    hub->RealEnergy.SetValue(15);  // into the red zone
    EXPECT_TRUE(rover->IsLowFuelAlarmPending());
    EXPECT_FALSE(rover->IsLowFuelAlarmPlaying());
    while (!rover->IsLowFuelAlarmPlaying() && music->Time() < 13) Frames(1);
    ASSERT_TRUE(rover->IsLowFuelAlarmPlaying());
    EXPECT_NEAR(music->Time(), 12, 1.5 / 60);
    EXPECT_EQ(ClipOf(rover->AlarmSound()), "alarm_terra");
    EXPECT_TRUE(rover->AlarmSound()->Source()->loop);
    // Energy changes inside the red zone leave it alone; a refill stops it.
    hub->RealEnergy.SetValue(10);
    EXPECT_TRUE(rover->IsLowFuelAlarmPlaying());
    hub->RealEnergy.SetValue(100);
    EXPECT_FALSE(rover->IsLowFuelAlarmPlaying());
    Frames(15);
    EXPECT_TRUE(Playing("alarm_terra").empty());
}

TEST_F(RoverSoundsTest, LeavingTheRedZoneOrTheRunBeforeTheBeatCancelsTheAlarm) {
    auto* music = RaceAt(10, 15);
    ASSERT_TRUE(rover->IsLowFuelAlarmPending());
    hub->RealEnergy.SetValue(50);
    EXPECT_FALSE(rover->IsLowFuelAlarmPending());
    while (music->Time() < 12.5f) Frames(1);
    EXPECT_FALSE(rover->IsLowFuelAlarmPlaying());
    // An empty battery, or a race no longer running, is no reason for the alarm.
    hub->RealEnergy.SetValue(0);
    EXPECT_FALSE(rover->IsLowFuelAlarmPending());
    hub->RealEnergy.SetValue(10);
    ASSERT_TRUE(rover->IsLowFuelAlarmPending());
    RaceStandIns().states.state = GameModeState::PAUSE;
    rover->CheckLowFuelAlarmStatus();
    EXPECT_FALSE(rover->IsLowFuelAlarmPending());
}

TEST_F(RoverSoundsTest, TheAlarmOfEachPlanetAndItsWaitWithoutALength) {
    struct Case {
        std::optional<BiomeType> biome;
        AudioClipsEnum sound;
    } cases[] = {{BiomeType::Terra, AudioClipsEnum::FuelLowTerra}, {BiomeType::Halloween, AudioClipsEnum::FuelLowTerra},
                 {BiomeType::Cave, AudioClipsEnum::FuelLowCave},   {BiomeType::Acid, AudioClipsEnum::FuelLowAcid},
                 {BiomeType::Ice, AudioClipsEnum::FuelLowDefault}, {std::nullopt, AudioClipsEnum::FuelLowDefault}};
    for (const Case& c : cases) EXPECT_EQ(RoverAudioController::LowFuelSound(c.biome), c.sound);
    struct Wait {
        float t, m, a, delay;
    } waits[] = {
        {10, 100, 4, 2}, {12, 100, 4, 0}, {0, 100, 4, 0}, {99, 100, 4, 1},  // the track's end comes first
        {10, 100, 0, 0}, {0, 100, 0, 0},                                    // no alarm length: at once, never NaN
        {10, 0, 4, 0},                                                      // no music
    };
    for (const Wait& w : waits) {
        const float d = RoverAudioController::AlarmDelay(w.t, w.m, w.a);
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_NEAR(d, w.delay, 1e-4f) << w.t << " " << w.m << " " << w.a;
    }
    // Without any music playing the alarm starts at once.
    hub->MaxEnergy.SetValue(100);
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    hub->RealEnergy.SetValue(10);
    Frames(2);
    EXPECT_TRUE(rover->IsLowFuelAlarmPlaying());
}

TEST_F(RoverSoundsTest, StoppingTheRoverSoundsOrClearingTheRoverSilencesEveryLoop) {
    RaceAt(11.9f, 10);
    auto& sounds = *Zelv::Physics::RaceServices().sounds;
    sounds.AddWheelSkidTime(500);
    sounds.BoostStart();
    Frames(10);
    ASSERT_TRUE(rover->IsLowFuelAlarmPlaying());
    sounds.StopRoverSounds();
    EXPECT_FALSE(rover->IsSkidPlaying());
    EXPECT_FALSE(rover->IsBoostPlaying());
    EXPECT_FALSE(rover->IsLowFuelAlarmPlaying());
    Frames(15);
    for (const char* clip : {"skid_ground", "boost", "alarm_terra"}) EXPECT_TRUE(Playing(clip).empty()) << clip;
    // The rover cleared: its loops go with it.
    sounds.AddWheelSkidTime(500);
    sounds.BoostStart();
    hub->RealEnergy.SetValue(9);
    rover->CheckLowFuelAlarmStatus();
    engine::Destroy(cockpit);
    Frames(15);
    for (const char* clip : {"skid_ground", "boost", "alarm_terra"}) EXPECT_TRUE(Playing(clip).empty()) << clip;
    sounds.AddWheelSkidTime(500);  // no rover: nothing to hear, nothing breaks
    EXPECT_TRUE(Playing("skid_ground").empty());
}

}  // namespace
