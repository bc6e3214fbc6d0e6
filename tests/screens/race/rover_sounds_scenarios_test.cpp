// The rover's sounds in a race of the first mission through the game's own race mode, HUD and
// results window, with the audio manager on the null back-end (a small sound table of its own): a
// skid is heard until the tyres grip again, the low-battery alarm keeps the music's beat and a
// refuel silences it, and the results window silences what still sounds. RACE_FLOW_LOG=1 shows the
// log.
#include "RaceScreensFixture.h"
#include "tests/race/audio/SmallSoundTable.h"

#include "core/flow/RaceScreen.h"
#include "engine/audio/AudioEngine.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "progression/consent/ConsentWindows.h"
#include "race/audio/AudioSourcePool.h"
#include "race/audio/RaceAudioWorld.h"
#include "race/audio/RoverAudioController.h"
#include "screens/RaceLayouts.h"
#include "screens/RaceStatsWindow.h"
#include "screens/ResultWindows.h"
#include "rover/race/WheelFX.h"
#include "rover/race/RoverPartWheelComponentPhysics.h"
#include "ui/FlowBridge.h"
#include "ui/UIManager.h"
#include "ui/widgets/Widgets.h"

namespace {

using namespace raceflowtest;
using namespace screentest::hands;
using GS = GameModeState;

class RoverSoundsInARace : public RaceScreensOverFlow {
protected:
    void InstallScreens() override {
        engine::audio::AudioEngine::Reset();
        engine::audio::AudioEngine::InstallInLoop();
        Audio::AudioManager::ResetForTests();
        Audio::InstallRaceAudio();  // the music follows the game states
        soundtable::InstallMixer();
        audio = soundtable::MakeManager();
        RaceScreensOverFlow::InstallScreens();
    }
    void TearDown() override {
        RaceScreensOverFlow::TearDown();
        engine::audio::AudioEngine::Reset();
    }

    // Into a running race: the HUD's gas pedal pressed and let go again.
    void StartRun() {
        EnterFromGarage();
        ASSERT_TRUE(Run([this] { return hud.screen->WaitingForFirstInput(); }, 3));
        Down(1, Gas());
        ASSERT_TRUE(Run([this] { return State() == GS::GAME_RUNING; }, 1));
        ASSERT_NE(Sounds(), nullptr) << "the rover's cockpit carries its sound player";
    }
    Audio::RoverAudioController* Sounds() {
        auto* hub = Hub();
        return hub ? hub->GetComponent<Audio::RoverAudioController>() : nullptr;
    }
    UI::RaceStatsWindow* Results() const {
        auto* w = dynamic_cast<UI::RaceStatsWindow*>(UI::UIManager::Instance()->GetWindowByType(Flow::UiWindows::RaceStats));
        return w && w->GetGameObject()->ActiveSelf() ? w : nullptr;
    }

    Audio::AudioManager* audio = nullptr;
};

TEST_F(RoverSoundsInARace, ASkidIsHeardUntilTheTyresGripAgain) {
    StartRun();
    Up(1, Gas());
    Wait(0.5);
    EXPECT_FALSE(Sounds()->IsSkidPlaying()) << "the tyres grip the grass";
    // A wheel spun up far faster than the rover rolls skids on the grass.
    Physics::BasicWheelFX* fx = nullptr;
    for (auto* e : Hub()->GetRoverPhysicsModel())
        if (auto* w = e->GetComponent<Physics::BasicWheelFX>(); w && !fx) fx = w;
    ASSERT_NE(fx, nullptr);
    auto* tyre = fx->_roverPartWheelComponentPhysics.Get();
    for (int i = 0; i < 10; ++i) {
        tyre->SetRealRPM(30 / tyre->Radius() / 0.01745f / 6.f);
        engine::Loop::Frame(kStep);
    }
    EXPECT_TRUE(Sounds()->IsSkidPlaying());
    EXPECT_EQ(Sounds()->CurrentSkidClip(), Audio::AudioClipsEnum::TyresSkidGround);
    EXPECT_EQ(soundtable::Playing("skid_ground").size(), 1u);
    // Let go: the grass brings the tyre back to the rover's speed and the loop fades out.
    ASSERT_TRUE(Run([this] { return !Sounds()->IsSkidPlaying(); }, 4)) << "the skid never ends";
    Wait(0.3);
    EXPECT_TRUE(soundtable::Playing("skid_ground").empty());
    Wait(1);
    EXPECT_FALSE(Sounds()->IsSkidPlaying());
    EXPECT_EQ(State(), GS::GAME_RUNING);
}

TEST_F(RoverSoundsInARace, TheLowBatteryAlarmStartsOnTheMusicsBeatAndARefuelStopsIt) {
    StartRun();
    Up(1, Gas());  // rolling on without gas: no energy pick-up is reached
    Wait(1);
    auto* music = audio->Background()->CurrentSource();
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(music->IsPlaying());
    EXPECT_EQ(music->Clip()->Name(), "music_terra");
    // 10 s into the music the battery enters its red zone; Terra's alarm is 4 s long.
    music->SetTime(10);
    auto* hub = Hub();
    hub->RealEnergy.SetValue(hub->MaxEnergy.Value() * 0.15f);
    EXPECT_TRUE(Sounds()->IsLowFuelAlarmPending());
    ASSERT_TRUE(Run([this] { return Sounds()->IsLowFuelAlarmPlaying(); }, 3));
    EXPECT_NEAR(music->Time(), 12, 1.5 * kStep) << "the alarm starts on the next multiple of its length";
    EXPECT_EQ(soundtable::Playing("alarm_terra").size(), 1u);
    // An energy pick-up refuels the rover: the alarm fades out.
    hub->Refuel(nullptr);
    EXPECT_FALSE(Sounds()->IsLowFuelAlarmPlaying());
    Wait(0.3);
    EXPECT_TRUE(soundtable::Playing("alarm_terra").empty());
    EXPECT_EQ(State(), GS::GAME_RUNING);
}

TEST_F(RoverSoundsInARace, OpeningTheResultsSilencesTheRoversLoops) {
    StartRun();
    Wait(1);
    // A booster firing and a wheel skidding as the pilot goes down.
    auto* sounds = Physics::RaceServices().sounds;
    sounds->BoostStart();
    Physics::RaceServices().states->RequestFail(RaceEndReason::PilotDown);
    ASSERT_TRUE(Run([&] {
        if (Results()) return true;
        sounds->AddWheelSkidTime(500);
        return false;
    }, 5)) << "the results window never opens";
    EXPECT_FALSE(Sounds()->IsBoostPlaying());
    EXPECT_FALSE(Sounds()->IsSkidPlaying());
    EXPECT_FALSE(Sounds()->IsLowFuelAlarmPlaying());
    Wait(0.3);
    EXPECT_TRUE(soundtable::Playing("boost").empty());
    EXPECT_TRUE(soundtable::Playing("skid_ground").empty());
}

}  // namespace
