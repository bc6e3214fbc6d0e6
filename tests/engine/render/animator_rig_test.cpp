// The animator and the virtual-camera rig.
#include "RenderTestSupport.h"

#include "engine/base/Log.h"
#include "engine/render/Animator.h"
#include "engine/render/CameraRig.h"

namespace rt {
namespace {

class AnimatorTest : public RenderTest {
protected:
    // The sprite renderer is added before the animator, and the controller is set last, on a
    // complete object. The test can then read both the state and the sprite it drives.
    Animator* Make(const std::string& controller) {
        auto* go = GameObject::Create("Animated");
        go->AddComponent<SpriteRenderer>()->sprite = SpriteRef("T/red");
        auto* a = go->AddComponent<Animator>();
        a->SetController(AnimatorController::Get(controller));
        return a;
    }
};

TEST_F(AnimatorTest, ShippedControllersDriveTheirStatesFromParameters) {
    auto* battery = Make("SpeedPackBattery");
    ASSERT_NE(battery->Controller(), nullptr);
    EXPECT_EQ(battery->CurrentState(), "Normal");
    battery->SetBool("_isBonusEnergyActive", true);
    // Setting a parameter is followed by a short Advance before the state is checked, as the
    // transition is expected during the step.
    battery->Advance(0.02f);
    EXPECT_EQ(battery->CurrentState(), "Bonus");
    // 0.02 s plus 0.28 s brings the clip to about 0.3 s, the moment the expected scale belongs to.
    battery->Advance(0.28f);
    EXPECT_NEAR(battery->GetTransform()->LocalScale().x, 1.06f, 0.01f) << "property clip at 0.3 s";
    EXPECT_LT(battery->GetComponent<SpriteRenderer>()->color.g, 200);
    battery->SetBool("_isBonusEnergyActive", false);
    battery->Advance(0.02f);
    EXPECT_EQ(battery->CurrentState(), "Normal");

    auto* turbine = Make("Turbine");
    turbine->SetTrigger("Impulse");
    turbine->Advance(0.02f);
    EXPECT_EQ(turbine->CurrentState(), "Shake");
    EXPECT_FALSE(turbine->GetBool("Impulse")) << "a trigger is used up by the transition it fires";
    turbine->SetTrigger("StopShake");
    turbine->Advance(0.02f);
    EXPECT_EQ(turbine->CurrentState(), "Idle");

    auto* turbo = Make("AutoTurbo");
    // The rotation is checked on this child rather than on the animated object, so it has to exist
    // before the clip is advanced.
    auto* blades = GameObject::Create("Blades", turbo->GetGameObject());
    turbo->SetInt("_direction", -1);
    turbo->Advance(0.02f);
    EXPECT_EQ(turbo->CurrentState(), "Left");
    turbo->Advance(0.125f);
    // Repeat360 wraps the angle, so a turn of -90 degrees is compared as 270.
    EXPECT_NEAR(math::Repeat360(blades->GetTransform()->LocalEulerAngles().z), 360 - 90, 1) << "speed -1 turns it backwards";

    auto* stone = Make("LevitationStone");
    // No Advance follows, so Play itself has to apply the pose at half the clip.
    stone->Play("Levitation", 0, 0.5f);
    EXPECT_NEAR(stone->GetTransform()->LocalPosition().y, 0.25f, 1e-4f) << "played from a normalised time";
}

TEST_F(AnimatorTest, ExitTimesFramesAndMistakes) {
    std::string error;
    // At 4 frames a second the opening clip shows red from 0 s, green from 0.25 s and blue from
    // 0.5 s, which is also its length. The test therefore looks for green, well inside the clip.
    // The second transition has no condition and depends on its exit time alone.
    auto c = AnimatorController::FromText("Door", R"({
        "parameters": {"open": {"type": "Bool"}},
        "states": {"Closed": {"clip": "closed"}, "Opening": {"clip": "opening"}, "Open": {"clip": "closed"}},
        "defaultState": "Closed",
        "clips": {"closed": {"length": 1, "frames": ["T/red"]},
                  "opening": {"length": 0.5, "loop": false, "frameRate": 4, "frames": ["T/red", "T/green", "T/blue"]}},
        "transitions": [{"from": "Closed", "to": "Opening", "conditions": [{"parameter": "open", "mode": "If"}]},
                        {"from": "Opening", "to": "Open", "exitTime": 1}]})", &error);
    ASSERT_NE(c, nullptr) << error;
    // The controller looked up by this name does not matter, since the next line replaces it with
    // the parsed one.
    auto* a = Make("none");
    a->SetController(c);
    a->SetBool("open", true);
    // This short step only takes the transition to Opening. The next one moves 0.26 s into the
    // clip, and 0.26 * 4 = 1.04 gives frame 1.
    a->Advance(0.01f);
    a->Advance(0.26f);
    EXPECT_EQ(a->CurrentState(), "Opening");
    EXPECT_EQ(a->GetComponent<SpriteRenderer>()->GetSprite()->Name(), "T/green") << "frame 1 at 4 frames a second";
    // 0.26 + 0.25 = 0.51 s passes the clip's 0.5 s, so exit time 1 is reached.
    a->Advance(0.25f);
    EXPECT_EQ(a->CurrentState(), "Open") << "left when the clip ended";

    LogCapture capture;
    a->SetFloat("open", 1);  // a bool, not a float
    EXPECT_TRUE(capture.ContainsSubstring("no Float parameter \"open\""));
    // An unknown state must leave the current one in place.
    a->Play("Nowhere");
    EXPECT_EQ(a->CurrentState(), "Open");

    // Each text holds one mistake, so the message found can be tied to it.
    struct Bad { const char* json; const char* message; } bad[] = {
        {R"({"states": {"A": {"clip": "missing"}}})", "no clip missing"},
        {R"({"states": {"A": {}}, "transitions": [{"to": "B", "exitTime": 1}]})", "unknown state B"},
        {R"({"states": {"A": {}}, "transitions": [{"to": "A"}]})", "neither conditions nor an exit time"},
        {R"({"clips": {"c": {"tracks": [{"property": "skew", "curve": [[0, 1]]}]}}})", "\"skew\" cannot be animated"},
        {R"({"clips": {"c": {"frames": ["T/none"]}}})", "no sprite T/none"},
    };
    for (auto& b : bad) {
        // A fresh string for each case, so that an earlier message cannot satisfy the search.
        std::string e;
        EXPECT_EQ(AnimatorController::FromText("Bad", b.json, &e), nullptr) << b.json;
        EXPECT_NE(e.find(b.message), std::string::npos) << e;
    }
}

class Rig : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // These tests check camera numbers and read no pixels, so the Null backend is enough. The
        // 320 by 180 size matters all the same: its 16:9 shape is part of the expected positions
        // below.
        Open(320, 180, DisplayBackend::Null);
        cam = MakeCamera(5);
        brain = cam->GetGameObject()->AddComponent<CameraBrain>();
        target = GameObject::Create("Target")->GetTransform();
    }
    VirtualCamera* MakeVcam(int priority, float size = 5) {
        auto* v = GameObject::Create("Vcam")->AddComponent<VirtualCamera>();
        v->priority = priority;
        v->follow = target;
        v->orthographicSize = size;
        // Without damping the camera reaches its place in one step; a test that wants lag sets its
        // own value.
        v->damping = {0, 0};
        return v;
    }
    Vector2 CamPos() const {
        Vector3 p = cam->GetTransform()->Position();
        return {p.x, p.y};
    }
    Camera* cam;
    CameraBrain* brain;
    Transform* target;
};

TEST_F(Rig, TheHighestPriorityLeadsAndChangesBlendOrCut) {
    auto* wide = MakeVcam(10, 8);
    brain->Step(0.02f);
    EXPECT_EQ(brain->ActiveCamera(), wide);
    EXPECT_FALSE(brain->IsBlending()) << "the first camera is a cut";
    EXPECT_FLOAT_EQ(cam->orthographicSize, 8);

    // Set before the new camera exists, so that the step which first sees the higher priority uses
    // this blend.
    brain->defaultBlend = {CameraBlendStyle::EaseInOut, 1};
    auto* close = MakeVcam(20, 4);
    close->screenPosition = {0.5f, 0.5f};
    // Half of the one-second blend: ease in-out is at 0.5 there, so the size is 8 + (4 - 8) * 0.5
    // = 6.
    brain->Step(0.5f);
    EXPECT_EQ(brain->ActiveCamera(), close);
    EXPECT_TRUE(brain->IsBlending());
    EXPECT_NEAR(cam->orthographicSize, 6, 0.01f) << "halfway through an ease in-out";
    // 0.5 + 0.6 = 1.1 s, past the end of the blend.
    brain->Step(0.6f);
    EXPECT_FALSE(brain->IsBlending());
    EXPECT_FLOAT_EQ(cam->orthographicSize, 4);

    // With a cut in place, losing the leader has to show the other camera's full size after a
    // single step.
    brain->defaultBlend = {CameraBlendStyle::Cut, 0};
    close->SetEnabled(false);
    brain->Step(0.02f);
    EXPECT_EQ(brain->ActiveCamera(), wide);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 8);
}

TEST_F(Rig, FollowWithDampingLookAheadScreenPositionAndConfiner) {
    auto* v = MakeVcam(10);
    v->damping = {0.5f, 0};
    // The first camera is a cut, so this step settles it at the origin. Moving the target before
    // it would hide the damping.
    brain->Step(0.02f);
    target->SetPosition({10, 2, 0});
    brain->Step(0.02f);
    EXPECT_GT(CamPos().x, 0.1f);
    EXPECT_LT(CamPos().x, 2.f) << "damped on x";
    EXPECT_NEAR(CamPos().y, 2, 1e-4f) << "not damped on y";
    // 100 steps are 2 s, four times the damping value, which leaves less than 0.01 of the way.
    for (int i = 0; i < 100; ++i) brain->Step(0.02f);
    EXPECT_NEAR(CamPos().x, 10, 0.01f);

    // The target a quarter from the left: the camera sits a quarter view width to its right.
    v->screenPosition = {0.25f, 0.5f};
    v->damping = {0, 0};
    brain->Step(0.02f);
    // The view is 2 * 5 * 16 / 9 = 17.78 units wide; a quarter is 4.44, so the camera stands at
    // 14.44.
    EXPECT_NEAR(CamPos().x, 10 + 0.25f * 2 * 5 * 16.f / 9.f, 0.01f);

    // Look-ahead leads a moving target.
    v->screenPosition = {0.5f, 0.5f};
    v->lookAhead = 0.5f;
    // No smoothing, so the full speed counts at once: 0.2 units in 0.02 s is 10 a second, and half
    // a second ahead adds 5.
    v->lookAheadSmoothing = 0;
    target->SetPosition({10.2f, 2, 0});
    brain->Step(0.02f);  // 10 units a second
    EXPECT_NEAR(CamPos().x, 10.2f + 5, 0.01f);

    // Confined to a box: the view's edge stops at the box's edge.
    v->lookAhead = 0;
    // Half the view is 8.89 units wide, so the centre can go no further right than 12 - 8.89 =
    // 3.11, although the target is at 10.2. The box is larger than the view both ways, so there is
    // room for it.
    v->confiner = {{-20, -10}, {12, -10}, {12, 10}, {-20, 10}};
    brain->Step(0.02f);
    EXPECT_NEAR(CamPos().x, 12 - 5 * 16.f / 9.f, 0.01f);
}

TEST_F(Rig, NoiseShakesWithinItsAmplitudeAndStopsWithIt) {
    auto* v = MakeVcam(10);
    v->noise.amplitude = 0.3f;
    v->noise.frequency = 8;
    float maxOffset = 0, moved = 0;
    Vector2 last{0, 0};
    for (int i = 0; i < 120; ++i) {
        // The engine clock is moved by hand along with the step, as no loop runs here to advance
        // it.
        Time::time += 1.0 / 60;
        brain->Step(1.f / 60);
        Vector2 p = CamPos();
        maxOffset = std::max(maxOffset, p.Magnitude());
        // Sums the path rather than the offset, so a camera that is merely displaced does not pass
        // as shaking.
        moved += (p - last).Magnitude();
        last = p;
    }
    EXPECT_GT(moved, 0.5f) << "it shakes";
    // Full amplitude on both axes at once gives 0.3 * 1.41 = 0.42, just under the limit of 0.45.
    EXPECT_LE(maxOffset, 0.3f * 1.5f) << "within its amplitude on each axis";
    v->noise.amplitudeGain = 0;
    brain->Step(1.f / 60);
    // The target never left the origin, so the camera's position is the noise offset itself.
    EXPECT_NEAR(CamPos().Magnitude(), 0, 1e-5f);
}

}  // namespace
}  // namespace rt
