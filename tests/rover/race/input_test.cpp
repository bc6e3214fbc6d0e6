// Race input: pedal and boost axes at their rates, the input event, level mode only.
#include "RaceTestSupport.h"

namespace racetest {
namespace {

class InputTest : public RaceTest {
protected:
    InputController* input() { return InputController::Instance(); }
    // Holds the buttons for n frames of dt; returns the pedal axis.
    float Hold(PedalButtons b, int frames, float dt = 0.05f) {
        for (int i = 0; i < frames; ++i) {
            input()->GetHorizontalForce(b, dt);
            input()->GetBoostForce(b, dt);
        }
        return input()->PedalAxis();
    }
};

TEST_F(InputTest, PedalAxisOverTime) {
    struct Case {
        const char* what;
        PedalButtons first;
        int firstFrames;
        PedalButtons then;
        int thenFrames;
        // The target is where the axis is heading, 1, -1 or 0. The axis moves at 0.8/s under one
        // pedal and 2/s on its way back: 10 gas frames of 0.05 s give 0.4, and 5 released frames
        // from 1 give 0.5.
        float axis, target;
    };
    const PedalButtons none{}, gas{true, false, false}, brake{false, true, false}, both{true, true, false};
    const Case cases[] = {
        {"gas 0.5 s", gas, 10, none, 0, 0.4f, 1},
        {"gas 1.25 s", gas, 25, none, 0, 1.f, 1},
        {"gas 3 s stays at 1", gas, 60, none, 0, 1.f, 1},
        {"brake 0.5 s", brake, 10, none, 0, -0.4f, -1},
        {"gas released from full: 0.25 s", gas, 30, none, 5, 0.5f, 0},
        {"gas released from full: 0.5 s", gas, 30, none, 10, 0.f, 0},
        {"brake at -1 then gas one frame: jumps to 0 and rises", brake, 30, gas, 1, 0.04f, 1},
        {"both pedals return at 2/s", gas, 30, both, 5, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input()->ResetAxes();
        Hold(c.first, c.firstFrames);
        // With thenFrames at 0 this runs no frame, so the axis stays as the first buttons left it.
        Hold(c.then, c.thenFrames);
        EXPECT_NEAR(input()->PedalAxis(), c.axis, 1e-4);
        EXPECT_EQ(input()->HorizontalForceTarget.Value(), c.target);
    }
}

TEST_F(InputTest, BoostAxisRisesAndFallsInAFifteenthOfASecond) {
    const PedalButtons boost{false, false, true};
    input()->GetBoostForce(boost, 1.f / 30);
    EXPECT_NEAR(input()->BoostAxis(), 0.5f, 1e-5);
    input()->GetBoostForce(boost, 1.f / 30);
    EXPECT_NEAR(input()->BoostAxis(), 1.f, 1e-5);
    input()->GetBoostForce({}, 1.f / 30);
    EXPECT_NEAR(input()->BoostAxis(), 0.5f, 1e-5);
}

TEST_F(InputTest, InputEventOnEveryPedalFrameAndFromTheSecondBoostFrame) {
    int raised = 0;
    InputController::OnInputPressed.Add([&] { ++raised; });
    Hold({true, false, false}, 3);
    EXPECT_EQ(raised, 3);
    raised = 0;
    // Parts the boost from the pedal press, and must raise nothing itself: the count is not
    // cleared again before the check.
    Hold({}, 1);
    Hold({false, false, true}, 1);
    EXPECT_EQ(raised, 0);
    Hold({false, false, true}, 2);
    EXPECT_EQ(raised, 2);
}

TEST_F(InputTest, FramesSampleThePedalsAndTheKeyboardOnlyInLevelMode) {
    auto& pedals = RaceStandIns().pedals;
    pedals.gas = true;
    int raised = 0;
    InputController::OnInputPressed.Add([&] { ++raised; });
    input();
    Track().mode = TrackModeValue::Menu;
    engine::Loop::RunFrames(10, 0.05);
    EXPECT_EQ(input()->HorizontalForce.Value(), 0.f);
    EXPECT_EQ(raised, 0);
    Track().mode = TrackModeValue::Level;
    engine::Loop::RunFrames(10, 0.05);
    // 0.5 s at 0.8/s; a higher value would mean the menu frames had already moved the axis.
    EXPECT_NEAR(input()->HorizontalForce.Value(), 0.4f, 1e-4);
    EXPECT_GT(raised, 0);
}

}  // namespace
}  // namespace racetest
