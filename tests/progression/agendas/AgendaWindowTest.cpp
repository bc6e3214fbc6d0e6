// The agenda window over the board: the order of its rows, what a row shows, where the chests sit,
// what a chest's bubble lists, the countdown and the week's end while it is open.
#include "AgendaFixture.h"

#include "core/toolkit/TextPresets.h"
#include "engine/ui/RectTransform.h"
#include "progression/agendas/AgendaWindow.h"
#include "tests/ui/WidgetTestSupport.h"

namespace agendatest {
namespace {

using Zelv::UI::AgendaView;
using Zelv::UI::AgendaWindow;

constexpr const char* kTexts = R"({"agenda_name_entergame":"Enter","agenda_name_completemission":"Finish",
"agenda_name_fullhealth":"Intact","agenda_name_timemission":"Fast","agenda_details_entergame":"enter {0}",
"agenda_details_completemission":"finish {0}","agenda_details_fullhealth":"intact {0}",
"agenda_details_timemission":"{0} in {1} s","agenda_reset_time":"reset in {0}d {1}h {2}m {3}s","reward":"Reward","daily_gift":"Gifts","get":"Get","go":"Go",
"locked":"Locked"})";

class WindowTest : public AgendaTest {
protected:
    void SetUp() override {
        AgendaTest::SetUp();
        uitest::StartWidgets();
        Zelv::Presets::TextPresets::ApplyLocalization(kTexts, kTexts);
        window = AgendaWindow::Build(uitest::MakeCanvas());
    }
    void TearDown() override {
        uitest::StopWidgets();
        Zelv::Presets::TextPresets::Clear();
        AgendaTest::TearDown();
    }
    void Open(const AgendaSaveData& board) {
        Store(board.ToJson());
        Restart();
        window->GetGameObject()->SetActive(true);
        window->Open(true);
        engine::Loop::RunFrames(1, 1.0 / 60);
    }
    std::vector<int> Rows() const {
        std::vector<int> out;
        for (auto* v : window->Items()) out.push_back(v->AgendaID());
        return out;
    }
    AgendaWindow* window = nullptr;
};

TEST_F(WindowTest, RowsGoClaimableActiveLockedClaimedEachBySortNumber) {
    // rows 1-4 are on l1 (missions unlocked), 9 and 10 on l3 (locked); SortNum follows the id
    missions = {"l1_m1", "l1_m2", "l1_m3", "l1_m4"};
    Open({kStart, {10, 4, 9, 3, 2, 1}, {4, 2, 1}, {4}, {}, 1});
    EXPECT_EQ(Rows(), (std::vector<int>{1, 2, 3, 9, 10, 4}));
    for (auto [id, priority] : {std::pair{1, 1}, {3, 2}, {9, 3}, {4, 4}})
        EXPECT_EQ(AgendaWindow::GetSortPriority({id, id != 3 && id != 9, id == 4}), priority) << id;
    const auto* claimable = window->Items()[0];
    EXPECT_TRUE(claimable->ButtonClaim->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(claimable->ButtonGoCanvasGroup->ActiveSelf());
    EXPECT_EQ(claimable->_title->text, "Enter");  // an EnterGame row is shown like the others
    EXPECT_TRUE(window->Items()[2]->ButtonGoCanvasGroup->ActiveSelf());
    EXPECT_TRUE(window->Items()[3]->UnlockMissionTips->ActiveSelf());
    EXPECT_TRUE(window->Items()[5]->_checkMark->ActiveSelf());
    EXPECT_EQ(window->Items()[4]->_description->text, "finish l3_m2");  // no mission catalogue here
}

TEST_F(WindowTest, RowCurrencyIsTheFirstPaidOneOrNothing) {
    Open({kStart, {4, 3}, {}, {}, {}, 1});
    // row 4 pays a keycard and coins, row 3 coins and crystals
    ASSERT_EQ(Rows(), (std::vector<int>{3, 4}));
    EXPECT_NE(window->Items()[0]->_currency->text.find("100"), std::string::npos);
    EXPECT_NE(window->Items()[1]->_currency->text.find("1"), std::string::npos);
    EXPECT_EQ(window->Items()[1]->_currency->text.find("100"), std::string::npos);
    // a row that pays nothing writes no amount, even in a pooled row that showed one
    auto* row = const_cast<AgendaView*>(window->Items()[0]);
    auto& tables = X::TableHelper::AllTables();
    auto& agenda = const_cast<X::TableAgenda&>(tables.FindTableAgendaById(3));
    const auto saved = agenda;
    agenda.Coins = agenda.Crystals = agenda.Keycard = 0;
    row->SetCom({3, false, false});
    agenda = saved;
    EXPECT_EQ(row->_currency->text, "");
}

TEST_F(WindowTest, ChestsSitAtTheirShareOfTheMedalsAndTheBubbleListsCrystalsFirst) {
    Open({kStart, {1, 2, 3, 4}, {}, {}, {}, 1});  // 85 medals on the board
    const float width = engine::ui::RectOf(window->_giftSlider->GetGameObject())->Size().x;
    ASSERT_EQ(window->GiftItems().size(), 6u);
    EXPECT_FLOAT_EQ(window->CalculateGiftViewAnchoredPosition(50).x, width * 50 / 85);
    EXPECT_FLOAT_EQ(window->CalculateGiftViewAnchoredPosition(300).x, width);
    EXPECT_FLOAT_EQ(engine::ui::RectOf(window->GiftItems()[0]->GetGameObject())->anchoredPosition.x, width * 50 / 85);

    // gift 3 of set 1 holds coins and crystals
    window->ShowGiftDetail({{3, false, 150}, {0, 0, 0}});
    const auto& views = window->_agendaGiftReward->CurrencyItems();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_LT(views[1]->GetTransform()->GetSiblingIndex(), views[0]->GetTransform()->GetSiblingIndex());
    EXPECT_EQ(views[1]->_count->text, "10");  // the crystals, first among the bubble's children
    EXPECT_TRUE(window->_agendaGiftReward->GetGameObject()->ActiveSelf());

    // a bundle shown twice closes the bubble the second time
    auto* bubble = window->_agendaGiftReward.Get();
    const auto bundle = CompositeResource::Parse("r_coins 5;r_crystals 2");
    bubble->Show(bundle, {0, 0, 0});
    EXPECT_EQ(bubble->CurrencyItems().size(), 2u);
    bubble->Show(bundle, {0, 0, 0});
    EXPECT_FALSE(bubble->GetGameObject()->ActiveSelf());

    // a claim fills the bar to the medals in half a second
    Board().CompleteAgenda(1);
    Board().ClaimAgendaReward(1);
    engine::Loop::RunFrames(40, 1.0 / 60);
    EXPECT_FLOAT_EQ(window->_giftSlider->NormalizedValue(), 10.f / 85);
    EXPECT_EQ(window->_medalsCount->text, "10");

    // an empty board puts every chest at the start
    Open({kStart, {}, {}, {}, {}, 1});
    EXPECT_FLOAT_EQ(window->CalculateGiftViewAnchoredPosition(50).x, 0);
}

TEST_F(WindowTest, CountdownIsLocalisedAndTheWeekEndsWhileOpen) {
    EXPECT_EQ(AgendaWindow::CountdownText(2 * 86400 + 3 * 3600 + 4 * 60 + 5.7f), "reset in 2d 3h 4m 5s");
    Open({kStart, {1, 2}, {1}, {1}, {}, 1});
    now = kStart + kWeek - 1;
    engine::Loop::RunFrames(1, 1.0 / 60);
    EXPECT_EQ(window->TxtCountTime->text, "reset in 0d 0h 0m 1s");
    now += 1;
    engine::Loop::RunFrames(1, 1.0 / 60);
    EXPECT_EQ(Board().SaveData().StartTimeStamp, now);  // replaced while the window is open
    EXPECT_TRUE(Board().SaveData().TaskClaims.empty());
    EXPECT_EQ(window->Items().size(), Board().SaveData().Agendas.size());
    engine::Loop::RunFrames(1, 1.0 / 60);
    EXPECT_EQ(window->TxtCountTime->text, "reset in 7d 0h 0m 0s");
}

}  // namespace
}  // namespace agendatest
