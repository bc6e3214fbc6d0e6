// The segmented energy gauge: cell shares, fills, the blink of a partly filled cell; the floating
// damage numbers.
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "race/gauges/BatteryGauges.h"
#include "race/gauges/DamageText.h"
#include "core/toolkit/Presets.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace Zelv;

// Stands in for a drawn cell: it keeps the last alpha written to it. It starts at -1, outside the
// range 0 to 1, so a cell the gauge never touched cannot pass for an empty one.
struct Alpha : engine::Component {
    float value = -1;
};

class TestGauge : public BatteryView<Alpha> {
protected:
    void SetAlpha(Alpha* target, float alpha) override { target->value = alpha; }
};

// Resets the loop before and after each test. Make appends to alphas without clearing it, so a
// test that built two gauges would find the cells of both in one list.
class GaugeTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Loop::Reset(); }
    void TearDown() override { engine::Loop::Reset(); }
    // A gauge with one cell kind per entry ('f' fade, 'p' blink) and `others` extra children.
    TestGauge* Make(const std::string& kinds, int others = 0) {
        auto* root = engine::GameObject::Create("Gauge");
        // The gauge is added while the root has no children, so its cells can only be found after
        // this point.
        auto* gauge = root->AddComponent<TestGauge>();
        for (char k : kinds) {
            auto* cell = engine::GameObject::Create("Cell", root);
            alphas.push_back(cell->AddComponent<Alpha>());
            if (k == 'p') cell->AddComponent<PingPongAnimation>();
            else cell->AddComponent<FadeAnimation>();
        }
        // The extra children come after the cells, which leaves the lowest shares of the range to
        // the cells.
        for (int i = 0; i < others; ++i) engine::GameObject::Create("Decor", root);
        return gauge;
    }
    std::vector<float> Alphas() const {
        std::vector<float> out;
        for (auto* a : alphas) out.push_back(a->value);
        return out;
    }
    std::vector<Alpha*> alphas;
};

TEST_F(GaugeTest, CellsEmptyOneAfterAnother) {
    struct Case {
        float energy, max;
        std::vector<float> alphas;
    };
    // Energy over maximum, times four cells, is the number of lit cells: 60 of 100 gives 2.4, so
    // two are full, the third stands at 0.4 and the last is dark.
    const Case cases[] = {
        {100, 100, {1, 1, 1, 1}},
        {60, 100, {1, 1, 0.4f, 0}},
        {50, 100, {1, 1, 0, 0}},  // exactly on a boundary: nothing partial
        {0, 100, {0, 0, 0, 0}},
        {30, 0, {0, 0, 0, 0}},  // every battery lost: empty, not a division by zero
    };
    // One gauge serves all the cases, so each update must also overwrite what the previous case
    // left in the cells.
    auto* gauge = Make("ffff");
    for (const auto& c : cases) {
        gauge->UpdatePercents({c.energy, c.max});
        auto got = Alphas();
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.alphas[i], 1e-5) << c.energy << "/" << c.max << " cell " << i;
    }
}

TEST_F(GaugeTest, OtherChildrenOfTheParentTakeAShareToo) {
    auto* gauge = Make("ff", 2);  // four children: the two cells cover 0..0.25 and 0.25..0.5
    gauge->UpdatePercents({50, 100});
    EXPECT_EQ(Alphas(), (std::vector<float>{1, 1}));
    gauge->UpdatePercents({30, 100});
    // 0.3 lies 0.05 into the second cell's share of 0.25, hence 0.2. Were the range split between
    // the two cells alone, the first would stand at 0.6 and the second at 0.
    EXPECT_NEAR(Alphas()[1], 0.2f, 1e-5);
}

TEST_F(GaugeTest, APartlyFilledCellBlinksNoFasterThanAtThirtyPercent) {
    auto* gauge = Make("p");
    // The cast is unchecked; it holds because Make gave the only cell a PingPongAnimation for 'p'.
    auto* cell = static_cast<PingPongAnimation*>(gauge->Segments().front());
    struct Case {
        float fill, period;
    };
    // The period is twice the fill, with the fill taken as at least 0.3: 0.5 gives 1 s, while 0.1
    // gives 0.6 s and not 0.2 s.
    for (const Case c : {Case{0.5f, 1.0f}, Case{0.1f, 0.6f}}) {
        gauge->UpdatePercents({c.fill, 1});
        ASSERT_TRUE(cell->Blinking());
        // half a period from the start the cell is dark, a whole period later lit again
        const int steps = 100;
        for (int i = 0; i < steps; ++i) engine::Loop::Frame(c.period / 2 / steps);
        EXPECT_NEAR(alphas[0]->value, 0.f, 0.03f) << c.fill;
        for (int i = 0; i < steps; ++i) engine::Loop::Frame(c.period / 2 / steps);
        EXPECT_NEAR(alphas[0]->value, 1.f, 0.03f) << c.fill;
        gauge->UpdatePercents({0, 1});  // back to steady before the next case
    }
    gauge->UpdatePercents({1, 1});
    EXPECT_FALSE(cell->Blinking());
    EXPECT_EQ(alphas[0]->value, 1.f);
}

TEST(DamageTextRules, TheThrowGrowsWithTheFourTenthsPowerOfTheDamage) {
    // The force is 9 times the damage to the power 0.4: 32 to that power is 4, giving 36. Zero and
    // negative values give no throw; a plain power of a negative number would be NaN.
    const std::pair<int, float> cases[] = {{1, 9.f}, {32, 36.f}, {0, 0.f}, {-5, 0.f}};
    for (auto [value, force] : cases) EXPECT_NEAR(DamageText::ForceOf(value), force, 1e-4) << value;
}

// The number pops in to 1.5, settles at 1, holds, fades from its colour and removes itself.
TEST_F(GaugeTest, ADamageNumberPopsHoldsFadesAndGoes) {
    engine::tween::InstallInLoop();
    auto* o = engine::GameObject::Create("Number");
    auto* box = o->AddComponent<engine::BoxCollider2D>();
    box->SetSize({1, 0.3f});
    auto* text = o->AddComponent<DamageText>();
    // The box must be set before Init, which fits its width to the digits and leaves its height
    // alone.
    text->_box = box;
    const engine::Color orange{255, 160, 0, 200};
    text->Init({0, 1}, 123, orange);
    EXPECT_EQ(text->Text(), "123");
    auto digits = o->GetComponentsInChildren<engine::render::SpriteRenderer>(true);
    ASSERT_EQ(digits.size(), 3u);
    EXPECT_EQ(digits[0]->color, orange);
    EXPECT_NEAR(box->Size().x, 3 * DamageText::kAdvance, 1e-5);
    EXPECT_NEAR(box->Size().y, 0.3f, 1e-5);
    // The number destroys itself, so the raw pointer may only be used while this reference still
    // yields the object.
    engine::Ref<engine::GameObject> alive = o;
    float peak = 0;
    // Runs frames of 0.01 s up to an absolute time, so the calls must go in ascending order. The
    // small margin keeps rounding in the summed time from adding a frame. The peak is taken after
    // every frame because the largest scale falls between two checks.
    auto at = [&](double until, double& now) {
        for (; now < until - 1e-9; now += 0.01) {
            engine::Loop::Frame(0.01);
            if (alive.Get()) peak = std::max(peak, o->GetTransform()->LocalScale().x);
        }
    };
    double now = 0;
    at(0.02, now);
    EXPECT_LT(o->GetTransform()->LocalScale().x, 0.2f) << "pops in from nothing";
    at(0.5, now);
    EXPECT_NEAR(peak, 1.5f, 1e-3);
    EXPECT_NEAR(o->GetTransform()->LocalScale().x, 1.f, 1e-3);
    at(1.35, now);
    EXPECT_EQ(digits[2]->color.a, 200) << "still held";
    at(1.52, now);
    EXPECT_GT(digits[2]->color.a, 0);
    EXPECT_LT(digits[2]->color.a, 200);
    at(1.8, now);
    EXPECT_EQ(alive.Get(), nullptr);
    // TearDown resets only the loop, so the tweens are reset here.
    engine::tween::Tweens::Reset();
}

// A number removed early stops its animation with it.
TEST_F(GaugeTest, ADamageNumberDestroyedEarlyStopsItsAnimation) {
    engine::tween::InstallInLoop();
    auto* o = engine::GameObject::Create("Number");
    o->AddComponent<DamageText>()->Init({1, 0}, 5, engine::Color::White);
    engine::Loop::Frame(0.05);
    EXPECT_GT(engine::tween::Tweens::PlayingCount(), 0);
    engine::Destroy(o);
    engine::Loop::Frame(0.05);
    // The count covers all tweens, not just this number's, so it reaches 0 only if earlier tests
    // left none running.
    EXPECT_EQ(engine::tween::Tweens::PlayingCount(), 0);
    engine::tween::Tweens::Reset();
}

// The race's numbers for the rover's parts: thrown along the part's direction, in its health
// colour; installing makes them the rover's damage numbers until the services are reset.
TEST_F(GaugeTest, ARaceDamageNumberIsThrownAlongItsDirectionInThePartsHealthColour) {
    engine::Physics2D::ResetSettings();
    engine::Physics2D::InstallInLoop();
    engine::tween::InstallInLoop();
    // The reset has to come before the install, since it clears the damage number service.
    Physics::ResetRaceServices();
    InstallDamageText();
    ASSERT_TRUE(Physics::RaceServices().damageNumbers);
    using C = Presets::ColorPresets;
    struct Case {
        float share;
        engine::Vector2 direction;
        engine::Color colour;
    } cases[] = {{0.9f, {0, 1}, engine::Color::White}, {0.3f, {1, 0}, C::PART_HEALTH_MIDDLE_COLOR}, {0.1f, {-0.6f, 0.8f}, C::PART_HEALTH_CRITICAL_COLOR}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        Physics::DamageNumberRequest r;
        // Each number starts 5 units further on, because those of the earlier cases are still
        // alive.
        r.position = {x += 5, 2, 0};
        r.direction = c.direction;
        r.value = 12;
        r.healthShare = c.share;
        engine::GameObject* go = Physics::RaceServices().damageNumbers(r);
        ASSERT_NE(go, nullptr);
        auto* text = go->GetComponent<DamageText>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Text(), "12");
        EXPECT_EQ(text->_startColor, c.colour);
        engine::Loop::Frame(0.02);
        const engine::Vector2 v = go->GetComponent<engine::Rigidbody2D>()->Velocity();
        ASSERT_GT(v.Magnitude(), 0.1f);
        // The directions have length 1, so the dot product over the speed is the cosine of the
        // angle between them; above 0.99 means within about 8 degrees. The check before it keeps
        // the division away from zero.
        EXPECT_GT((v.x * c.direction.x + v.y * c.direction.y) / v.Magnitude(), 0.99f) << "thrown along the direction, not falling";
    }
    Physics::ResetRaceServices();
    EXPECT_FALSE(Physics::RaceServices().damageNumbers) << "reset: the rover's own simple numbers again";
    engine::tween::Tweens::Reset();
}

}  // namespace
