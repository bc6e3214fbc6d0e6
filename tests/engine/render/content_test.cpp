// The shipped render content: sheets, materials, animators and the title screen build and draw.
#include "RenderTestSupport.h"

#include "engine/base/Log.h"
#include "engine/kernel/Template.h"
#include "engine/render/Animator.h"

#include <filesystem>

namespace rt {
namespace {

// Points the sprite atlas and the sorting layers at the real content, then builds the title screen
// for a Null display and looks up a controller for each entry of the animators folder. The first
// test fails on a logged warning as well as on a missing object.
class ShippedRenderContent : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        Sprites::SetAtlasDir(ROVER_ATLAS_DIR);
        SortingLayers::Set({});  // the shipped list
    }
};

TEST_F(ShippedRenderContent, TheTitleScreenBuildsAndDrawsWithoutErrors) {
    Open(1280, 720, DisplayBackend::Null);
    // Opened before the template is built, so warnings logged while building count as well as
    // those from drawing.
    LogCapture capture;
    GameObject* title = InstantiateTemplate("Title/TitleScreen");
    ASSERT_NE(title, nullptr);
    Loop::Frame(1.0 / 60);
    RenderSystem::RenderFrame();
    EXPECT_EQ(RenderSystem::LastFrame().cameras, 1);
    EXPECT_GT(RenderSystem::LastFrame().commands, 20);
    for (auto& line : capture.Lines()) EXPECT_LT(int(line.level), int(LogLevel::Warning)) << line.text;
}

TEST_F(ShippedRenderContent, EveryAnimatorControllerLoads) {
    for (auto& f : std::filesystem::directory_iterator(std::filesystem::path(ROVER_CONTENT_DIR) / "Render" / "animators")) {
        std::string name = f.path().stem().string();
        EXPECT_NE(AnimatorController::Get(name), nullptr) << name;
    }
}

}  // namespace
}  // namespace rt
