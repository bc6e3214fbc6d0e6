/*
 * Evaluates eases, keyframe curves and gradients at chosen times and compares the results with
 * numbers worked out by hand, then reads curves from JSON text and compares keys, wrap modes and
 * error messages. Several tests walk a table and name the row in the failure message, so one bad
 * row does not hide the others. No clock or update is involved. DefaultEase() is shared by the
 * whole process; one test changes it and leaves it at OutQuad.
 */
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Gradient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace engine::tween;

// ---- eases --------------------------------------------------------------------------------------------

TEST(TweenEase, EveryEaseStartsAtZeroAndEndsAtOne) {
    for (auto [type, name] : engine::EnumValues<EaseType>()) {
        EXPECT_NEAR(EaseValue(type, 0), 0, 1e-12) << name;
        EXPECT_NEAR(EaseValue(type, 1), 1, 1e-12) << name;
        // Progress outside [0, 1] is clamped.
        EXPECT_NEAR(EaseValue(type, -0.5), 0, 1e-12) << name;
        EXPECT_NEAR(EaseValue(type, 1.5), 1, 1e-12) << name;
    }
}

TEST(TweenEase, KnownPointsOfEachCurve) {
    const double k = kDefaultOvershoot;
    struct Case {
        EaseType type;
        double t;
        double expected;
        // Rows with three values pass the default overshoot. The same argument is the overshoot
        // for Back and the amplitude for Elastic, which is why the Elastic rows give 1 instead of
        // inheriting it.
        double param = kDefaultOvershoot;
    };
    // InOutQuad plays InQuad at double speed and half height, then mirrors it: 0.5 * 0.5^2 = 0.125
    // at 0.25 and 1 - 0.125 = 0.875 at 0.75. InBounce is 1 minus OutBounce at 1 - t, so 1 -
    // 0.765625 = 0.234375 at 0.5. OutBack at 0.5 with overshoot 2.5 is 1 + 0.25 * (2.5 - 3.5 *
    // 0.5) = 1.1875.
    const Case cases[] = {
        {EaseType::Linear, 0.25, 0.25},
        {EaseType::InSine, 0.5, 1 - std::sqrt(0.5)},
        {EaseType::OutSine, 0.5, std::sqrt(0.5)},
        {EaseType::InOutSine, 0.25, (1 - std::sqrt(0.5)) / 2},
        {EaseType::InQuad, 0.5, 0.25},
        {EaseType::OutQuad, 0.5, 0.75},
        {EaseType::InOutQuad, 0.25, 0.125},
        {EaseType::InOutQuad, 0.75, 0.875},
        {EaseType::InCubic, 0.5, 0.125},
        {EaseType::OutCubic, 0.5, 0.875},
        {EaseType::InOutCubic, 0.25, 0.0625},
        {EaseType::InQuart, 0.5, 0.0625},
        {EaseType::OutQuart, 0.5, 0.9375},
        {EaseType::InOutQuart, 0.25, 0.03125},
        {EaseType::InQuint, 0.5, 0.03125},
        {EaseType::OutQuint, 0.5, 0.96875},
        {EaseType::InOutQuint, 0.75, 1 - 0.015625},
        {EaseType::InExpo, 0.5, 0.03125},
        {EaseType::OutExpo, 0.5, 0.96875},
        {EaseType::InOutExpo, 0.25, 0.015625},
        {EaseType::InCirc, 0.5, 1 - std::sqrt(0.75)},
        {EaseType::OutCirc, 0.5, std::sqrt(0.75)},
        {EaseType::InOutCirc, 0.25, (1 - std::sqrt(0.75)) / 2},
        // Back: t^2 ((k+1) t - k) and its mirror.
        {EaseType::InBack, 0.5, 0.25 * ((k + 1) * 0.5 - k)},
        {EaseType::OutBack, 0.5, 1 + 0.25 * (k - (k + 1) * 0.5)},
        {EaseType::InOutBack, 0.25, -0.09968184375},
        {EaseType::InOutBack, 0.75, 1.09968184375},
        {EaseType::OutBack, 0.25, 0.9296875, 2.5},
        {EaseType::OutBack, 0.5, 1.1875, 2.5},
        // Elastic (amplitude 1, period 0.3): at t = 0.5 the wave is at 150 degrees.
        {EaseType::OutElastic, 0.5, 1 + 0.03125 * 0.5, 1},
        {EaseType::InElastic, 0.5, -0.015625, 1},
        // Bounce: 7.5625 (t - 1.5/2.75)^2 + 0.75 on the second arc.
        {EaseType::OutBounce, 0.5, 0.765625},
        {EaseType::InBounce, 0.5, 0.234375},
        {EaseType::InOutBounce, 0.25, 0.1171875},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(EaseValue(c.type, c.t, c.param), c.expected, 1e-9) << engine::EnumName(c.type) << " at " << c.t;
}

TEST(TweenEase, ParametersAndCurvesAsEases) {
    // A larger overshoot goes further past the end.
    EXPECT_GT(Ease::Named(EaseType::OutBack, 2.5).Evaluate(0.5), Ease(EaseType::OutBack).Evaluate(0.5));
    // Elastic amplitude and period are taken from the named ease.
    EXPECT_NE(Ease::Named(EaseType::OutElastic, 1, 0.6).Evaluate(0.3), Ease(EaseType::OutElastic).Evaluate(0.3));
    // A curve over [0, 2] serves as an ease over [0, 1].
    const auto curve = AnimationCurve::EaseInOut(0, 0, 2, 1);
    // Progress 0.25 is stretched to time 0.5 on the curve, a quarter of its segment, so the value
    // is 3 * 0.25^2 - 2 * 0.25^3 = 0.15625.
    EXPECT_NEAR(Ease::Curve(curve).Evaluate(0.25), 0.15625, 1e-6);
    EXPECT_NEAR(Ease::Function([](double t) { return t * t * t; }).Evaluate(0.5), 0.125, 1e-12);
    // Unset means the engine default.
    DefaultEase() = Ease(EaseType::InQuad);
    // An Unset ease has no shape of its own and follows DefaultEase(): 0.5^2 = 0.25 under InQuad,
    // then 0.75 once the default is OutQuad.
    EXPECT_DOUBLE_EQ(Ease(EaseType::Unset).Evaluate(0.5), 0.25);
    DefaultEase() = Ease(EaseType::OutQuad);
    EXPECT_DOUBLE_EQ(Ease(EaseType::Unset).Evaluate(0.5), 0.75);
    EXPECT_EQ(engine::EnumParse<EaseType>("InOutBack"), EaseType::InOutBack);
}

// ---- curves ---------------------------------------------------------------------------------------

TEST(TweenCurve, HermiteValuesMatchHandComputedNumbers) {
    // Hermite basis at s: h00 = 2s^3 - 3s^2 + 1, h10 = s^3 - 2s^2 + s, h01 = -2s^3 + 3s^2, h11 = s^3 - s^2;
    // value = h00 v0 + h10 dt out0 + h01 v1 + h11 dt in1.
    const AnimationCurve flat{{0, 0, 0, 0}, {1, 1, 0, 0}};
    // A key is time, value, in tangent, out tangent. Tangents are slopes per unit of time, so over
    // this segment of length 2 they are multiplied by 2. At time 1 the sum is 0 + 0.125 * 2 * 2 +
    // 0.5 * 1 + (-0.125) * 2 * (-1) = 1.25.
    const AnimationCurve sloped{{0, 0, 0, 2}, {2, 1, -1, 0}};
    const AnimationCurve hill{{0, 0, 0, 0}, {1, 2, 0, 0}, {2, 0, 0, 0}};
    const AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
    struct Case {
        const char* name;
        const AnimationCurve& curve;
        float t;
        float expected;
    };
    const Case cases[] = {
        {"flat tangents, middle", flat, 0.5f, 0.5f},
        {"flat tangents, quarter: h01(0.25)", flat, 0.25f, 0.15625f},
        {"sloped, middle: 0.125*2*2 + 0.5 + 0.125*2", sloped, 1.0f, 1.25f},
        {"sloped, quarter: 0.140625*4 + 0.15625 + 0.046875*2", sloped, 0.5f, 0.8125f},
        {"on a key", hill, 1.0f, 2.0f},
        {"second segment", hill, 1.5f, 1.0f},
        {"linear curve is a line", line, 0.5f, 1.0f},
        {"before the first key clamps", hill, -3.f, 0.f},
        {"after the last key clamps", sloped, 9.f, 1.f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-6) << c.name;
}

TEST(TweenCurve, WrapModesAndSteps) {
    AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 2);
    struct Case {
        WrapMode mode;
        float t;
        float expected;
    };
    // The line's value equals its time on [0, 2], so an expected value is also the wrapped time.
    // Loop shifts by whole lengths of 2, taking -0.5 to 1.5. PingPong runs back after the end, so
    // 2.5 becomes 4 - 2.5 = 1.5.
    const Case cases[] = {
        {WrapMode::Clamp, 2.5f, 2.f},  {WrapMode::Clamp, -1.f, 0.f},  {WrapMode::Loop, 2.5f, 0.5f},
        {WrapMode::Loop, -0.5f, 1.5f}, {WrapMode::PingPong, 2.5f, 1.5f}, {WrapMode::PingPong, 4.5f, 0.5f},
        {WrapMode::PingPong, -0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        line.preWrapMode = line.postWrapMode = c.mode;
        EXPECT_NEAR(line.Evaluate(c.t), c.expected, 1e-6) << engine::EnumName(c.mode) << " at " << c.t;
    }

    const float inf = std::numeric_limits<float>::infinity();
    // An infinite out tangent turns the segment into a step: the value holds at 1 until the next
    // key's time and is 5 from there on. Nothing is interpolated, so the comparison can be exact.
    const AnimationCurve step{{0, 1, 0, inf}, {1, 5, 0, 0}};
    EXPECT_EQ(step.Evaluate(0.99f), 1.f);
    EXPECT_EQ(step.Evaluate(1.f), 5.f);

    EXPECT_EQ(AnimationCurve().Evaluate(3), 0.f);
    const AnimationCurve single{Keyframe{4, 7, 0, 0}};
    EXPECT_EQ(single.Evaluate(-2), 7.f);
}

TEST(TweenCurve, KeysStayInTimeOrder) {
    AnimationCurve c;
    // AddKey returns the index where the key landed, which depends on its time and not on call
    // order: 0 goes in front of 1, then 0.5 goes between them at index 1.
    EXPECT_EQ(c.AddKey(1, 10), 0);
    EXPECT_EQ(c.AddKey(0, 0), 0);
    EXPECT_EQ(c.AddKey(0.5f, 5), 1);
    EXPECT_EQ(c.AddKey(0.5f, 6), -1);  // the time is taken
    // The keys 0, 0.5, 1 become 0.5, 1, 2, so an index held from before a move may name another
    // key.
    EXPECT_EQ(c.MoveKey(0, {2, 20, 0, 0}), 2);
    EXPECT_EQ(c[0].time, 0.5f);
    c.RemoveKey(7);  // ignored
    c.RemoveKey(0);
    EXPECT_EQ(c.Length(), 2);
    EXPECT_EQ(c[0].value, 10.f);
}

// ---- gradients ------------------------------------------------------------------------------------

namespace {
void ExpectColor(const ColorF& got, const ColorF& want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-6) << what;
    EXPECT_NEAR(got.g, want.g, 1e-6) << what;
    EXPECT_NEAR(got.b, want.b, 1e-6) << what;
    EXPECT_NEAR(got.a, want.a, 1e-6) << what;
}
}  // namespace

TEST(TweenGradient, BlendAndFixedModes) {
    const ColorF red(1, 0, 0), blue(0, 0, 1);
    // Colour and alpha have separate keys and blend independently. Colour runs from red at 0.2 to
    // blue at 0.8 while alpha falls from 1 to 0 over the whole range. At 0.35 colour is (0.35 -
    // 0.2) / 0.6 = 0.25 of the way and alpha is 1 - 0.35 = 0.65.
    Gradient blend({{red, 0.2f}, {blue, 0.8f}}, {{1, 0}, {0, 1}});
    struct Case {
        const char* name;
        float t;
        ColorF expected;
    };
    const Case blendCases[] = {
        {"before the first key", 0.1f, ColorF(1, 0, 0, 0.9f)},
        {"middle", 0.5f, ColorF(0.5f, 0, 0.5f, 0.5f)},
        {"quarter of the colour span", 0.35f, ColorF(0.75f, 0, 0.25f, 0.65f)},
        {"after the last key", 0.9f, ColorF(0, 0, 1, 0.1f)},
        {"clamped above 1", 3.f, ColorF(0, 0, 1, 0)},
    };
    for (const auto& c : blendCases) ExpectColor(blend.Evaluate(c.t), c.expected, c.name);

    // Fixed mode takes the first key at or after the time and blends nothing: 0.5 still gives red,
    // 0.51 already gives blue with alpha 0.25.
    Gradient fixed({{red, 0.5f}, {blue, 1.f}}, {{1, 0.5f}, {0.25f, 1}}, GradientMode::Fixed);
    const Case fixedCases[] = {
        {"takes the next key", 0.25f, ColorF(1, 0, 0, 1)},
        {"on a key", 0.5f, ColorF(1, 0, 0, 1)},
        {"just after a key", 0.51f, ColorF(0, 0, 1, 0.25f)},
        {"end", 1.f, ColorF(0, 0, 1, 0.25f)},
    };
    for (const auto& c : fixedCases) ExpectColor(fixed.Evaluate(c.t), c.expected, c.name);

    ExpectColor(Gradient().Evaluate(0.3f), ColorF(1, 1, 1, 1), "no keys: white, opaque");
    // Keys given out of order are sorted.
    Gradient unordered({{blue, 1}, {red, 0}}, {});
    // Without alpha keys the result is opaque. Blue is listed first but sits at 1, so a quarter of
    // the way is still three quarters red.
    ExpectColor(unordered.Evaluate(0.25f), ColorF(0.75f, 0, 0.25f, 1), "sorted keys");
}

// ---- curves in content -------------------------------------------------------------------------------

TEST(TweenCurveContent, ReadsBothFormsAndRejectsWhatIsNoCurve) {
    using nlohmann::json;
    const float inf = std::numeric_limits<float>::infinity();
    struct Good {
        const char* text;
        std::vector<Keyframe> keys;
        WrapMode pre, post;
    };
    // Tangents left out of a key are 0 and wrap modes left out are Clamp. The object form is the
    // one that can name wrap modes.
    const Good good[] = {
        {"[]", {}, WrapMode::Clamp, WrapMode::Clamp},
        {"[[0, 0], [1, 1, 2, 3]]", {{0, 0, 0, 0}, {1, 1, 2, 3}}, WrapMode::Clamp, WrapMode::Clamp},
        {"[[1, 5], [0, 2]]", {{0, 2, 0, 0}, {1, 5, 0, 0}}, WrapMode::Clamp, WrapMode::Clamp},  // sorted by time
        {"[[0, 1, 0, \"inf\"], [1, 0]]", {{0, 1, 0, inf}, {1, 0, 0, 0}}, WrapMode::Clamp, WrapMode::Clamp},
        {"{\"keys\": [[0, 0], [2, 1]], \"postWrapMode\": \"PingPong\"}", {{0, 0, 0, 0}, {2, 1, 0, 0}}, WrapMode::Clamp, WrapMode::PingPong},
    };
    for (const Good& g : good) {
        SCOPED_TRACE(g.text);
        AnimationCurve c = json::parse(g.text).get<AnimationCurve>();
        EXPECT_EQ(c.Keys(), g.keys);
        EXPECT_EQ(c.preWrapMode, g.pre);
        EXPECT_EQ(c.postWrapMode, g.post);
    }
    struct Bad {
        const char* text;
        const char* says;
    };
    // The string for infinity is accepted as a tangent but refused as a key's time.
    const Bad bad[] = {
        {"3", "a curve is a list"},
        {"[[0]]", "curve key 0 is not"},
        {"[[0, 1], [0, 2]]", "two keys at time"},
        {"[[0, \"x\"]]", "value is not a number"},
        {"[[\"inf\", 1]]", "must be finite"},
        {"{\"points\": []}", "needs \"keys\""},
        {"{\"keys\": [], \"preWrapMode\": \"Mirror\"}", "Clamp, Loop or PingPong"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        // A rejection has to be std::invalid_argument. Another exception type, such as one of the
        // JSON library's own, escapes this catch and fails the test.
        try {
            (void)json::parse(b.text).get<AnimationCurve>();
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
    }
}
