// The curtain and the loading screen, screen fitting to the aspect and the safe area, and the
// loading screen's golden images.
#include "core/toolkit/Lerp.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Screen.h"
#include "progression/consent/ConsentWindows.h"
#include "ui/Fader.h"
#include "ui/FlowBridge.h"
#include "ui/Preview.h"
#include "ui/ScreenFitting.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace Zelv::UI;
using engine::GameObject;
using engine::Vector2;

// Steps the loop at 60 frames a second and compares curtains, the loading bar, anchors and scales
// with worked-out numbers, and the loading screen with golden images. The shared fixture starts a
// fresh interface and resets the clock, screen and tweens afterwards; FaderTest adds a
// FaderController with its curtains. Components are built by hand, and where activation reads
// their fields, the object is switched on only after these are set. Time scale is global and one
// test sets it to 0, so teardown puts it back to 1.
class UiFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::StartUi();
    }
    void TearDown() override {
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        engine::ui::Screen::Reset();
        engine::Time::timeScale = 1;
    }
    static void Run(double seconds) {
        for (int i = 0, n = int(seconds * 60 + 0.5); i < n; ++i) engine::Loop::Frame(1.0 / 60);
    }
    // Creates an object with a RectTransform. A null parent makes a root object, which the tests
    // use for their canvases.
    static engine::ui::RectTransform* Rect(GameObject* parent, const char* name) {
        auto* o = GameObject::Create(name, parent);
        return o->AddComponent<engine::ui::RectTransform>();
    }
};

class FaderTest : public UiFrameworkTest {
protected:
    // Builds a controller with three plain curtains, each a CanvasGroup, and a cloud curtain of
    // two panels. All four start inactive, so a test that finds one active knows a fade switched
    // it on.
    void SetUp() override {
        UiFrameworkTest::SetUp();
        auto* root = GameObject::Create("Curtains");
        root->AddComponent<engine::ui::RectTransform>();
        root->AddComponent<engine::ui::Canvas>();
        fader = root->AddComponent<FaderController>();
        auto curtain = [&](const char* name) {
            auto* r = Rect(root, name);
            r->GetGameObject()->SetActive(false);
            return r->GetGameObject()->AddComponent<engine::ui::CanvasGroup>();
        };
        fader->_loadingScreen = curtain("Default");
        fader->_blackLoadingScreen = curtain("Black");
        fader->_whiteLoadingScreen = curtain("White");
        auto* cloud = Rect(root, "Cloud");
        fader->_cloudLoadingScreenGO = cloud->GetGameObject();
        fader->_cloudHolder1 = Rect(cloud->GetGameObject(), "Left");
        fader->_cloudHolder2 = Rect(cloud->GetGameObject(), "Right");
        cloud->GetGameObject()->SetActive(false);
    }
    FaderController* fader = nullptr;
};

// The fade lasts 0.2 seconds: after 0.1 the alpha is about half and no callback has come, and
// after 0.25 in total it is 1 with a single callback.
TEST_F(FaderTest, BlackFadesOutAndInOverAFifthOfASecond) {
    auto* black = fader->_blackLoadingScreen.Get();
    int outDone = 0, inDone = 0;
    // Records the curtain's state at the moment of the callback. Reading it after Run would only
    // show the hidden curtain and say nothing about the order.
    bool shownAtCallback = false;
    fader->FadeOut([&] { ++outDone; }, FaderTypeEnum::Black);
    EXPECT_TRUE(black->GetGameObject()->ActiveSelf());
    Run(0.1);
    EXPECT_NEAR(black->alpha, 0.5f, 0.1f);
    EXPECT_EQ(outDone, 0);
    Run(0.15);
    EXPECT_EQ(outDone, 1);
    EXPECT_FLOAT_EQ(black->alpha, 1);
    fader->FadeIn([&] { ++inDone, shownAtCallback = black->GetGameObject()->ActiveSelf(); }, FaderTypeEnum::Black);
    Run(0.25);
    EXPECT_EQ(inDone, 1);
    EXPECT_TRUE(shownAtCallback) << "the curtain is hidden after its callback";
    EXPECT_FALSE(black->GetGameObject()->ActiveSelf());
    EXPECT_FLOAT_EQ(black->alpha, 0);
}

// The fade runs on scaled time, so a full second of frames at time scale 0 moves neither the alpha
// nor the callback. Once the scale is 1 again the same fade finishes, so a pause holds it rather
// than cancelling it.
TEST_F(FaderTest, APausedGameHoldsTheFade) {
    int done = 0;
    engine::Time::timeScale = 0;
    fader->FadeOut([&] { ++done; }, FaderTypeEnum::White);
    Run(1);
    EXPECT_EQ(done, 0);
    EXPECT_FLOAT_EQ(fader->_whiteLoadingScreen->alpha, 0);
    engine::Time::timeScale = 1;
    Run(0.3);
    EXPECT_EQ(done, 1);
}

// Starts an uncover and, 0.1 seconds later, a cover of the same curtain. Each must report its end
// once, but the end of the older fade must not hide the curtain that the newer one has raised.
TEST_F(FaderTest, AnUncoverOvertakenByACoverLeavesTheCurtainUp) {
    auto* def = fader->_loadingScreen.Get();
    int inDone = 0, outDone = 0;
    fader->FadeIn([&] { ++inDone; }, FaderTypeEnum::Default);
    Run(0.1);
    fader->FadeOut([&] { ++outDone; }, FaderTypeEnum::Default);
    // Long enough for both fades to end, so a late hide by the first one would show in the checks
    // below.
    Run(0.35);
    EXPECT_EQ(inDone, 1) << "the overtaken fade still reports its end";
    EXPECT_EQ(outDone, 1);
    EXPECT_TRUE(def->GetGameObject()->ActiveSelf()) << "the screen the caller covered stays covered";
    EXPECT_FLOAT_EQ(def->alpha, 1);
}

TEST_F(FaderTest, CloudPanelsSlideByTheirAnchors) {
    int done = 0;
    fader->FadeOut([&] { ++done; }, FaderTypeEnum::Cloud);
    Run(0.5);
    auto* a = fader->_cloudHolder1.Get();
    auto* b = fader->_cloudHolder2.Get();
    // Anchors from -1 to 0 place the left panel one parent width to the left, just touching the
    // parent's edge. The right panel mirrors it from 1 to 2.
    EXPECT_NEAR(a->anchorMin.x, -1, 0.04);
    EXPECT_NEAR(a->anchorMax.x, 0, 0.04);
    EXPECT_NEAR(b->anchorMin.x, 1, 0.04);
    EXPECT_NEAR(b->anchorMax.x, 2, 0.04);
    Run(0.6);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(fader->_cloudLoadingScreenGO->ActiveSelf());
    // a panel that went away ends the fade at once, callback included
    engine::DestroyImmediate(b->GetGameObject());
    fader->FadeIn([&] { ++done; }, FaderTypeEnum::Cloud);
    // Only 3 frames, far less than the slide takes, so the second callback proves the fade ended
    // early instead of running its course.
    Run(0.05);
    EXPECT_EQ(done, 2);
}

TEST_F(UiFrameworkTest, LoadingScreenIgnoresCallsWhileHiddenAndRestartsFromZero) {
    auto* root = Rect(nullptr, "Loading")->GetGameObject();
    root->AddComponent<engine::ui::Canvas>();
    auto* screen = root->AddComponent<LoadingScreen>();
    auto* sliderObject = Rect(root, "Slider")->GetGameObject();
    auto* slider = sliderObject->AddComponent<engine::ui::Slider>();
    screen->_loadingSlider = slider;
    screen->_loadingText = Rect(root, "Caption")->GetGameObject()->AddComponent<engine::ui::Text>();
    screen->_buildVersionText = Rect(root, "Version")->GetGameObject()->AddComponent<engine::ui::Text>();
    // The component was added to an active object before its fields were set. Switching the object
    // off and on runs its activation again with everything wired, which is when the version text
    // is filled in.
    root->SetActive(false);
    root->SetActive(true);
    EXPECT_EQ(screen->_buildVersionText->text, "Version: 1.2.4");
    screen->SetLoadingProgress(0.8f);
    screen->SetLoadingText("加载游戏场景");
    // The bar takes half a second: after 0.25 it is still on its way to 0.8, and after 0.55 in
    // total it has arrived.
    Run(0.25);
    EXPECT_GT(slider->Value(), 0.1f);
    EXPECT_LT(slider->Value(), 0.8f) << "the bar moves over half a second";
    Run(0.3);
    EXPECT_NEAR(slider->Value(), 0.8f, 1e-3);
    EXPECT_EQ(screen->_loadingText->text, "加载游戏场景");
    root->SetActive(false);
    // Both calls come while the screen is inactive and must leave no trace: the caption keeps its
    // old text, and the next activation starts the bar at 0, not at 0.5 or 0.8.
    screen->SetLoadingProgress(0.5f);
    screen->SetLoadingText("ignored");
    EXPECT_EQ(screen->_loadingText->text, "加载游戏场景");
    root->SetActive(true);
    EXPECT_FLOAT_EQ(slider->Value(), 0);
}

TEST_F(UiFrameworkTest, SafeAreaWidensTheReferenceResolutionAndAnchorsContainers) {
    struct Case {
        const char* what;
        Vector2 screen;
        // In the order left, bottom, right, top.
        float insets[4];
        // A left or bottom inset counts twice, as it both moves the area's origin and shrinks its
        // size, while a right one counts once. So a left inset of 100 gives 1920 + 100 + 100 =
        // 2120, a right one of 80 gives 1920 + 80 = 2000, and a bottom one of 40 gives 1080 + 40 +
        // 40 = 1160.
        Vector2 reference;
        // The edges of the safe area as fractions of the screen: a right inset of 80 on 2400
        // leaves 2320 / 2400.
        Vector2 anchorMin, anchorMax;
    } cases[] = {
        {"the whole screen", {1920, 1080}, {0, 0, 0, 0}, {1920, 1080}, {0, 0}, {1, 1}},
        {"a left notch on a wide phone: counted in the position and the size", {2400, 1080}, {100, 0, 0, 0}, {2120, 1080}, {100.f / 2400, 0}, {1, 1}},
        {"a notch on the right and a bar at the bottom", {2400, 1080}, {0, 40, 80, 0}, {2000, 1160}, {0, 40.f / 1080}, {2320.f / 2400, 1}},
    };
    for (auto& k : cases) {
        engine::Loop::Reset();
        engine::ui::Screen::SetSizeOverride(k.screen);
        engine::ui::Screen::SetSafeAreaInsets(k.insets[0], k.insets[1], k.insets[2], k.insets[3]);
        auto* canvasObject = Rect(nullptr, "Canvas")->GetGameObject();
        canvasObject->AddComponent<engine::ui::Canvas>();
        auto* scaler = canvasObject->AddComponent<engine::ui::CanvasScaler>();
        auto* checkerObject = GameObject::Create("Checker");
        // Kept inactive until the scaler is assigned, so the checker's activation finds it.
        checkerObject->SetActive(false);
        auto* checker = checkerObject->AddComponent<ResolutionChangeChecker>();
        checker->_overlayCanvasScaler = scaler;
        checkerObject->SetActive(true);
        int changes = 0;
        // Added after the activation and still called once, so the change is reported from a later
        // frame, not from within SetActive.
        checker->SafeAreaChanged.Add([&](engine::ui::Rect) { ++changes; });
        auto* panel = Rect(canvasObject, "Panel");
        auto* keepHeight = Rect(canvasObject, "KeepHeight");
        keepHeight->anchorMin = {0.2f, 0.3f}, keepHeight->anchorMax = {0.4f, 0.6f};
        // Switched off before the container is added, so that _ignoreHeight is set before the
        // component first becomes active.
        keepHeight->GetGameObject()->SetActive(false);
        keepHeight->GetGameObject()->AddComponent<SafeAreaContainerUI>()->_ignoreHeight = true;
        panel->GetGameObject()->SetActive(false);
        panel->GetGameObject()->AddComponent<SafeAreaContainerUI>();
        // Gives the checker a frame to measure the area before the containers wake up.
        engine::Loop::Frame(1.0 / 60);
        panel->GetGameObject()->SetActive(true);
        keepHeight->GetGameObject()->SetActive(true);
        engine::Loop::Frame(1.0 / 60);
        EXPECT_EQ(checker->CurrentReferenceResolution(), k.reference) << k.what;
        EXPECT_EQ(scaler->referenceResolution, k.reference) << k.what;
        EXPECT_EQ(changes, 1) << k.what << ": one change, then nothing while the area stays";
        EXPECT_NEAR(panel->anchorMin.x, k.anchorMin.x, 1e-5) << k.what;
        EXPECT_NEAR(panel->anchorMin.y, k.anchorMin.y, 1e-5) << k.what;
        EXPECT_NEAR(panel->anchorMax.x, k.anchorMax.x, 1e-5) << k.what;
        EXPECT_NEAR(panel->anchorMax.y, k.anchorMax.y, 1e-5) << k.what;
        EXPECT_NEAR(keepHeight->anchorMin.x, k.anchorMin.x, 1e-5) << k.what;
        // With the height ignored, only the horizontal anchors follow the safe area, and the
        // vertical ones keep the 0.3 and 0.6 set above.
        EXPECT_FLOAT_EQ(keepHeight->anchorMin.y, 0.3f) << k.what;
        EXPECT_FLOAT_EQ(keepHeight->anchorMax.y, 0.6f) << k.what;
    }
}

TEST_F(UiFrameworkTest, PanelScalerFitsTheGridBetweenTwoReferenceSizes) {
    struct Case {
        Vector2 screen;
        float scale, width;
    } cases[] = {{{1440, 1080}, 0.8469, 2267}, {{1920, 1080}, 1, 2275.6}, {{2160, 1080}, 1, 2560}};
    for (auto& k : cases) {
        engine::ui::Screen::SetSizeOverride(k.screen);
        auto* parent = Rect(nullptr, "Parent");
        parent->GetGameObject()->AddComponent<engine::ui::Canvas>();
        auto* grid = Rect(parent->GetGameObject(), "Grid");
        auto* o = grid->GetGameObject()->AddComponent<CanvasScalerOverrider>();
        o->_fitInParentRect = false;
        // Called directly, so the result can be read without running a frame.
        o->Rescale();
        EXPECT_NEAR(o->ScaleFactor, k.scale, 1e-3) << k.screen.x;
        EXPECT_NEAR(grid->sizeDelta.x, k.width, 0.1) << k.screen.x;
        EXPECT_FLOAT_EQ(grid->sizeDelta.y, 1280) << k.screen.x;
        EXPECT_FLOAT_EQ(grid->GetTransform()->LocalScale().z, 0);
    }
}

// ---- golden images of the shipped loading screen

using uitest::ExpectGolden;

TEST_F(UiFrameworkTest, LoadingScreenGoldenImages) {
    RegisterConsentWindows();
    struct Case {
        const char* name;
        int w, h;
        float left;
    } cases[] = {{"loading_1280x720", 1280, 720, 0}, {"loading_2400x1080_left_inset", 2400, 1080, 100}};
    for (auto& k : cases) {
        PreviewOptions o;
        // Only the left inset is set; the other three keep their defaults.
        o.width = k.w, o.height = k.h, o.insets[0] = k.left;
        o.show = {"Interface/CurtainCanvas/Default"};
        // Puts the screen into a fixed state for the picture, with a caption and a progress of
        // 0.6, so the image does not depend on a real load.
        o.prepare = [](GameObject* root) {
            auto* screen = root->GetComponentInChildren<LoadingScreen>();
            screen->SetLoadingText("加载游戏场景");
            screen->SetLoadingProgress(0.6f);
        };
        std::string error;
        auto image = RenderPreview(o, &error);
        ASSERT_TRUE(image) << error;
        ExpectGolden(*image, k.name);
    }
}

}  // namespace
