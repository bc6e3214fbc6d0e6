#include "core/flow/Boot.h"

#include "core/flow/FlowServices.h"
#include "core/flow/GameManager.h"
#include "core/flow/GameModeManager.h"
#include "core/flow/NTP.h"
#include "core/flow/Splash.h"
#include "core/toolkit/EventCenter.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/profile/LocalService.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/content/Assets.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Scene.h"
#include "engine/kernel/Template.h"
#include "engine/services/Settings.h"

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
    // Only the exact value "1" switches it on; other values leave the setting alone. It runs
    // before the scene load so that the choice is in place when the window opens.
    if (const char* v = std::getenv("ROVER_AUTO_ACCEPT_CONSENT"); v && std::string_view(v) == "1") AutoAcceptConsent(true);
    engine::log::Info("Boot: loading the first scene");
    engine::SceneManager::LoadSceneAsync(FirstSceneAddress, engine::LoadSceneMode::Single, true, 100);
}

void AutoAcceptConsent(bool on) {
    if (auto& c = Services().consent; c.setAutoAccept) return c.setAutoAccept(on);
    auto& windows = StandInServices().windows;
    windows.autoAcceptConsent = on;
    // The flag is read only when a window opens, so one that is already open is accepted here at
    // once.
    if (on && windows.consent.isOpen) windows.AcceptConsent();
}

bool AcceptConsent() {
    if (auto& c = Services().consent; c.accept) return c.accept();
    return StandInServices().windows.AcceptConsent();
}

bool ConsentWindowOpen() {
    if (auto& c = Services().consent; c.isOpen) return c.isOpen();
    return StandInServices().windows.consent.isOpen;
}

void ResetWorld() {
    // The loop goes first, while the services and catalogues below still exist.
    engine::Loop::Reset();
    engine::MainThreadQueue::Instance().Clear();
    ResetServices();
    NTP::ResetForTests();
    GameModes::GameModeManager::SetRaceModeFactory({});
    GameManager::ResetForTestsAll();
    Data::UserProgress::Install(nullptr);
    Backend::LocalService::Reset();
    Data::GameDataLoader::ResetCatalogues();
    Brantle::Excel2Json::Export::TableHelper::Reset();
    Presets::TextPresets::Clear();
    Brantle::Event::EventCenter::ResetForTests();
    engine::content::ResetAssets();
    engine::Templates::Clear();
    engine::ClearObjectTexts();
    engine::Settings::Instance().ResetToDefaults();
    // Leaves the flow's components registered, so a scene can be loaded after a reset even without
    // Boot.
    RegisterComponents();
}

}  // namespace Zelv::Flow
