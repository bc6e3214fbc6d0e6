/*
 * Tests the mapping between C++ records and JSON text, using fixture records that list their
 * fields by macro, by a hand-written function or by a visiting member. Writing goes from record to
 * Json value to text in the order of that list. Reading parses the text and walks the same list,
 * leaving defaults where keys are missing and noting the path of each value that does not fit.
 * Read fills an existing record and counts problems, FromText answers nothing if there are any,
 * and FromJson throws. Log captures check that problems are reported and that good input stays
 * silent.
 */
#include "engine/services/Json.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fixture {

// Each entry pairs a name with its number, and both are accepted on reading. Currency is not
// marked for writing names, so CRYSTALS is written as 2.
#define FIXTURE_CURRENCY(X) X(COINS, 1) X(CRYSTALS, 2) X(KEYCARDS, 3)
ROVER_NAMED_ENUM(Currency, int, FIXTURE_CURRENCY)

#define FIXTURE_REASON(X) X(Finish, 0) X(PilotDown, 1)
ROVER_NAMED_ENUM(Reason, int, FIXTURE_REASON)

enum class Plain { A = 0, B = 5 };

struct Amount {
    Currency type = Currency::COINS;
    int64_t count = 0;
    bool operator==(const Amount&) const = default;
};
// The order given here is the order of the keys in the text.
ROVER_JSON_FIELDS(Amount, type, count)

struct Mission {
    std::string id;
    int stars = 0;
    bool done = false;
    // The defaults 1.5 and 0.25 are exact in binary, so they can be compared with ==.
    float speed = 1.5f;
    double ratio = 0.25;
    // An unset optional is written as null, which differs from a list that is set but empty.
    std::optional<std::vector<int>> best_times;
    Plain plain = Plain::A;
    // Written by name, because kWriteEnumAsName is specialised for Reason below; plain has no
    // names and is written as a number.
    Reason reason = Reason::Finish;
    bool operator==(const Mission&) const = default;
};
// A new member must be added here as well, or it is neither written nor read. The defaulted
// comparison then finds the loss in a round trip, provided the sample gives the member a value
// other than its default.
ROVER_JSON_FIELDS(Mission, id, stars, done, speed, ratio, best_times, plain, reason)

struct Profile {
    // Neither this default nor the 7 below is an empty value, so the tests can tell a kept default
    // from a cleared field.
    std::string ID = "none";
    int32_t session_index = 7;
    int64_t seed = 0;
    // Holds 0 to 255 and is written as a number, not as a character.
    uint8_t level = 1;
    std::vector<Amount> wallet;
    std::optional<Mission> current;
    std::vector<Mission> missions;
    // Keeps the order of insertion, whereas by_level is sorted by its integer key.
    engine::OrderedMap<std::string, int> order;
    std::map<int, std::string> by_level;
    std::vector<std::string> tags;
    // Free-form JSON, carried through reading and writing without a record type.
    engine::json::Json extra;
    bool operator==(const Profile&) const = default;
};
ROVER_JSON_FIELDS(Profile, ID, session_index, seed, level, wallet, current, missions, order, by_level, tags, extra)

// A record whose JSON keys differ from its member names.
struct Renamed {
    int apples = 0;
    std::string label;
};
// Does by hand what the macro does, to give keys that are not valid member names. The unnamed
// pointer only selects the overload by type and is not read. The function stands in the record's
// own namespace so that argument-dependent lookup can find it.
inline constexpr auto RoverJsonFields(const Renamed*) {
    return std::make_tuple(engine::json::Field("Apple-Count", &Renamed::apples), engine::json::Field("LABEL", &Renamed::label));
}

// As many fields as the largest saved records, and more.
struct Wide {
    // Each default equals its field's number, so two fields swapped by the mapping would show up
    // in a comparison.
    int f0 = 0;
    int f1 = 1;
    int f2 = 2;
    int f3 = 3;
    int f4 = 4;
    int f5 = 5;
    int f6 = 6;
    int f7 = 7;
    int f8 = 8;
    int f9 = 9;
    int f10 = 10;
    int f11 = 11;
    int f12 = 12;
    int f13 = 13;
    int f14 = 14;
    int f15 = 15;
    int f16 = 16;
    int f17 = 17;
    int f18 = 18;
    int f19 = 19;
    int f20 = 20;
    int f21 = 21;
    int f22 = 22;
    int f23 = 23;
    int f24 = 24;
    int f25 = 25;
    int f26 = 26;
    int f27 = 27;
    int f28 = 28;
    int f29 = 29;
    int f30 = 30;
    int f31 = 31;
    int f32 = 32;
    int f33 = 33;
    int f34 = 34;
    int f35 = 35;
    int f36 = 36;
    int f37 = 37;
    int f38 = 38;
    int f39 = 39;
    int f40 = 40;
    int f41 = 41;
    int f42 = 42;
    int f43 = 43;
    int f44 = 44;
    int f45 = 45;
    int f46 = 46;
    int f47 = 47;
    int f48 = 48;
    int f49 = 49;
    int f50 = 50;
    int f51 = 51;
    int f52 = 52;
    int f53 = 53;
    int f54 = 54;
    int f55 = 55;
    int f56 = 56;
    int f57 = 57;
    int f58 = 58;
    int f59 = 59;
    bool operator==(const Wide&) const = default;
};
ROVER_JSON_FIELDS(Wide, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41, f42, f43, f44, f45, f46, f47, f48, f49, f50, f51, f52, f53, f54, f55, f56, f57, f58, f59)

}  // namespace fixture

// A specialisation has to stand in a namespace that encloses the template's own, hence outside
// fixture, and before the first use that would instantiate the general form for Reason.
template <>
inline constexpr bool engine::json::kWriteEnumAsName<fixture::Reason> = true;

using namespace engine::json;
using fixture::Profile;

namespace {

// Builds a record in which most fields differ from their defaults and many values are chosen to
// break a careless conversion. The expected text in the next test depends on every value here.
Profile Sample() {
    Profile p;
    p.ID = "玩家-1";
    p.session_index = 3;
    // This is 2 to the power 53 plus 1; a trip through double would end in 992 instead of 993.
    p.seed = 9007199254740993LL;  // not representable as a double
    // Above 127, so treating the byte as signed would turn it negative.
    p.level = 200;
    p.wallet = {{fixture::Currency::CRYSTALS, 50}, {fixture::Currency::COINS, -5}};
    fixture::Mission m;
    m.id = "l1_m1";
    m.stars = 3;
    m.done = true;
    // Widened to double this would print as 0.10000000149011612, while the expected text is 0.1.
    m.speed = 0.1f;
    m.best_times = std::vector<int>{1200, 1100};
    m.plain = fixture::Plain::B;
    m.reason = fixture::Reason::PilotDown;
    p.current = m;
    // One filled and one default record, so the text also shows how unset fields are written.
    p.missions = {m, fixture::Mission{}};
    // Inserted out of alphabetical order, so sorting the keys would be noticed.
    p.order["z"] = 1;
    p.order["a"] = 2;
    p.order["m"] = 3;
    // The map sorts by number and writes "2" before "10"; sorting the keys as text would reverse
    // them.
    p.by_level = {{10, "ten"}, {2, "two"}};
    p.tags = {"", "x"};
    p.extra = Json::parse(R"({"free":[1,{"b":null}]})");
    return p;
}

}  // namespace

TEST(Json, WritesFieldsInDeclarationOrderWithTheirTypes) {
    const std::string text = ToText(Sample());
    EXPECT_EQ(text,
              R"({"ID":"玩家-1","session_index":3,"seed":9007199254740993,"level":200,)"
              R"("wallet":[{"type":2,"count":50},{"type":1,"count":-5}],)"
              R"("current":{"id":"l1_m1","stars":3,"done":true,"speed":0.1,"ratio":0.25,"best_times":[1200,1100],"plain":5,"reason":"PilotDown"},)"
              R"("missions":[{"id":"l1_m1","stars":3,"done":true,"speed":0.1,"ratio":0.25,"best_times":[1200,1100],"plain":5,"reason":"PilotDown"},)"
              R"({"id":"","stars":0,"done":false,"speed":1.5,"ratio":0.25,"best_times":null,"plain":0,"reason":"Finish"}],)"
              R"("order":{"z":1,"a":2,"m":3},"by_level":{"2":"two","10":"ten"},"tags":["","x"],"extra":{"free":[1,{"b":null}]}})");
    // The keys come from the field list, not from the member names.
    EXPECT_EQ(ToText(fixture::Renamed{4, "x"}), R"({"Apple-Count":4,"LABEL":"x"})");
}

TEST(Json, ReadsBackWhatItWrites) {
    const Profile p = Sample();
    engine::LogCapture log;
    ReadResult r;
    // The result object is optional; it receives the problem count even when the return value is
    // empty.
    auto back = FromText<Profile>(ToText(p), "profile", &r);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(*back, p);
    EXPECT_TRUE(log.Lines().empty());

    // A deep copy shares nothing with the original.
    Profile copy = Clone(p);
    EXPECT_EQ(copy, p);
    // Changes a vector nested inside an optional inside another vector, the place where a shallow
    // copy would show in p.
    copy.missions[0].best_times->push_back(1);
    EXPECT_EQ(p.missions[0].best_times->size(), 2u);

    auto renamed = FromText<fixture::Renamed>(R"({"Apple-Count":9,"LABEL":"y","apples":1})");
    // The member name "apples" is just an unknown key in the text, so its 1 is ignored.
    EXPECT_EQ(renamed->apples, 9);
    EXPECT_EQ(renamed->label, "y");
}

TEST(Json, ALongFieldListMapsEveryField) {
    fixture::Wide w;
    // The first and last fields get values of their own, because a list cut short would lose one
    // of its ends.
    w.f0 = -1;
    w.f59 = -59;
    const Json j = ToJson(w);
    ASSERT_EQ(j.size(), 60u);
    EXPECT_EQ(j.begin().key(), "f0");
    // With keys sorted as text the last one would be f9, so f59 shows that list order is kept.
    EXPECT_EQ((--j.end()).key(), "f59");
    EXPECT_EQ(j["f59"], -59);
    EXPECT_EQ(FromJson<fixture::Wide>(j), w);
}

TEST(Json, MissingKeysAndNullsKeepDefaults) {
    engine::LogCapture log;
    struct Case {
        const char* text;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*check)(const Profile&);
    };
    Profile withCurrent;
    withCurrent.current = fixture::Mission{};
    // What null does depends on the field: text becomes empty, numbers keep their default,
    // containers are empty and an optional is unset. An empty object still sets an optional,
    // giving a record of defaults. A null list element keeps its place as a default record, so
    // [null,{"stars":2}] has two elements.
    const std::vector<Case> cases = {
        {"{}", [](const Profile& p) { EXPECT_EQ(p, Profile{}); }},
        {R"({"unknown":1,"also":{"deep":[]}})", [](const Profile& p) { EXPECT_EQ(p, Profile{}); }},
        {R"({"ID":null})", [](const Profile& p) { EXPECT_EQ(p.ID, ""); }},  // null text reads as empty
        {R"({"session_index":null,"seed":null,"level":null})",
         [](const Profile& p) { EXPECT_EQ(p.session_index, 7); EXPECT_EQ(p.seed, 0); EXPECT_EQ(p.level, 1); }},
        {R"({"wallet":null,"missions":null,"order":null})", [](const Profile& p) { EXPECT_TRUE(p.wallet.empty() && p.order.empty()); }},
        {R"({"current":{}})", [](const Profile& p) { ASSERT_TRUE(p.current); EXPECT_EQ(p.current->speed, 1.5f); }},
        {R"({"current":{"best_times":null,"id":null}})",
         [](const Profile& p) { ASSERT_TRUE(p.current); EXPECT_FALSE(p.current->best_times); EXPECT_EQ(p.current->id, ""); }},
        {R"({"missions":[null,{"stars":2}]})", [](const Profile& p) { ASSERT_EQ(p.missions.size(), 2u); EXPECT_EQ(p.missions[1].stars, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ReadResult r;
        auto p = FromText<Profile>(c.text, "", &r);
        ASSERT_TRUE(p);
        EXPECT_TRUE(r.ok());
        c.check(*p);
    }
    // null clears an optional that was set.
    Profile q = withCurrent;
    // Read changes a record that already has values. A missing key would leave current set; an
    // explicit null clears it.
    EXPECT_TRUE(Read(Json::parse(R"({"current":null})"), q).ok());
    EXPECT_FALSE(q.current);
    EXPECT_TRUE(log.Lines().empty());
}

// A value of the wrong kind is a problem: Read leaves its field as it was and reports it, FromText
// answers nothing and FromJson raises, naming the value; it never becomes a default silently.
TEST(Json, WrongTypesAreReportedNeverSilentDefaults) {
    struct Case {
        const char* text;
        // Holds the whole log line. The part after "Json.Read: doc: " is also the expected
        // ReadResult::first and the text of the exception.
        const char* warning;
        void (*check)(const Profile&);
    };
    // Each text holds exactly one fault, and the path before the message leads to it through keys
    // and list indexes. 3000000000 is past the 32-bit limit of 2147483647, and 1e39 is past the
    // largest float, about 3.4e38. Reading goes on after a fault: in [1,"x",3] the bad element
    // keeps its place as 0, and a bad map key drops only its own entry.
    const std::vector<Case> cases = {
        {R"({"session_index":"12"})", "Json.Read: doc: session_index: expected integer, got string",
         [](const Profile& p) { EXPECT_EQ(p.session_index, 7); }},
        {R"({"session_index":3000000000})", "Json.Read: doc: session_index: expected integer in range, got number",
         [](const Profile& p) { EXPECT_EQ(p.session_index, 7); }},
        {R"({"session_index":2.5})", "Json.Read: doc: session_index: expected integer in range, got number",
         [](const Profile& p) { EXPECT_EQ(p.session_index, 7); }},
        {R"({"level":-1})", "Json.Read: doc: level: expected integer in range, got number", [](const Profile& p) { EXPECT_EQ(p.level, 1); }},
        // 2^63 written as a double: the first value past the 64-bit range, not its limit
        {R"({"seed":9223372036854775808.0})", "Json.Read: doc: seed: expected integer in range, got number",
         [](const Profile& p) { EXPECT_EQ(p.seed, 0); }},
        {R"({"ID":5})", "Json.Read: doc: ID: expected string, got number", [](const Profile& p) { EXPECT_EQ(p.ID, "none"); }},
        {R"({"wallet":{}})", "Json.Read: doc: wallet: expected array, got object", [](const Profile& p) { EXPECT_TRUE(p.wallet.empty()); }},
        {R"({"wallet":[{"type":"GEMS","count":4}]})", "Json.Read: doc: wallet[0].type: unknown enumeration name \"GEMS\"",
         [](const Profile& p) {
             // The element stays in the list although one field failed, so the count of 4 beside
             // it is still read.
             ASSERT_EQ(p.wallet.size(), 1u);
             EXPECT_EQ(p.wallet[0].type, fixture::Currency::COINS);
             EXPECT_EQ(p.wallet[0].count, 4);
         }},
        {R"({"missions":[{},{"done":"yes"}]})", "Json.Read: doc: missions[1].done: expected boolean, got string",
         [](const Profile& p) { EXPECT_FALSE(p.missions.at(1).done); }},
        {R"({"missions":[{"best_times":[1,"x",3]}]})", "Json.Read: doc: missions[0].best_times[1]: expected integer, got string",
         [](const Profile& p) { EXPECT_EQ(*p.missions.at(0).best_times, (std::vector<int>{1, 0, 3})); }},
        {R"({"current":7})", "Json.Read: doc: current: expected object, got number", [](const Profile& p) { EXPECT_FALSE(p.current); }},
        {R"({"current":{"speed":1e39}})", "Json.Read: doc: current.speed: expected number in range, got number",
         [](const Profile& p) { EXPECT_EQ(p.current->speed, 1.5f); }},
        {R"({"by_level":{"x":"a","3":"b"}})", "Json.Read: doc: by_level.x: key is not a valid map key",
         [](const Profile& p) { EXPECT_EQ(p.by_level, (std::map<int, std::string>{{3, "b"}})); }},
        {R"({"tags":[true]})", "Json.Read: doc: tags[0]: expected string, got boolean", [](const Profile& p) { EXPECT_EQ(p.tags.at(0), ""); }},
        {R"([1,2])", "Json.Read: doc: (root): expected object, got array", [](const Profile& p) { EXPECT_EQ(p, Profile{}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        engine::LogCapture log;
        Profile p;
        ReadOptions options;
        options.document = "doc";
        auto r = Read(Json::parse(c.text), p, options);
        // Exactly one: a faulty inner value must not be counted again by the records around it.
        EXPECT_EQ(r.problems, 1);
        EXPECT_TRUE(log.Contains(c.warning)) << (log.Texts().empty() ? "(no log)" : log.Texts().front());
        c.check(p);
        // The strict forms.
        const std::string where = std::string(c.warning).substr(std::string("Json.Read: doc: ").size());
        EXPECT_EQ(r.first, where);
        ReadResult counted;
        // One faulty field is enough to give no record at all, yet the count is still filled in.
        EXPECT_FALSE(FromText<Profile>(c.text, "doc", &counted));
        EXPECT_EQ(counted.problems, 1);
        try {
            (void)FromJson<Profile>(Json::parse(c.text));
            // Reached only if FromJson returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const ReadError& e) {
            // what() returns a C string, but the other side is a std::string, so the contents are
            // compared and not the pointers.
            EXPECT_EQ(e.what(), where);
        }
    }
    // Without a document name; and silent when asked.
    engine::LogCapture log;
    Profile p;
    EXPECT_EQ(Read(Json::parse(R"({"ID":[]})"), p).problems, 1);
    EXPECT_TRUE(log.Contains("Json.Read: ID: expected string, got array"));
    ReadOptions quiet;
    quiet.logWarnings = false;
    // Turning the warnings off silences the log but not the counting, so the log still holds the
    // single line from the call before.
    EXPECT_EQ(Read(Json::parse(R"({"ID":[],"seed":"x"})"), p, quiet).problems, 2);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(Json, EnumerationsReadAsNumberOrName) {
    using fixture::Currency;
    struct Case {
        const char* text;
        Currency expected;
        int problems;
    };
    // Names match without regard to case. The text "9" is looked up as a name and not turned into
    // a number, so it fails. The last two numbers do not fit the underlying int and leave COINS in
    // place.
    const std::vector<Case> cases = {
        {R"({"type":2})", Currency::CRYSTALS, 0},
        {R"({"type":"KEYCARDS"})", Currency::KEYCARDS, 0},
        {R"({"type":"keycards"})", Currency::KEYCARDS, 0},
        {R"({"type":99})", static_cast<Currency>(99), 0},  // an unnamed number is kept, as the platform does
        {R"({"type":"9"})", Currency::COINS, 1},
        {R"({"type":true})", Currency::COINS, 1},
        {R"({"type":1e20})", Currency::COINS, 1},
        {R"({"type":99999999999})", Currency::COINS, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fixture::Amount a;
        ReadOptions quiet;
        quiet.logWarnings = false;
        EXPECT_EQ(Read(Json::parse(c.text), a, quiet).problems, c.problems);
        EXPECT_EQ(a.type, c.expected);
    }
    // An enum without names reads numbers only; a named one marked for names writes its name.
    fixture::Mission m;
    ReadOptions quiet;
    quiet.logWarnings = false;
    // The one problem is "B", as Plain has no names to look up; the reason is still read after it.
    EXPECT_EQ(Read(Json::parse(R"({"plain":"B","reason":"pilotdown"})"), m, quiet).problems, 1);
    EXPECT_EQ(m.plain, fixture::Plain::A);
    EXPECT_EQ(m.reason, fixture::Reason::PilotDown);
    // 9 belongs to no entry of FIXTURE_REASON, so even an enumeration marked for names has to fall
    // back to its number.
    m.reason = static_cast<fixture::Reason>(9);
    EXPECT_EQ(ToJson(m)["reason"], 9);  // no name: the number
}

TEST(Json, MapsKeepDocumentOrderOrKeyOrder) {
    // The second "alpha" replaces the value 2 with 4 without moving the key to the end.
    auto p = FromText<Profile>(R"({"order":{"zeta":1,"alpha":2,"mid":3,"alpha":4},"by_level":{"10":"a","2":"b","-1":"c"}})");
    ASSERT_TRUE(p);
    std::vector<std::string> keys;
    for (auto& [k, v] : p->order) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_EQ(p->order.at("alpha"), 4);  // a repeated key: the last value, first place
    EXPECT_EQ(Dump(ToJson(p->order)), R"({"zeta":1,"alpha":4,"mid":3})");
    std::vector<int> levels;
    for (auto& [k, v] : p->by_level) levels.push_back(k);
    // Keys are compared as integers: as text, "10" would come before "2".
    EXPECT_EQ(levels, (std::vector<int>{-1, 2, 10}));

    engine::OrderedMap<std::string, int> m{{"b", 1}, {"a", 2}, {"c", 3}};
    // Erasing closes the gap and keeps the order of the rest. A new key goes to the end, while
    // assigning to "b" leaves it first.
    m.erase("a");
    m["d"] = 4;
    m.insert_or_assign("b", 9);
    std::vector<std::pair<std::string, int>> items(m.begin(), m.end());
    EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{{"b", 9}, {"c", 3}, {"d", 4}}));
    EXPECT_EQ(m.find("a"), m.end());
    EXPECT_EQ(m.at("c"), 3);
}

TEST(Json, NumbersTextsAndMalformedDocuments) {
    // Floats by their shortest form; non-finite values as null.
    fixture::Mission m;
    m.speed = 0.1f;
    // JSON has no notation for NaN or infinity, so such values are written as null.
    m.ratio = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Dump(ToJson(m)["speed"]), "0.1");
    EXPECT_TRUE(ToJson(m)["ratio"].is_null());
    m.speed = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(ToJson(m)["speed"].is_null());

    // Integers written as 3.0 by other writers are accepted; large int64 is exact.
    auto p = FromText<Profile>(R"({"session_index":3.0,"seed":-9223372036854775808})");
    // A number with a zero fraction counts as an integer; 2.5 is refused in the test of wrong
    // types above.
    EXPECT_EQ(p->session_index, 3);
    // The lowest 64-bit value, read without going through a double.
    EXPECT_EQ(p->seed, std::numeric_limits<int64_t>::min());

    // Texts with invalid UTF-8 dump without throwing.
    Json bad = Json::object();
    // The bytes ff and fe cannot occur in valid UTF-8; Dump must still produce text and keep the
    // readable part.
    bad["t"] = std::string("ok\xff\xfe");
    EXPECT_NO_THROW(Dump(bad));
    EXPECT_NE(Dump(bad).find("ok"), std::string::npos);

    engine::LogCapture log;
    // Covers empty input, documents cut short, a missing value, an incomplete word, extra text
    // after a complete document and an invalid byte.
    const std::vector<const char*> malformed = {"", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1}x", "\xff"};
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(FromText<Profile>(text, "Config/profile"));
    }
    // One log line for each text, so a syntax error is reported once and not again by the reading
    // step.
    EXPECT_EQ(log.Lines().size(), malformed.size());
    EXPECT_TRUE(log.ContainsSubstring("Json.Parse: Config/profile: "));
    // An empty object is a valid document and is distinct from null.
    EXPECT_FALSE(Parse("{}").value().is_null());
}

namespace {
// A record that lists its fields in a visiting member, as the saved records do.
struct Visited {
    std::optional<std::string> ID;
    int32_t count = 0;
    std::vector<int> times;
    // S may be const or not, so the one list can serve both writing from a const record and
    // reading into a changeable one. The visitor is called with each key and a reference to its
    // member, in writing order.
    template <class S, class V>
    static void Fields(S& s, V&& v) {
        v("ID", s.ID);
        v("count", s.count);
        v("times", s.times);
    }
    bool operator==(const Visited&) const = default;
};
}  // namespace

TEST(Json, RecordsWithAVisitingFieldListReadAndWriteTheSame) {
    const Visited v{"a", 3, {1, 2}};
    EXPECT_EQ(ToText(v), R"({"ID":"a","count":3,"times":[1,2]})");
    EXPECT_EQ(FromJson<Visited>(ToJson(v)), v);
    // The text "3" is not converted to a number, the same rule as for records listed by macro.
    EXPECT_THROW((void)FromJson<Visited>(Json::parse(R"({"count":"3"})")), ReadError);
    // Null elements: read as defaults, or skipped (logged) when asked.
    const auto withNull = Json::parse(R"({"times":[1,null,2]})");
    // The null becomes a default 0 and keeps its place, so later elements keep their indexes.
    EXPECT_EQ(FromJson<Visited>(withNull).times, (std::vector<int>{1, 0, 2}));
    engine::LogCapture log;
    ReadOptions skip;
    skip.document = "doc";
    skip.skipNullElements = true;
    // Here the null is left out and the 2 moves from index 2 to index 1. A skipped element is not
    // a problem, so FromJson returns a record instead of throwing.
    EXPECT_EQ(FromJson<Visited>(withNull, skip).times, (std::vector<int>{1, 2}));
    // The index in the message is the position in the document, not in the shortened list.
    EXPECT_TRUE(log.Contains("Json.Read: doc: times[1]: skipped a null element"));
}
