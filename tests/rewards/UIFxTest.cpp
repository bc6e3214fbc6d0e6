// Flying rewards: the per-particle increments add up to the amount, a flight raises the displayed
// balance by exactly that much and hands its objects back to the pool, which takes them back a
// frame after their release and refuses what it did not hand out.
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "rewards/UIFx.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/UIManager.h"
#include "ui/widgets/Widgets.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv::UI::Fx;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;

// A type no pool was registered for.
class IPoolObjectProbe : public engine::Component {};

// Each test gets a fresh flight layer with its own presets and pool. A test asks the layer's
// storage for a configuration, then calls the particle actions by hand or plays them as a sequence
// over some frames. Two balances matter in the flights: the real one, raised in advance, and the
// one on the bar, which the arrivals bring up to it.
class FxTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::StartUi();
        Zelv::UI::RegisterWidgetComponents();
        CurrencyManager::ClearAllCurrency();
        canvas = uitest::MakeCanvas();
        fx = UIFxManager::Build(canvas);
    }
    // The loop, the tweens and the balances are static state; a flight still running would
    // otherwise go on into the next test with objects of this one.
    void TearDown() override {
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        CurrencyManager::ClearAllCurrency();
    }
    // Time advances in fixed steps, so 120 frames are two seconds however fast the machine is.
    static void Frames(int n) { engine::Loop::RunFrames(n, 1.0 / 60); }
    engine::GameObject* canvas = nullptr;
    UIFxManager* fx = nullptr;
};

TEST_F(FxTest, CurrencyRewardParticlesAddUpToTheAmount) {
    const struct {
        int amount;
        std::vector<engine::Vector2> curve;
        // Both points of a curve have the same height, and that height is the particle count. The
        // amount is split evenly and the remainder goes to the first particles: 10 over 3 gives 4,
        // 3, 3, and 2 over 5 gives 1, 1 and three zeros.
        std::vector<int> increments;
    } cases[] = {
        {10, {{1, 3}, {100, 3}}, {4, 3, 3}},
        {2, {{1, 5}, {100, 5}}, {1, 1, 0, 0, 0}},
        {7, {{1, 1}, {100, 1}}, {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        // Starts both balances at 100; the next line raises only the real one, to 110 in the first
        // case, and the bar has the difference to make up.
        CurrencyManager::SetCurrency(CurrencyItem(100, CurrencyTypes::COINS), true);
        CurrencyManager::GetCurrency(CurrencyTypes::COINS).SetBalance(100 + c.amount, false);  // credited already
        fx->Storage.EmitCountCurve = c.curve;
        int callerActions = 0;
        auto config = fx->Storage.GetCurrencyRewardConfig(CurrencyItem(c.amount, CurrencyTypes::COINS), {300, 300},
                                                          {{1100, 680}, {56, 56}}, {[&] { ++callerActions; }});
        ASSERT_EQ(config.ParticleAmount, int(c.increments.size()));
        // One action per particle: the caller's action does not take an increment's place.
        ASSERT_EQ(config.ParticlesCallback.size(), c.increments.size());
        auto& coins = CurrencyManager::GetCurrency(CurrencyTypes::COINS);
        for (size_t i = 0; i < c.increments.size(); ++i) {
            const int before = coins.BarBalance();
            // Called directly, without a flight or frames, so the bar's change comes from this one
            // callback. A particle with an increment of 0 still has one.
            config.ParticlesCallback[i]();
            EXPECT_EQ(coins.BarBalance() - before, c.increments[i]);
            EXPECT_EQ(callerActions, 1);  // with the first arrival
        }
        EXPECT_EQ(coins.BarBalance(), 100 + c.amount);
    }
}

TEST_F(FxTest, AFlightRaisesTheCounterOncePerArrivalAndReturnsItsObjects) {
    CurrencyManager::SetCurrency(CurrencyItem(20, CurrencyTypes::KEYCARDS), true);
    auto& keycards = CurrencyManager::GetCurrency(CurrencyTypes::KEYCARDS);
    keycards.SetBalance(25, false);
    bool done = false;
    std::vector<std::function<void()>> arrivals;
    // Five arrivals of one each take the bar from 20 to the real 25.
    for (int i = 0; i < 5; ++i) arrivals.push_back([&] { keycards.IncrementVisualBalance(1); });
    auto config = fx->Storage.GetRaceStatsRewardConfig(CurrencyItem(5, CurrencyTypes::KEYCARDS), {64, 64}, {400, 300},
                                                       {{1000, 680}, {48, 48}}, std::move(arrivals));
    config.CompleteCallback = [&] { done = true; };
    fx->GetSequence(std::move(config)).Play();
    // The particles are taken from the pool as the flight starts, before a frame has run.
    EXPECT_EQ(fx->Pool().InUseCount(typeid(UIFxParticleEntity)), 5);
    // A sixth of a second in, some arrivals are still to come, so the bar must not have reached
    // the end.
    Frames(10);
    EXPECT_LT(keycards.BarBalance(), 25);
    // Two more seconds cover the rest of the flight and the extra frame the pool needs before a
    // released object counts as free.
    Frames(120);
    EXPECT_TRUE(done);
    EXPECT_EQ(keycards.BarBalance(), 25);
    EXPECT_EQ(fx->Pool().InUseCount(typeid(UIFxParticleEntity)), 0);
    EXPECT_EQ(fx->Pool().InUseCount(typeid(UIFxComponent)), 0);
    // The five particles are kept as free objects, ready for another flight.
    EXPECT_EQ(fx->Pool().FreeCount(typeid(UIFxParticleEntity)), 5);

    // A currency other than coins and keycards flies nothing and ends at once.
    auto none = fx->Storage.GetRaceStatsRewardConfig(CurrencyItem(3, CurrencyTypes::CRYSTALS), {64, 64}, {0, 0}, {}, {});
    EXPECT_EQ(none.ParticleAmount, 0);
}

TEST_F(FxTest, WithoutASlotFlightsEndUnderTheTopRightCorner) {
    // interface space is y-up: the top of the 1280x720 canvas is y 720
    const FxTarget t = fx->TargetOf(CurrencyTypes::COINS);
    EXPECT_GT(t.Position.y, 600.f);
    EXPECT_GT(t.Position.x, 1000.f);
    // Once set, this lookup takes precedence over the corner: x becomes 300, where the fallback
    // lies beyond 1000.
    fx->SlotOf = [](CurrencyTypes) -> std::optional<FxTarget> { return FxTarget{{300, 650}, {40, 40}}; };
    EXPECT_FLOAT_EQ(fx->TargetOf(CurrencyTypes::COINS).Position.x, 300.f);
}

TEST_F(FxTest, ThePoolRefusesWhatItDidNotHandOut) {
    // Built directly on the canvas, so the pool has no record of it. Releasing it still clears the
    // caller's pointer but adds nothing to the free list.
    auto* stranger = UIFxParticleEntity::Build(canvas);
    auto* held = stranger;
    fx->Pool().ReleasePoolObject(held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(fx->Pool().FreeCount(typeid(UIFxParticleEntity)), 0);
    auto* taken = fx->Pool().GetPoolObject<UIFxParticleEntity>();
    // Release sets the pointer it is given to null, so a second one is needed to try the same
    // object again.
    auto* copy = taken;
    fx->Pool().ReleasePoolObject(taken);
    fx->Pool().ReleasePoolObject(copy);  // a second release through another reference
    Frames(1);
    // The count is one because neither the stranger nor the repeated release has added an entry.
    EXPECT_EQ(fx->Pool().FreeCount(typeid(UIFxParticleEntity)), 1);
    EXPECT_THROW(fx->Pool().GetPoolObject<IPoolObjectProbe>(), std::logic_error);
}

TEST_F(FxTest, AReleasedObjectIsHandedOutAgainFromTheNextFrameOn) {
    auto& pool = fx->Pool();
    const std::type_index type = typeid(UIFxParticleEntity);
    auto* first = pool.GetPoolObject<UIFxParticleEntity>();
    engine::GameObject* o = first->GetGameObject();
    // Moved under the canvas and switched on, so that the pool's later changes to its parent and
    // its state can be seen.
    o->SetParent(canvas, false);
    o->SetActive(true);
    auto* held = first;
    pool.ReleasePoolObject(held);
    EXPECT_EQ(held, nullptr);
    // This frame it is in neither list and stays as it was.
    EXPECT_EQ(pool.InUseCount(type), 0);
    EXPECT_EQ(pool.FreeCount(type), 0);
    EXPECT_TRUE(o->ActiveSelf());
    // The released object is not available yet, so a request in the same frame gets a different
    // one.
    auto* second = pool.GetPoolObject<UIFxParticleEntity>();
    EXPECT_NE(second, first);

    // One frame completes the release: the object is switched off, put back under the layer and
    // listed as free.
    Frames(1);
    EXPECT_EQ(pool.FreeCount(type), 1);
    EXPECT_FALSE(o->ActiveSelf());
    EXPECT_EQ(o->Parent(), fx->GetGameObject());
    // The second object is still in use, so the single free one has to be the answer.
    EXPECT_EQ(pool.GetPoolObject<UIFxParticleEntity>(), first);
}

UIFxConfigStorage NoPresets() {
    UIFxConfigStorage s;
    // A new storage brings presets with it; without them the lookup for coins has to fail.
    s.Configs.clear();
    return s;
}

TEST_F(FxTest, TheWindowManagerHoldsTheFlightLayersPresetsWhileTheLayerLives) {
    auto* ui = Zelv::UI::UIManager::Instance();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->UIFxConfigStorage(), nullptr) << "made after the layer: nothing handed in";
    auto* layer = UIFxManager::Build(uitest::MakeCanvas());
    // Compares addresses: the manager holds the layer's own storage, not a copy.
    EXPECT_EQ(ui->UIFxConfigStorage(), &layer->Storage);
    // The manager's pointer leads into this layer, so it has to be cleared as the layer goes,
    // without waiting for a frame, or it would dangle.
    engine::DestroyImmediate(layer->GetGameObject());
    EXPECT_EQ(ui->UIFxConfigStorage(), nullptr);
}

// The storage needs neither a canvas nor a layer, so this runs without the fixture.
TEST(FxStorageTest, AMissingPresetIsAnError) {
    EXPECT_THROW(NoPresets().GetCoinsConfig({1, 1}, {0, 0}, 3, {}, {}), MissingFxPresetError);
}

}  // namespace
