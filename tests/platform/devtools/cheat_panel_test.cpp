// The cheat panel: the tap burst that opens it, the pad's check against the salted secret with its
// growing wait, and the currency page's amount rules.
#include "data/catalogue/GameSetting.h"
#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Preferences.h"
#include "engine/services/Settings.h"
#include "engine/ui/Screen.h"
#include "platform/devtools/CheatPanel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Zelv::Cheat;
using Zelv::Data::GameSetting;

class CheatPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::Settings::Json secrets = engine::Settings::Json::object();
        secrets["password_admin"] = engine::Settings::MakeDeveloperSecret("QA42", "salt-admin", 10);
        ASSERT_TRUE(engine::Settings::Instance().Set("developerConsoleSecrets", secrets));
        GameSetting::Reset();
        // These callbacks capture the fixture, as does the toast hook, so they must not be called
        // after the test object is gone; TearDown resets GameSetting and clears the hook.
        GameSetting::SetCheatStore([this] { return cheat; }, [this](bool v) { cheat = v; });
        CheatHooks::toast = [this](const std::string& t) { toasts.push_back(t); };
        // The clock is set by hand and stands still, so waits can be compared exactly and pass
        // only when a test adds to it.
        engine::Time::realtimeSinceStartup = 50;
        panel = BuildCheatPanel();
        ASSERT_NE(panel, nullptr);
        panel->EnsureBuilt();
        ASSERT_NE(panel->PasswordView.Get(), nullptr);
    }
    void TearDown() override {
        engine::Loop::Reset();
        CheatHooks::toast = nullptr;
        GameSetting::Reset();
        engine::Settings::Instance().ResetToDefaults();
        engine::Time::realtimeSinceStartup = 0;
    }
    // Tap i comes at start + i * spacing, so the last one is (taps - 1) * spacing after the first:
    // 8 taps at 0.3 s span 2.1 s. The times are passed in and don't use the test clock.
    void Burst(int taps, double start, double spacing, float x = 10, float y = 10) {
        for (int i = 0; i < taps; ++i) panel->OnPress(x, y, start + i * spacing);
    }
    // Clears the pad first, so characters left by an earlier step don't become part of the
    // attempt, then sends one character per key press as the pad's buttons would.
    void TypeAndEnter(const std::string& text) {
        auto* pad = panel->PasswordView.Get();
        pad->Clear();
        for (char c : text) pad->Type(std::string(1, c));
        pad->Enter();
    }
    bool cheat = false;
    std::vector<std::string> toasts;
    CheatUI* panel = nullptr;
};

TEST_F(CheatPanelTest, EightQuickTapsInTheCornerOpenThePadAndFiveTheOpenPages) {
    EXPECT_FALSE(panel->IsOn);
    Burst(7, 100, 0.2);
    EXPECT_FALSE(panel->IsOn) << "seven taps";
    // The seven taps run from 100 to 101.2. These three carry later times, but being outside the
    // corner they must not disturb the burst, so the tap at 101.5 is still the eighth, 1.5 s after
    // the first.
    Burst(3, 103, 0.1, 600, 400);  // outside the corner: neither counted nor clearing the burst
    panel->OnPress(10, 10, 101.5);
    EXPECT_TRUE(panel->IsOn) << "the eighth within 2 s of the first";
    EXPECT_GT(panel->PasswordView->ViewControl->alpha, 0.5f);
    EXPECT_LE(panel->ModifyView->ViewControl->alpha, 0.f);
    panel->SwitchOff();
    Burst(8, 200, 0.3);
    EXPECT_FALSE(panel->IsOn) << "eight taps over 2.1 s";

    cheat = true;
    // The number of taps needed is kept in the panel, so it has to be refreshed after cheat mode
    // changes behind its back.
    panel->RefreshClickTimes();
    Burst(5, 300, 0.1);
    ASSERT_TRUE(panel->IsOn);
    EXPECT_LE(panel->PasswordView->ViewControl->alpha, 0.f) << "with cheat mode on the pages open straight away";
    EXPECT_GT(panel->ModifyView->ViewControl->alpha, 0.5f);
}

TEST_F(CheatPanelTest, ThePadChecksTheSaltedSecretExactlyAndWaitsAfterWrongTries) {
    Burst(8, 100, 0.1);
    ASSERT_TRUE(panel->IsOn);
    auto* pad = panel->PasswordView.Get();
    pad->Enter();
    EXPECT_TRUE(toasts.empty()) << "nothing typed, nothing checked";
    EXPECT_EQ(pad->TxtPassword->text, "");
    pad->Type("Q");
    EXPECT_EQ(pad->TxtPassword->text, "*") << "the display shows asterisks";

    TypeAndEnter("qa42");  // another case is another password
    EXPECT_EQ(toasts.back(), "password not correct !");
    EXPECT_DOUBLE_EQ(pad->WaitLeft(), 2.0) << "a wrong try makes the next one wait";
    TypeAndEnter("QA42");
    EXPECT_FALSE(cheat) << "refused while waiting, even when right";
    EXPECT_EQ(toasts.back(), "please wait 2 s");
    // Just past the 2 s wait. The refused attempt did not lengthen it, and the next wrong try
    // leads to 4 s, not 8, so a refusal doesn't count as a wrong try.
    engine::Time::realtimeSinceStartup += 2.1;
    TypeAndEnter("QA4");
    EXPECT_DOUBLE_EQ(pad->WaitLeft(), 4.0) << "the wait doubles";
    // Three attempts were entered, but only "qa42" and "QA4" were checked and found wrong; the one
    // made while waiting got a different message.
    EXPECT_EQ(std::count(toasts.begin(), toasts.end(), "password not correct !"), 2);
    engine::Time::realtimeSinceStartup += pad->WaitLeft() + 0.1;
    TypeAndEnter("QA42");
    EXPECT_TRUE(cheat);
    EXPECT_EQ(toasts.back(), "password  correct !");
    EXPECT_GT(panel->ModifyView->ViewControl->alpha, 0.5f) << "a right password turns the open pad into the pages";
    // The login itself lowers the number of taps needed; the test makes no RefreshClickTimes call
    // here.
    EXPECT_EQ(CheatUI::_CheckTimes, CheatUI::CHECK_COUNT_CHEAT_ON);
}

TEST(CheatStars, ATotalIsSpreadThreeAMissionAndTheRestOnTheFirst) {
    const std::vector<std::string> three{"a", "b", "c"};
    using Stars = std::vector<std::pair<std::string, int32_t>>;
    // Each mission takes up to three stars in order, and what is left goes to the first: 10 gives
    // 3, 3, 3 with 1 over, so "a" ends with 4. With 5 the second gets the remaining 2 and the
    // third none.
    EXPECT_EQ(CheatCurrencyContent::SpreadStars(three, 10), (Stars{{"a", 4}, {"b", 3}, {"c", 3}}));
    EXPECT_EQ(CheatCurrencyContent::SpreadStars(three, 5), (Stars{{"a", 3}, {"b", 2}, {"c", 0}}));
    EXPECT_EQ(CheatCurrencyContent::SpreadStars(three, 0), (Stars{{"a", 0}, {"b", 0}, {"c", 0}}));
    // Without missions there is no first one to take the rest, so the result is empty whatever the
    // total.
    EXPECT_TRUE(CheatCurrencyContent::SpreadStars({}, 7).empty());
}

TEST_F(CheatPanelTest, TheCurrencyPageRefusesAnAmountPastTheIntegerRange) {
    cheat = true;
    panel->RefreshClickTimes();
    Burst(5, 100, 0.1);
    auto* page = panel->ModifyView->CurrencyContent.Get();
    ASSERT_NE(page, nullptr);
    // One more than the largest 32-bit signed value, 2147483647. The page accepts all ten digits
    // and refuses only on Submit, keeping the text, so one Backspace leaves 214748364.
    for (char c : std::string("2147483648")) page->TypeDigit(c - '0');
    page->Submit();
    ASSERT_FALSE(toasts.empty());
    EXPECT_NE(toasts.back().find("2147483647"), std::string::npos) << "told, not silent";
    page->Backspace();
    EXPECT_EQ(page->TxtCount->text, "214748364");
    for (int i = 0; i < 4; ++i) page->Next();
    EXPECT_EQ(page->CurrentCurrency, 0) << "next cycles the four currencies";
}

}  // namespace
