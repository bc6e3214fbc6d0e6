// The missions window over the shipped planets: bookmark states and the closed planets' texts,
// the mission cards, picking a mission, the lock tooltip, and a planet opened by a mission reward.
#include "tests/progression/missions/MissionsFixture.h"

#include "core/flow/GameModeManager.h"
#include "engine/kernel/Template.h"
#include "progression/missions/MissionsWindow.h"
#include "ui/FlowBridge.h"
#include "ui/widgets/Widgets.h"

namespace missions_test {

using Zelv::UI::MissionsWindow;
using Zelv::UI::PlanetBookmarkUI;
using Zelv::UI::PlanetMissionUI;
using State = PlanetBookmarkUI::BookmarkStateType;

// Opens the real missions window from its template below the fixture's canvas. Tests set up
// progress first, call Open, then read bookmarks, cards and texts straight from the window's
// fields.
class Window : public MissionsTest {
protected:
    MissionsWindow* window = nullptr;
    void SetUp() override {
        MissionsTest::SetUp();
        // Component types are registered before the template that uses them is instantiated.
        Zelv::UI::RegisterComponents();
        Zelv::UI::RegisterWidgetComponents();
        Zelv::UI::RegisterMissionsComponents();
        Zelv::UI::EnsureTweensInLoop();
        auto* o = engine::InstantiateTemplate(Zelv::UI::MISSIONS_WINDOW_ADDRESS, canvas);
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // window without checking it.
        ASSERT_NE(o, nullptr);
        window = o->GetComponent<MissionsWindow>();
        ASSERT_NE(window, nullptr);
    }
    void Open() {
        window->Open(true);
        // Lets the opening animation run for 62 frames before anything is read or clicked.
        Seconds(1);
    }
    // Gives null for a planet without a bookmark, so a test that is unsure of the id asserts on
    // the result first.
    PlanetBookmarkUI* Bookmark(const std::string& id) const {
        for (auto* b : window->Bookmarks())
            if (b->GetLocationID() == id) return b;
        return nullptr;
    }
    // A location the shipped game has not got, added to the catalogue for one test.
    static void AddLocation(const char* id, Zelv::Data::BiomeType biome, int missionsCount, float sort) {
        // Has to run before Open for the new planet to be among the bookmarks. The sort position
        // decides its place in the row: 900 and 901 come after the shipped five.
        auto l = std::make_shared<Zelv::Data::GameLocationDataItem>();
        l->SetID(id);
        l->Biome = biome;
        l->MissionsCount = missionsCount;
        l->SetSortPosition(sort);
        Zelv::Data::GameLocationsManager::Instance().AddGameItem(l);
    }
    // Takes the parents into account, so a part under a hidden container counts as hidden, and so
    // does a null reference.
    static bool Shown(const engine::Component* c) { return c && c->GetGameObject()->ActiveInHierarchy(); }
    static bool Shown(const engine::GameObject* o) { return o && o->ActiveInHierarchy(); }
};

// Goes through the complete, locked and coming-soon states in one window, then switches tabs to
// see the card list and the reason text trade places.
TEST_F(Window, BookmarksShowEachPlanetsStateAndTheSelectedPlanetsReason) {
    AddLocation("l_dev", Zelv::Data::BiomeType::InDevelop, 0, 900);
    AddLocation("l_soon", Zelv::Data::BiomeType::Ice, 0, 901);
    // All five missions of l1 at three stars give 15/15. That is more than the 9 stars named in
    // l2's text, yet l2 stays locked: stars alone do not open a planet, a progress entry for one
    // of its missions does.
    Stars({{"l1_m1", 3}, {"l1_m2", 3}, {"l1_m3", 3}, {"l1_m4", 3}, {"l1_m5", 3}});
    Open();
    std::vector<std::string> ids;
    for (auto* b : window->Bookmarks()) ids.push_back(b->GetLocationID());
    EXPECT_EQ(ids, (std::vector<std::string>{"l1", "l2", "l3", "l4", "l5", "l_soon"}));  // never the one in development
    struct Case {
        const char* id;
        State state;
        bool check, badge;
        const char* stars;
    };
    // l_soon has no missions, so its count reads 0/0. A null text means that the counter is not
    // checked for that state.
    for (const Case& c : {Case{"l1", State::Complete, true, false, "15/15"}, Case{"l2", State::Locked, false, false, nullptr},
                          Case{"l_soon", State::ComingSoon, false, false, "0/0"}}) {
        SCOPED_TRACE(c.id);
        auto* b = Bookmark(c.id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->_currentState, c.state);
        EXPECT_EQ(Shown(b->_uiImageCheck.Get()), c.check);
        EXPECT_EQ(Shown(b->_missionNotificationMark.Get()), c.badge);
        // Locked and coming soon share one overlay; the reason text is what tells them apart.
        EXPECT_EQ(Shown(b->_lockedStateParent.Get()), c.state == State::Locked || c.state == State::ComingSoon);
        if (c.stars) {
            EXPECT_EQ(b->_progressStarCountText->text, c.stars);
        }
    }
    // The current mission's planet is selected; a tab switch shows the other planet's reason.
    EXPECT_EQ(window->SelectedLocation()->ID(), "l1");
    EXPECT_TRUE(Bookmark("l1")->GetSelectedState());
    struct Pick {
        const char* id;
        const char* text;
    };
    // Neither planet can be played, but both can be selected: the click moves the selection and
    // puts the reason where the cards were.
    for (const Pick& p : {Pick{"l2", "集齐 9 颗星星，在星之路上解锁这个星球"}, Pick{"l_soon", "开发中"}}) {
        Bookmark(p.id)->BtnClick();
        EXPECT_EQ(window->SelectedLocation()->ID(), p.id);
        EXPECT_TRUE(Shown(window->_locationNotAvailableText.Get()));
        EXPECT_FALSE(Shown(window->_missionsScrollRect.Get()));
        EXPECT_EQ(window->_locationNotAvailableText->text, p.text);
        EXPECT_FALSE(Bookmark("l1")->GetSelectedState());
    }
    // Going back has to bring the card list in again and refill the title with l1's name and
    // stars.
    Bookmark("l1")->BtnClick();
    EXPECT_TRUE(Shown(window->_missionsScrollRect.Get()));
    EXPECT_EQ(window->_missionsPlanetTitle->_planetName->text, "绿野星");
    EXPECT_EQ(window->_missionsPlanetTitle->_planetProgressText->text, "15/15");
}

// Three missions have entries and two have none, which separates unlocked without stars from
// locked: both show the faded top at 0.4, but only the unlocked card shows its star row and
// difficulty.
TEST_F(Window, CardsShowNumberStarsDifficultyAndTheLockOfEachMission) {
    Stars({{"l1_m1", 3}, {"l1_m2", 1}, {"l1_m3", 0}});
    Open();
    const auto cards = window->Cards();
    ASSERT_EQ(cards.size(), 5u);
    struct Case {
        bool unlocked;
        int stars;
    };
    const Case cases[] = {{true, 3}, {true, 1}, {true, 0}, {false, 0}, {false, 0}};
    for (size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        auto* card = cards[i];
        EXPECT_EQ(card->_uiTextMissionNumber->text, std::to_string(i + 1));
        EXPECT_EQ(card->IsUnlocked(), cases[i].unlocked);
        EXPECT_EQ(Shown(card->_lockedOverlay.Get()), !cases[i].unlocked);
        EXPECT_EQ(Shown(card->_uiTextMissionDifficulty.Get()), cases[i].unlocked);
        for (size_t s = 0; s < 3; ++s) {
            auto* star = card->_starSpriteRenderers[s].Get();
            EXPECT_EQ(Shown(star), cases[i].unlocked);
            // The sprites are checked on locked cards too, where the hidden stars must be empty
            // ones. With one star, s = 0 is full and s = 1 and 2 are empty.
            EXPECT_EQ(star->sprite, int(s) < cases[i].stars ? "Planets/star_full" : "Planets/star_empty");
        }
        EXPECT_FLOAT_EQ(card->_uiImageBgTop->color.a, cases[i].stars > 0 ? 1.f : 0.4f);
    }
    // The difficulty's name and colour.
    EXPECT_EQ(cards[0]->_uiTextMissionDifficulty->text, "简单");
    // Colour channels run from 0 to 1, so a green of 218 out of 255 is about 0.855.
    EXPECT_NEAR(cards[0]->_uiTextMissionDifficulty->color.g, 218 / 255.f, 1e-3);
    // Only the current mission's card is lit.
    for (size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(Shown(cards[i]->_uiImageLightBorder.Get()), i == 0) << i;
}

// l1_m1 is the active mission and l1_m2 is unlocked with stars, so both cards can be picked and
// only the effect of the pick differs.
TEST_F(Window, PickingAMissionReloadsOnItTheCurrentOneOnlyCloses) {
    Stars({{"l1_m2", 2}});
    Zelv::GameModes::GameModeManager::Instance();
    Open();
    // Capturing starts after the window is open, so the log holds only what the picks cause.
    engine::LogCapture capture;
    auto cards = window->Cards();
    cards[0]->BtnClick();  // the current mission
    Frames(2);
    EXPECT_FALSE(capture.ContainsSubstring("TO_MAIN_MENU_FROM_MISSION_SELECT"));
    EXPECT_FALSE(window->IsActive());
    Open();
    // The cards are fetched again after reopening, so pointers from the first opening are not
    // relied on.
    cards = window->Cards();
    cards[1]->BtnClick();
    // No frame passes between click and check: the state change is requested, with the target
    // mission in the log, inside the click itself.
    EXPECT_TRUE(capture.ContainsSubstring("try set <TO_MAIN_MENU_FROM_MISSION_SELECT>"));
    EXPECT_TRUE(capture.ContainsSubstring("(To Missions: l1_m2)"));
    // Looks at each border's own flag, so the result does not depend on whether the window above
    // it is still showing.
    for (size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(cards[i]->_uiImageLightBorder->GetGameObject()->ActiveSelf(), i == 1) << i;
}

// No stars are given, so the third mission of l1 has no entry and its card is locked.
TEST_F(Window, ALockedCardShowsWhyAndChangesNothing) {
    // The garage has a tooltip of its own: picking a planet closes both.
    auto* other = engine::GameObject::Create("GarageTooltip", canvas);
    other->AddComponent<eui::RectTransform>();
    auto* garageTip = other->AddComponent<Zelv::UI::TooltipUI>();
    garageTip->_uiTextTooltip = other->AddComponent<eui::Text>();
    Open();
    // Shown before the click on the planet, so that finding it inactive at the end proves it was
    // closed.
    garageTip->Show("缺少货箱");
    engine::LogCapture capture;
    auto* locked = window->Cards()[2];
    ASSERT_FALSE(locked->IsUnlocked());
    locked->BtnClick();
    Frames(2);
    EXPECT_TRUE(Shown(window->_tooltipView.Get()));
    // The text names the condition for this card: the earlier missions of the planet must be
    // finished first.
    EXPECT_EQ(window->_tooltipView->_uiTextTooltip->text, "先完成这个星球之前的任务");
    EXPECT_FALSE(capture.ContainsSubstring("TO_MAIN_MENU_FROM_MISSION_SELECT"));
    EXPECT_TRUE(window->IsActive());
    // Choosing another planet must not leave an explanation about the old one's card on screen.
    Bookmark("l2")->BtnClick();
    EXPECT_FALSE(window->_tooltipView->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(other->ActiveSelf());
}

TEST_F(Window, APlanetOpenedByItsFirstMissionListsItsMissions) {
    // What the star road's planet stage credits: the planet's first mission.
    // The window is open below the star road while the stage is claimed; it shows the planet
    // open when it comes back up.
    Stars({{"l1_m1", 3}, {"l1_m2", 3}, {"l1_m3", 3}, {"l1_m4", 3}, {"l1_m5", 3}});
    Open();
    // The starting point: fifteen stars on l1 and still no entry for l2.
    EXPECT_EQ(Bookmark("l2")->_currentState, State::Locked);
    // One entry for the first mission is enough for the whole planet to count as unlocked.
    Progress().UnlockMissions({"l2_m1"});
    ASSERT_TRUE(Progress().IsLocationUnlocked("l2"));
    // Progress changed while the window was already open; the new bookmark state is expected once
    // the window has come back up and settled.
    window->Maximize(false);
    Seconds(1);
    EXPECT_EQ(Bookmark("l2")->_currentState, State::InProgress);
    // Five missions of three stars each make the 15, whether or not they are unlocked yet.
    EXPECT_EQ(Bookmark("l2")->_progressStarCountText->text, "0/15");
    Bookmark("l2")->BtnClick();
    EXPECT_TRUE(Shown(window->_missionsScrollRect.Get()));
    EXPECT_FALSE(Shown(window->_locationNotAvailableText.Get()));
    const auto cards = window->Cards();
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(cards[0]->GameMissionData->ID(), "l2_m1");
    EXPECT_TRUE(cards[0]->IsUnlocked());
    // Opening the planet unlocks its first mission alone; the other cards are listed but stay
    // locked.
    EXPECT_FALSE(cards[1]->IsUnlocked());
}

}  // namespace missions_test
