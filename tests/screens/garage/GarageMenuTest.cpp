// The garage's ways out and its guidance, driven by pointer events: the mission list, shop and
// agendas buttons and their badges, the play tip of a first launch, the hand that shows where a
// part goes, and the part lists scrolling to the first part not seen yet; the planet and mission
// labels, the hint button, the top bar's states, the back key and closing.
#include "tests/screens/garage/GarageScreenFixture.h"

#include "core/flow/FlowServices.h"
#include "data/catalogue/GameSetting.h"
#include "data/profile/UserProfile.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "rover/construction/RoverDataModelElement.h"
#include "data/catalogue/GameLocations.h"
#include "ui/SpriteHelperUI.h"
#include "ui/TopPanel.h"
#include "ui/UIManager.h"

namespace garage_screen_test {

using Zelv::Flow::TutorialStep;
using Zelv::Garage::AgendaNotifierType;
using Zelv::Garage::ConstructorScreenStateType;
using Zelv::Garage::GarageAgendas;
using Zelv::Garage::PartsCategorySelectUI;
using Zelv::Garage::ScrollPartMoverUI;
using Zelv::Presets::InGameText;
using Zelv::Presets::TextPresets;
using Zelv::UI::GameNotification;
using Zelv::UI::NotificationName;

// The garage under a window manager that holds the mission list only, with the interface's tips.
class GarageMenu : public GarageScreenTest {
protected:
    Zelv::UI::UIManager* manager = nullptr;
    Zelv::UI::WindowUI* missions = nullptr;

    void SetUp() override {
        // Notifications are static state, so they are cleared before the screen is built and again
        // in TearDown; a badge raised by one test cannot show in the next.
        GameNotification::Reset();
        GarageScreenTest::SetUp();
        // The mission list and the tips go under the screen's own parent, so they share its
        // canvas.
        auto* canvas = screen->GetGameObject()->Parent();
        auto* root = engine::GameObject::Create("Interface");
        manager = root->AddComponent<Zelv::UI::UIManager>();
        auto* missionsObject = engine::GameObject::Create("Missions", canvas);
        missionsObject->AddComponent<eui::RectTransform>()->Stretch();
        missions = missionsObject->AddComponent<Zelv::UI::WindowUI>();
        // The window starts inactive, as nothing has opened it yet; the manager knows it through
        // the field set on the next line.
        missionsObject->SetActive(false);
        manager->_missionsWindow = missions;
        ASSERT_NE(Zelv::Garage::EnsureTipManager(canvas), nullptr);
        Frames(2);
    }
    void TearDown() override {
        // The agenda hooks are static too. A lambda left in them would go on answering for the
        // tests that run later.
        GarageAgendas::isOpening = nullptr;
        GarageAgendas::getNotifierType = nullptr;
        GameNotification::Reset();
        GarageScreenTest::TearDown();
    }
    static Zelv::Data::UserProgress& Progress() { return *Zelv::Data::UserProgress::Instance(); }
    // Marks a part as seen, with the reward of a common part whatever the part's own rarity is.
    static void See(const std::string& id) {
        Progress().MakePartSeemed(id, Zelv::Data::GameSetting::GetSeemPartReward(Zelv::Data::RarityType::Common));
    }
    // A null pointer counts as not shown, and an object that is active under an inactive parent
    // does too.
    static bool Shown(const engine::Component* c) { return c && c->GetGameObject()->ActiveInHierarchy(); }
    static bool Shown(const engine::GameObject* o) { return o && o->ActiveInHierarchy(); }
    bool TipShowing() const { return screen->_playBubbleTip->IsShowing(); }
};

TEST_F(GarageMenu, TheMenuButtonsOpenTheirWindowsThroughTheWindowManagerWhichNamesAMissingOne) {
    EXPECT_FALSE(Shown(screen->_agendasButton.Get()));  // the agendas open with a later mission
    GarageAgendas::isOpening = [] { return true; };
    // Setting the hook changes nothing on the screen by itself; this call makes the screen ask it
    // again.
    screen->OnAgendasUpdated();
    ASSERT_TRUE(Shown(screen->_agendasButton.Get()));

    engine::LogCapture log;
    // The fixture's manager holds the mission list alone, so the other two buttons are proved by
    // the line it logs for the window it was asked for.
    struct Case {
        const char* what;
        engine::ui::Button* button;
        const char* missing;  // the manager's line for a window it does not hold; null: it opens
    } cases[] = {
        {"shop", screen->_mainToShopButton.Get(), "WindowsService: Menu ID Shop not found"},
        {"agendas", screen->_agendasButton.Get(), "WindowsService: Menu ID DailyActivities not found"},
        {"missions", screen->_uiButtonPlanetSelect.Get(), nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.button, nullptr) << c.what;
        // The log is emptied for each button, so a line left by the one before cannot satisfy the
        // check.
        log.Clear();
        Tap(Center(c.button));
        Frames(2);
        if (c.missing)
            EXPECT_TRUE(log.Contains(c.missing)) << c.what;
        else
            EXPECT_EQ(manager->CurrentWindow(), missions) << c.what;
    }
}

TEST_F(GarageMenu, TheBadgesShowTheShopsNewsTheAgendaBoardsStateAndUnseenParts) {
    auto* shop = screen->_shopNotificationMark.Get();
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(Shown(shop));
    GameNotification::RegisterNotification(NotificationName::ShopNew);
    EXPECT_TRUE(Shown(shop->_flag.Get()));
    EXPECT_EQ(shop->_flagText->text, TextPresets::GetLocalization(InGameText::NEW));
    // Marking the news as done hides the whole mark, not just its flag, and needs no call to the
    // screen.
    GameNotification::MarkNotificationDone(NotificationName::ShopNew);
    EXPECT_FALSE(Shown(shop));

    GarageAgendas::isOpening = [] { return true; };
    auto* agenda = screen->_agendaNoticationMark.Get();
    // The flag and the counter circle exclude each other in these cases: New and CanClaim show a
    // word, HasTask with a count of 3 shows "3" in the circle, and None shows neither.
    struct Case {
        AgendaNotifierType type;
        int count;
        std::optional<InGameText> flag;  // the flag's word; none: no flag
        const char* circle;
    } cases[] = {
        {AgendaNotifierType::New, 0, InGameText::NEW, nullptr},
        {AgendaNotifierType::CanClaim, 0, InGameText::CAN_CLAIM, nullptr},
        {AgendaNotifierType::HasTask, 3, std::nullopt, "3"},
        {AgendaNotifierType::None, 0, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        // The case is captured by copy because the hook stays installed after this pass of the
        // loop, until the next pass or TearDown replaces it.
        GarageAgendas::getNotifierType = [c](int& count) {
            count = c.count;
            return c.type;
        };
        screen->OnAgendasUpdated();
        EXPECT_EQ(Shown(agenda->_flag.Get()), c.flag.has_value()) << int(c.type);
        if (c.flag) {
            EXPECT_EQ(agenda->_flagText->text, TextPresets::GetLocalization(*c.flag)) << int(c.type);
        }
        EXPECT_EQ(Shown(agenda->_circle.Get()), c.circle != nullptr) << int(c.type);
        if (c.circle) {
            EXPECT_EQ(agenda->_circleCounter->text, c.circle);
        }
    }

    // A new player has parts not seen yet; once all are seen the parts badge goes at the next return.
    auto* parts = screen->_partsNotificationMark.Get();
    EXPECT_TRUE(Shown(parts->_flag.Get()));
    for (const char* id : {kCockpit, kWheel, kFrame, kBattery}) See(id);
    Tap(Center(screen->_partsButton.Get()));
    Tap(Center(screen->_doneButton.Get()));
    EXPECT_EQ(screen->ConstructorScreenState(), ConstructorScreenStateType::Main);
    EXPECT_FALSE(Shown(parts->_flag.Get()));
    EXPECT_FALSE(Shown(parts->_circle.Get()));
}

TEST_F(GarageMenu, ThePlayTipShowsOnAFirstLaunchWhilePlayIsReadyAndNothingCoversTheGarage) {
    ASSERT_TRUE(screen->IsFirstLaunch());
    Seconds(0.5);
    EXPECT_FALSE(TipShowing()) << "the crate is missing: play is grey";
    Place(kCrate, 0, -2.5f);
    Seconds(0.5);
    EXPECT_TRUE(TipShowing());
    // The opened entity and its tip are both checked before use, since the text and the arrow
    // position are read through them.
    auto entity = screen->_playBubbleTip->OpenedTip();
    ASSERT_TRUE(entity && entity->Tip());
    EXPECT_EQ(entity->Tip()->_bodyText->text, TextPresets::GetLocalization(std::string_view("tutorial_campaign_button_animation")));
    // The arrow points at the play button's top edge.
    const auto play = screen->_uiButtonPlay->GetComponent<eui::RectTransform>()->WorldBounds();
    const Vector2 arrow = entity->Tip()->ArrowTipPosition();
    EXPECT_GT(arrow.x, play.xMin());
    EXPECT_LT(arrow.x, play.xMax());
    EXPECT_NEAR(arrow.y, play.yMax(), 16);

    // The steps build on each other: each one starts from the state the step before left, so their
    // order matters. A tip expected after "back to the garage" proves it returns, having been
    // hidden by the part lists.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool tip;
    } steps[] = {
        {"the part lists", [&] { Tap(Center(screen->_partsButton.Get())); }, false},
        {"back to the garage", [&] { Tap(Center(screen->_doneButton.Get())); }, true},
        {"a window over it", [&] { manager->OpenWindow(Zelv::UI::UiWindows::Missions); }, false},
        {"the window closed", [&] { missions->Close(); }, true},
        {"a second mission", [&] {
             // The mission map is copied, extended and set back as a whole. With l1_m2 in it the
             // player is past the first launch, so the tip goes although play is still ready.
             auto m = Progress().CompanyMissions.Value();
             m.insert_or_assign("l1_m2", std::make_shared<Zelv::Data::UserMission>("l1_m2"));
             Progress().CompanyMissions.SetValue(m);
         }, false},
    };
    for (const Step& s : steps) {
        s.act();
        // A second is enough for the tip to appear or go before it is checked.
        Seconds(1);
        EXPECT_EQ(TipShowing(), s.tip) << s.what;
    }
}

TEST_F(GarageMenu, TheHandShowsWhereTheMissingPackageComesFromAndGoesWhenAPackageIsPressed) {
    auto* hand = screen->HandPointer();
    ASSERT_NE(hand, nullptr);
    EXPECT_FALSE(hand->IsShowing());
    auto* item = screen->_uiContainerTasks->AvailablePackages()[0].Get();
    // Both ends of the gesture are taken before it starts: the middle of the package's card and
    // the middle of the grid.
    const Vector2 from = Center(item->PartMover());
    const Vector2 to = screen->_uiImageGrid->WorldBounds().Center();

    // No crate has been placed, so tapping play starts the hand.
    Tap(Center(screen->_uiButtonPlay.Get()));
    EXPECT_TRUE(hand->IsShowing());
    // At 0.65 seconds the hand is still on the package and pressing. A further 1.35 seconds brings
    // it to 2.0, when it has reached the grid and let go, and by 3.2 seconds it is hidden.
    Seconds(0.2 + 0.35 + 0.1);
    EXPECT_NEAR(hand->PointerPosition().x, from.x, 1);
    EXPECT_NEAR(hand->PointerPosition().y, from.y, 1);
    EXPECT_TRUE(hand->IsTapping());
    Seconds(0.35 + 1.0);
    EXPECT_NEAR(hand->PointerPosition().x, to.x, 1);
    EXPECT_NEAR(hand->PointerPosition().y, to.y, 1);
    EXPECT_FALSE(hand->IsTapping());
    Seconds(1.2);
    EXPECT_FALSE(hand->IsShowing()) << "one gesture, then the hand hides";

    // The gesture is started again and interrupted half a second in, so that the hand is surely
    // visible when the package is pressed.
    Tap(Center(screen->_uiButtonPlay.Get()));
    Seconds(0.5);
    ASSERT_TRUE(hand->IsShowing());
    // Pulling the package out of its item is pressing it: the hand goes at once.
    auto& events = eui::EventSystem::Instance();
    events.PointerDown(0, from);
    Frames(1);
    EXPECT_FALSE(hand->IsShowing()) << "the press alone hides the hand";
    // The pointer covers the way to the grid in four equal moves, at 0.25, 0.5, 0.75 and 1 of the
    // distance, with a frame after each, as a real drag would.
    for (int i = 1; i <= 4; ++i) {
        events.PointerMove(0, from + (Ui(0, -2.5f) - from) * (i / 4.f));
        Frames(1);
    }
    EXPECT_FALSE(hand->IsShowing());
    events.PointerUp(0, Ui(0, -2.5f));
    Frames(1);
}

TEST_F(GarageMenu, TheFirstLookAtAPartNotInTheSavedRoverShowsOnceWhereItGoes) {
    auto* tutorial = Zelv::Flow::Services().tutorial;
    ASSERT_NE(tutorial, nullptr);
    // The hand is tied to this tutorial step, so the test means nothing if the step is already
    // complete.
    ASSERT_FALSE(tutorial->IsStepComplete(TutorialStep::SetupWheel));
    std::vector<Zelv::Data::DataItem::RoverDataModelElement> saved(1);
    // The saved rover holds the battery only. Its card therefore gives no hand, while the wheel,
    // which is not saved, does.
    saved[0].ElementID = kBattery;
    Zelv::Construction::BasicUserProfile().RoverDataModel.SetValue(
        std::make_shared<const std::vector<Zelv::Data::DataItem::RoverDataModelElement>>(saved));
    auto* hand = screen->HandPointer();
    Tap(Center(screen->_partsButton.Get()));
    // The frame is not in the saved rover either, yet it expects no hand: the wheel before it has
    // used up the one showing. Moving the frame ahead of the wheel would change the result.
    struct Case {
        const char* part;
        bool hand;
    } cases[] = {{kBattery, false}, {kWheel, true}, {kFrame, false}};
    for (const Case& c : cases) {
        PartsCategorySelectUI* section = screen->SectionOf(c.part);
        ASSERT_NE(section, nullptr) << c.part;
        // Entering the lists may already have opened this section, so its header is tapped only
        // when it is closed.
        if (!section->IsOpen()) Tap(Center(section->_header.Get()));
        Seconds(0.5);
        ScrollPartMoverUI* card = screen->CardOf(c.part);
        ASSERT_NE(card, nullptr) << c.part;
        // The tap below goes to a point on the canvas, so the card has to be scrolled into the
        // view first.
        screen->ScrollToCard(card);
        Frames(1);
        Tap(Center(card->_newButton.Get()));
        ASSERT_TRUE(card->IsPartShown()) << c.part;
        EXPECT_EQ(hand->IsShowing(), c.hand) << c.part;
        if (c.hand) {
            // After 0.3 seconds the hand is still at the start of its gesture, over the card that
            // was just revealed.
            Seconds(0.2 + 0.1);
            EXPECT_NEAR(hand->PointerPosition().x, Center(card).x, 1) << c.part;
        }
        // Three seconds let the gesture run out. Otherwise the wheel's hand could still be showing
        // when the frame is checked.
        Seconds(3);
    }
    EXPECT_TRUE(tutorial->IsStepComplete(TutorialStep::SetupWheel));
    const auto& steps = Progress().TutorialSteps.Value();
    // The step must be stored exactly once in the profile, without a duplicate from the frame's
    // reveal.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), int32_t(TutorialStep::SetupWheel)), 1);
}

// Adds measurements of the parts list to the garage: the view is the visible window, the content
// is the longer strip that slides behind it, and the content's anchored y is the scroll offset, 0
// at the top.
class GarageLists : public GarageMenu {
protected:
    eui::RectTransform* View() const { return screen->_partsScroll->GetComponent<eui::RectTransform>(); }
    eui::RectTransform* Content() const { return screen->_partsScrollContent.Get(); }
    // A short panel, so the lists overflow it.
    void ShortenThePanel(float height) {
        auto* view = View();
        // With both anchors on the same corner the size delta is the real size, so the view
        // becomes 316 wide and exactly as tall as asked.
        view->SetAnchors({0, 0}, {0, 0});
        view->SetSizeDelta({316, height});
        view->SetAnchoredPosition({12, 100});
        Frames(1);
    }
    void Enter() {
        Tap(Center(screen->_partsButton.Get()));
        // The frames let the section open and the lists be laid out and scrolled before a test
        // reads any position.
        Frames(3);
    }
    // The furthest the list can scroll: content 500 high in a view of 200 gives 300, and content
    // that fits gives 0 and not a negative number.
    float Overflow() const { return std::max(0.f, Content()->Size().y - View()->Size().y); }
};

TEST_F(GarageLists, EnteringTheListsBringsTheFirstUnseenCardIntoTheMiddleOfTheViewWithinTheListsEnds) {
    ShortenThePanel(200);
    int centred = 0;
    // Seen parts add up from case to case, since nothing makes a part unseen again. The last case
    // names only the frame because the other three were marked in the case before.
    struct Case {
        const char* what;
        std::vector<const char*> seen;
        const char* first;  // the first unseen card; null: all seen
    } cases[] = {
        {"the first list's card", {}, kCockpit},
        {"a card of the last list", {kCockpit, kWheel, kBattery}, kFrame},
        {"every part seen", {kFrame}, nullptr},
    };
    for (const Case& c : cases) {
        for (const char* id : c.seen) See(id);
        // Each case starts from the top, so the offset read after entering comes from this entry
        // alone, and 0 in the last case means that no scroll took place.
        Content()->SetAnchoredPosition({0, 0});
        Enter();
        const float y = Content()->anchoredPosition.y;
        EXPECT_GE(y, 0) << c.what;
        EXPECT_LE(y, Overflow() + 0.5f) << c.what;
        if (c.first) {
            ScrollPartMoverUI* card = screen->FirstUnseenCard();
            ASSERT_NE(card, nullptr) << c.what;
            EXPECT_EQ(card->partID, c.first) << c.what;
            EXPECT_TRUE(screen->SectionOf(c.first)->IsOpen()) << c.what;
            const auto view = View()->WorldBounds();
            const auto rect = card->GetComponent<eui::RectTransform>()->WorldBounds();
            // The whole card has to lie inside the view, with half a unit allowed for rounding.
            EXPECT_GE(rect.yMin(), view.yMin() - 0.5f) << c.what;
            EXPECT_LE(rect.yMax(), view.yMax() + 0.5f) << c.what;
            // Centred, unless that would take the list past one of its ends.
            if (y > 0.5f && y < Overflow() - 0.5f) {
                // Centring is checked only when the offset lies strictly between the two ends. The
                // count proves after the loop that this branch was really taken, once.
                ++centred;
                EXPECT_NEAR(rect.Center().y, view.Center().y, 1) << c.what;
            }
        } else {
            EXPECT_EQ(screen->FirstUnseenCard(), nullptr);
            EXPECT_EQ(y, 0) << c.what << ": no scroll";
        }
        Tap(Center(screen->_doneButton.Get()));
        Frames(2);
    }
    EXPECT_EQ(centred, 1) << "the last list's card lies mid-list: it is centred";
}

TEST_F(GarageLists, AnUpOrDownDragOnACardScrollsTheListsASidewaysOneOnAnUnseenCardDoesNothing) {
    ShortenThePanel(260);
    Enter();  // the cockpits' list opens at the top: its card is the first one not seen
    ASSERT_TRUE(screen->SectionOf(kCockpit)->IsOpen());
    ASSERT_EQ(Content()->anchoredPosition.y, 0);
    // The upward drag below is 30 units long, so a shorter overflow would stop the list before the
    // finger.
    ASSERT_GT(Overflow(), 30) << "the lists must overflow the short panel: " << Content()->Size().y << " in " << View()->Size().y;
    ScrollPartMoverUI* card = screen->SectionOf(kCockpit)->Cards()[0].Get();
    ASSERT_NE(card, nullptr);
    ASSERT_FALSE(card->IsPartShown());
    // The number of parts on the grid is kept to show that neither drag pulls a part out of the
    // card.
    const size_t parts = grid->Parts().size();

    const Vector2 at = Center(card);
    // The sideways drag would be the way to take a part out, but this card has not been revealed:
    // nothing scrolls and nothing is added.
    Drag(at, at + Vector2{20, 0}, 4);
    EXPECT_EQ(Content()->anchoredPosition.y, 0);
    EXPECT_EQ(grid->Parts().size(), parts);
    Drag(at, at + Vector2{0, 30}, 4);
    // The list follows the finger, and its inertia carries it on, within its end.
    EXPECT_GE(Content()->anchoredPosition.y, 29);
    EXPECT_LE(Content()->anchoredPosition.y, Overflow() + 0.5f);
    EXPECT_EQ(grid->Parts().size(), parts);
}

}  // namespace garage_screen_test

namespace garage_screen_test {

// The parts button's arrow bounces while an owned part can be upgraded with its cards; the starter
// wheel payable by cards and coins also asks for the first-upgrade tutorial step, from the main view.
TEST_F(GarageMenu, ThePartsArrowBouncesWhileAPartCanBeUpgradedWithItsCards) {
    auto* arrow = screen->_partsUpgradeAvailable.Get();
    ASSERT_NE(arrow, nullptr);
    // The services keep a plain pointer to this local object, so the real tutorial is remembered
    // and has to be put back before the test returns.
    Zelv::Flow::StandInTutorial tutorial;
    auto* before = Zelv::Flow::Services().tutorial;
    Zelv::Flow::Services().tutorial = &tutorial;
    // Sets the wheel's card count. An existing entry keeps its property object and only changes
    // its value; a missing one is created. Setting the map back afterwards announces the change as
    // a whole.
    auto setCards = [](int32_t n) {
        auto cards = Progress().PartCards.Value();
        if (auto* c = cards.Find(kWheel))
            (*c)->SetValue(n);
        else
            cards[kWheel] = std::make_shared<engine::rx::ReactiveProperty<int32_t>>(n);
        Progress().PartCards.SetValue(cards);
    };
    // With plenty of coins, the card count alone decides whether the upgrade can be paid.
    Zelv::GameCurrency::CurrencyManager::AddCurrency(
        Zelv::GameCurrency::CurrencyItem(100000, Zelv::GameCurrency::CurrencyTypes::COINS), false);
    setCards(1000);
    ASSERT_TRUE(Progress().IsUpgradeByCardsAvailable(kWheel));
    struct Case {
        int32_t cards;
        ConstructorScreenStateType from;
        bool arrow;
        size_t requests;  // of the tutorial step by the change into the main view
    } cases[] = {{1000, ConstructorScreenStateType::Main, true, 1},
                 {1000, ConstructorScreenStateType::Parts, true, 0},  // back from the lists
                 {0, ConstructorScreenStateType::Main, false, 0},
                 {1000, ConstructorScreenStateType::Main, true, 1}};
    for (const Case& c : cases) {
        setCards(c.cards);
        screen->SetConstructorScreenState(c.from);
        // The recorder is cleared after the change into the starting state, so only requests made
        // by the change into the main view are counted. Going from main to main still counts as
        // such a change and asks once.
        tutorial.steps.clear();
        screen->SetConstructorScreenState(ConstructorScreenStateType::Main);
        EXPECT_EQ(arrow->GetGameObject()->ActiveSelf(), c.arrow) << c.cards;
        EXPECT_EQ(screen->PartsUpgradeArrowRunning(), c.arrow) << c.cards;
        ASSERT_EQ(tutorial.steps.size(), c.requests) << c.cards << " from " << int(c.from);
        if (c.requests) { EXPECT_EQ(tutorial.steps.back(), TutorialStep::WheelBasicUpgradeStart); }
    }
    // A screen's first open since start-up comes from no state: the guidance waits for the screen's
    // next entry into its main view, so the first screen after loading answers every button.
    setCards(1000);
    auto* fresh = engine::InstantiateTemplate(Zelv::Garage::GARAGE_SCREEN_ADDRESS, screen->GetGameObject()->Parent());
    ASSERT_NE(fresh, nullptr);
    auto* second = fresh->GetComponent<RoverConstructorScreen>();
    // The recorder is emptied before the new screen opens for the first time, which must add
    // nothing. Closing and opening it again must add exactly one request.
    tutorial.steps.clear();
    second->Open(true);
    Frames(2);
    EXPECT_TRUE(tutorial.steps.empty());
    second->Close();
    second->Open(true);
    Frames(2);
    ASSERT_EQ(tutorial.steps.size(), 1u);
    EXPECT_EQ(tutorial.steps.back(), TutorialStep::WheelBasicUpgradeStart);
    second->Close();
    // The second screen is closed and destroyed before the fixture's own screen opens again, so
    // the bounce is measured with one garage left.
    engine::Destroy(fresh);
    Frames(1);
    screen->Open(true);
    Frames(2);
    // The bounce moves the arrow.
    const float y0 = arrow->_uiImageUpgradeAvailableArrow->GetRectTransform()->anchoredPosition.y;
    bool moved = false;
    // Watches up to 40 frames and stops at the first change. Comparing the heights exactly is
    // enough, as any movement proves that the animation runs.
    for (int i = 0; i < 40 && !moved; ++i) {
        Frames(1);
        moved = arrow->_uiImageUpgradeAvailableArrow->GetRectTransform()->anchoredPosition.y != y0;
    }
    EXPECT_TRUE(moved);
    Zelv::Flow::Services().tutorial = before;
}

namespace {
// The active mission's entry with that many stars.
void SetStars(int stars) {
    auto& progress = *Zelv::Data::UserProgress::Instance();
    auto m = progress.CompanyMissions.Value();
    // A new entry replaces the active mission's old one, so only its ID and its stars carry over
    // into the test; the other fields keep their defaults.
    auto entry = std::make_shared<Zelv::Data::UserMission>(progress.ActiveCompanyMissionID.Value());
    entry->Stars = stars;
    m.insert_or_assign(entry->ID, entry);
    progress.CompanyMissions.SetValue(m);
}
}  // namespace

TEST_F(GarageMenu, TheMainStateNamesThePlanetWithItsBiomeAndTheMissionWithItsStars) {
    EXPECT_EQ(screen->_planetNameText->text, TextPresets::GetLocalization("LOCATION_NAME_l1"));
    const auto location = Zelv::Data::GameLocationsManager::Instance().GetLocationByMissionID(Progress().ActiveCompanyMissionID.Value());
    ASSERT_NE(location, nullptr);
    // The icon is checked for being set before the comparison, because two empty names would also
    // be equal.
    EXPECT_FALSE(screen->_planetBiomeIcon->sprite.empty());
    EXPECT_EQ(screen->_planetBiomeIcon->sprite, Zelv::UI::SpriteHelperUI::Default().GetBiomeIconImage(location->Biome));
    auto* label = screen->_mainToPlanetSelect.Get();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->_missionName->text, TextPresets::GetLocalization(InGameText::MISSION_LABEL) + " 1");
    ASSERT_EQ(label->_starsList.size(), 3u);
    for (int stars : {0, 2, 3}) {
        SetStars(stars);
        // The stars change while the screen is open, and the label is read after closing and
        // opening it again.
        screen->Close();
        screen->Open(true);
        Frames(1);
        // With 2 stars, images 0 and 1 carry the full sprite and image 2 the empty one; with 0
        // stars all three are empty.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(label->_starsList[i]->sprite, i < stars ? label->_starSprite : label->_emptyStarSprite) << stars << " stars, star " << i;
    }
}

TEST_F(GarageMenu, TheHintButtonIsThereOnOpeningAndThenFollowsTheOpenedHints) {
    Progress().OpenedHints.SetValue({});
    screen->Close();
    screen->Open(true);
    Frames(2);
    EXPECT_TRUE(Shown(screen->_uiButtonHint.Get())) << "the first visit, no hint opened yet";
    Progress().OpenedHints.SetValue({"hint_box"});
    Frames(1);
    EXPECT_TRUE(Shown(screen->_uiButtonHint.Get()));
    // An empty list hides the button here although it was shown with an empty list at the start:
    // the change arrives while the screen is open, and only opening shows the button regardless.
    Progress().OpenedHints.SetValue({});
    Frames(1);
    EXPECT_FALSE(Shown(screen->_uiButtonHint.Get())) << "the list emptied";
    screen->Close();
    screen->Open(true);
    Frames(1);
    EXPECT_TRUE(Shown(screen->_uiButtonHint.Get())) << "every opening shows it";
}

TEST_F(GarageMenu, TheTopBarTitlesTheListsTheirBackButtonLeadsHomeAndTheBackKeyAsksToQuitInBothStates) {
    auto* barObject = engine::GameObject::Create("TopBar", screen->GetGameObject()->Parent());
    auto* bar = barObject->AddComponent<Zelv::UI::TopPanel>();
    // The bar is attached after the screen has opened, so it is read only once the tap on the
    // parts button has passed a state to it.
    manager->_topPanel = bar;

    EXPECT_FALSE(screen->TopPanelState().ShowBackButton);
    EXPECT_FALSE(screen->TopPanelState().WindowTitle.has_value());
    EXPECT_TRUE(screen->TopPanelState().ShowStarRoadButton);
    Tap(Center(screen->_partsButton.Get()));
    ASSERT_EQ(screen->ConstructorScreenState(), ConstructorScreenStateType::Parts);
    EXPECT_TRUE(bar->CurrentState().ShowBackButton);
    // The bar's state carries the title as a localization key, not as translated text.
    EXPECT_EQ(bar->CurrentState().WindowTitle.value_or(""), TextPresets::KeyOf(InGameText::PARTS));

    engine::LogCapture log;
    for (auto state : {ConstructorScreenStateType::Parts, ConstructorScreenStateType::Main}) {
        screen->SetConstructorScreenState(state);
        log.Clear();
        screen->OnBackButton();
        // The manager holds no quit window, so its log line is the evidence that the back key
        // asked for one.
        EXPECT_TRUE(log.Contains("WindowsService: Menu ID PopUpQuitGame not found")) << int(state);
        EXPECT_EQ(screen->ConstructorScreenState(), state) << "the back key leaves the state as it is";
    }

    screen->SetConstructorScreenState(ConstructorScreenStateType::Parts);
    ASSERT_TRUE(bar->CurrentState().OnBackButtonClicked);
    // The bar's button has its own callback, apart from OnBackButton: this one changes the state
    // to main, while the back key leaves it alone.
    bar->CurrentState().OnBackButtonClicked();
    EXPECT_EQ(screen->ConstructorScreenState(), ConstructorScreenStateType::Main);
    EXPECT_FALSE(bar->CurrentState().WindowTitle.has_value());
    // The bar is detached from the manager before the fixture is torn down.
    manager->_topPanel = nullptr;
}

TEST_F(GarageMenu, ClosingHidesTheBackdropAndTheCardsStopCountingIntoTheirLists) {
    ASSERT_NE(screen->BackgroundWindow(), nullptr);
    auto* section = screen->SectionOf(kWheel);
    ASSERT_NE(section, nullptr);
    auto* card = section->Card(kWheel);
    ASSERT_NE(card, nullptr);
    screen->Close();
    EXPECT_FALSE(screen->BackgroundWindow()->GetGameObject()->ActiveSelf());
    // Closing drops the section's subscription to the card. After opening again there is exactly
    // one, so repeated visits do not make a card count twice.
    EXPECT_EQ(card->OnCountUpdate.Count(), 0u);
    screen->Open(true);
    Frames(1);
    EXPECT_TRUE(screen->BackgroundWindow()->GetGameObject()->ActiveSelf());
    EXPECT_EQ(card->OnCountUpdate.Count(), 1u);
}

TEST_F(GarageMenu, APackagePressMovesUntilReleasedAndItsCardScalesBackWhenThePointerLeaves) {
    auto* mover = screen->_uiContainerTasks->AvailablePackages()[0]->PartMover();
    ASSERT_NE(mover, nullptr);
    auto& events = eui::EventSystem::Instance();
    const Vector2 at = Center(mover);
    // The tap is released 29 units to the side and the card springs back; released 30 units up it
    // stays at 1.15, unless the pointer left it first.
    struct Case {
        const char* what;
        Vector2 release;     // from the press
        bool leave;          // the pointer leaves the card before the release
        float scale;         // the card's scale after the release
    } cases[] = {
        {"a tap", {29, 0}, false, 1.f},
        {"a moved release keeps the pressed look", {0, 30}, false, 1.15f},
        {"leaving the card", {0, 30}, true, 1.f},
    };
    for (const Case& c : cases) {
        events.PointerDown(0, at);
        Frames(1);
        EXPECT_TRUE(mover->IsMoving().Value()) << c.what;
        // The card grows over a short animation, and 0.2 seconds is enough for it to reach 1.15.
        Seconds(0.2);
        EXPECT_NEAR(mover->GetTransform()->LocalScale().x, 1.15f, 0.01f) << c.what;
        if (c.leave) {
            // The exit is sent to the card directly with empty event data, without moving the
            // pointer itself.
            eui::PointerEventData exit;
            mover->OnPointerExit(exit);
            Seconds(0.2);
        }
        // The release lands inside the list panel so nothing is pulled out.
        events.PointerUp(0, at + c.release);
        Frames(1);
        EXPECT_FALSE(mover->IsMoving().Value()) << c.what;
        Seconds(0.2);
        EXPECT_NEAR(mover->GetTransform()->LocalScale().x, c.scale, 0.01f) << c.what;
        // A moved release leaves the card enlarged, so this exit brings it back to its normal size
        // before the next case presses it.
        eui::PointerEventData exit;
        mover->OnPointerExit(exit);
        Seconds(0.2);
    }
}

}  // namespace garage_screen_test
