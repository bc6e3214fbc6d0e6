// The game-state machine on its own: whitelists, logging, the deferred fail, nested requests and
// mode switches during a raise. The modes are replaced by recorders so that no flow runs.
#include "FlowTestSupport.h"

#include "core/flow/GameManager.h"
#include "core/flow/GameMode.h"
#include "engine/base/EnumNames.h"
#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"

#include <map>
#include <sstream>

using namespace Zelv;
using namespace Zelv::GameModes;

namespace {

// Records every state it receives; an optional reaction runs inside the handler.
class RecordingMode : public GameMode {
public:
    // The journal is borrowed, not owned, and the fixture hands the same vector to both recorders.
    // One list therefore shows the order of calls across modes, and the vector must outlive any
    // handler call.
    explicit RecordingMode(std::string name, std::vector<std::string>* journal) : _name(std::move(name)), _journal(journal) {}
    // An entry is the mode's name, a colon and the state, with the context's text in brackets when
    // there is one, as in "race:FAIL(Reason: PilotDown)". A null context adds nothing, not even
    // empty brackets.
    void GameStateChanged(GameModeState state, const ContextPtr& context) override {
        _journal->push_back(_name + ":" + engine::EnumToString(state) + (context ? "(" + context->DebugString() + ")" : ""));
        // The entry above is written before the reaction runs, so when a reaction requests another
        // state, the entries of that nested request follow the one that caused it. States without
        // a reaction are only recorded.
        if (auto it = reactions.find(state); it != reactions.end()) it->second();
    }
    std::map<GameModeState, std::function<void()>> reactions;

private:
    std::string _name;
    std::vector<std::string>* _journal;
};

// Stands in for the player's progress with answers the test can set. Flow::SetPlayerProgress takes
// it by unique_ptr, so its fields have to be set before it is handed over.
class FakeProgress : public Flow::IPlayerProgress {
public:
    std::string mission = "l1_m1";
    // TO_GAME_SCENE_ON_FIRST_MISSION is refused when this is false, even from IN_MAIN_MENU.
    bool firstOnly = true;
    std::string ActiveCompanyMissionID() const override { return mission; }
    bool HasFirstMissionOnly() const override { return firstOnly; }
    bool IsNextMissionOnUnlockedLocation() const override { return false; }
    std::string GetNextMission() const override { return mission; }
    // Answers synchronously: the mission is already changed when the callback runs, and the
    // callback has returned before this method does. An empty callback is skipped, because calling
    // an empty std::function throws.
    void ChangeCompanyMission(const std::string& id, std::function<void()> cb) override {
        mission = id;
        if (cb) cb();
    }
    int64_t DeltaTime() const override { return 0; }
};

// Gives each test the shared machine with two recorders in place of the real menu and race modes.
// A test that needs another mode registers it under the same id, which replaces the recorder.
class StateMachineTest : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        machine = GameModeManager::Instance();
        menu = std::make_shared<RecordingMode>("menu", &journal);
        race = std::make_shared<RecordingMode>("race", &journal);
        machine->SetGameMode(GameModeId::MAIN_MENU, menu);
        machine->SetGameMode(GameModeId::RACE_NORMAL, race);
    }
    // Requests the states one after another. A refused step neither stops the walk nor reports
    // anything, so callers check State() afterwards when the end state matters.
    void Walk(std::initializer_list<GameModeState> states) {
        for (auto s : states) machine->SetGameState(s);
    }
    // Into a run: the race mode active and the state GAME_RUNING.
    void IntoRun() {
        // The order follows the whitelists: the first two states may come from anywhere,
        // WAITING_RUN accepts IN_GAME_SCENE, RUN_GAME only WAITING_RUN, and GAME_RUNING accepts
        // RUN_GAME. Leaving out a middle step would make the later ones be refused.
        Walk({GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR, GameModeState::IN_GAME_SCENE, GameModeState::WAITING_RUN,
              GameModeState::RUN_GAME, GameModeState::GAME_RUNING});
        // A fatal assertion leaves only this helper. The calling test is marked as failed but goes
        // on, with the journal not cleared.
        ASSERT_EQ(machine->State(), GameModeState::GAME_RUNING);
        // Drops the entries of the way in, so that tests can compare the journal with just what
        // they caused themselves.
        journal.clear();
    }
    GameModeManager* machine = nullptr;
    std::shared_ptr<RecordingMode> menu, race;
    std::vector<std::string> journal;
};

// The reason is what shows up in logs and journal entries, as "Reason: PilotDown". Every fail
// built here passes false as the second argument.
std::shared_ptr<FailStateContext> Fail(RaceEndReason reason) { return std::make_shared<FailStateContext>(reason, false); }

// The whitelist of every state, written as the rules read: target, then its allowed previous
// states ("*" for any).
const char* kWhitelists = R"(
NONE *
TO_MAIN_MENU_FROM_LOADER NONE IN_GAME_SCENE PAUSE FINISH FAIL FUEL_EMPTY
TO_MAIN_MENU_FROM_PLANET_SELECT TO_PLANETSELECT_FROM_MAIN_MENU TO_PLANETSELECT_FROM_LAST_MISSION
TO_PLANETSELECT_FROM_MAIN_MENU IN_MAIN_MENU
TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH *
TO_MAIN_MENU_FROM_FAIL *
TO_MAIN_MENU_FROM_WAITING_RUN *
TO_MAIN_MENU_FROM_INNACTIVE IN_MAIN_MENU WAITING_RUN GAME_RUNING
TO_MAIN_MENU_FROM_MISSION_SELECT IN_MAIN_MENU
TO_MAIN_MENU_WITH_LANGUAGE_CHANGE IN_MAIN_MENU
TO_MAIN_MENU_WITH_PROGRESS_RESET *
TO_PLANETSELECT_FROM_LAST_MISSION TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH
IN_MAIN_MENU *
TO_GAME_SCENE *
TO_GAME_SCENE_ON_FIRST_MISSION IN_MAIN_MENU
TO_GAME_SCENE_FROM_CONSTRUCTOR *
TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP GAME_RUNING PAUSE FAIL FUEL_EMPTY
IN_GAME_SCENE *
WAITING_RUN TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP IN_GAME_SCENE CONTINUE_GAME CONTINUE_WITH_REFUEL
RUN_GAME WAITING_RUN
GAME_RUNING RUN_GAME REPAIRED CONTINUE_GAME
PAUSE WAITING_RUN GAME_RUNING REPAIRING
REPAIRING GAME_RUNING
REPAIRED REPAIRING
FINISH GAME_RUNING
FAIL TO_GAME_SCENE_FROM_CONSTRUCTOR WAITING_RUN RUN_GAME GAME_RUNING CLOSE_CHECKPOINT
FUEL_EMPTY WAITING_RUN RUN_GAME GAME_RUNING CLOSE_CHECKPOINT
CONTINUE_GAME PAUSE
CONTINUE_WITH_REFUEL *
RESTART_GAME PAUSE FAIL FUEL_EMPTY
RELOAD_GAME *
WAITING_CHECKPOINT *
CLOSE_CHECKPOINT *
FAIL_NEXT_FRAME TO_GAME_SCENE_FROM_CONSTRUCTOR WAITING_RUN RUN_GAME GAME_RUNING CLOSE_CHECKPOINT
)";

}  // namespace

// Checks each row of the table against every state as the previous one, 34 targets by 34 origins,
// so an origin that is wrongly accepted fails just as one that is wrongly refused.
TEST_F(StateMachineTest, EveryWhitelistMatchesTheRulesFromEveryState) {
    auto progress = std::make_unique<FakeProgress>();
    // The row of TO_GAME_SCENE_ON_FIRST_MISSION holds only for a player with the first mission
    // only; without this its IN_MAIN_MENU entry would be refused.
    progress->firstOnly = true;
    Flow::SetPlayerProgress(std::move(progress));
    std::istringstream rows(kWhitelists);
    std::string line;
    int targets = 0;
    while (std::getline(rows, line)) {
        std::istringstream words(line);
        std::string targetName;
        // The raw string begins with a line break, so the first line read is empty and is skipped
        // here.
        if (!(words >> targetName)) continue;
        auto target = engine::EnumParse<GameModeState>(targetName);
        // Stops at a misspelt name before the empty parse result is dereferenced below.
        ASSERT_TRUE(target) << targetName;
        ++targets;
        std::vector<GameModeState> allowed;
        bool any = false;
        for (std::string w; words >> w;) {
            // The star is no state name, so it has to be taken out before the word is parsed.
            if (w == "*") {
                any = true;
                continue;
            }
            auto s = engine::EnumParse<GameModeState>(w);
            ASSERT_TRUE(s) << w;
            allowed.push_back(*s);
        }
        for (auto& [from, fromName] : engine::EnumValues<GameModeState>()) {
            // For PAUSE, the three listed origins must give true and the other 31 false. A state
            // is no exception as its own origin: RUN_GAME from RUN_GAME is expected to be refused,
            // since its row does not list it.
            const bool expected = any || std::find(allowed.begin(), allowed.end(), from) != allowed.end();
            EXPECT_EQ(GameModeManager::IsAllowed(*target, from), expected) << targetName << " from " << fromName;
        }
    }
    // The loop cannot notice a state that has no row at all, so the number of rows is compared
    // with the number of states. A new state needs a row above as well as a new last value below.
    EXPECT_EQ(targets, kGameModeStateCount);
    EXPECT_EQ(engine::EnumValues<GameModeState>().size(), static_cast<size_t>(kGameModeStateCount));
    EXPECT_EQ(static_cast<int>(GameModeState::FAIL_NEXT_FRAME), 33);
}

TEST_F(StateMachineTest, FirstMissionEntryNeedsAFirstMissionOnlyPlayerAndTheMainMenu) {
    // The first three rows differ in the player and start from the main menu. The last has the
    // right player but the wrong origin, which shows that both conditions are needed.
    struct Case {
        bool hasProgress;
        bool firstOnly;
        GameModeState from;
        bool allowed;
    } cases[] = {
        {false, false, GameModeState::IN_MAIN_MENU, false},
        {true, false, GameModeState::IN_MAIN_MENU, false},
        {true, true, GameModeState::IN_MAIN_MENU, true},
        {true, true, GameModeState::WAITING_RUN, false},
    };
    for (const auto& c : cases) {
        if (c.hasProgress) {
            auto p = std::make_unique<FakeProgress>();
            p->firstOnly = c.firstOnly;
            Flow::SetPlayerProgress(std::move(p));
        } else {
            // With no progress set, the request must be refused rather than reach through a null
            // pointer.
            Flow::SetPlayerProgress(nullptr);
        }
        EXPECT_EQ(GameModeManager::IsAllowed(GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION, c.from), c.allowed)
            << c.hasProgress << c.firstOnly << engine::EnumName(c.from);
    }
    // Refused for a player with more missions, but the guide-level fact is already recorded.
    auto more = std::make_unique<FakeProgress>();
    more->firstOnly = false;
    Flow::SetPlayerProgress(std::move(more));
    // Cleared first, so that the true found at the end can only come from the refused request.
    Flow::ShushuCache::IsGuideLevel = false;
    machine->SetGameState(GameModeState::IN_MAIN_MENU);
    machine->SetGameState(GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION);
    EXPECT_EQ(machine->State(), GameModeState::IN_MAIN_MENU);
    EXPECT_TRUE(Flow::ShushuCache::IsGuideLevel);
}

// An attempt is logged even when it is refused, but a repeat directly after the same attempt is
// not. Requesting the current state is no change, although NONE and IN_MAIN_MENU accept any
// origin: it logs no new state and reaches no handler.
TEST_F(StateMachineTest, AttemptsAndChangesAreLoggedInTheirTexts) {
    machine->SetGameState(GameModeState::NONE);
    // The same target from the same origin as the line before, so this adds nothing to the log.
    machine->SetGameState(GameModeState::NONE);
    machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_LOADER);
    machine->SetGameState(GameModeState::IN_MAIN_MENU);
    // Logged although the target repeats, because the origin is now IN_MAIN_MENU and no longer
    // TO_MAIN_MENU_FROM_LOADER.
    machine->SetGameState(GameModeState::IN_MAIN_MENU);
    machine->SetGameState(GameModeState::FINISH);  // refused
    // The same attempt as two requests earlier, but the refused FINISH came between, so it is
    // logged again.
    machine->SetGameState(GameModeState::IN_MAIN_MENU);
    machine->SetGameState(GameModeState::FAIL, Fail(RaceEndReason::PilotDown));  // refused, with a context
    // Eight requests give nine lines: seven attempts, the repeated NONE being left out, and two
    // changes of state.
    EXPECT_EQ(StateLog(), (std::vector<std::string>{
                              "-= try set <NONE> from <NONE> with context: ()=-",
                              "-= try set <TO_MAIN_MENU_FROM_LOADER> from <NONE> with context: ()=-",
                              "-= new gamestate <TO_MAIN_MENU_FROM_LOADER> =-",
                              "-= try set <IN_MAIN_MENU> from <TO_MAIN_MENU_FROM_LOADER> with context: ()=-",
                              "-= new gamestate <IN_MAIN_MENU> =-",
                              "-= try set <IN_MAIN_MENU> from <IN_MAIN_MENU> with context: ()=-",
                              "-= try set <FINISH> from <IN_MAIN_MENU> with context: ()=-",
                              "-= try set <IN_MAIN_MENU> from <IN_MAIN_MENU> with context: ()=-",
                              "-= try set <FAIL> from <IN_MAIN_MENU> with context: (Reason: PilotDown)=-",
                          }));
    // A refused request changes nothing and reaches no handler.
    EXPECT_EQ(journal, (std::vector<std::string>{"menu:TO_MAIN_MENU_FROM_LOADER", "menu:IN_MAIN_MENU"}));
}

TEST_F(StateMachineTest, AcceptedRequestsActivateTheirModeAndSetTheTimeScale) {
    // Zero beforehand makes the 1 below the work of the accepted request and not a leftover value.
    engine::Time::timeScale = 0;
    machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_LOADER);
    EXPECT_EQ(machine->ActiveGameModeId(), GameModeId::MAIN_MENU);
    EXPECT_EQ(engine::Time::timeScale, 1);
    EXPECT_TRUE(menu->IsActive());
    engine::Time::timeScale = 0;
    machine->SetGameState(GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR);
    EXPECT_EQ(machine->ActiveGameModeId(), GameModeId::RACE_NORMAL);
    EXPECT_EQ(engine::Time::timeScale, 1);
    EXPECT_FALSE(menu->IsActive());
    // The switch comes before the state is raised: the race mode receives the very state that
    // activated it, and the menu mode, already inactive, does not.
    EXPECT_EQ(journal, (std::vector<std::string>{"menu:TO_MAIN_MENU_FROM_LOADER", "race:TO_GAME_SCENE_FROM_CONSTRUCTOR"}));
    // States of no mode leave the active mode alone.
    machine->SetGameState(GameModeState::IN_GAME_SCENE);
    EXPECT_EQ(machine->ActiveGameModeId(), GameModeId::RACE_NORMAL);
}

TEST_F(StateMachineTest, AnUnregisteredModeIsLoggedAndTheStateStillChanges) {
    // Registering null leaves the id without a mode.
    machine->SetGameMode(GameModeId::MAIN_MENU, nullptr);
    std::vector<GameModeState> seen;
    machine->OnGameStateChangeAction.Add([&](GameModeState s, const ContextPtr&) { seen.push_back(s); });
    machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_LOADER);
    EXPECT_TRUE(log.Contains("ActivateGameMode: new mode <MAIN_MENU> not found!"));
    EXPECT_EQ(machine->State(), GameModeState::TO_MAIN_MENU_FROM_LOADER);
    // Listeners outside the modes are still told, so a missing mode does not stop the raise.
    EXPECT_EQ(seen, std::vector<GameModeState>{GameModeState::TO_MAIN_MENU_FROM_LOADER});
    machine->SetGameState(GameModeState::TO_GAME_SCENE);
    // MAIN_MENU had become the active id although no mode was found for it, so leaving it reports
    // the missing mode a second time, now as the old one.
    EXPECT_TRUE(log.Contains("ActivateGameMode: old mode <MAIN_MENU> not found!"));
}

// FAIL_NEXT_FRAME never becomes the current state. The request is kept with its context, and the
// next frame turns it into an ordinary FAIL carrying that context.
TEST_F(StateMachineTest, DeferredFailBecomesFailInTheNextFrame) {
    IntoRun();
    machine->SetGameState(GameModeState::FAIL_NEXT_FRAME, Fail(RaceEndReason::PilotDown));
    EXPECT_EQ(machine->State(), GameModeState::GAME_RUNING);
    EXPECT_TRUE(journal.empty());
    engine::Loop::Frame(1.0 / 60);
    EXPECT_EQ(machine->State(), GameModeState::FAIL);
    EXPECT_EQ(journal, std::vector<std::string>{"race:FAIL(Reason: PilotDown)"});
    EXPECT_TRUE(log.Contains("-= try set <FAIL_NEXT_FRAME> from <GAME_RUNING> with context: (Reason: PilotDown)=-"));
    EXPECT_FALSE(Flow::ShushuCache::IsWin);
    EXPECT_TRUE(Flow::ShushuCache::HasFailReason);
    EXPECT_EQ(Flow::ShushuCache::FailReason, RaceEndReason::PilotDown);
}

// The cases share one machine and depend on their order: each starts from the state in which the
// one before left it.
TEST_F(StateMachineTest, DeferredFailCases) {
    // Two requests in one frame keep the second context.
    IntoRun();
    machine->SetGameState(GameModeState::FAIL_NEXT_FRAME, Fail(RaceEndReason::PilotDown));
    machine->SetGameState(GameModeState::FAIL_NEXT_FRAME, Fail(RaceEndReason::MissingCargoOrPackage));
    engine::Loop::Frame(1.0 / 60);
    EXPECT_EQ(journal, std::vector<std::string>{"race:FAIL(Reason: MissingCargoOrPackage)"});

    // From FAIL nothing is stored.
    journal.clear();
    machine->SetGameState(GameModeState::FAIL_NEXT_FRAME, Fail(RaceEndReason::PilotDown));
    // FAIL is not in the whitelist of FAIL_NEXT_FRAME, so a run that has already failed cannot
    // fail a second time.
    EXPECT_FALSE(machine->HasDeferredFail());
    engine::Loop::RunFrames(2, 1.0 / 60);
    EXPECT_TRUE(journal.empty());

    // A deferred fail whose frame finds the run finished is refused, but records the fail facts.
    machine->SetGameState(GameModeState::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP);
    // IN_GAME_SCENE can be left out here, because WAITING_RUN also accepts
    // TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP.
    Walk({GameModeState::WAITING_RUN, GameModeState::RUN_GAME, GameModeState::GAME_RUNING});
    machine->SetGameState(GameModeState::FAIL_NEXT_FRAME, Fail(RaceEndReason::FuelEmpty));
    // FINISH is accepted from GAME_RUNING and takes effect at once, ahead of the fail that is
    // still waiting for its frame.
    machine->SetGameState(GameModeState::FINISH);
    EXPECT_TRUE(Flow::ShushuCache::IsWin);
    journal.clear();
    engine::Loop::Frame(1.0 / 60);
    EXPECT_EQ(machine->State(), GameModeState::FINISH);
    EXPECT_TRUE(journal.empty());
    // The refused FAIL has turned the win flag from true to false while the state stays FINISH, so
    // after such a frame the flag and the state disagree.
    EXPECT_FALSE(Flow::ShushuCache::IsWin);
    EXPECT_EQ(Flow::ShushuCache::FailReason, RaceEndReason::FuelEmpty);

    // Without a context the fail still comes.
    Walk({GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR, GameModeState::IN_GAME_SCENE, GameModeState::WAITING_RUN,
          GameModeState::RUN_GAME, GameModeState::GAME_RUNING});
    ASSERT_EQ(machine->State(), GameModeState::GAME_RUNING);
    // A pending fail must be recognised without looking at its context, since a null context is a
    // valid request.
    machine->SetGameState(GameModeState::FAIL_NEXT_FRAME);
    engine::Loop::Frame(1.0 / 60);
    EXPECT_EQ(machine->State(), GameModeState::FAIL);
}

TEST_F(StateMachineTest, AFailRequestedInsideAPhysicsStepWaitsForTheFollowingFrame) {
    IntoRun();
    bool requested = false;
    const int hook = engine::Loop::AddStageHook(engine::LoopStage::Physics, [&] {
        // The hook may run several times in a frame, once for each fixed step. The guard keeps it
        // to a single request, so the second frame cannot store a new one.
        if (requested) return;
        requested = true;
        machine->SetGameState(GameModeState::FAIL_NEXT_FRAME, Fail(RaceEndReason::CriticalAltitudeDown));
    });
    engine::Loop::Frame(0.05);  // at least one fixed step
    // The hook refers to local variables of this test, so it must be gone before they are.
    engine::Loop::RemoveStageHook(hook);
    ASSERT_TRUE(requested);
    // A fail stored during physics is not picked up later in the same frame; the rest of that
    // frame still sees a running game.
    EXPECT_EQ(machine->State(), GameModeState::GAME_RUNING);
    engine::Loop::Frame(0.05);
    EXPECT_EQ(machine->State(), GameModeState::FAIL);
}

TEST_F(StateMachineTest, ANestedRequestIsHandledCompletelyBeforeTheOuterListenersGoOn) {
    // Activates the menu mode first, so that its handler stands ahead of the listener added next.
    machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_LOADER);
    std::vector<std::string> outside;
    machine->OnGameStateChangeAction.Add([&](GameModeState s, const ContextPtr&) { outside.push_back(engine::EnumToString(s)); });
    // The menu handler asks for the next state while IN_MAIN_MENU is being raised.
    menu->reactions[GameModeState::IN_MAIN_MENU] = [&] { machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_FAIL); };
    journal.clear();
    machine->SetGameState(GameModeState::IN_MAIN_MENU);
    // TO_MAIN_MENU_FROM_FAIL re-activated the menu mode (its handler moved behind the outside
    // listener); the outside listener then still received the first request's state.
    EXPECT_EQ(journal, (std::vector<std::string>{"menu:IN_MAIN_MENU", "menu:TO_MAIN_MENU_FROM_FAIL"}));
    // The listener hears the newer state first and the older one last. The last state a listener
    // received is therefore not always the current one; State() is.
    EXPECT_EQ(outside, (std::vector<std::string>{"TO_MAIN_MENU_FROM_FAIL", "IN_MAIN_MENU"}));
    EXPECT_EQ(machine->State(), GameModeState::TO_MAIN_MENU_FROM_FAIL);
}

TEST_F(StateMachineTest, AModeSwitchDuringARaiseRunsEachHandlerOnce) {
    machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_LOADER);
    std::vector<std::string> before, after;
    // One listener subscribed before the menu mode's handler moves, one after it.
    machine->OnGameStateChangeAction.Add([&](GameModeState s, const ContextPtr&) {
        before.push_back(engine::EnumToString(s));
        // Reacts to IN_MAIN_MENU only; the nested state passes through this same listener and must
        // not start another request.
        if (s == GameModeState::IN_MAIN_MENU) machine->SetGameState(GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR);
    });
    machine->SetGameState(GameModeState::TO_MAIN_MENU_WITH_PROGRESS_RESET);  // menu handler now behind `before`
    machine->OnGameStateChangeAction.Add([&](GameModeState s, const ContextPtr&) { after.push_back(engine::EnumToString(s)); });
    journal.clear();
    before.clear();
    machine->SetGameState(GameModeState::IN_MAIN_MENU);
    // `before` switched to the race mode while IN_MAIN_MENU was being raised: the menu mode was
    // deactivated before its turn and gets nothing; the race mode gets only its own state.
    EXPECT_EQ(journal, std::vector<std::string>{"race:TO_GAME_SCENE_FROM_CONSTRUCTOR"});
    EXPECT_EQ(before, (std::vector<std::string>{"IN_MAIN_MENU", "TO_GAME_SCENE_FROM_CONSTRUCTOR"}));
    // This listener stands behind the one that made the nested request, so it gets the nested
    // state first and the outer one afterwards.
    EXPECT_EQ(after, (std::vector<std::string>{"TO_GAME_SCENE_FROM_CONSTRUCTOR", "IN_MAIN_MENU"}));
    EXPECT_EQ(machine->State(), GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR);
    EXPECT_EQ(machine->ActiveGameModeId(), GameModeId::RACE_NORMAL);

    // Each activation moves the mode's handler behind every listener.
    journal.clear();
    before.clear();
    after.clear();
    machine->SetGameState(GameModeState::IN_GAME_SCENE);
    // One entry each shows that moving the handler did not leave a second subscription behind.
    EXPECT_EQ(journal, std::vector<std::string>{"race:IN_GAME_SCENE"});
    EXPECT_EQ(before, std::vector<std::string>{"IN_GAME_SCENE"});
    EXPECT_EQ(after, std::vector<std::string>{"IN_GAME_SCENE"});
}

TEST_F(StateMachineTest, ContextsReachTheirHandlersOnlyAsTheirOwnType) {
    // The two texts tell the outcomes apart: "-" means the handler was never called, "none" that
    // it was called with a null context.
    struct Seen : GameModeMainMenu {
        int missionCalls = 0;
        std::string mission = "-";
        void ToMainMenuFromMissionSelect(const ToMainMenuFromMissionSelectContext* c) override {
            ++missionCalls;
            mission = c ? c->ChangeMissionToID : std::string("none");
        }
    };
    auto seen = std::make_shared<Seen>();
    machine->SetGameMode(GameModeId::MAIN_MENU, seen);
    machine->SetGameState(GameModeState::IN_MAIN_MENU);
    // A fail context does not fit this state. The request is still accepted and the handler still
    // runs, but it gets null instead of a pointer to the wrong type.
    machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_MISSION_SELECT, Fail(RaceEndReason::Finish));
    EXPECT_EQ(seen->missionCalls, 1);
    EXPECT_EQ(seen->mission, "none");
    EXPECT_EQ(ToMainMenuFromMissionSelectContext("l2_m3").DebugString(), "To Missions: l2_m3");
    EXPECT_EQ(ToMainMenuFromPlanetSelectStateContext(true, InGameEvents::xmas_2020).DebugString(),
              "IsLevelChange: True, InGameEvent: xmas_2020");
}

TEST_F(StateMachineTest, TheMainMenuModeRefusesAMissionReturnWithoutAMission) {
    auto real = std::make_shared<GameModeMainMenu>();
    machine->SetGameMode(GameModeId::MAIN_MENU, real);
    Flow::SetPlayerProgress(std::make_unique<FakeProgress>());
    machine->SetGameState(GameModeState::IN_MAIN_MENU);
    // Empties the list after the menu was entered, so that a fade found below could only come from
    // the refused return.
    Stand().fader.fades.clear();
    machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_MISSION_SELECT);
    EXPECT_TRUE(log.Contains("GameModeMainMenu.ToMainMenuFromMissionSelect: no mission was given"));
    EXPECT_TRUE(Stand().fader.fades.empty());
}

// The fixed step is 0.02 s times the scale, so 0.3 gives 0.006. At zero the step keeps its
// previous value, which would otherwise become zero; the rows therefore depend on their order, and
// each zero repeats the step of the row before.
TEST_F(StateMachineTest, TimeScaleSetsTheFixedStepExceptAtZero) {
    struct Case {
        float scale;
        double fixedStep;
    } cases[] = {{1.0f, 0.02}, {0.3f, 0.006}, {0.0f, 0.006}, {0.6f, 0.012}, {0.0f, 0.012}, {1.0f, 0.02}};
    for (const auto& c : cases) {
        GameManager::SetTimeScale(c.scale);
        EXPECT_FLOAT_EQ(static_cast<float>(engine::Time::timeScale), c.scale);
        // The scale is a float, and 0.3f is not exactly 0.3, so the product is compared with a
        // small tolerance.
        EXPECT_NEAR(engine::Time::fixedDeltaTime, c.fixedStep, 1e-7) << c.scale;
    }
    // The last row left the scale at 1, so this shows a pause from normal speed and back, not
    // whether a slower scale would be restored.
    GameManager::SetPause(true);
    EXPECT_EQ(engine::Time::timeScale, 0);
    GameManager::SetPause(false);
    EXPECT_EQ(engine::Time::timeScale, 1);
}
