/*
 * Runs the window frame by frame without a display, so a test decides how far its animation has
 * got. Setup loads the catalogue, starts the widgets, puts recorders into the static hooks and
 * record sources, and then builds the window and the reward layer on one canvas. A test sets the
 * balances, opens a record, advances the frames and reads the recorded calls or the widgets.
 * Hooks, sources and wallet are static state shared between tests, so teardown removes the lambdas
 * that point into the fixture.
 */
#pragma once
// The results window on a 1280x720 canvas with the flying-reward layer, over the catalogue test
// world (mission l1_m1: three stars at most, ten coins on its track). The game's services are
// recorded: state requests, windows opened, adverts, grants.
#include "core/toolkit/TextPresets.h"
#include "data/profile/Wallet.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Layout.h"
#include "rewards/UIFx.h"
#include "screens/RaceStatsWindow.h"
#include "tests/data/catalogue/Fixture.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/widgets/Widgets.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace racestats_test {

using namespace Zelv::UI;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;
using Zelv::GameModes::GameModeState;
using Zelv::GameModes::RaceEndReason;
using Zelv::Presets::TextPresets;
using FinishButton = RaceStatsWindow::FinishButton;
using Step = RaceStatsWindow::AnimationStep;

// One window serves the whole test and may be opened many times. The recorded lists keep growing
// across those openings until a test clears them.
class RaceStatsWindowTest : public fixture::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        world.Load();
        uitest::StartWidgets();
        RaceStatsWindowConfig::Sources::CurrentMission = [] {
            return Zelv::Data::GameMissionsManager::Instance().GetGameItemByID("l1_m1");
        };
        RaceStatsWindowConfig::Sources::TrackCoinsCount = [] { return 10; };
        auto& h = RaceStatsWindow::Hooks;
        // Starts from empty hooks so that nothing set earlier survives beside the ones assigned
        // below.
        h = {};
        h.SetGameState = [this](GameModeState s) { states.push_back(s); };
        h.OpenWindow = [this](Zelv::Flow::UiWindows w) { windows.push_back(w); };
        // Answers inside the call itself, as many times as videoAnswers says: 0 stands for no
        // video, 2 for a repeated result.
        h.ShowRewardedVideo = [this](std::function<void()> success) {
            for (int i = 0; i < videoAnswers; ++i) success();
        };
        h.ShowInterstitial = [this] { ++interstitials; };
        h.CanShare = [] { return false; };
        // Records the grant and moves only the real balance, as the profile service does, so the
        // counter still has to catch up through the flying coins.
        h.GrantAdvertCoins = [this](const std::vector<CurrencyItem>& items) {
            for (const auto& i : items) {
                granted.push_back(i);
                Credit(i.CurrencyType, i.Price);
            }
        };
        h.HasFirstMissionOnly = [this] { return firstMissionOnly; };
        h.CurrentMissionId = [this] { return missionId; };
        // Any id other than l1_m2 is in first position. The default missionId is therefore a
        // second mission, and a test picks l1_m1 to get the first.
        h.PositionInLocation = [](const std::string& id) { return id == "l1_m2" ? 2 : 1; };
        h.NextMission = [](const std::string&) { return std::string("l1_m2"); };
        canvas = uitest::MakeCanvas();
        window = RaceStatsWindow::Build(canvas);
        Fx::UIFxManager::Build(canvas);
    }
    void TearDown() override {
        uitest::StopWidgets();
        RaceStatsWindow::Hooks = {};
        RaceStatsWindowConfig::Sources::CurrentMission = nullptr;
        RaceStatsWindowConfig::Sources::TrackCoinsCount = nullptr;
        CatalogueTest::TearDown();
    }

    // Steps of 1/60 s, so 90 frames are 1.5 seconds.
    static void Frames(int n) { engine::Loop::RunFrames(n, 1.0 / 60); }
    static int Real(CurrencyTypes t) { return CurrencyManager::GetCurrency(t).RealBalance(); }
    static int Shown(CurrencyTypes t) { return CurrencyManager::GetCurrency(t).BarBalance(); }
    // Balances before the race, shown as they are.
    static void Wallet(int stars, int coins, int keycards) {
        // Crystals are not touched here; a test that checks them sets their balance itself.
        CurrencyManager::SetCurrency(CurrencyItem(stars, CurrencyTypes::STARS), true);
        CurrencyManager::SetCurrency(CurrencyItem(coins, CurrencyTypes::COINS), true);
        CurrencyManager::SetCurrency(CurrencyItem(keycards, CurrencyTypes::KEYCARDS), true);
    }
    // A grant of the profile service: the real balance moves, the counter does not.
    static void Credit(CurrencyTypes t, int amount) {
        auto& c = CurrencyManager::GetCurrency(t);
        // With 100 coins, a credit of 10 gives a real balance of 110 while the counter still shows
        // 100.
        c.SetBalance(c.RealBalance() + amount, false);
    }
    static std::shared_ptr<RaceStatsWindowConfig> Record(RaceEndReason reason, int prevStars, int stars, int coins,
                                                         bool wasCompleted) {
        auto r = std::make_shared<RaceStatsWindowConfig>();
        r->EndReason = reason;
        r->PrevStarsCount = prevStars;
        r->StarsCount = stars;
        r->CoinsRewarded = coins;
        r->WasCompleted = wasCompleted;
        r->RaceTime = std::chrono::duration<double>(83.4);
        r->Mileage = 240;
        // Full HP means an undamaged package. Without a mission the value falls back to 0 instead
        // of reading through an empty pointer.
        r->PackageCondition = r->MissionDataItem() ? r->MissionDataItem()->GetMissionPackagesTotalHP() : 0;
        return r;
    }
    void Open(std::shared_ptr<RaceStatsWindowConfig> r) {
        // The record has to be in place before the window opens on it.
        window->SetWindowConfig(r);
        window->Open(false);
    }
    void RunUntilCompleted() {
        // Capped at 1200 frames, 20 seconds of play, so a window that gets stuck fails the test
        // instead of hanging it.
        for (int i = 0; i < 1200 && window->Step() != Step::Completed; ++i) Frames(1);
        // A failed assertion leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_EQ(window->Step(), Step::Completed);
        Frames(90);  // the flights that started last
    }

    engine::GameObject* canvas = nullptr;
    RaceStatsWindow* window = nullptr;
    std::vector<GameModeState> states;
    std::vector<Zelv::Flow::UiWindows> windows;
    std::vector<CurrencyItem> granted;
    int videoAnswers = 1;
    int interstitials = 0;
    bool firstMissionOnly = false;
    // Read by the hook on each call, so a change takes effect without building the window again.
    std::string missionId = "l1_m2";
};

// Whether an object (or a component's object) is set active, and how many of a list are.
inline bool Active(const engine::Ref<engine::GameObject>& o) { return o && o->ActiveSelf(); }
template <typename C>
bool Active(const engine::Ref<C>& c) {
    // An empty reference counts as inactive, so tests can ask about widgets that may not be there.
    return c && c->GetGameObject()->ActiveSelf();
}
inline int ActiveCount(const std::vector<engine::Ref<engine::GameObject>>& list) {
    int n = 0;
    // Adds 1 for an active object and 0 for an inactive or empty one.
    for (auto& o : list) n += Active(o);
    return n;
}

}  // namespace racestats_test
