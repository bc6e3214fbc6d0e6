// The race screens driven through the game-state machine over a stand-in race mode, as a player goes
// through a race: the first pedal input starts the run, pause and continue, giving up, the checkpoint
// offer paid for in crystals (or refused when the wallet cannot pay), and repair mode. The stand-in
// reaches what the real race mode (tests/screens/race) makes hard to set up: two inputs in one frame,
// a focus pause, the short-of-crystals pop-up, the back key during the offer's header.
#include "RaceScreensFixture.h"

#include "rover/race/RoverPhysicsElement.h"

namespace screentest {
namespace {

using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;
using Zelv::GameModes::FailStateContext;

// The race mode's checkpoint side: a fail while a checkpoint is active opens the offer.
class CheckpointRaceMode final : public Zelv::GameModes::StandInRaceMode {
public:
    bool checkpointActive = false;
    std::vector<std::pair<RaceEndReason, bool>> fails;  // reason, after a refused offer
    int respawns = 0;

    void Fail(const FailStateContext* context) override {
        StandInRaceMode::Fail(context);
        fails.push_back({context ? context->Reason : RaceEndReason::PilotDown, context && context->FromRejectedCheckpoint});
        if (!checkpointActive || (context && context->FromRejectedCheckpoint)) return;
        auto record = std::make_shared<Zelv::UI::RaceStatsWindowConfig>();
        record->EndReason = context ? context->Reason : RaceEndReason::PilotDown;
        Manager()->SetGameState(GS::WAITING_CHECKPOINT);
        UIManager::Instance()->OpenWindow(Zelv::Flow::UiWindows::ContinueFromCheckPoint, record);
    }
    void InGameScene() override {
        if (!fails.empty()) ++respawns;  // back at the checkpoint after a fail
        StandInRaceMode::InGameScene();
    }
};

class RaceScenarios : public RaceScreensTest {
protected:
    void SetUp() override {
        RaceScreensTest::SetUp();
        mode = std::make_shared<CheckpointRaceMode>();
        GameModeManager::Instance()->SetGameMode(Zelv::Data::CoreData::GameModeId::RACE_NORMAL, mode);
    }
    // Into the race and past the HUD's open animation: the race waits for the first input.
    void EnterRace() {
        EnterRaceScene();
        ASSERT_EQ(State(), GS::WAITING_RUN);
        ASSERT_TRUE(hud.screen->WaitingForFirstInput());
    }
    void StartRun() {
        Down(1, hud.touch->UiButtonThrottle->GetGameObject());
        Frames(2);
        Up(1, hud.touch->UiButtonThrottle->GetGameObject());
        Frames(2);
    }
    WindowUI* Current() const { return manager->CurrentWindow(); }
    std::shared_ptr<CheckpointRaceMode> mode;
};

TEST_F(RaceScenarios, TheFirstPedalInputStartsTheRunOnce) {
    SimpleRover();
    EnterRace();
    EXPECT_TRUE(hud.animation->Pulsing()) << "the pedals pulse while the race waits";
    int runs = 0;
    GameModeManager::Instance()->OnGameStateChangeAction.Add([&](GS s, const Zelv::GameModes::ContextPtr&) { runs += s == GS::RUN_GAME; });
    // gas (a finger) and boost (the keyboard) in the same frame
    hud.touch->UiButtonBoost->GetGameObject()->SetActive(true);
    Down(1, hud.touch->UiButtonThrottle->GetGameObject());
    SDL_Event space{};
    space.type = SDL_KEYDOWN;
    space.key.keysym.sym = SDLK_SPACE;
    engine::Input::ProcessEvent(space);
    Frames(3);
    EXPECT_EQ(State(), GS::GAME_RUNING);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(hud.screen->WaitingForFirstInput());
    EXPECT_FALSE(hud.animation->Pulsing());
}

TEST_F(RaceScenarios, EscapePausesAndContinueResumesTheRun) {
    SimpleRover();
    EnterRace();
    StartRun();
    ASSERT_EQ(State(), GS::GAME_RUNING);
    PressBack();
    Frames(2);
    EXPECT_EQ(State(), GS::PAUSE);
    EXPECT_EQ(RaceScreen::StateBeforePause, GS::GAME_RUNING);
    ASSERT_EQ(Current(), manager->GetWindowByType(Zelv::Flow::UiWindows::Pause));
    auto* pause = static_cast<PauseWindow*>(Current());
    EXPECT_EQ(pause->_uiTextHeader->text, "游戏暂停");
    Seconds(0.4);  // the window animates while the game is paused
    Click(pause->_uiButtonContinue->GetGameObject());
    Frames(2);
    EXPECT_EQ(State(), GS::GAME_RUNING);
    EXPECT_EQ(manager->OpenWindowsCount(), 0);
    // paused before the first input: continuing waits for it again; the back key resumes too
    EnterRaceScene();
    PressBack();
    Frames(2);
    ASSERT_EQ(State(), GS::PAUSE);
    Seconds(0.4);
    PressBack();
    Frames(2);
    EXPECT_EQ(State(), GS::WAITING_RUN);
}

TEST_F(RaceScenarios, AFocusPauseRemembersWhereItCameFrom) {
    SimpleRover();
    EnterRace();
    PressBack();  // a HUD pause while waiting leaves WAITING_RUN as the remembered state
    Frames(2);
    Seconds(0.4);
    PressBack();
    Seconds(0.5);  // the HUD shows again and then watches for the first input
    StartRun();
    ASSERT_EQ(State(), GS::GAME_RUNING);
    SetState(GS::PAUSE);  // the window regained focus: not asked for by the HUD
    EXPECT_EQ(RaceScreen::StateBeforePause, GS::GAME_RUNING);
    Seconds(0.4);
    PressBack();
    Frames(2);
    EXPECT_EQ(State(), GS::GAME_RUNING) << "the run goes on rather than waiting for a first input again";
}

TEST_F(RaceScenarios, GivingUpFromThePauseWindowFailsTheRun) {
    SimpleRover();
    EnterRace();  // before the first input
    PressBack();
    Frames(2);
    Seconds(0.4);
    auto* pause = static_cast<PauseWindow*>(Current());
    ASSERT_NE(pause, nullptr);
    Click(pause->_uiButtonToMenu->GetGameObject());
    Frames(2);
    EXPECT_EQ(State(), GS::FAIL);
    ASSERT_EQ(mode->fails.size(), 1u);
    EXPECT_EQ(mode->fails[0], std::make_pair(RaceEndReason::PilotGaveUp, false));
}

class CheckpointOffer : public RaceScenarios {
protected:
    void CrashPastCheckpoint(int crystals) {
        SimpleRover();
        CurrencyManager::GetCurrency(CurrencyTypes::CRYSTALS).SetBalance(crystals, true);
        mode->checkpointActive = true;
        EnterRace();
        StartRun();
        GameModeManager::Instance()->SetGameState(GS::FAIL, std::make_shared<FailStateContext>(RaceEndReason::PilotDown, false));
        Frames(2);
        ASSERT_EQ(State(), GS::WAITING_CHECKPOINT);
        offer = static_cast<CheckpointProposalWindow*>(Current());
        ASSERT_EQ(offer, manager->GetWindowByType(Zelv::Flow::UiWindows::ContinueFromCheckPoint));
    }
    int Crystals() const { return CurrencyManager::GetCurrency(CurrencyTypes::CRYSTALS).BalanceItem().Price; }
    CheckpointProposalWindow* offer = nullptr;
};

TEST_F(CheckpointOffer, PayingRespawnsAndChargesTheWalletOnce) {
    CrashPastCheckpoint(10);
    Seconds(1);
    EXPECT_FALSE(offer->ProposalShown()) << "the header first tells why the run failed";
    Seconds(3);
    ASSERT_TRUE(offer->ProposalShown());
    EXPECT_TRUE(offer->_uiButtonRespawnForCrystal->interactable);
    Click(offer->_uiButtonRespawnForCrystal->GetGameObject());
    Click(offer->_uiButtonRespawnForCrystal->GetGameObject());  // a second tap while closing
    Frames(2);
    EXPECT_EQ(Crystals(), 7);
    EXPECT_EQ(mode->respawns, 1);
    EXPECT_EQ(State(), GS::WAITING_RUN) << "the rover waits for the first input at the checkpoint";
    EXPECT_TRUE(hud.screen->WaitingForFirstInput());
    Seconds(6);
    EXPECT_EQ(Crystals(), 7);
    EXPECT_EQ(mode->fails.size(), 1u) << "the countdown of the closed offer never fires";
}

TEST_F(CheckpointOffer, TheCountdownRunsOutAndTheFailGoesOn) {
    CrashPastCheckpoint(10);
    Seconds(4 + 5.5);
    EXPECT_EQ(State(), GS::FAIL);
    ASSERT_EQ(mode->fails.size(), 2u);
    EXPECT_EQ(mode->fails[1], std::make_pair(RaceEndReason::PilotDown, true));
    EXPECT_EQ(Crystals(), 10);
    EXPECT_EQ(manager->OpenWindowsCount(), 0);
}

TEST_F(CheckpointOffer, AWalletThatCannotPayIsNotCharged) {
    CrashPastCheckpoint(2);
    Seconds(4);
    ASSERT_TRUE(offer->ProposalShown());
    EXPECT_FALSE(offer->_uiButtonRespawnForCrystal->interactable) << "greyed";
    offer->TryRespawnByCurrency();  // even when asked directly
    Frames(2);
    EXPECT_EQ(Crystals(), 2);
    EXPECT_EQ(mode->respawns, 0);
    Seconds(6);
    EXPECT_EQ(State(), GS::FAIL);
    EXPECT_EQ(Crystals(), 2);
}

TEST_F(CheckpointOffer, TheShortOfCrystalsPopUpHoldsTheCountdownAndItsCloseRestartsIt) {
    auto* popup = engine::GameObject::Create("PopUp", canvas);
    popup->AddComponent<engine::ui::RectTransform>();
    auto* window = popup->AddComponent<WindowUI>();
    popup->SetActive(false);
    manager->_popUpApplyNotEnoughResources = window;
    CrashPastCheckpoint(1);
    Seconds(4);
    ASSERT_TRUE(offer->ProposalShown());
    offer->TryRespawnByCurrency();
    Frames(2);
    EXPECT_EQ(Current(), window);
    Seconds(6);
    EXPECT_EQ(State(), GS::WAITING_CHECKPOINT) << "held while the pop-up is up";
    window->Close();
    Frames(2);
    EXPECT_EQ(offer->_countdownTimer->_uiTextTime->text, "5") << "from the full time again";
    Seconds(5.5);
    EXPECT_EQ(State(), GS::FAIL);
    EXPECT_EQ(Crystals(), 1);
}

TEST_F(CheckpointOffer, TheBackKeyDuringTheHeaderRefusesAtOnce) {
    CrashPastCheckpoint(10);
    Seconds(0.5);
    PressBack();
    Frames(2);
    EXPECT_EQ(State(), GS::FAIL);
    EXPECT_FALSE(offer->ProposalShown());
    EXPECT_EQ(mode->fails.back(), std::make_pair(RaceEndReason::PilotDown, true));
}

TEST_F(RaceScenarios, RepairModeHealsADamagedPartFromTheKits) {
    std::vector<Zelv::Physics::RoverPhysicsElement*> parts;
    auto* hub = SimpleRover(12, &parts);
    auto* cockpit = parts[0];
    EnterRace();
    StartRun();
    cockpit->BringDamageToPart(5);
    ASSERT_EQ(cockpit->Health().Value(), 45);
    Frames(1);
    Click(hud.screen->_repairKitButton->GetGameObject());
    Frames(2);
    ASSERT_EQ(State(), GS::REPAIRING);
    auto* repair = static_cast<RepairWindow*>(Current());
    ASSERT_EQ(repair, manager->GetWindowByType(Zelv::Flow::UiWindows::Repair));
    EXPECT_EQ(repair->BadgeCount(), 2);
    EXPECT_FALSE(repair->BadgesShown()) << "the badges wait for the camera";
    Seconds(0.6);
    EXPECT_TRUE(repair->BadgesShown());
    repair->TapPart(parts[1]);  // the kit itself is whole: no bubble
    EXPECT_FALSE(repair->_repairRequest->GetGameObject()->ActiveSelf());
    repair->TapPart(cockpit);
    ASSERT_TRUE(repair->_repairRequest->GetGameObject()->ActiveSelf());
    EXPECT_EQ(repair->_repairRequest->_currentHp->text, "45/50");
    EXPECT_EQ(repair->_repairRequest->_hpToRepair->text, "5");
    Click(repair->_repairRequest->_buttonRepair->GetGameObject());
    EXPECT_EQ(cockpit->Health().Value(), 50);
    EXPECT_EQ(hub->RepairPoints.Value(), 7);
    // a repair message posted outside repair mode is not handled
    Down(1, hud.touch->UiButtonThrottle->GetGameObject());
    Frames(2);
    EXPECT_EQ(State(), GS::GAME_RUNING);
    EXPECT_EQ(manager->OpenWindowsCount(), 0);
    cockpit->BringDamageToPart(2);
    Brantle::Event::EventCenter::Instance().Notice(Brantle::Event::EventID::Repair, RepairMessage{false, cockpit});
    EXPECT_EQ(cockpit->Health().Value(), 48);
}

TEST_F(RaceScenarios, TheBackKeyLeavesRepairModeLikeThePedals) {
    SimpleRover(12);
    EnterRace();
    StartRun();
    Click(hud.screen->_repairKitButton->GetGameObject());
    Frames(2);
    ASSERT_EQ(State(), GS::REPAIRING);
    PressBack();
    Frames(2);
    EXPECT_EQ(State(), GS::GAME_RUNING);
    EXPECT_EQ(manager->OpenWindowsCount(), 0);
}

}  // namespace
}  // namespace screentest
