// The hints pop-up: page order, the first new hint first, paging marks hints viewed, and an empty
// list of hints.
#include "tests/screens/garage/GarageScreenFixture.h"

#include "data/profile/UserProgress.h"
#include "screens/garage/HintsPopUp.h"

namespace garage_screen_test {

using Zelv::Garage::PopUpHint;

class Hints : public GarageScreenTest {
protected:
    PopUpHint* popup = nullptr;
    void SetUp() override {
        GarageScreenTest::SetUp();
        auto* o = engine::InstantiateTemplate(Zelv::Garage::HINT_POPUP_ADDRESS, screen->GetGameObject()->Parent());
        ASSERT_NE(o, nullptr);
        popup = o->GetComponent<PopUpHint>();
        ASSERT_NE(popup, nullptr);
    }
    static Zelv::Data::UserProgress& Progress() { return *Zelv::Data::UserProgress::Instance(); }
};

TEST_F(Hints, ViewedHintsComeFirstThenNewOnesAndTheFirstNewOneOpens) {
    Progress().ViewedHints.SetValue({"hint_box"});
    Progress().OpenedHints.SetValue({"hint_box", "hint_place_wheels", "hint_energy_control"});
    popup->Open(true);
    EXPECT_EQ(PopUpHint::Pages(), (std::vector<std::string>{"hint_box", "hint_place_wheels", "hint_energy_control"}));
    EXPECT_EQ(popup->Page(), 1);
    EXPECT_TRUE(popup->_prevButton->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(popup->_nextButton->GetGameObject()->ActiveSelf());
    popup->SetHint(2);
    EXPECT_FALSE(popup->_nextButton->GetGameObject()->ActiveSelf());
    const auto& viewed = Progress().ViewedHints.Value();
    for (const char* id : {"hint_place_wheels", "hint_energy_control"})
        EXPECT_NE(std::find(viewed.begin(), viewed.end(), id), viewed.end()) << id;
    popup->SetHint(99);  // past the end stays on the last page
    EXPECT_EQ(popup->Page(), 2);
}

TEST_F(Hints, WithoutHintsThePopUpShowsAnEmptyPage) {
    Progress().ViewedHints.SetValue({});
    Progress().OpenedHints.SetValue({});
    popup->Open(true);
    EXPECT_EQ(popup->PageCount(), 0);
    EXPECT_NE(popup->_headerText->text.find("0/0"), std::string::npos);
    EXPECT_FALSE(popup->_nextButton->GetGameObject()->ActiveSelf());
    popup->SetHint(1);
    Frames(3);
}

}  // namespace garage_screen_test
