#pragma once
// Checks of an interface layout beyond what loading it checks: every window id the manager knows
// maps to exactly one window object, window object names are unique (the parent rule compares
// them), windows opened with force carry a canvas group and a view animation, every sprite an image
// names exists, a layout root reachable by the manager holds a canvas with a raycaster, the top bar
// has a currency row, and the busy icon shows when it is switched on while the screen is blocked.
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace Zelv::UI {

// The problems found, each naming the object path; empty when the layout is sound.
std::vector<std::string> CheckInterface(const engine::GameObject* root);

}  // namespace Zelv::UI
