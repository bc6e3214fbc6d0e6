// The tap-through reward pop-up: rewards one card a tap in the order currencies, part cards, skins
// (empty ones left out), the window closing on the tap after the last, a tap during a card's
// animation, and a second configuration showing nothing of the first.
#include "RewardWindowFixture.h"
#include "rewards/PopUpRewardWindow.h"

namespace {

using namespace rewardwindow_test;
using Zelv::UI::ExpRewardWindowConfig;
using Zelv::UI::PopUpRewardWindow;

class PopUpRewardTest : public RewardWindowTest {
protected:
    PopUpRewardWindow* popup = nullptr;
    void SetUp() override {
        RewardWindowTest::SetUp();
        popup = PopUpRewardWindow::Build(canvas);
    }
    static std::shared_ptr<ExpRewardWindowConfig> Config(std::vector<Zelv::UI::CurrencyUIAdapter> currencies,
                                                         std::vector<Zelv::UI::PartCardUIAdapter> cards, std::vector<std::string> skins) {
        auto c = std::make_shared<ExpRewardWindowConfig>();
        c->BaseRewards.CurrencyRewards = std::move(currencies);
        c->BaseRewards.PartRewards = std::move(cards);
        for (auto& s : skins) c->BaseRewards.SkinsInfo.emplace_back(s);
        return c;
    }
    // The kind of the reward on show: 'c'urrency, part 'p'ard, 's'kin, or '-' for none.
    char Shown() const {
        const auto& r = popup->Shown();
        if (!r) return '-';
        if (std::holds_alternative<Zelv::UI::CurrencyUIAdapter>(*r)) return 'c';
        if (std::holds_alternative<Zelv::UI::PartCardUIAdapter>(*r)) return 'p';
        return 's';
    }
    void Tap() { popup->_uiButtonTapToContinue->Press(); }
};

TEST_F(PopUpRewardTest, OneCardATapInOrderThenTheWindowCloses) {
    popup->SetWindowConfig(Config({{CurrencyItem(0, CurrencyTypes::COINS), 10}, {CurrencyItem(50, CurrencyTypes::CRYSTALS), 3}},
                                  {{"terra_wheel_basic", 3, 0, 0, false}, {"battery", 0, 0, 0, false}}, {"pilot_a_chest"}));
    popup->Open(true);
    std::string seen(1, Shown());
    Frames(2);
    Tap();  // during the card's animation: it completes and the next one shows
    seen += Shown();
    Frames(120);
    Tap();
    seen += Shown();
    Frames(120);
    EXPECT_EQ(seen, "cps") << "coins of 0 and a part of no cards are left out";
    EXPECT_TRUE(popup->IsActive());
    Tap();
    Frames(60);
    EXPECT_FALSE(popup->IsActive());
    EXPECT_FALSE(popup->_shineAnimation.IsActive()) << "the shine stops with the window";
}

TEST_F(PopUpRewardTest, ASecondConfigurationShowsNothingOfTheFirst) {
    popup->SetWindowConfig(Config({{CurrencyItem(5, CurrencyTypes::COINS), 0}, {CurrencyItem(7, CurrencyTypes::COINS), 5}}, {}, {}));
    popup->Open(true);
    Frames(30);
    popup->Close();
    Frames(60);
    popup->SetWindowConfig(Config({}, {}, {"pilot_a_chest"}));
    popup->Open(true);
    EXPECT_EQ(Shown(), 's') << "the first configuration's second coins are not left in the queue";
    popup->OnBackButton();  // the back key advances like a tap
    Frames(60);
    EXPECT_FALSE(popup->IsActive());
}

}  // namespace
