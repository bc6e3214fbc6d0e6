// The pop-up bases: buttons wired for one opening only, the ways back, and the switch that turns
// every button off while a pop-up is busy; the quit pop-up and the notice of a short currency.
#include "core/toolkit/TextPresets.h"
#include "engine/kernel/GameObject.h"
#include "ui/InterfaceSounds.h"
#include "ui/PopUps.h"
#include "ui/UIManager.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv::UI;
using engine::GameObject;

// Checks that pop-ups answer their buttons only while they are open, by pressing wired buttons
// directly and counting what the handlers receive. Small counting subclasses show the wiring of
// the two bases, and the quit pop-up and the shortage notice are tested as they are. Each pop-up
// is built on a canvas, given its buttons and switched off, so that its first opening starts from
// the closed state. NotEnoughTest extends the base fixture with a window manager and its own
// texts, and opens the notice through that manager.
template <class B>
B* AddButton(GameObject* parent, const char* name) {
    auto* o = GameObject::Create(name, parent);
    o->AddComponent<engine::ui::RectTransform>();
    return o->AddComponent<B>();
}

// The override only counts, so a number above the clicks made means that the button was wired more
// than once.
struct CountingApply : BasePopUpApply {
    int applies = 0;
    void OnApplyClick() override { ++applies; }
};

// Neither override closes the pop-up, so a test has to close it itself.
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

// Opens the pop-up once for each way back. A handler left over from the first opening would make
// the second apply count 2 instead of 1.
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
        // Back to zero, so the next pass expects 1 again and the check after the loop expects 0.
        popup->applies = 0;
    }
    // Switched on directly instead of through Open, so the buttons are active again but the
    // opening that wires them has not run. A silent press then shows that closing removed the
    // handlers, not merely that the object was hidden.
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
    // Closed from code, because both ways back are switched off at this point.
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
    // Active again without an opening, as in the test above: the presses below must find no
    // handlers, so the sum stays at the 1 + 1 from the open phase.
    o->SetActive(true);
    apply->Press();
    cancel->Press();
    EXPECT_EQ(popup->applies + popup->cancels, 2);
}

// Closes the pop-up in both harmless ways first and only then confirms. The order matters, since
// once a quit has been requested the checks that nothing quit could no longer pass.
TEST_F(PopUpBasesTest, QuitAsksOnceAndOnlyOkEndsTheApplication) {
    auto* o = GameObject::Create("Quit", canvas);
    o->AddComponent<engine::ui::RectTransform>();
    auto* popup = o->AddComponent<PopUpQuitGame>();
    auto* ok = AddButton<engine::ui::Button>(o, "Ok");
    auto* cancel = AddButton<engine::ui::Button>(o, "Cancel");
    popup->_uiButtonApply = ok;
    popup->_uiButtonCancel = cancel;
    o->SetActive(false);
    struct Way {
        const char* what;
        std::function<void()> act;
    };
    for (const Way& way : {Way{"cancel", [&] { cancel->Press(); }}, Way{"the back key", [&] { popup->OnBackButton(); }}}) {
        popup->Open(true);
        // The cancel way goes through the button, while the back key is imitated by calling its
        // handler directly.
        way.act();
        EXPECT_FALSE(popup->IsActive()) << way.what << " closes the pop-up";
        EXPECT_FALSE(engine::Loop::QuitRequested()) << way.what << " does not quit";
    }
    popup->Open(true);
    ok->Press();
    EXPECT_TRUE(engine::Loop::QuitRequested());
}

// The notice through the window manager, as the card and the checkpoint offer open it.
class NotEnoughTest : public PopUpBasesTest {
protected:
    // Uses short texts of its own, so the expectations do not depend on the shipped wording. Of
    // the two proposals only one has the {0} placeholder for the amount; the other is for an
    // opening without one.
    void SetUp() override {
        PopUpBasesTest::SetUp();
        const std::string texts =
            R"({"not_enough_money": "coins short", "not_enough_crystals": "crystals short", "not_enough_keycards": "keycards short",
                "not_enough_money_x_go_to_shop": "missing {0}", "not_enough_go_to_shop": "visit the shop", "to_shop": "shop"})";
        // The same table serves as both arguments, so either one gives the test's texts.
        Zelv::Presets::TextPresets::ApplyLocalization(texts, texts);
        manager = canvas->AddComponent<UIManager>();
        manager->_topPanel = GameObject::Create("TopPanel", canvas)->AddComponent<TopPanel>();
        auto* o = GameObject::Create("NotEnough", canvas);
        o->AddComponent<engine::ui::RectTransform>();
        popup = o->AddComponent<PopUpNotEnoughResources>();
        auto text = [&](const char* name) {
            auto* t = GameObject::Create(name, o);
            t->AddComponent<engine::ui::RectTransform>();
            return t->AddComponent<engine::ui::Text>();
        };
        popup->_uiTextHeader = text("Header");
        popup->_uiTextPropose = text("Propose");
        popup->_uiButtonClose = AddButton<engine::ui::Button>(o, "Close");
        // Off once everything is wired, so the manager opens it from the closed state.
        o->SetActive(false);
        manager->_popUpApplyNotEnoughResources = popup;
    }
    void TearDown() override {
        Zelv::Presets::TextPresets::Clear();
        PopUpBasesTest::TearDown();
    }
    // Hands the config over to the manager and runs one frame, so the window is read only after
    // the loop has stepped once. A null config stands for an opening without an amount.
    void Open(std::shared_ptr<BaseWindowConfig> config) {
        manager->OpenWindow(UiWindows::PopUpNotEnoughResources, std::move(config));
        engine::Loop::Frame(1.0 / 60);
    }
    UIManager* manager = nullptr;
    PopUpNotEnoughResources* popup = nullptr;
};

// Opens the notice for 40 of each currency, then once with nothing. For crystals the header must
// be "crystals short", and the proposal must start with "missing " and hold both 40 and
// "sprite=1". Keycards come last on purpose: the empty opening must show the coins header, so a
// remembered currency would be noticed.
TEST_F(NotEnoughTest, TheShortfallIsNamedInItsOwnCurrencyAndOnlyForItsOwnOpening) {
    using Zelv::GameCurrency::CurrencyItem;
    using Zelv::GameCurrency::CurrencyTypes;
    struct Case {
        CurrencyTypes type;
        const char *header, *icon;
    };
    for (const Case& c : {Case{CurrencyTypes::COINS, "coins short", "sprite=0"}, Case{CurrencyTypes::CRYSTALS, "crystals short", "sprite=1"},
                          Case{CurrencyTypes::KEYCARDS, "keycards short", "sprite=5"}}) {
        // Emptied for each row, so the comparison below demands exactly one sound per opening.
        InterfaceSounds::Played().clear();
        Open(std::make_shared<NotEnoughResourcesWindowConfig>(CurrencyItem(40, c.type)));
        ASSERT_TRUE(popup->IsActive());
        EXPECT_EQ(popup->_uiTextHeader->text, c.header);
        const std::string& propose = popup->_uiTextPropose->text;
        // Looks only for the parts that matter, leaving the markup around the amount and the icon
        // open.
        EXPECT_TRUE(propose.starts_with("missing ") && propose.find("40") != std::string::npos && propose.find(c.icon) != std::string::npos)
            << propose;
        EXPECT_EQ(InterfaceSounds::Played(), std::vector<int>{int(InterfaceClip::IncorrectAction)});
        popup->_uiButtonClose->Press();
        EXPECT_FALSE(popup->IsActive());
    }
    // Opened without an amount (after one for 40 keycards): no stale amount, no stale currency.
    Open(nullptr);
    ASSERT_TRUE(popup->IsActive());
    // Without a config the header falls back to coins, and the proposal uses the text that has no
    // placeholder.
    EXPECT_EQ(popup->_uiTextHeader->text, "coins short");
    EXPECT_EQ(popup->_uiTextPropose->text, "visit the shop");
}

}  // namespace
