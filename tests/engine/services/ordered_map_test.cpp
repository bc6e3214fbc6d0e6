// The ordered map and set: insertion order through every way of adding, lookups without copies,
// and the error a missing key raises.
#include "engine/services/OrderedMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MissingThing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class M>
std::vector<std::string> Keys(const M& m) {
    std::vector<std::string> keys;
    for (auto& [k, v] : m) keys.push_back(k);
    return keys;
}

}  // namespace

TEST(OrderedMap, EveryWayOfAddingKeepsTheFirstPlace) {
    engine::OrderedMap<std::string, int, MissingThing> m;
    EXPECT_TRUE(m.Insert("b", 1));
    EXPECT_FALSE(m.Insert("b", 7));  // present: unchanged
    m.Set("a", 2);
    m["c"] = 3;
    m.Set("b", 5);  // replaced in place
    m.insert_or_assign("a", 6);
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(*m.Find(std::string_view("b")), 5);
    EXPECT_EQ(m.at_index(1).second, 6);
    EXPECT_TRUE(m.erase("b"));
    m.Set("b", 8);  // a key added again after erasing goes to the end
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(m.At("c"), 3);
}

TEST(OrderedMap, AMissingKeyRaisesTheMapsError) {
    engine::OrderedMap<std::string, int, MissingThing> m{{"a", 1}};
    EXPECT_EQ(m.Find("z"), nullptr);
    EXPECT_FALSE(m.Contains("z"));
    try {
        m.At("z", "no z here");
        FAIL();
    } catch (const MissingThing& e) {
        EXPECT_STREQ(e.what(), "no z here");
    }
    EXPECT_THROW(m.at("z"), MissingThing);
    EXPECT_THROW((engine::OrderedMap<int, int>{}.at(3)), std::out_of_range);
}

TEST(OrderedSet, AddsOnceAndComparesWithoutOrder) {
    engine::OrderedSet<std::string> a, b;
    EXPECT_TRUE(a.Add("x"));
    EXPECT_FALSE(a.Add("x"));
    a.Add("y");
    b.Add("y");
    b.Add("x");
    EXPECT_EQ(a.front(), "x");
    EXPECT_TRUE(a.SetEquals(b));
    b.Add("z");
    EXPECT_FALSE(a.SetEquals(b));
}
