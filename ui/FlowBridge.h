#pragma once
// The interface as the game flow sees it: the loading screen, the curtain and the window manager
// behind the flow's interfaces. InstallInterface builds the interface from its template, keeps it
// for the whole run and puts the bridge into the flow's services in place of the stand-ins.
#include "core/flow/FlowServices.h"

#include <string>

namespace engine {
class GameObject;
}

namespace Zelv::UI {

inline constexpr const char* InterfaceAddress = "Assets/UI/Interface.prefab";

// Every component of the interface framework, by name (safe to call more than once).
void RegisterComponents();

// Builds the interface (nullptr, logged, when its template does not load) and installs the bridge.
// The loading picture covers the screen from then on, until the flow first fades (a cover asked for
// while it is up completes at once) or opens the first-start consent window (it is taken away).
engine::GameObject* InstallInterface(const std::string& address = InterfaceAddress);
// The flow's services back to the stand-ins' (the interface object stays).
void UninstallInterface();

// Hooks the tween engine into the frame loop once for the whole run (the interface's animations
// need it; later calls do nothing).
void EnsureTweensInLoop();

// Consent windows register their control here (they live in another library).
struct ConsentBridge {
    static inline Flow::FlowServices::ConsentControl control;
};

}  // namespace Zelv::UI
