// What every game mode does with the garage and the race rover: construction switches the built
// rover's physics off, and a built rover with a hub is followed by the race camera and the mode's
// mileage and altitude handlers for as long as the mode lives.
#include "FlowTestSupport.h"
#include "core/flow/GameMode.h"
#include "engine/kernel/GameObject.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv;
using namespace Zelv::GameModes;

class TelemetryMode : public GameMode {
public:
    void OnMileageChanged(float m) override { mileages.push_back(m); }
    void OnAltitudeChanged(float a) override { altitudes.push_back(a); }
    std::vector<float> mileages, altitudes;
};

class GameModeBaseTest : public flowtest::FlowTest {};

TEST_F(GameModeBaseTest, ConstructionStopsTheRoverBeforeTheGridShows) {
    TelemetryMode mode;
    mode.StartConstructingRover();
    EXPECT_EQ(Stand().garage.calls, (std::vector<std::string>{"DisablePhysics", "ShowConstructor"}));
}

TEST_F(GameModeBaseTest, ABuiltRoverIsFollowedWhileTheModeLives) {
    auto mode = std::make_unique<TelemetryMode>();
    mode->BuildRealRover();  // nothing built: nothing followed
    EXPECT_FALSE(Stand().garage.mileage);
    auto* hub = engine::GameObject::Create("Hub");
    Stand().garage.hub = hub->GetTransform();
    Stand().raceWorld.calls.clear();
    mode->BuildRealRover();
    EXPECT_EQ(Stand().raceWorld.calls, std::vector<std::string>{"SetCameraTarget Race"});
    ASSERT_TRUE(Stand().garage.mileage && Stand().garage.altitude);
    Stand().garage.mileage(12.5f);
    Stand().garage.altitude(-3.f);
    EXPECT_EQ(mode->mileages, std::vector<float>{12.5f});
    EXPECT_EQ(mode->altitudes, std::vector<float>{-3.f});
    mode.reset();
    EXPECT_FALSE(Stand().garage.mileage) << "the subscriptions end with the mode";
    Stand().garage.hub = nullptr;
}

}  // namespace
