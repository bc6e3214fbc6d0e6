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
    EXPECT_TRUE(popup->_uiButtonPrev->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(popup->_uiButtonNext->GetGameObject()->ActiveSelf());
    popup->SetHint(2);
    EXPECT_FALSE(popup->_uiButtonNext->GetGameObject()->ActiveSelf());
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
    EXPECT_NE(popup->_uiTextHeader->text.find("0/0"), std::string::npos);
    EXPECT_FALSE(popup->_uiButtonNext->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(popup->_sticker->GetGameObject()->Parent()->ActiveSelf());
    popup->SetHint(1);
    Frames(3);
}

TEST_F(Hints, APageLoopsItsFramesTenASecondShowsItsStickerAndATapBesideThePanelCloses) {
    Progress().ViewedHints.SetValue({});
    Progress().OpenedHints.SetValue({"hint_box"});
    auto* badge = screen->_hintsNotificationMark.Get();
    ASSERT_NE(badge, nullptr);
    screen->RefreshNotifiers();
    EXPECT_TRUE(badge->_circle->GetGameObject()->ActiveInHierarchy());
    popup->Open(true);
    Frames(1);
    EXPECT_TRUE(popup->_sticker->GetGameObject()->Parent()->ActiveSelf());
    EXPECT_FALSE(popup->_sticker->sprite.empty());
    // The frames in the order shown over 0.65 s: six changes, round the three frames and again.
    std::vector<std::string> shown{popup->_uiImageInfo->sprite};
    for (int i = 0; i < 39; ++i) {
        Frames(1);
        if (popup->_uiImageInfo->sprite != shown.back()) shown.push_back(popup->_uiImageInfo->sprite);
    }
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
    EXPECT_EQ(shown[3], shown[0]);
    EXPECT_EQ(shown[6], shown[0]);

    // Closed by a tap beside the panel, the garage's hints badge goes: the hint has been seen.
    Tap({40, 40});
    Seconds(1);
    EXPECT_FALSE(popup->IsActive());
    // The garage stayed showing beneath the pop-up: no maximise refreshes it, its badge follows the
    // viewed hints by itself.
    Frames(1);
    EXPECT_FALSE(badge->_circle->GetGameObject()->ActiveInHierarchy());
    EXPECT_FALSE(badge->_flag->GetGameObject()->ActiveInHierarchy());
}

}  // namespace garage_screen_test
