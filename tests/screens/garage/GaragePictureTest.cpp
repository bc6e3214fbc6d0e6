// The garage screen drawn by the software renderer over the grid, kept as <build>/shots/garage_screen*.png.
#include "tests/screens/garage/GarageScreenFixture.h"

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/Display.h"
#include "engine/window/Texture.h"

#include <filesystem>

namespace garage_screen_test {

class GaragePicture : public GarageScreenTest {
protected:
    std::unique_ptr<engine::Display> display;
    void SetUp() override {
        engine::DisplayOptions options;
        options.backend = engine::DisplayBackend::Surface;
        std::string error;
        display = engine::Display::Open(options, &error);
        ASSERT_NE(display, nullptr) << error;
        display->SetClearColor(engine::Color::Hex(0x5da9e9));
        engine::render::RenderSystem::SetRenderer(&display->GetRenderer());
        GarageScreenTest::SetUp();
        auto* cam = engine::GameObject::Create("GarageCamera");
        cam->GetTransform()->SetPosition({0, 0, -10});
        cam->AddComponent<engine::render::Camera>()->orthographicSize = 7.2f;
    }
    void TearDown() override {
        GarageScreenTest::TearDown();
        engine::render::RenderSystem::SetRenderer(nullptr);
        display.reset();
    }
    std::filesystem::path Shoot(const std::string& name) {
        Frames(2);
        display->GetRenderer().Clear(engine::Color::Hex(0x5da9e9));
        engine::render::RenderSystem::RenderFrame();
        auto dir = std::filesystem::path(ROVER_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        auto file = dir / (name + ".png");
        EXPECT_TRUE(display->GetRenderer().SaveScreenshot(file.string()));
        return file;
    }
};

TEST_F(GaragePicture, TheMainAndPartsStatesDraw) {
    // Without the mission's crate the play button is grey; with it, green.
    auto refused = engine::Image::LoadPng(Shoot("garage_screen_no_crate"));
    ASSERT_TRUE(refused);
    engine::Color play = refused->At(1043, 670);
    EXPECT_LT(std::abs(int(play.g) - int(play.r)), 12) << int(play.r) << " " << int(play.g) << " " << int(play.b);
    Place("pp_terra_crate", 0, -2.5f);
    Seconds(0.5);
    auto main = engine::Image::LoadPng(Shoot("garage_screen_main"));
    ASSERT_TRUE(main);
    play = main->At(1043, 670);
    EXPECT_GT(play.g, play.r + 40) << int(play.r) << " " << int(play.g) << " " << int(play.b);
    // The grid plate is dark at the top of the grid.
    const engine::Color plate = main->At(640, 720 - 520);
    EXPECT_LT(plate.r + plate.g + plate.b, 3 * 110) << int(plate.r) << " " << int(plate.g) << " " << int(plate.b);
    Tap(Center(screen->_partsButton.Get()));
    Seconds(0.5);
    auto parts = engine::Image::LoadPng(Shoot("garage_screen_parts"));
    ASSERT_TRUE(parts);
}

TEST_F(GaragePicture, TheFirstLaunchsPlayTipAndTheHandPointerDraw) {
    ASSERT_NE(Zelv::Garage::EnsureTipManager(screen->GetGameObject()->Parent()), nullptr);
    // Without the crate, play shows where it comes from: the hand mid-way from the task list.
    Tap(Center(screen->_uiButtonPlay.Get()));
    Seconds(0.2 + 0.7 + 0.5);
    auto pointing = engine::Image::LoadPng(Shoot("garage_screen_hand"));
    const Vector2 hand = screen->HandPointer()->PointerPosition();
    ASSERT_TRUE(pointing);
    // Just below and right of the fingertip lies the white glove.
    const engine::Color glove = pointing->At(int(hand.x) + 4, 720 - int(hand.y) + 14);
    EXPECT_GT(glove.r + glove.g + glove.b, 3 * 200) << int(glove.r) << " " << int(glove.g) << " " << int(glove.b);
    Seconds(2);
    Place("pp_terra_crate", 0, -2.5f);
    Seconds(1);
    ASSERT_TRUE(screen->_playBubbleTip->IsShowing());
    auto tip = engine::Image::LoadPng(Shoot("garage_screen_tip"));
    ASSERT_TRUE(tip);
    // The bubble is light, over the dark backdrop left of the play button's top.
    const auto play = screen->_uiButtonPlay->GetComponent<eui::RectTransform>()->WorldBounds();
    const engine::Color bubble = tip->At(int(play.Center().x) - 60, 720 - int(play.yMax()) - 50);
    EXPECT_GT(bubble.r + bubble.g + bubble.b, 3 * 180) << int(bubble.r) << " " << int(bubble.g) << " " << int(bubble.b);
}

// The parts button with its upgrade arrow, once the starter wheel's cards pay for a level.
TEST_F(GaragePicture, ThePartsButtonShowsItsUpgradeArrow) {
    auto& progress = *Zelv::Data::UserProgress::Instance();
    auto cards = progress.PartCards.Value();
    if (auto* c = cards.Find("part_terra_wheel_basic"))
        (*c)->SetValue(1000);
    else
        cards["part_terra_wheel_basic"] = std::make_shared<engine::rx::ReactiveProperty<int32_t>>(1000);
    progress.PartCards.SetValue(cards);
    screen->SetConstructorScreenState(Zelv::Garage::ConstructorScreenStateType::Main);
    ASSERT_TRUE(screen->PartsUpgradeArrowRunning());
    Seconds(0.2);
    ASSERT_TRUE(engine::Image::LoadPng(Shoot("garage_screen_upgrade_arrow")));
}

}  // namespace garage_screen_test
