// The planet title: name, picture, biome icon and star progress of a location, and the star
// road's planet cell built from a reward bundle.
#include "tests/progression/missions/MissionsFixture.h"

#include "progression/missions/PlanetTitleUI.h"

namespace missions_test {

using Zelv::UI::PlanetTitleUI;

// Assembles a title by hand from plain text and image children, so that each field can be read
// without a prefab.
class PlanetTitle : public MissionsTest {
protected:
    PlanetTitleUI* title = nullptr;
    void SetUp() override {
        MissionsTest::SetUp();
        auto* o = engine::GameObject::Create("PlanetTitle", canvas);
        o->AddComponent<eui::RectTransform>();
        title = o->AddComponent<PlanetTitleUI>();
        auto child = [&](const char* name, engine::GameObject* parent) {
            auto* c = engine::GameObject::Create(name, parent);
            c->AddComponent<eui::RectTransform>();
            return c;
        };
        title->_planetName = child("Name", o)->AddComponent<eui::Text>();
        title->_planetSprite = child("Planet", o)->AddComponent<eui::Image>();
        title->_planetBiomeSprite = child("Biome", o)->AddComponent<eui::Image>();
        // The progress text hangs below this box, so hiding the box hides the count with it.
        auto* box = child("Progress", o);
        title->_planetProgressContainer = box;
        title->_planetProgressText = child("Text", box)->AddComponent<eui::Text>();
        // Two different alphas let the reward test tell which of them was applied to the biome
        // icon.
        title->_planetBiomSpriteAlphaMain = 1.f;
        title->_planetBiomSpriteAlphaNew = 0.4f;
    }
};

// The same title is filled again for each planet, so every Init has to replace what the one before
// it left, the visibility of the progress box included.
TEST_F(PlanetTitle, ShowsTheLocationWithItsStarsOutOfThreeAMission) {
    // Stars are summed for each planet: l2 has 3 + 2 = 5 out of 5 missions * 3 = 15, and the three
    // stars of l1 must not leak into it.
    Stars({{"l2_m1", 3}, {"l2_m2", 2}, {"l1_m1", 3}});
    struct Case {
        const char* location;
        bool available;
        const char* name;
        const char* biome;
        const char* progress;
    };
    for (const Case& c : {Case{"l2", true, "黄沙星", "Biomes/sand", "5/15"}, Case{"l1", true, "绿野星", "Biomes/terra", "3/15"},
                          Case{"l3", false, "寒冰星", "Biomes/snow", nullptr}, Case{"l5", false, "酸雾星", "Biomes/acid", nullptr}}) {
        SCOPED_TRACE(c.location);
        title->Init(*Location(c.location), c.available);
        EXPECT_EQ(title->_planetName->text, c.name);
        // Init also renames the object after the location's id.
        EXPECT_EQ(title->GetGameObject()->Name(), c.location);
        EXPECT_EQ(title->_planetSprite->sprite, std::string("Planets/") + c.location);
        EXPECT_EQ(title->_planetBiomeSprite->sprite, c.biome);
        EXPECT_EQ(title->_planetProgressContainer->ActiveSelf(), c.available);
        // An unavailable planet has no count to compare, as its progress box is hidden.
        if (c.progress) {
            EXPECT_EQ(title->_planetProgressText->text, c.progress);
        }
    }
}

// The bundle names a mission, not a planet: l3_m1 leads to l3, whose name the title then shows.
TEST_F(PlanetTitle, StarRoadCellShowsThePlanetTheRewardOpens) {
    CompositeResource bundle;
    bundle.Missions.Add("l3_m1");
    ASSERT_TRUE(title->InitFromReward(21, bundle));
    EXPECT_EQ(title->_planetName->text, "寒冰星");
    // The state step hides the progress box; the biome icon is bright while the stage waits.
    struct Case {
        bool enough, given;
        float alpha;
    };
    // Only enough stars with the reward not yet given selects the New alpha of 0.4. A reward
    // already given, or too few stars, selects the Main alpha of 1.
    for (const Case& c : {Case{true, false, 0.4f}, Case{true, true, 1.f}, Case{false, false, 1.f}}) {
        title->SetRewardState(c.enough, c.given);
        EXPECT_FALSE(title->_planetProgressContainer->ActiveSelf());
        EXPECT_FLOAT_EQ(title->_planetBiomeSprite->color.a, c.alpha) << c.enough << c.given;
    }
}

// Covers the two ways to find no planet: a bundle without missions and one whose mission is not in
// the catalogue.
TEST_F(PlanetTitle, RewardWithoutAKnownPlanetIsLoggedAndLeavesTheTitle) {
    // Filling the title with l1 first gives a known name, so a failed call that changed it would
    // be noticed.
    title->Init(*Location("l1"), false);
    engine::LogCapture capture;
    CompositeResource noMission, unknown;
    unknown.Missions.Add("l9_m1");
    for (auto* bundle : {&noMission, &unknown}) {
        // Failure is reported by the return value, with the old contents left in place.
        EXPECT_FALSE(title->InitFromReward(33, *bundle));
        EXPECT_EQ(title->_planetName->text, "绿野星");
    }
    // One message for each bundle; the 33 passed in comes back in the text, which ties the message
    // to its stage.
    EXPECT_EQ(capture.Count("PlanetTitleUI.InternalUpdateValues:: can't find DataItem for stars: 33"), 2);
}

}  // namespace missions_test
