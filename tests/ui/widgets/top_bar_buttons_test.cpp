// The top bar's buttons: back, pilot wardrobe, star road (blocked in progress-only mode) and the
// settings toggle with its icon.
#include "WidgetFixture.h"

#include "ui/ViewUI.h"
#include "ui/widgets/Layouts.h"

namespace widgettest {
namespace {

using Zelv::Flow::UiWindows;

// Stands in for the window system with two hooks, so the buttons are tested without real windows
// apart from a plain settings one.
class TopBarButtonsTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        bar = BuildTopBar(canvas);
        auto* so = Node(canvas, "SettingsWindow");
        so->SetActive(false);
        settings = so->AddComponent<WindowUI>();
        // Records the id of each request but opens just the settings window; other ids get null,
        // so the bar must cope with a window that did not come.
        bar->OpenWindowHook = [this](UiWindows id) -> WindowUI* {
            opened.push_back(id);
            if (id == UiWindows::Settings) settings->Open(true);
            return id == UiWindows::Settings ? settings : nullptr;
        };
        // A lookup is not an opening, so it leaves the record alone.
        bar->FindWindowHook = [this](UiWindows id) -> WindowUI* { return id == UiWindows::Settings ? settings : nullptr; };
    }
    // Invokes the button's event directly, without the pointer or raycasts, so it tests the
    // listeners and not what covers the button.
    static void Click(const engine::Ref<GameObject>& o) { o.Get()->GetComponentInChildren<eui::Button>()->onClick.Invoke(); }
    CurrencyTopPanel* bar = nullptr;
    WindowUI* settings = nullptr;
    std::vector<UiWindows> opened;
};

TEST_F(TopBarButtonsTest, ButtonsFollowTheState) {
    int backs = 0;
    struct Case {
        const char* what;
        bool progressOnly;
        std::vector<UiWindows> opened;
    };
    const Case cases[] = {
        {"star road opens its window", false, {UiWindows::StarRoad}},
        {"progress only: the star road does nothing", true, {}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the progress-only case can expect an empty list after the star
        // road was opened before it.
        opened.clear();
        TopPanel::State s;
        s.ShowBackButton = s.ShowStarRoadButton = s.ShowSettingsButton = true;
        s.ShowStarRoadProgressOnly = c.progressOnly;
        s.OnBackButtonClicked = [&] { ++backs; };
        bar->SetState(s);
        Click(bar->_containerStarRoadButton);
        EXPECT_EQ(opened, c.opened) << c.what;
    }
    // SetState has run twice by now, each time with a back handler. One click must still count 1,
    // so the second state replaces the first handler.
    Click(bar->_containerBackButton);
    EXPECT_EQ(backs, 1);
    bar->PilotClicked();
    EXPECT_EQ(opened.back(), UiWindows::PilotInfo);

    // Inactive, the bar takes no clicks; active again, each button acts once.
    bar->GetGameObject()->SetActive(false);
    bar->GetGameObject()->SetActive(true);
    // A listener added again without the old one being removed would make this 3.
    Click(bar->_containerBackButton);
    EXPECT_EQ(backs, 2);
}

TEST_F(TopBarButtonsTest, SettingsTogglesAndItsIconFollows) {
    TopPanel::State s;
    s.ShowSettingsButton = true;
    bar->SetState(s);
    auto* icon = bar->_uiCerrentSettingsImg.Get();
    // Repeated rounds reveal listeners that pile up, which a single open and close would not show.
    for (int round = 0; round < 3; ++round) {
        Click(bar->_settingsButton);
        EXPECT_TRUE(settings->IsActive()) << round;
        EXPECT_EQ(icon->sprite, "TopBar/close") << round;
        // No frames run between the click and the checks, so the window must be off and the icon
        // changed as soon as the click returns.
        Click(bar->_settingsButton);
        EXPECT_FALSE(settings->GetGameObject()->ActiveSelf()) << round;
        EXPECT_EQ(icon->sprite, "TopBar/settings") << round;
    }
    // However often it was clicked, the window's close is watched once.
    EXPECT_EQ(settings->OnCloseFinished.Count(), 1u);
}

}  // namespace
}  // namespace widgettest
