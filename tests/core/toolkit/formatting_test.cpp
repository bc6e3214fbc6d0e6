// Number, currency and duration texts; hundredths rounding; hashes, dictionaries, noise.
#include "core/toolkit/CompositeFormat.h"
#include "core/toolkit/EnumHelper.h"
#include "core/toolkit/FloatRounding.h"
#include "core/toolkit/HashcodeUtils.h"
#include "core/toolkit/PerlinNoiseGenerator.h"
#include "core/toolkit/TextFormatter.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/CatalogueEnums.h"
#include "data/catalogue/Currency.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <map>

using Zelv::Utils::FloatRounding;
using Zelv::Utils::TextFormatter;
using Pos = TextFormatter::CurrencyIconPosition;

namespace {

using Zelv::Data::RarityType;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyTypes;

// A position in whole hundredths, so x = 1234 stands for 12.34. FloatRounding's templates are used
// with this local type to show that they work with a caller's own struct having x and y.
struct SubclassPosition {
    int x = 0;
    int y = 0;
};

// The values are deliberately out of order, with gaps and a negative one, so that an enumeration
// in declaration order (5, -2, 40) would differ from the expected ascending one.
#define TEST_SPARSE(X) X(B, 5) X(A, -2) X(C, 40)
ROVER_NAMED_ENUM(Sparse, int, TEST_SPARSE)

}  // namespace

TEST(TextFormatter, FormatNumberGroupsByThreeWithSpaces) {
    // 999 and 1000 lie on either side of the first separator. -100000 has a full leading group,
    // where a separator must not slip in after the minus sign. LLONG_MIN has no positive
    // counterpart in long long, so it can't simply be negated before grouping.
    const std::pair<long long, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1 000"}, {-1234, "-1 234"}, {1234567, "1 234 567"},
        {-100000, "-100 000"}, {LLONG_MIN, "-9 223 372 036 854 775 808"},
    };
    for (auto& [n, text] : cases) EXPECT_EQ(TextFormatter::FormatNumber(n), text) << n;
}

TEST(TextFormatter, CurrencyFormatsWithSpriteTags) {
    const engine::Color white = TextFormatter::DefaultIconColor;
    EXPECT_EQ(TextFormatter::FormatCurrency(12345, CurrencyTypes::COINS, Pos::Left, 100, white, true),
              "<sprite=0 color=#FFFFFFFF>12 345");
    // Any size other than 100 adds a size tag, which encloses the sprite only and leaves the
    // number at normal size.
    EXPECT_EQ(TextFormatter::FormatCurrency(12345, CurrencyTypes::COINS, Pos::Left, 80, white, true),
              "<size=80%><sprite=0 color=#FFFFFFFF></size>12 345");
    // The sign is dropped: a currency text shows the magnitude.
    EXPECT_EQ(TextFormatter::FormatCurrency(-50, CurrencyTypes::COINS, Pos::Right, 100, white, true),
              "50<sprite=0 color=#FFFFFFFF>");
    // The last argument switches grouping off, hence 1500 and not 1 500. The colour is written as
    // RRGGBBAA: 255, 0, 16, 128 becomes FF001080.
    EXPECT_EQ(TextFormatter::FormatCurrency(1500, CurrencyTypes::KEYCARDS, Pos::Right, 120, engine::Color{255, 0, 16, 128}, false),
              "1500<size=120%><sprite=5 color=#FF001080></size>");
    // The short overload falls back to icon on the left, size 100, white and grouped digits.
    EXPECT_EQ(TextFormatter::FormatCurrency(CurrencyItem{2500, CurrencyTypes::CRYSTALS}), "<sprite=1 color=#FFFFFFFF>2 500");
    // The magnitude is one more than LLONG_MAX, so it needs an unsigned type on the way to text.
    EXPECT_EQ(TextFormatter::FormatCurrency(LLONG_MIN, CurrencyTypes::COINS, Pos::Left, 100, white, true),
              "<sprite=0 color=#FFFFFFFF>9 223 372 036 854 775 808");

    // This form returns a template: {0} is left for the amount and {1} for the sprite number, to
    // be filled in later.
    EXPECT_EQ(TextFormatter::FormatCurrencyFormat(Pos::Left, 100), "<sprite={1} color=#FFFFFFFF>{0}");
    EXPECT_EQ(TextFormatter::FormatPartsFormat(4, Pos::Right, 100), "4<sprite=2 color=#FFFFFFFF>");
    EXPECT_EQ(TextFormatter::FormatPartsFormat(3, 5, Pos::Left, 90), "<size=90%><sprite=2 color=#FFFFFFFF></size>3-5");
    EXPECT_EQ(TextFormatter::FormatPartsFormat(Pos::Right, 100), "{0}<sprite={1} color=#FFFFFFFF>");
    EXPECT_EQ(TextFormatter::FormatPartCards(7, RarityType::Epic, Pos::Left, 100), "<sprite=7 color=#FFFFFFFF>7");
    EXPECT_EQ(TextFormatter::GetPartSpriteTag(), "<sprite=2>");
    EXPECT_EQ(TextFormatter::FormatCurrencyType(CurrencyTypes::XMAS_BELL, 100), "<sprite=7>") << "the enum value itself";
    // KEYCARDS gives 2 here but 5 in FormatCurrency, because this function writes the enum value
    // and skips the sprite mapping.
    EXPECT_EQ(TextFormatter::FormatCurrencyType(CurrencyTypes::KEYCARDS, 50), "<size=50%><sprite=2></size>");
}

TEST(TextFormatter, SpriteNumbersOfCurrenciesAndRarities) {
    // -1 is the answer for a currency without a sprite number; the rarities below follow the same
    // rule.
    const std::pair<CurrencyTypes, int> currencies[] = {
        {CurrencyTypes::COINS, 0}, {CurrencyTypes::CRYSTALS, 1}, {CurrencyTypes::KEYCARDS, 5},
        {CurrencyTypes::HALLOWEEN_CANDY, 3}, {CurrencyTypes::XMAS_BELL, 4}, {CurrencyTypes::STARS, -1},
        {CurrencyTypes::BIOME_TOKEN_SAND, -1},
    };
    for (auto [c, n] : currencies) EXPECT_EQ(TextFormatter::GetCurrencyTypeSpriteTagNumber(c), n) << static_cast<int>(c);
    const std::pair<RarityType, int> rarities[] = {
        {RarityType::Common, 2}, {RarityType::Rare, 8}, {RarityType::Epic, 7}, {RarityType::Legendary, -1}};
    for (auto [r, n] : rarities) EXPECT_EQ(TextFormatter::GetRarityTypeSpriteTagNumber(r), n) << static_cast<int>(r);
}

TEST(TextFormatter, FormatDatePicksTheLeadingUnit) {
    using namespace std::chrono;
    // The unit texts are shared static state. Short templates are put in here so the results don't
    // depend on a language, and Clear removes them at the end.
    Zelv::Presets::TextPresets::ApplyLocalization(
        std::nullopt,
        std::string(R"({"format_days":"{0}d{1}h","format_hours":"{0}h{1}m","format_minutes":"{0}m{1}s","format_seconds":"{0}s"})"));
    // Only the two leading units are shown, so the 20 minutes are dropped.
    EXPECT_EQ(TextFormatter::FormatDate(days(1) + hours(3) + minutes(20)), "1d3h");
    EXPECT_EQ(TextFormatter::FormatDate(hours(23) + minutes(59) + seconds(59)), "23h59m");
    // The second unit stays even when it is zero.
    EXPECT_EQ(TextFormatter::FormatDate(minutes(1)), "1m0s");
    EXPECT_EQ(TextFormatter::FormatDate(seconds(59)), "59s");
    // Part seconds are cut off, not rounded: 59.999 s stays 59s and doesn't become 1m0s. Below one
    // full second the text is empty, as it is for negative durations.
    EXPECT_EQ(TextFormatter::FormatDate(milliseconds(59999)), "59s");
    EXPECT_EQ(TextFormatter::FormatDate(milliseconds(999)), "");
    EXPECT_EQ(TextFormatter::FormatDate(seconds(0)), "");
    EXPECT_EQ(TextFormatter::FormatDate(-hours(5)), "");
    EXPECT_EQ(TextFormatter::FormatDate(duration<double>(90.7)), "1m30s");
    Zelv::Presets::TextPresets::Clear();
}

TEST(FloatRounding, HundredthsRoundHalfToEven) {
    // Exact halves go to the even neighbour: 0.125 gives 12.5 and then 12, while 0.015 gives 1.5
    // and then 2. The multiplication has to behave as in single precision: 0.015f is stored
    // slightly low, and in double it would give about 1.49999997 and round to 1. Values beyond int
    // are clamped to its limits, and NaN becomes 0.
    const std::pair<float, int> cases[] = {
        {0.125f, 12},   {-0.125f, -12}, {0.135f, 14},  {0.145f, 14},   {2.675f, 268}, {0.115f, 12},
        {12.5f, 1250},  {0.f, 0},       {-0.005f, 0},  {0.015f, 2},    {1.f / 3.f, 33}, {-2.675f, -268},
        {1e30f, INT_MAX}, {-1e30f, INT_MIN}, {NAN, 0},
    };
    for (auto [in, out] : cases) EXPECT_EQ(FloatRounding::ToIntFromFloat(in), out) << in;
    EXPECT_FLOAT_EQ(FloatRounding::ToFloatFromInt(268), 2.68f);
}

TEST(FloatRounding, TextInHundredths) {
    engine::LogCapture logs;
    EXPECT_FLOAT_EQ(FloatRounding::ToFloatFromIntStr("1250"), 12.5f);
    EXPECT_FLOAT_EQ(FloatRounding::ToFloatFromIntStr(" -75 "), -0.75f);
    // The text is a number of hundredths and may use an exponent: 1.5e2 is 150 hundredths, so 1.5.
    EXPECT_FLOAT_EQ(FloatRounding::ToFloatFromIntStr("1.5e2"), 1.5f);
    EXPECT_TRUE(logs.Lines().empty());
    // A comma is not accepted as a decimal sign, and 1e99 is a well-formed number but too large
    // for a float. All four give 0 and log one line that quotes the input.
    for (const char* bad : {"abc", "", "12,5", "1e99"}) {
        // Cleared for each input so that the count of 1 belongs to this input alone.
        logs.Clear();
        EXPECT_EQ(FloatRounding::ToFloatFromIntStr(bad), 0.f) << bad;
        EXPECT_EQ(logs.Count(std::string("FloatRounding not converted: ") + bad), 1u) << bad;
    }
}

TEST(FloatRounding, PositionsRoundTripThroughHundredths) {
    SubclassPosition p{1234, -50};
    engine::Vector3 v = FloatRounding::ToV3FromSubPosition(p);
    EXPECT_FLOAT_EQ(v.x, 12.34f);
    EXPECT_FLOAT_EQ(v.y, -0.5f);
    EXPECT_EQ(v.z, 0.f);
    // z has no place in the target and is dropped. -0.005 becomes -0.5 hundredths, which rounds to
    // the even 0.
    auto back = FloatRounding::ToSubclassPositionFromV3<SubclassPosition>({12.345f, -0.005f, 9.f});
    EXPECT_EQ(back.x, 1234);  // 1234.5 in single precision -> even
    EXPECT_EQ(back.y, 0);
    std::vector<SubclassPosition> list{{100, 200}, {-1, 0}};
    auto vs = FloatRounding::ToV3ListFromSubPosition(list);
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_FLOAT_EQ(vs[1].x, -0.01f);
    // A null list counts as an empty one. The type is spelled out because it can't be deduced from
    // nullptr.
    EXPECT_TRUE(FloatRounding::ToV3ListFromSubPosition<SubclassPosition>(nullptr).empty());
}

TEST(HashcodeUtils, CombinesIn32BitWrappingArithmetic) {
    using H = Zelv::Utils::HashcodeUtils;
    // One step is (h1 * 33) ^ h2: 1 * 33 = 33, and 33 ^ 2 = 35.
    EXPECT_EQ(H::CombineHashCodes(1, 2), 35);
    EXPECT_EQ(H::CombineHashCodes(1, 2, 3), (35 * 33) ^ 3);
    // Four values are combined as two pairs and not as a chain: 35 comes from (1, 2) and (3 * 33)
    // ^ 4 = 103 from (3, 4). Changing the grouping would change the hash.
    EXPECT_EQ(H::CombineHashCodes(1, 2, 3, 4), H::CombineHashCodes(35, (3 * 33) ^ 4));
    EXPECT_EQ(H::CombineHashCodes(1, 2, 3, 4, 5), H::CombineHashCodes(H::CombineHashCodes(1, 2, 3, 4), 5));
    EXPECT_EQ(H::CombineHashCodes(1, 2, 3, 4, 5, 6, 7, 8),
              H::CombineHashCodes(H::CombineHashCodes(1, 2, 3, 4), H::CombineHashCodes(5, 6, 7, 8)));
    // Overflow wraps instead of being undefined.
    EXPECT_EQ(H::CombineHashCodes(INT_MAX, 0), static_cast<int>(static_cast<uint32_t>(INT_MAX) * 33u));
}

TEST(DictionaryExtensions, Equality) {
    using D = Zelv::Utils::DictionaryExtensions;
    std::map<std::string, int> a, b;
    EXPECT_TRUE(D::DictionaryEqual(&a, &b));
    // The extra parentheses keep the comma inside the map type from splitting the macro's
    // arguments.
    EXPECT_FALSE((D::DictionaryEqual<std::map<std::string, int>>(&a, nullptr)));
    EXPECT_TRUE((D::DictionaryEqual<std::map<std::string, int>>(nullptr, nullptr)));
    a["x"] = 1;
    EXPECT_FALSE(D::DictionaryEqual(a, b));
    b["x"] = 1;
    EXPECT_TRUE(D::DictionaryEqual(a, b));
    b["x"] = 2;
    EXPECT_FALSE(D::DictionaryEqual(a, b));
    // A caller's comparison replaces == for the values: 1 and 2 differ but are both positive, so
    // the maps count as equal.
    EXPECT_TRUE(D::DictionaryEqual(&a, &b, [](int l, int r) { return (l > 0) == (r > 0); }));
    b.erase("x");
    // Both maps now hold one entry with the value 1, so only a comparison of keys can tell them
    // apart.
    b["y"] = 1;
    EXPECT_FALSE(D::DictionaryEqual(a, b));
}

TEST(EnumHelper, EnumeratesInAscendingValueOrder) {
    auto values = Zelv::Utils::EnumHelper::Enumerate<Sparse>();
    EXPECT_EQ(values, (std::vector<Sparse>{Sparse::A, Sparse::B, Sparse::C}));
    EXPECT_EQ(Zelv::Utils::ShortTypeName<Sparse>(), "Sparse");
}

TEST(CompositeFormat, PlaceholdersEscapesAndFormats) {
    using CoreToolkit::FormatArg;
    auto fmt = [](std::string_view f, std::vector<FormatArg> args) { return CoreToolkit::TryFormatComposite(f, args); };
    EXPECT_EQ(fmt("{0} + {0} = {1}", {2, 4}), "2 + 2 = 4");
    // Read from the left, {{ gives a brace, {0} gives x and }} gives the closing brace.
    EXPECT_EQ(fmt("{{{0}}}", {"x"}), "{x}");
    // The number after the comma is a minimum width; a positive one aligns right and a negative
    // one left.
    EXPECT_EQ(fmt("[{0,4}|{0,-4}]", {7}), "[   7|7   ]");
    EXPECT_EQ(fmt("{0:D3} {1:F2} {2:N0} {3:X}", {7, 3.14159, 1234567, 255}), "007 3.14 1,234,567 FF");
    EXPECT_EQ(fmt("{0:0.00}|{1:#,0}|{2:f0}", {2.5, 12345, 99.6}), "2.50|12,345|100");
    // A float is printed with the digits it needs as a float; widened to double, 0.1f would show
    // as 0.10000000149.
    EXPECT_EQ(fmt("{0} {1} {2}", {1.5f, 0.1f, true}), "1.5 0.1 True");
    EXPECT_EQ(fmt("{0}", {1e21}), "1E+21");
    // Plain notation still holds for 1000000 and for 0.0001; 1E+21 and 1E-05 show where the
    // exponent form is used.
    EXPECT_EQ(fmt("{0}", {1000000.0}), "1000000");
    EXPECT_EQ(fmt("{0}", {0.0001}), "0.0001");
    EXPECT_EQ(fmt("{0}", {0.00001}), "1E-05");
    // A malformed text gives an empty optional and no exception. {1} is among them because only
    // argument 0 is supplied.
    for (const char* bad : {"{1}", "{", "}", "{x}", "{0", "a } b"}) EXPECT_FALSE(fmt(bad, {1}).has_value()) << bad;
}

TEST(PerlinNoiseGenerator, MapIsNormalisedAndSeeded) {
    auto a = Zelv::Utils::PerlinNoiseGenerator::GenerateNoiseMap(16, 8, 4.f, 3, 0.5f, 2.f, {0, 0}, 42);
    auto b = Zelv::Utils::PerlinNoiseGenerator::GenerateNoiseMap(16, 8, 4.f, 3, 0.5f, 2.f, {0, 0}, 42);
    // The outer index runs over the width and the inner one over the height, so a cell is read as
    // map[x][y].
    ASSERT_EQ(a.size(), 16u);
    ASSERT_EQ(a[0].size(), 8u);
    EXPECT_EQ(a, b) << "the same seed gives the same map";
    // Each starts at the opposite end of the range, so the first height already replaces them.
    float lo = 1, hi = 0;
    for (auto& col : a)
        for (float h : col) {
            EXPECT_GE(h, 0.f);
            EXPECT_LE(h, 1.f);
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    // The highest cell reaches 1 because heights are stretched over the range found in the map;
    // raw noise would seldom hit it exactly.
    EXPECT_FLOAT_EQ(hi, 1.f);
    EXPECT_LT(lo, 0.1f);
    // A scale of 0 counts as 0.001 (no division by zero).
    auto z = Zelv::Utils::PerlinNoiseGenerator::GenerateNoiseMap(4, 4, 0.f, 1, 0.5f, 2.f, {0, 0}, 7);
    for (auto& col : z)
        for (float h : col) EXPECT_TRUE(std::isfinite(h));
    // Noise itself lies in 0..1.
    for (float x = -3.f; x < 3.f; x += 0.37f)
        for (float y = -3.f; y < 3.f; y += 0.41f) {
            // The uneven steps sample points between whole coordinates, on both sides of zero.
            const float n = Zelv::Utils::PerlinNoiseGenerator::PerlinNoise(x, y);
            EXPECT_GE(n, 0.f);
            EXPECT_LE(n, 1.f);
        }
}
