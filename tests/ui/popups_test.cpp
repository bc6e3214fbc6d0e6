// The pop-up bases: buttons wired for one opening only, the ways back, and the switch that turns
// every button off while a pop-up is busy.
#include "engine/kernel/GameObject.h"
#include "ui/PopUps.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv::UI;
using engine::GameObject;

template <class B>
B* AddButton(GameObject* parent, const char* name) {
    auto* o = GameObject::Create(name, parent);
    o->AddComponent<engine::ui::RectTransform>();
    return o->AddComponent<B>();
}

struct CountingApply : BasePopUpApply {
    int applies = 0;
    void OnApplyClick() override { ++applies; }
};

struct CountingSelect : BasePopUpSelect {
    int applies = 0, cancels = 0;
    void OnApplyClick() override { ++applies; }
    void OnCancelClick() override { ++cancels; }
};

class PopUpBasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::StartUi();
        canvas = uitest::MakeCanvas();
    }
    void TearDown() override { engine::Loop::Reset(); }
    GameObject* canvas = nullptr;
};

TEST_F(PopUpBasesTest, ApplyAndBothWaysBackAreWiredForOneOpeningAtATime) {
    auto* o = GameObject::Create("PopUp", canvas);
    o->AddComponent<engine::ui::RectTransform>();
    auto* popup = o->AddComponent<CountingApply>();
    auto* apply = AddButton<ApplyAnimatedButtonWithGrayscale>(o, "Apply");
    auto* back = AddButton<engine::ui::Button>(o, "Back");
    auto* background = AddButton<engine::ui::Button>(o, "Background");
    popup->_uiButtonApply = apply;
    popup->_uiButtonBack = back;
    popup->_uiButtonBackgroundBack = background;
    o->SetActive(false);

    for (auto* way : {back, background}) {
        popup->Open(true);
        ASSERT_TRUE(popup->IsActive());
        apply->Press();
        EXPECT_EQ(popup->applies, 1) << "one apply per click, however often the pop-up opened before";
        way->Press();
        EXPECT_FALSE(popup->IsActive()) << way->Name() << " closes the pop-up";
        popup->applies = 0;
    }
    o->SetActive(true);  // a closed pop-up's buttons answer nothing
    apply->Press();
    EXPECT_EQ(popup->applies, 0);

    // Busy: every button is off and the apply button does not animate; the next opening turns them on.
    o->SetActive(false);
    popup->Open(true);
    popup->SetInteractiveButton(false);
    EXPECT_FALSE(apply->IsInteractable());
    EXPECT_FALSE(apply->_needAnimate);
    EXPECT_FALSE(back->IsInteractable());
    EXPECT_FALSE(background->IsInteractable());
    apply->Press();
    back->Press();
    EXPECT_EQ(popup->applies, 0);
    EXPECT_TRUE(popup->IsActive());
    popup->Close();
    popup->Open(true);
    EXPECT_TRUE(apply->IsInteractable() && apply->_needAnimate && back->IsInteractable() && background->IsInteractable());
}

TEST_F(PopUpBasesTest, SelectRoutesApplyAndCancelWhileOpen) {
    auto* o = GameObject::Create("Select", canvas);
    o->AddComponent<engine::ui::RectTransform>();
    auto* popup = o->AddComponent<CountingSelect>();
    auto* apply = AddButton<engine::ui::Button>(o, "Apply");
    auto* cancel = AddButton<engine::ui::Button>(o, "Cancel");
    popup->_uiButtonApply = apply;
    popup->_uiButtonCancel = cancel;
    o->SetActive(false);
    popup->Open(true);
    apply->Press();
    cancel->Press();
    EXPECT_EQ(popup->applies, 1);
    EXPECT_EQ(popup->cancels, 1);
    EXPECT_TRUE(popup->IsActive()) << "the base's cancel leaves closing to the pop-up";
    popup->Close();
    o->SetActive(true);
    apply->Press();
    cancel->Press();
    EXPECT_EQ(popup->applies + popup->cancels, 2);
}

}  // namespace
