// The top bar following the state of the current view.
#include "WidgetFixture.h"

namespace widgettest {
namespace {

using Zelv::GameCurrency::CurrencyManager;

// With both flags fixed at false, the number of targets is the one thing that can light the star
// road's shine.
struct StarTargets : Zelv::INotifier {
    int count = 0;
    bool HasNew() const override { return false; }
    bool HasFree() const override { return false; }
    int32_t TargetsCount() const override { return count; }
};

// Wires the bar by hand from bare nodes, with known balances, so the expected rows can be written
// as plain text. The canvas groups are left unset; the visibility test adds them itself.
class TopBarTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        auto* o = Node(canvas, "TopBar", {0, 0}, {1280, 100});
        bar = o->AddComponent<CurrencyTopPanel>();
        bar->_background = Node(o, "Background");
        bar->_containerBackButton = Node(o, "Back");
        bar->_containerPilotSkinsButton = Node(o, "Pilot");
        bar->_containerStarRoadButton = Node(o, "StarRoad");
        bar->_settingsButton = Node(o, "Settings");
        bar->_starRoadNewShine = Node(o, "Shine");
        bar->_starRoadBackgroundImage = Node(o, "StarRoadBack")->AddComponent<eui::Image>();
        bar->_windowNameLabel = Label(o, "Title");
        auto* row = Node(o, "Currencies");
        bar->_uiCurrencyContainer = eui::RectOf(row);
        // The row starts with this one slot, yet the default state shows three currencies, so the
        // bar makes the others. They need a tip anchor as well, which FollowsTheState checks for
        // each slot in the row.
        CurrencySlot* first = Slot(row, "Slot");
        first->_tipAnchor = first->GetGameObject()->AddComponent<UITipAnchorComponent>();
        // A child of the bar and not of the row, which is why the stars are counted apart from the
        // row's children later on.
        bar->_starsCurrencySlot = Slot(o, "Stars");
        // Reads hasProgress and stars at the time of the call, so a test can change either after
        // SetUp. Null stands for a player without star road progress.
        bar->StarRoadNotifier = [this]() -> const Zelv::INotifier* { return hasProgress ? &stars : nullptr; };
        // Balances are reached through static calls and not through the fixture, so all four are
        // set for each test. Expected texts such as COINS=120 then do not depend on a balance
        // another test changed, such as the 180 below.
        CurrencyManager::GetCurrency(CurrencyTypes::COINS).SetBalance(120, true);
        CurrencyManager::GetCurrency(CurrencyTypes::CRYSTALS).SetBalance(7, true);
        CurrencyManager::GetCurrency(CurrencyTypes::KEYCARDS).SetBalance(3, true);
        CurrencyManager::GetCurrency(CurrencyTypes::STARS).SetBalance(40, true);
    }
    // Gives the slots in the bar's own order as name and label text, for example KEYCARDS=3, so
    // one comparison covers which slots show, their order and their numbers.
    std::vector<std::string> Row() const {
        std::vector<std::string> out;
        for (CurrencySlot* s : bar->CurrencySlots())
            out.push_back(std::string(engine::EnumName(s->CurrencyType)) + "=" + s->_currencyLabel.Get()->text);
        return out;
    }
    int ActiveRowChildren() const {
        int n = 0;
        // Adds 1 for an active child and 0 for an inactive one, so slots that are kept but
        // switched off do not count.
        for (GameObject* c : bar->_uiCurrencyContainer.Get()->GetGameObject()->Children()) n += c->ActiveSelf();
        return n;
    }
    CurrencyTopPanel* bar = nullptr;
    StarTargets stars;
    bool hasProgress = true;
};

TEST_F(TopBarTest, FollowsTheState) {
    using State = TopPanel::State;
    struct Case {
        const char* what;
        State state;
        int starTargets;
        // Includes the stars slot at the end when it is shown, although it is not part of the row
        // in the hierarchy.
        std::vector<std::string> row;
        // The row's x position, -135 when shifted and -26 when the state turns ShiftCurrencies
        // off.
        float rowX;
        bool back, background, shine, starsShown, starClickBlocked;
    };
    State coinsOnly;
    coinsOnly.CurrenciesToShow = std::vector<std::string>{"COINS"};
    coinsOnly.ShiftCurrencies = false;
    coinsOnly.ShowBackButton = true;
    coinsOnly.ShowBackground = false;
    State starRoad;
    starRoad.ShowStarRoadButton = true;
    State progressOnly;
    progressOnly.ShowStarRoadProgressOnly = true;
    // In the opposite order to the default row, so the case shows that the order of the list is
    // kept.
    progressOnly.CurrenciesToShow = std::vector<std::string>{"CRYSTALS", "COINS"};
    // The cases run on one bar, so the order matters: the row goes from three slots to one, back
    // to three, then to two. The last case repeats the first to show that nothing from the earlier
    // states stays behind.
    const Case cases[] = {
        {"default", State{}, 0, {"KEYCARDS=3", "COINS=120", "CRYSTALS=7"}, -135, false, true, false, false, false},
        {"coins only, not shifted", coinsOnly, 0, {"COINS=120"}, -26, true, false, false, false, false},
        {"star road with targets", starRoad, 2, {"KEYCARDS=3", "COINS=120", "CRYSTALS=7", "STARS=40"}, -135, false, true,
         true, true, false},
        {"star progress only", progressOnly, 2, {"CRYSTALS=7", "COINS=120", "STARS=40"}, -135, false, true, false, true,
         true},
        {"back to default", State{}, 0, {"KEYCARDS=3", "COINS=120", "CRYSTALS=7"}, -135, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        // Set before SetState, so the bar finds the new count when it applies the state.
        stars.count = c.starTargets;
        bar->SetState(c.state);
        // The row's position is compared exactly, so any movement gets time to finish first.
        Frames(30);
        EXPECT_EQ(Row(), c.row) << c.what;
        EXPECT_FLOAT_EQ(bar->_uiCurrencyContainer.Get()->anchoredPosition.x, c.rowX) << c.what;
        EXPECT_EQ(bar->_containerBackButton.Get()->ActiveSelf(), c.back) << c.what;
        EXPECT_EQ(bar->_background.Get()->ActiveSelf(), c.background) << c.what;
        EXPECT_EQ(bar->_starRoadNewShine.Get()->ActiveSelf(), c.shine) << c.what;
        EXPECT_EQ(bar->_starsCurrencySlot.Get()->GetGameObject()->ActiveSelf(), c.starsShown) << c.what;
        EXPECT_EQ(bar->StarRoadClickBlocked(), c.starClickBlocked) << c.what;
        EXPECT_EQ(bar->_starRoadBackgroundImage.Get()->Enabled(), !c.state.ShowStarRoadProgressOnly) << c.what;
        // The stars entry is taken off because its slot lies outside the row. Star road with
        // targets has four entries, one of them the stars, so three active children are expected.
        const int rowSlots = int(c.row.size()) - (c.starsShown ? 1 : 0);
        EXPECT_EQ(ActiveRowChildren(), rowSlots) << c.what;
        // The last slot of the row opens its tip up and to the right, the others up.
        auto* row = bar->_uiCurrencyContainer.Get()->GetGameObject();
        // Takes the first children by index, so the slots in use must come before any that are
        // switched off. With coins alone, index 0 is also the last slot and opens up and to the
        // right.
        for (int i = 0; i < rowSlots; ++i) {
            auto* anchor = row->GetChild(i)->GetComponent<CurrencySlot>()->_tipAnchor.Get();
            ASSERT_NE(anchor, nullptr);
            EXPECT_EQ(anchor->Anchor(), i == rowSlots - 1 ? TipAnchor::UpRight : TipAnchor::Up) << c.what;
        }
    }
}

TEST_F(TopBarTest, SlotsOfTheStateAndTheirBindings) {
    TopPanel::State race;
    race.CurrenciesToShow = std::vector<std::string>{"COINS"};
    bar->SetState(race);
    // A currency the state does not list gives null and not the position of some other slot.
    EXPECT_EQ(bar->GetCurrencySlotPosition(CurrencyTypes::CRYSTALS), nullptr);
    CurrencySlot* coins = bar->GetCurrencySlotPosition(CurrencyTypes::COINS);
    ASSERT_NE(coins, nullptr);
    CurrencyManager::GetCurrency(CurrencyTypes::COINS).SetBalance(180, true);
    // The shown count may take time to reach a new balance, so 90 frames pass before 180 is
    // expected.
    Frames(90);
    EXPECT_EQ(coins->FormattedCount(), 180);

    // A new state ends the old bindings: crystals now show, coins changes reach only the new slot.
    bar->SetState(TopPanel::State{});
    // The state before this one had no crystals slot, so reaching 9 shows that the new slot was
    // bound to its currency.
    CurrencyManager::GetCurrency(CurrencyTypes::CRYSTALS).SetBalance(9, true);
    Frames(90);
    EXPECT_EQ(bar->GetCurrencySlotPosition(CurrencyTypes::CRYSTALS)->FormattedCount(), 9);

    int backs = 0;
    TopPanel::State withBack;
    withBack.OnBackButtonClicked = [&] { ++backs; };
    bar->SetState(withBack);
    bar->BackClicked();
    // The default state carries no back handler, so the second click must call nothing: the total
    // stays at 1, and a missing handler has to be tolerated.
    bar->SetState(TopPanel::State{});
    bar->BackClicked();
    EXPECT_EQ(backs, 1);
}

TEST_F(TopBarTest, UnknownCurrencyNamesAreLeftOut) {
    TopPanel::State s;
    // GOLD matches no currency, so the row is shorter by one; it does not get an empty slot or
    // stop COINS from showing.
    s.CurrenciesToShow = std::vector<std::string>{"COINS", "GOLD"};
    bar->SetState(s);
    EXPECT_EQ(Row(), std::vector<std::string>{"COINS=120"});
}

TEST_F(TopBarTest, WithoutProgressTheStarRoadStaysDefault) {
    // Makes the notifier hook return null, so the bar has to show the star road button with
    // nothing to ask for targets.
    hasProgress = false;
    TopPanel::State s;
    s.ShowStarRoadButton = true;
    bar->SetState(s);
    EXPECT_FALSE(bar->_starRoadNewShine.Get()->ActiveSelf());
    // Compared with the bar's own default and not a fixed name, so the test holds whichever sprite
    // that is.
    EXPECT_EQ(bar->_starRoadBackgroundImage.Get()->sprite, bar->_starRoadDefaultBackground);
}

// Hiding the bar hides the settings window's group with it and leaves the buttons as they were.
TEST_F(TopBarTest, SetVisibleTurnsBothGroupsAndNothingElse) {
    bar->_canvasGroup = bar->GetGameObject()->AddComponent<eui::CanvasGroup>();
    auto* settings = Node(canvas, "SettingsWindow");
    bar->_settingsWindowCanvasGroup = settings->AddComponent<eui::CanvasGroup>();
    // Turned on first, so that a SetVisible which touched the buttons would show up in the hiding
    // pass.
    bar->SetButtonsActive(true);
    // Hides first and then shows, so the second pass also proves that both groups come back from
    // 0.
    for (bool visible : {false, true}) {
        bar->SetVisible(visible);
        // The bar is hidden through its group's alpha while its object stays active, as the last
        // check of the pass requires. Switching the object off would also affect its listeners.
        EXPECT_FLOAT_EQ(bar->_canvasGroup.Get()->alpha, visible ? 1.f : 0.f);
        EXPECT_FLOAT_EQ(bar->_settingsWindowCanvasGroup.Get()->alpha, visible ? 1.f : 0.f);
        EXPECT_TRUE(bar->ButtonsActive());
        EXPECT_TRUE(bar->GetGameObject()->ActiveSelf());
    }
}

}  // namespace
}  // namespace widgettest
