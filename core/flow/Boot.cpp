#include "core/flow/Boot.h"

#include "core/flow/FlowServices.h"
#include "core/flow/GameManager.h"
#include "core/flow/Splash.h"
#include "engine/base/Log.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Scene.h"

#include <cstdlib>
#include <string_view>

namespace Zelv::Flow {

void RegisterComponents() {
    engine::RegisterComponent<Splash>("Splash", [](engine::Fields<Splash>& f) {
        f.Add("TextLoading", &Splash::TextLoading).Add("Slider", &Splash::Slider);
    });
    engine::RegisterComponent<GameManager>("GameManager",
                                           [](engine::Fields<GameManager>& f) { f.Add("MainCamera", &GameManager::MainCamera); });
}

void Boot() {
    RegisterComponents();
    if (const char* v = std::getenv("ROVER_AUTO_ACCEPT_CONSENT"); v && std::string_view(v) == "1") AutoAcceptConsent(true);
    engine::log::Info("Boot: loading the first scene");
    engine::SceneManager::LoadSceneAsync(FirstSceneAddress, engine::LoadSceneMode::Single, true, 100);
}

void AutoAcceptConsent(bool on) {
    auto& windows = StandInServices().windows;
    windows.autoAcceptConsent = on;
    if (on && windows.consent.isOpen) windows.AcceptConsent();
}

bool AcceptConsent() { return StandInServices().windows.AcceptConsent(); }

bool ConsentWindowOpen() { return StandInServices().windows.consent.isOpen; }

}  // namespace Zelv::Flow
