#pragma once
// Renders one interface layout at a chosen screen size and safe area into an image, with the
// software renderer and no window: the layout preview tool and the golden-image tests use it.
#include "engine/window/Texture.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace Zelv::UI {

struct PreviewOptions {
    std::string address = "Assets/UI/Interface.prefab";
    int width = 1280, height = 720;
    float insets[4] = {0, 0, 0, 0};  // safe-area insets in pixels: left, bottom, right, top
    std::vector<std::string> show;   // object paths to activate ("Interface/CurtainCanvas/Default")
    std::vector<std::string> hide;   // object paths to deactivate
    std::string window;              // a window id name to open, e.g. "GDPR"
    float seconds = 1;               // frames run before the picture (animations settle)
    bool drawWorld = false;          // draw the cameras' world under the interface
    // Runs after the layout is built and before the frames (tests set texts, states).
    std::function<void(engine::GameObject* root)> prepare;
};

// The picture, or nullopt with *error set (unknown layout, object or window).
std::optional<engine::Image> RenderPreview(const PreviewOptions& options, std::string* error = nullptr);

}  // namespace Zelv::UI
