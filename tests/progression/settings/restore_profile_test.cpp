// The restore-profile window over the shipped interface data: the other account's wallet as its
// own entries (unknown ids left out), the panels its buttons switch, and nothing changed by either answer.
#include "tests/progression/missions/MissionsFixture.h"

#include "core/toolkit/TextFormatter.h"
#include "engine/kernel/Template.h"
#include "progression/settings/RestoreProfileWindow.h"
#include "progression/settings/SettingsWindow.h"
#include "ui/FlowBridge.h"
#include "ui/widgets/Widgets.h"

namespace missions_test {

using Zelv::Backend::SubclassCurrency;
using Zelv::GameCurrency::CurrencyTypes;
using Zelv::UI::RestoreProfileWindow;

TEST(RestoreProfileWallet, OnlyCoinsCrystalsAndKeycardsInTheWalletsOrderAndUnknownIdsLeftOut) {
    struct Case {
        const char* name;
        std::vector<SubclassCurrency> wallet;
        std::vector<std::pair<CurrencyTypes, int>> shown;
    };
    // Ids match as whole words whatever their case, so "coins; drop" is left out although it
    // begins with a known id. A negative count becomes 0 but keeps its entry.
    const Case cases[] = {
        {"order kept, case ignored", {{"crystals", 7}, {"Coins", 1200}, {"KEYCARDS", 3}},
         {{CurrencyTypes::CRYSTALS, 7}, {CurrencyTypes::COINS, 1200}, {CurrencyTypes::KEYCARDS, 3}}},
        {"other currencies dropped", {{"stars", 40}, {"xmas_bell", 2}, {"coins", 5}}, {{CurrencyTypes::COINS, 5}}},
        {"unknown and empty ids", {{"gold", 9}, {"", 1}, {"coins; drop", 2}, {"keycards", 4}}, {{CurrencyTypes::KEYCARDS, 4}}},
        {"negative count", {{"coins", -5}}, {{CurrencyTypes::COINS, 0}}},
    };
    for (const auto& c : cases) {
        auto got = RestoreProfileWindow::GetAnotherAccountCurrency(c.wallet);
        // The sizes are compared with an ASSERT because the loop indexes c.shown by the length of
        // got.
        ASSERT_EQ(got.size(), c.shown.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i]->Type(), c.shown[i].first) << c.name;
            EXPECT_EQ(got[i]->RealBalance(), c.shown[i].second) << c.name;
            // An entry carries a real balance and the one its counter displays; setting just the
            // first would leave the counter showing a different number.
            EXPECT_EQ(got[i]->BarBalance(), c.shown[i].second) << c.name << ": the counter shows the balance";
        }
    }
}

class Restore : public MissionsTest {};

TEST_F(Restore, PanelsFollowTheButtonsAndNeitherAnswerTouchesThePlayer) {
    Zelv::UI::RegisterComponents();
    Zelv::UI::RegisterWidgetComponents();
    Zelv::UI::RegisterSettingsComponents();
    auto* o = engine::InstantiateTemplate(Zelv::UI::RESTORE_PROFILE_WINDOW_ADDRESS, canvas);
    ASSERT_NE(o, nullptr);
    auto* w = o->GetComponent<RestoreProfileWindow>();
    ASSERT_NE(w, nullptr);
    auto config = std::make_shared<Zelv::UI::RestoreProfileWindowConfig>();
    config->ID = "player-42";
    config->ttl_stars = 12345;
    // "gold" is not a known currency, so this wallet of two yields one entry, and one of the three
    // slots is switched on below.
    config->wallet = {{"coins", 900}, {"gold", 1}};
    w->SetWindowConfig(config);
    // Read before the window opens, so that coins credited while it opens would show up in the
    // last check as well as coins credited by a button.
    const int coinsBefore = Zelv::GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::COINS).RealBalance();
    w->Open(true);
    Seconds(0.5);
    EXPECT_EQ(w->_nameText->text, "player-42");
    // The expected text comes from the same formatter, so this checks that the window uses it, not
    // how the digits are grouped.
    EXPECT_EQ(w->_starsText->text, Zelv::Utils::TextFormatter::FormatNumber(12345)) << "in thousands groups";
    const auto& slots = w->_currencyContainer->Children();
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_TRUE(slots[0]->ActiveSelf());
    EXPECT_FALSE(slots[1]->ActiveSelf()) << "one currency shown";
    // The order is information, switch, keep. Comparing all three at once also catches a panel
    // left on beside the new one.
    auto panels = [&] {
        return std::vector<bool>{w->_informationPanel->ActiveSelf(), w->_switchPanel->ActiveSelf(), w->_keepPanel->ActiveSelf()};
    };
    EXPECT_EQ(panels(), (std::vector<bool>{true, false, false}));
    w->_switchButton->Press();
    EXPECT_EQ(panels(), (std::vector<bool>{false, true, false}));
    w->_backFromSwitchButton->Press();
    // The close button does not close the window from here: it brings up the keep panel, and
    // confirming there is what closes it.
    w->_closeButton->Press();
    EXPECT_EQ(panels(), (std::vector<bool>{false, false, true}));
    w->_confirmKeepButton->Press();
    // Gives the closing time to finish before IsActive is read.
    Seconds(0.5);
    EXPECT_FALSE(w->IsActive());
    // The other account's 900 coins were only displayed; the player's own balance is the same as
    // before.
    EXPECT_EQ(Zelv::GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::COINS).RealBalance(), coinsBefore);
}

}  // namespace missions_test
