// Every scene and template the catalogue names builds with the game's registered components:
// no unknown type, field or broken reference anywhere in the shipped content.
#include "core/flow/Boot.h"
#include "progression/consent/ConsentWindows.h"
#include "progression/missions/MissionsWindow.h"
#include "progression/missions/PlanetCarousel.h"
#include "progression/upgrade/PartUpgradeWindow.h"
#include "rewards/GiftCodePopUp.h"
#include "progression/pilot/PilotWardrobe.h"
#include "progression/settings/SettingsWindow.h"
#include "ui/FlowBridge.h"
#include "ui/widgets/Widgets.h"
#include "engine/base/Paths.h"
#include "engine/content/Catalogue.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Scene.h"
#include "engine/kernel/Template.h"
#include "engine/services/Preferences.h"
#include "race/audio/AudioManager.h"
#include "rover/construction/RoverConstructor.h"
#include "rover/race/Register.h"
#include "progression/tutorial/TutorialManager.h"
#include "screens/garage/GarageScreen.h"
#include "race/replay/ReplaySystem.h"
#include "race/track/TrackObjects.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Addresses of the shipped catalogue whose names end with the suffix and whose file exists.
std::vector<std::string> ShippedAddresses(const std::string& suffix) {
    // Reads every file of the catalogue folder and gathers the matching addresses. An address
    // named in two files would be listed twice.
    std::vector<std::string> out;
    const auto dir = engine::paths::ContentDir() / "catalogue";
    for (const auto& part : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(part.path());
        // With exceptions off, a file that isn't valid JSON gives a discarded value, which is no
        // object, so the next line skips it.
        auto doc = nlohmann::json::parse(in, nullptr, false);
        if (!doc.is_object() || !doc.contains("entries")) continue;
        for (auto& [address, entry] : doc["entries"].items())
            if (address.ends_with(suffix) && engine::content::ResolveAddress(address)) out.push_back(address);
    }
    // A directory is walked in no fixed order; sorting gives the same test order on every machine.
    std::sort(out.begin(), out.end());
    return out;
}

// Each test starts with an empty loop, preferences held in memory and the component types of the
// game's parts registered. A scene that uses a type not registered here would fail to build, so a
// new group of components needs its registration in this list.
class ShippedContent : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::Loop::Reset();
        Zelv::Flow::RegisterComponents();
        Zelv::Audio::RegisterAudioComponents();
        Zelv::RegisterConstructionComponents();
        Zelv::Physics::RegisterRaceComponents();
        Zelv::UI::RegisterComponents();
        Zelv::UI::RegisterConsentWindows();
        Zelv::UI::RegisterMissionsComponents();
        Zelv::UI::RegisterSettingsComponents();
        Zelv::UI::RegisterPilotComponents();
        Zelv::PlanetParallax::RegisterCarouselComponents();
        Zelv::Upgrade::RegisterPartWindows();
        Zelv::UI::RegisterGiftCodePopUp();
        Zelv::Garage::RegisterGarageComponents();
        Zelv::Tutorial::RegisterTutorialComponents();
        Zelv::UI::RegisterWidgetComponents();
        Zelv::Track::RegisterTrackComponents();
        Zelv::ReplaySystem::RegisterReplayComponents();
    }
    void TearDown() override {
        engine::Loop::Reset();
        engine::Preferences::Close(false);
    }
};

TEST_F(ShippedContent, EverySceneBuilds) {
    auto scenes = ShippedAddresses(".scene");
    // Without this an empty catalogue would let the loop below run zero times and the test pass.
    ASSERT_FALSE(scenes.empty());
    for (const auto& address : scenes) {
        // Built but not activated: no game logic runs, yet every object, field and reference is read.
        auto op = engine::SceneManager::LoadSceneAsync(address, engine::LoadSceneMode::Additive, false);
        // The load advances with the frames, so the test runs up to ten of them and stops early at
        // 0.9, the progress it accepts as built for a scene that is not activated.
        for (int i = 0; i < 10 && op->Progress() < 0.9f && !op->IsDone(); ++i) engine::Loop::Frame(1.0 / 60);
        // An expectation, not an assertion: a broken scene is reported with its address and the
        // remaining ones are still checked.
        EXPECT_TRUE(op->Error().empty()) << address << ": " << op->Error();
        EXPECT_GE(op->Progress(), 0.9f) << address;
        // Scenes are loaded additively, so without the reset each would stay in the world of the
        // next.
        engine::Loop::Reset();
    }
}

TEST_F(ShippedContent, EveryTemplateBuilds) {
    for (const auto& address : ShippedAddresses(".prefab")) {
        // Fresh for each template, so a message can't carry over from the one before.
        std::string error;
        EXPECT_NE(engine::Templates::Load(address, &error), nullptr) << address << ": " << error;
    }
}

}  // namespace
