// Video and the GL driver stay up for the whole test run. Tests open and close many displays; the
// system's GL driver loses memory each time it is unloaded, which the leak checker would report
// against whichever test closed the last window.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace {
struct KeepVideoUp : ::testing::Environment {
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_GL_LoadLibrary(nullptr);
    }
};
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new KeepVideoUp);
}  // namespace
