// The race screens over the game's own race mode, as the game puts them together: the interface
// from its template with the results windows, the race HUD and the in-race windows in it, the first
// mission's track and the player's saved rover. The player acts only through the HUD and the
// windows (pointers and the back key). RACE_FLOW_LOG=1 shows the log.
#include "RaceScreensFixture.h"

#include "core/flow/RaceScreen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "progression/consent/ConsentWindows.h"
#include "screens/RaceLayouts.h"
#include "screens/RaceStatsWindow.h"
#include "screens/ResultWindows.h"
#include "ui/FlowBridge.h"
#include "ui/UIManager.h"
#include "ui/widgets/Widgets.h"

namespace {

using namespace raceflowtest;
using namespace screentest::hands;
using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyManager;
using GameCurrency::CurrencyTypes;
using GS = GameModeState;

// Adds to the race-flow fixture the lookups its scenarios share: the current window, a typed look
// at an open window, the results' config, the race clock and the count of reported runs. They read
// the live singletons at each call and store nothing, so a test that compares a value across a
// step copies it into a local first.
class RaceScreensOverRaceMode : public RaceScreensOverFlow {
protected:
    static UI::UIManager* Interface() { return UI::UIManager::Instance(); }
    static UI::WindowUI* Current() { return Interface()->CurrentWindow(); }
    // From the garage into the race, past the HUD's opening: the race waits for the first input.
    void Enter() {
        EnterFromGarage();
        // A fatal assertion leaves only this helper, not the test that called it, so after a
        // failure here the test's own lines still run, in whatever state the race had reached.
        ASSERT_TRUE(Run([this] { return hud.screen->WaitingForFirstInput(); }, 3)) << "the HUD never watches the pedals";
        ASSERT_EQ(State(), GS::WAITING_RUN);
    }
    template <class W>
    W* Opened(Flow::UiWindows id) const {
        // Null covers three cases: no such window, a window of another class, and one whose object
        // is switched off. A window still animating shut counts as opened here even when
        // OpenWindowsCount no longer includes it, which is why the tests wait for both separately.
        auto* w = dynamic_cast<W*>(Interface()->GetWindowByType(id));
        return w && w->GetGameObject()->ActiveSelf() ? w : nullptr;
    }
    // Null until the results window shows, so it also serves as a wait condition.
    std::shared_ptr<UI::RaceStatsWindowConfig> Results() const {
        auto* w = Opened<UI::RaceStatsWindow>(Flow::UiWindows::RaceStats);
        return w ? w->Config() : nullptr;
    }
    float RaceTime() const { return TimeManager::Instance()->RaceTime.Value(); }
    // Counts the mileage entries of the current mission. The player's progress may already hold
    // some, so the tests compare against a count taken before the run ended, never against a fixed
    // number.
    size_t ReportedRuns() const { return Data::UserProgress::Instance()->CurrentMission()->LastMileagePositions.size(); }
};

TEST_F(RaceScreensOverRaceMode, TheFirstTouchOnAPedalStartsTheRunAndTheHeldPedalDrives) {
    Enter();
    Wait(1);
    EXPECT_EQ(State(), GS::WAITING_RUN) << "nothing starts before an input";
    EXPECT_TRUE(hud.animation->Pulsing());
    int runs = 0;
    // RUN_GAME is only passed through on the way to GAME_RUNING and can't be read after a wait, so
    // the notifications are counted instead. The listener is added after Enter, so the changes on
    // the way into the race stay out of the count.
    machine->OnGameStateChangeAction.Add([&](GS s, const GameModes::ContextPtr&) { runs += s == GS::RUN_GAME; });
    const float startX = RoverX();
    Down(1, Gas());
    Wait(3);
    EXPECT_EQ(State(), GS::GAME_RUNING);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(hud.animation->Pulsing());
    EXPECT_GT(RoverX(), startX + 3) << "the held gas pedal drives the rover";
    // The pedal is held for 3 s but the clock only has to pass 2 s, which leaves room for the
    // steps between the touch and the running state.
    EXPECT_GT(RaceTime(), 2.f);
    Up(1, Gas());
    EXPECT_FALSE(hud.touch->GasPressed());
}

TEST_F(RaceScreensOverRaceMode, ThePauseButtonHoldsTheRaceAndContinueRunsItOn) {
    Enter();
    Down(1, Gas());
    Wait(2);
    Up(1, Gas());
    Click(hud.screen->_uiButtonPause->GetGameObject());
    Wait(0.1);
    ASSERT_EQ(State(), GS::PAUSE);
    auto* pause = Opened<UI::PauseWindow>(Flow::UiWindows::Pause);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(Current(), pause);
    EXPECT_EQ(engine::Time::timeScale, 0.0);
    // Both values serve twice: they must not move during the paused second, and they are the
    // baseline the clock and the rover must pass after the resume.
    const float x = RoverX(), time = RaceTime();
    Wait(1);  // the window animates while the world stands still
    EXPECT_FLOAT_EQ(RoverX(), x);
    EXPECT_FLOAT_EQ(RaceTime(), time);
    Click(pause->_uiButtonContinue->GetGameObject());
    Wait(0.1);
    EXPECT_EQ(State(), GS::GAME_RUNING);
    EXPECT_EQ(engine::Time::timeScale, 1.0);
    // The manager drops the window from its count as soon as the race continues, while its object
    // may stay active until the closing animation ends; hence the separate wait below.
    EXPECT_EQ(Interface()->OpenWindowsCount(), 0);
    ASSERT_TRUE(Run([this] { return !Opened<UI::PauseWindow>(Flow::UiWindows::Pause); }, 2)) << "the window closes";
    Down(1, Gas());
    Wait(1);
    EXPECT_TRUE(hud.touch->GasPressed());
    EXPECT_GT(RaceTime(), time + 0.5f) << "the race timer goes on";
    EXPECT_GT(RoverX(), x + 1);
    // the back key pauses and resumes as the buttons do
    PressBack();
    Wait(0.5);
    // Without this check between the two presses, a back key that did nothing at all would pass,
    // since the race would still be running at the end.
    ASSERT_EQ(State(), GS::PAUSE);
    PressBack();
    Wait(0.1);
    EXPECT_EQ(State(), GS::GAME_RUNING);
    EXPECT_EQ(Interface()->OpenWindowsCount(), 0);
}

// The pause has to return to the state it interrupted. Here that is WAITING_RUN, so Continue must
// not start the run: the clock stays at 0 and the next touch on a pedal is still the one that
// begins it.
TEST_F(RaceScreensOverRaceMode, APauseBeforeTheFirstInputContinuesIntoTheWaitForIt) {
    Enter();
    Click(hud.screen->_uiButtonPause->GetGameObject());
    Wait(0.5);
    ASSERT_EQ(State(), GS::PAUSE);
    Click(Opened<UI::PauseWindow>(Flow::UiWindows::Pause)->_uiButtonContinue->GetGameObject());
    Wait(0.1);
    EXPECT_EQ(State(), GS::WAITING_RUN);
    EXPECT_FLOAT_EQ(RaceTime(), 0.f);
    ASSERT_TRUE(Run([this] { return !Opened<UI::PauseWindow>(Flow::UiWindows::Pause); }, 2)) << "the window closes";
    EXPECT_TRUE(hud.screen->WaitingForFirstInput()) << "the pedals are watched again";
    EXPECT_TRUE(hud.animation->Pulsing());
    Down(1, Gas());
    Wait(1);
    EXPECT_EQ(State(), GS::GAME_RUNING);
}

TEST_F(RaceScreensOverRaceMode, GivingUpFromThePauseWindowEndsTheRunWithItsResultsAtOnce) {
    Enter();
    Down(1, Gas());
    Wait(2);
    Up(1, Gas());
    const size_t reported = ReportedRuns();
    Click(hud.screen->_uiButtonPause->GetGameObject());
    Wait(0.5);
    auto* pause = Opened<UI::PauseWindow>(Flow::UiWindows::Pause);
    ASSERT_NE(pause, nullptr);
    Click(pause->_uiButtonToMenu->GetGameObject());
    Wait(0.2);
    EXPECT_EQ(State(), GS::FAIL);
    // The click came only 0.2 s ago, so the results can't have waited for a headline window to
    // play out first.
    auto record = Results();
    ASSERT_TRUE(record) << "the results window opens without the headline";
    EXPECT_EQ(record->EndReason, RaceEndReason::PilotGaveUp);
    EXPECT_EQ(Opened<UI::PreFinishWindow>(Flow::UiWindows::PreFinishWindow), nullptr);
    EXPECT_EQ(engine::Time::timeScale, 1.0);
    // Three more seconds give a late second report time to arrive; the count must then be exactly
    // one above the one taken before the pause.
    Wait(3);
    EXPECT_EQ(ReportedRuns(), reported + 1) << "the run is reported once";
}

// A crash past a checkpoint: the offer of a respawn for crystals, paid or left to run out.
class CheckpointOffer : public RaceScreensOverRaceMode {
protected:
    // Drives until a checkpoint is active, fails the run and waits for the respawn offer. It fills
    // in the fields below for the tests. The reported count is taken before the failure, so a test
    // can tell a run that goes on (same count) from one that ended (one more).
    void CrashPastCheckpoint(int crystals) {
        // The saved record and the running wallet are set separately, because the tests read each
        // on its own: SavedCrystals() from the service, Crystals() from the manager.
        Backend::LocalService::SetCurrency(CurrencyItem(crystals, CurrencyTypes::CRYSTALS));
        CurrencyManager::SetCurrency(CurrencyItem(crystals, CurrencyTypes::CRYSTALS), true);
        Enter();
        track = Track::TrackController::Instance();
        Down(1, Gas());
        ASSERT_TRUE(Run([this] { return track->HasActiveCheckpoint(); }, 60)) << "stopped at x " << RoverX();
        Up(1, Gas());
        // Driving stops as soon as a checkpoint is active, so the list's first entry is taken as
        // the one just reached.
        checkpointX = track->Objects()->CheckpointsList.at(0)->GetTransform()->Position().x;
        reported = ReportedRuns();
        // The failure is requested directly instead of by a real crash, so it comes at a known
        // moment. With a checkpoint active it leads to WAITING_CHECKPOINT, not straight to FAIL.
        Physics::RaceServices().states->RequestFail(RaceEndReason::PilotDown);
        ASSERT_TRUE(Run([this] { return State() == GS::WAITING_CHECKPOINT; }, 0.1));
        offer = Opened<UI::CheckpointProposalWindow>(Flow::UiWindows::ContinueFromCheckPoint);
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(Current(), offer);
        // The tests count their seconds from the moment the proposal shows, so their countdown
        // checks depend on this wait.
        ASSERT_TRUE(Run([this] { return offer->ProposalShown(); }, 5)) << "the offer follows the header";
    }
    int Crystals() const { return CurrencyManager::GetCurrency(CurrencyTypes::CRYSTALS).RealBalance(); }
    // A missing crystals record counts as 0, so a lost record shows up as a wrong balance.
    int SavedCrystals() const {
        const auto* saved = Backend::LocalService::FindCurrency("crystals");
        return saved ? saved->count : 0;
    }
    engine::GameObject* Pay() const { return offer->_uiButtonRespawnForCrystal->GetGameObject(); }

    // Null or 0 until CrashPastCheckpoint has run through.
    Track::TrackController* track = nullptr;
    UI::CheckpointProposalWindow* offer = nullptr;
    float checkpointX = 0;
    size_t reported = 0;
};

TEST_F(CheckpointOffer, PayingRespawnsAtTheCheckpointAndChargesTheWalletOnce) {
    CrashPastCheckpoint(10);
    ASSERT_TRUE(offer->_uiButtonRespawnForCrystal->interactable);
    Click(Pay());
    Click(Pay());  // a second tap while the window closes
    Wait(0.5);
    // A respawn takes 3 of the 10 crystals, which leaves 7; charging the second tap as well would
    // leave 4.
    EXPECT_EQ(Crystals(), 7);
    EXPECT_EQ(SavedCrystals(), 7);
    EXPECT_EQ(State(), GS::WAITING_RUN);
    EXPECT_NEAR(RoverX(), checkpointX + 6, 2.f) << "the new rover stands past the checkpoint";
    EXPECT_EQ(ReportedRuns(), reported) << "the run goes on";
    // Six seconds outlast the countdown, which the next test finds to end between 4 and 5.5 s, so
    // a countdown left running would have failed the run by now.
    Wait(6);
    EXPECT_EQ(Crystals(), 7);
    EXPECT_EQ(State(), GS::WAITING_RUN) << "the closed offer's countdown ends nothing";
    EXPECT_FALSE(Results());
    ASSERT_TRUE(Run([this] { return hud.screen->WaitingForFirstInput(); }, 3));
    Down(1, Gas());
    Wait(1);
    EXPECT_EQ(State(), GS::GAME_RUNING);
    EXPECT_GT(RoverX(), checkpointX + 6);
}

TEST_F(CheckpointOffer, TheCountdownRunsOutAndTheRunEndsWithItsResults) {
    CrashPastCheckpoint(10);
    // The two waits bracket the countdown: 4 s after the offer shows it must still run, and after
    // 5.5 s in all it must have ended the run.
    Wait(4);
    EXPECT_EQ(State(), GS::WAITING_CHECKPOINT);
    Wait(1.5);
    EXPECT_EQ(State(), GS::FAIL);
    EXPECT_FALSE(track->HasActiveCheckpoint());
    ASSERT_TRUE(Run([this] { return Results() != nullptr; }, 1));
    EXPECT_EQ(Results()->EndReason, RaceEndReason::PilotDown);
    EXPECT_EQ(ReportedRuns(), reported + 1);
    EXPECT_EQ(Crystals(), 10);
    EXPECT_EQ(SavedCrystals(), 10);
}

TEST_F(CheckpointOffer, AWalletThatCannotPayIsNeverCharged) {
    CrashPastCheckpoint(2);
    EXPECT_FALSE(offer->_uiButtonRespawnForCrystal->interactable) << "greyed";
    // The click is sent although the button is greyed, to show that it is really refused: 2
    // crystals don't cover the price of 3, and the countdown goes on to end the run.
    Click(Pay());
    Wait(6);
    EXPECT_EQ(State(), GS::FAIL);
    EXPECT_EQ(Crystals(), 2);
    EXPECT_EQ(SavedCrystals(), 2);
    EXPECT_NE(Results(), nullptr);
}

// A rover with a repair kit (12 points) on top of the battery.
class RepairMode : public RaceScreensOverRaceMode {
protected:
    void ArrangeRover(std::vector<Backend::SubclassRoverModelElement>& construction) override {
        // The base arranges its parts first and the kit is appended, so the rover keeps what the
        // other scenarios drive with.
        RaceScreensOverRaceMode::ArrangeRover(construction);
        Backend::SubclassRoverModelElement kit;
        kit.ID = "part_terra_repair_kit";
        kit.name = "part_terra_repair_kit_0";
        kit.position = Backend::SubclassPosition{-150, 200};
        construction.push_back(kit);
    }
};

TEST_F(RepairMode, ATapOnADamagedPartHealsItFromTheKitsAndAPedalLeaves) {
    Enter();
    Down(1, Brake());  // a touch on the brake starts the run where the rover stands
    Wait(0.1);
    Up(1, Brake());
    Wait(0.5);
    ASSERT_EQ(State(), GS::GAME_RUNING);
    auto* cockpit = Physics::RoverBuilder::Instance()->Cockpit();
    ASSERT_NE(cockpit, nullptr);
    const int points = Hub()->RepairPoints.Value();
    // Healing takes one point for each point of health and the damage below is at most 5, so more
    // than 5 points guarantee a full repair. With fewer, the cockpit would stay below its maximum
    // and the totals at the end would not hold.
    ASSERT_GT(points, 5);
    cockpit->BringDamageToPart(5);
    // Read back instead of assumed to be the maximum less 5, so the later sums rest on the damage
    // that really arrived.
    const int hurt = cockpit->Health().Value();
    ASSERT_LT(hurt, cockpit->MaxHealth());
    auto* repairButton = hud.screen->_repairKitButton.Get();
    ASSERT_TRUE(Run([repairButton] { return repairButton->interactable; }, 3)) << "a standing rover with kits may repair";
    Click(repairButton->GetGameObject());
    Wait(0.1);
    ASSERT_EQ(State(), GS::REPAIRING);
    auto* repair = Opened<UI::RepairWindow>(Flow::UiWindows::Repair);
    ASSERT_NE(repair, nullptr);
    EXPECT_EQ(engine::Time::timeScale, 0.0) << "the world stands still";
    // the camera over the standing rover, as the repair camera frames it
    auto* camera = engine::render::Camera::Main();
    ASSERT_NE(camera, nullptr);
    const auto at = cockpit->GetGameObject()->GetTransform()->Position();
    camera->GetTransform()->SetPosition({at.x + 1, at.y - 2, -10});  // the rover above the middle of the screen
    // Each part has a badge, not only the damaged cockpit.
    EXPECT_EQ(repair->BadgeCount(), int(Hub()->GetRoverPhysicsModel().size()));
    ASSERT_TRUE(Run([repair] { return repair->BadgesShown(); }, 1));

    // a tap where the cockpit shows, under its badge
    const auto vp = camera->WorldToViewportPoint(at);
    // The viewport point is a fraction of the screen, so it is scaled to pixels: 0.5 on a screen
    // 1920 wide gives 960.
    const engine::Vector2 tap{vp.x * float(engine::ui::Screen::Width()), vp.y * float(engine::ui::Screen::Height())};
    const auto badge = engine::ui::RectOf(repair->BadgeOf(cockpit)->GetGameObject())->WorldBounds();
    ASSERT_TRUE(badge.Contains(tap)) << "the badge sits over its part";
    auto& events = engine::ui::EventSystem::Instance();
    // The tap goes to a point on the screen, not to a chosen object, so whatever lies there
    // decides who receives it.
    events.PointerDown(0, tap);
    events.PointerUp(0, tap);
    auto* bubble = repair->_repairRequest.Get();
    ASSERT_TRUE(bubble->GetGameObject()->ActiveSelf()) << "the tap on the cockpit, through its badge, opens the repair bubble";
    EXPECT_EQ(bubble->_currentHp->text, std::to_string(hurt) + "/" + std::to_string(cockpit->MaxHealth()));
    EXPECT_EQ(bubble->_hpToRepair->text, std::to_string(cockpit->MaxHealth() - hurt));
    Click(bubble->_buttonRepair->GetGameObject());
    EXPECT_EQ(cockpit->Health().Value(), cockpit->MaxHealth());
    // For example, 12 points and a cockpit that lost 5 leave 7.
    EXPECT_EQ(Hub()->RepairPoints.Value(), points - (cockpit->MaxHealth() - hurt));
    EXPECT_FALSE(bubble->GetGameObject()->ActiveSelf());

    Down(1, Gas());  // a pedal ends repair mode and drives on
    Wait(0.5);
    EXPECT_EQ(State(), GS::GAME_RUNING);
    EXPECT_EQ(engine::Time::timeScale, 1.0);
    EXPECT_EQ(Interface()->OpenWindowsCount(), 0);
}

}  // namespace
