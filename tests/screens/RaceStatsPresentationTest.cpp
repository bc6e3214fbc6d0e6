// The results window's staged presentation frame by frame: the stars lighting up, the header's
// glint and sparks, the breathing glows, the reward icons' fill, and taps that complete a stage
// without losing or repeating any of it.
#include "RaceStatsWindowFixture.h"

#include <cmath>

namespace {

using namespace racestats_test;

float Flash(const engine::Ref<engine::GameObject>& star) {
    return star->GetComponent<UIMaterialPropertyHandler>()->GetFloat();
}
float ScaleOf(engine::GameObject* o) { return o->GetTransform()->LocalScale().x; }

class RaceStatsPresentationTest : public RaceStatsWindowTest {
protected:
    // The glint over the header.
    float GlintX() const { return engine::ui::RectOf(window->_headerShine->GetGameObject())->anchoredPosition.x; }
    float GlintAlpha() const { return window->_headerShine->color.a; }
    int Sparks() const {
        int n = 0;
        for (auto& p : window->_headerParticles) n += p->ParticleCount();
        return n;
    }
    // How far a layer's scale moves over the next frames (the breathing glows).
    float Breathing(engine::GameObject* layer, int frames) {
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            lo = std::min(lo, ScaleOf(layer)), hi = std::max(hi, ScaleOf(layer));
        }
        return hi - lo;
    }
    engine::GameObject* GlowLayer() const { return window->_shineScaleAnimation->GetGameObject(); }
    engine::GameObject* SparkleLayer() const { return window->_frontLightScaleAnimation->GetGameObject(); }
};

TEST_F(RaceStatsPresentationTest, StarsStageLightsTheStarsAndEndsWithTheGlintGoneAndTheGlowsBreathing) {
    const struct {
        int stars;
        bool tap;
    } cases[] = {{3, false}, {3, true}, {0, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stars) + (c.tap ? " stars, tapped" : " stars"));
        Wallet(0, 0, 0);
        Open(Record(RaceEndReason::Finish, 0, c.stars, 0, c.stars == 0));
        float flashSeen = 0, glintAlphaSeen = 0, lastX = -1e9f;
        int sparksSeen = 0;
        bool glintBackwards = false;
        for (int i = 0; i < 600 && window->Step() == Step::BarAndInfo; ++i) {
            if (c.tap && Active(window->_fadedStars[0])) {
                window->OnFullscreenButtonClicked();
                break;
            }
            Frames(1);
            for (auto& s : window->_earnedStars)
                if (Active(s)) flashSeen = std::max(flashSeen, Flash(s));
            sparksSeen = std::max(sparksSeen, Sparks());
            if (Active(window->_headerShine)) {
                glintAlphaSeen = std::max(glintAlphaSeen, GlintAlpha());
                glintBackwards |= GlintX() < lastX;
                lastX = GlintX();
            }
        }
        if (!c.tap) {
            // Each star lights up white and settles; the glint runs one way along its rail.
            if (c.stars > 0) {
                EXPECT_GT(flashSeen, 0.4f);
            }
            EXPECT_GT(glintAlphaSeen, 0.9f);
            EXPECT_FALSE(glintBackwards);
            EXPECT_GT(sparksSeen, 10);
        } else {
            EXPECT_GT(Sparks(), 10);  // the sparks of the completed header are thrown all the same
        }
        Frames(2);
        ASSERT_EQ(window->Step(), Step::Reward);
        EXPECT_EQ(ActiveCount(window->_earnedStars), c.stars);
        EXPECT_EQ(ActiveCount(window->_shineStars), c.stars);
        EXPECT_EQ(ActiveCount(window->_frontLightStars), c.stars);
        for (int i = 0; i < c.stars; ++i) {
            EXPECT_FLOAT_EQ(Flash(window->_earnedStars[i]), 0);
            EXPECT_FLOAT_EQ(ScaleOf(window->_earnedStars[i].Get()), 1);
        }
        EXPECT_TRUE(Active(window->_headerText));
        EXPECT_FLOAT_EQ(ScaleOf(window->_headerText->GetGameObject()), 1);
        EXPECT_FLOAT_EQ(GlintX(), window->_headerShineAnchorXRail.y);
        EXPECT_FLOAT_EQ(GlintAlpha(), 0);
        // The glows and sparkles breathe on without end, stars or none.
        EXPECT_GT(Breathing(GlowLayer(), 90), 0.02f);
        EXPECT_GT(Breathing(SparkleLayer(), 90), 0.02f);
        RunUntilCompleted();
        EXPECT_GT(Breathing(GlowLayer(), 120), 0.02f);
        window->ForceClose();
        Frames(5);
    }
    // A new opening starts the glows from rest.
    Wallet(0, 0, 0);
    Open(Record(RaceEndReason::Finish, 0, 3, 0, true));
    Frames(1);
    EXPECT_FLOAT_EQ(ScaleOf(GlowLayer()), 1);
    EXPECT_LT(Breathing(GlowLayer(), 10), 1e-4f);
}

TEST_F(RaceStatsPresentationTest, RewardIconFillsAsItFliesAndTapsNeitherLoseNorRepeatAFlight) {
    // the first win's row grants crystals and flies them; taps 0, 1 or 2 at once in the reward stage
    for (int taps : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(taps) + " taps");
        Wallet(0, 0, 0);
        CurrencyManager::SetCurrency(CurrencyItem(0, CurrencyTypes::CRYSTALS), true);
        Credit(CurrencyTypes::CRYSTALS, 2);
        Open(Record(RaceEndReason::Finish, 0, 3, 0, false));
        RewardContainer* row = window->_firstWinRow.Get();
        for (int i = 0; i < 600 && window->Step() != Step::Reward; ++i) Frames(1);
        ASSERT_EQ(window->Step(), Step::Reward);
        float fillSeen = 0, swellSeen = 0;
        if (taps == 0) {
            for (int i = 0; i < 600 && window->Step() == Step::Reward; ++i) {
                Frames(1);
                fillSeen = std::max(fillSeen, row->_fillHandler->GetFloat());
                swellSeen = std::max(swellSeen, ScaleOf(row->_uiIconItem->GetGameObject()));
            }
            EXPECT_GT(fillSeen, 0.9f);
            EXPECT_NEAR(swellSeen, window->_rewardImageScale.x, 0.02f);
        } else {
            Frames(3);
            for (int i = 0; i < taps; ++i) window->OnFullscreenButtonClicked();
        }
        Frames(2);
        EXPECT_EQ(window->Step(), Step::Bottom);
        EXPECT_TRUE(Active(row->GetGameObject()));
        EXPECT_FLOAT_EQ(row->_fillHandler->GetFloat(), 0);
        EXPECT_FLOAT_EQ(ScaleOf(row->_uiIconItem->GetGameObject()), 1);
        EXPECT_FLOAT_EQ(ScaleOf(row->_uiIconCheckmark->GetGameObject()), 1);
        RunUntilCompleted();
        EXPECT_EQ(Shown(CurrencyTypes::CRYSTALS), 2);  // flown once
        window->ForceClose();
        Frames(5);
    }
}

TEST_F(RaceStatsPresentationTest, LossTapCompletesTheRowsWhileTheHeaderRunsOn) {
    Wallet(0, 0, 0);
    Credit(CurrencyTypes::COINS, 4);
    Open(Record(RaceEndReason::FuelEmpty, 0, 0, 4, false));
    Frames(2);
    ASSERT_EQ(window->Step(), Step::BarAndInfo);
    window->OnFullscreenButtonClicked();
    EXPECT_TRUE(Active(window->_collectedCoinsRow));
    EXPECT_FLOAT_EQ(ScaleOf(window->_collectedCoinsRow->GetGameObject()), 1);
    const float header = ScaleOf(window->_failGroup.Get());
    EXPECT_GT(header, 1.05f);  // still shrinking from its start scale
    Frames(2);
    EXPECT_EQ(window->Step(), Step::Bottom);
    EXPECT_FALSE(Active(window->_extraHeaderText));  // the tip comes with the buttons
    RunUntilCompleted();
    EXPECT_FLOAT_EQ(ScaleOf(window->_failGroup.Get()), 1);
    EXPECT_FLOAT_EQ(ScaleOf(window->_planetNameText->GetGameObject()), 1);
    EXPECT_FLOAT_EQ(ScaleOf(window->_raceTimeText->GetGameObject()), 0);  // a loss shows no time
    EXPECT_FLOAT_EQ(ScaleOf(window->_extraHeaderText->GetGameObject()), 1);
    EXPECT_TRUE(Active(window->_finishAdButton));
}

}  // namespace

TEST_F(RaceStatsPresentationTest, StarsWaitForTheWindowsOwnOpenAnimation) {
    auto* opening = window->GetGameObject()->AddComponent<UiViewAnimation>();
    opening->OpenAnimationTime = 1.0f;
    window->SetUiAnimation(opening);
    Wallet(0, 0, 0);
    Open(Record(RaceEndReason::Finish, 0, 3, 0, true));
    Frames(54);  // 0.9 s
    EXPECT_FALSE(Active(window->_fadedStars[0]));
    Frames(12);
    EXPECT_TRUE(Active(window->_fadedStars[0]));
}
