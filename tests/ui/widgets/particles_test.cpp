// Interface particles: the system's emission cap and life, and the accrual effect's emission
// pacing, count conversion and homing onto its target.
#include "WidgetFixture.h"

#include "ui/widgets/Particles.h"

namespace widgettest {
namespace {

// Checks the particle system by itself and then the accrual effect that drives one system, or two
// in step. CustomEmit emits over several frames, the particles wait, and then the effect takes
// over their movement and carries them to the target before their life ends; StopAnimation ends
// the effect and clears the particles. Tests step frames or call Simulate and
// ParticlesMoveOverride directly, then read particle counts and positions. The helpers build the
// systems and the controller on the fixture's canvas.
class ParticlesTest : public WidgetTest {
protected:
    // Speed 0 leaves movement to the effect, and a life of 5 s keeps particles from dying while
    // they are being counted. The cap of 50 lies above the amounts the accrual tests ask for.
    UIParticleSystem* System(const std::string& name, Vector2 pos = {0, 0}) {
        auto* s = Node(canvas, name, pos, {10, 10})->AddComponent<UIParticleSystem>();
        s->startLifetime = 5;
        s->startSpeed = 0;
        s->maxParticles = 50;
        return s;
    }
    // The controller sits on the main system's own object. Each call makes a new target, and the
    // target member then points to the latest one. Without an underlay its reference is left
    // unset.
    AccrualParticlesControllerUI* Accrual(UIParticleSystem* main, UIParticleSystem* under = nullptr) {
        auto* a = main->GetGameObject()->AddComponent<AccrualParticlesControllerUI>();
        a->ParticleSystemTarget = main;
        if (under) a->ParticleSystemUnderlay = under;
        target = Node(canvas, "Target", {300, 200}, {20, 20});
        a->TargetTransform = target->GetTransform();
        return a;
    }
    GameObject* target = nullptr;
};

TEST_F(ParticlesTest, SystemCapAndLife) {
    auto* s = System("P");
    s->startLifetime = 0.5f;
    s->Emit(80);
    EXPECT_EQ(s->ParticleCount(), 50) << "held at the cap";
    s->Simulate(0.25f);
    EXPECT_EQ(s->ParticleCount(), 50);
    EXPECT_NEAR(s->Particles()[0].color.a, 0.5f, 1e-4) << "fades over its life";
    // 0.25 + 0.3 s is past the life of 0.5 s, so all the particles are removed.
    s->Simulate(0.3f);
    EXPECT_EQ(s->ParticleCount(), 0);
    // The lifetime given here wins over the system's startLifetime, which is still 0.5.
    s->EmitAt({3, 4}, 2.f);
    ASSERT_EQ(s->ParticleCount(), 1);
    EXPECT_FLOAT_EQ(s->Particles()[0].lifetime, 2.f);
    EXPECT_FLOAT_EQ(s->Particles()[0].position.x, 3);
}

TEST_F(ParticlesTest, AccrualEmissionPacing) {
    struct Case {
        const char* what;
        int count;
        bool oneToOne;
        bool halfCurve;  // the converter halves the amount
        double frame;
        int emitted;
    };
    const Case cases[] = {
        {"nothing for no amount", 0, true, false, 1.0 / 60, 0},
        {"one a wait with short frames", 10, true, false, 1.0 / 60, 10},
        {"several a frame with long frames; the last step may overshoot", 10, true, false, 0.1, 12},
        {"converted: 9 halves to 4.5, which rounds to the even 4", 9, false, true, 1.0 / 60, 4},
        {"one to one ignores the converter", 9, true, true, 1.0 / 60, 9},
    };
    for (const Case& c : cases) {
        auto* main = System(std::string("Main ") + c.what);
        auto* under = System(std::string("Under ") + c.what);
        auto* a = Accrual(main, under);
        if (c.halfCurve)
            a->EmitCountConverterCurve = engine::render::MinMaxCurve::FromCurve(engine::tween::AnimationCurve::Linear(0, 0, 100, 50));
        Frames(1, c.frame);  // the first step reads the frame time of the frame it starts in
        a->CustomEmit(c.count, c.oneToOne);
        // About 32 short frames or 7 long ones: time enough to emit the whole amount in these
        // cases, but too little for the homing to begin, as the IsMoveOverride check shows.
        Frames(int(0.5 / c.frame) + 2, c.frame);
        EXPECT_EQ(main->ParticleCount(), c.emitted) << c.what;
        EXPECT_EQ(under->ParticleCount(), c.emitted) << c.what << " (underlay)";
        EXPECT_FALSE(a->IsMoveOverride()) << c.what;
        a->StopAnimation();
    }
}

TEST_F(ParticlesTest, AccrualHomesOntoTheTarget) {
    auto* main = System("Main", {-200, -100});
    auto* under = System("Under", {-200, -100});
    auto* a = Accrual(main, under);
    a->MoveUnderlayParticles = true;
    // The life must outlast the 1.075 s before the homing starts, or there would be no particles
    // left to move.
    main->startLifetime = 2;
    main->shapeRadius = 40;
    a->CustomEmit(5, true);
    // The target is given relative to the main system: 300 - (-200) = 500 across and 200 - (-100)
    // = 300 up.
    EXPECT_FLOAT_EQ(a->LocalTargetPosition().x, 500);
    EXPECT_FLOAT_EQ(a->LocalTargetPosition().y, 300);
    Frames(30);  // emitted, waiting
    EXPECT_FALSE(a->IsMoveOverride());
    Frames(45);  // past 0.225 + 0.85 s
    EXPECT_TRUE(a->IsMoveOverride());
    ASSERT_EQ(main->ParticleCount(), 5);
    // A step moves each particle its distance over its remaining life times the step.
    Particle before = main->Particles()[0];
    a->ParticlesMoveOverride(0.1f);
    Particle after = main->Particles()[0];
    const float d0 = std::hypot(500 - before.position.x, 300 - before.position.y);
    const float d1 = std::hypot(500 - after.position.x, 300 - after.position.y);
    // The movement is straight at the target, so the drop in distance is the length of the step.
    // With 500 to go and 1 s of life left, a step of 0.1 s covers 50.
    EXPECT_NEAR(d0 - d1, d0 / (before.lifetime - before.age) * 0.1f, 0.05f);
    EXPECT_FLOAT_EQ(under->Particles()[0].position.x, after.position.x) << "the underlay follows";
    // A step longer than the remaining life lands exactly on the target.
    a->ParticlesMoveOverride(10.f);
    EXPECT_FLOAT_EQ(main->Particles()[0].position.x, 500);
    EXPECT_FLOAT_EQ(main->Particles()[0].position.y, 300);

    a->StopAnimation();
    EXPECT_FALSE(a->IsMoveOverride());
    EXPECT_EQ(main->ParticleCount(), 0);
    EXPECT_EQ(under->ParticleCount(), 0);
}

TEST_F(ParticlesTest, AccrualRestartStopsTheRunningOne) {
    auto* main = System("Main");
    auto* a = Accrual(main);
    a->CustomEmit(40, true);
    Frames(3);
    EXPECT_GT(main->ParticleCount(), 0);
    a->CustomEmit(2, true);
    // Half a second is far less than the particles' life of 5 s, so any left over from the first
    // emission would still be counted here.
    Frames(30);
    EXPECT_EQ(main->ParticleCount(), 2) << "the first emission was stopped and cleared";
}

}  // namespace
}  // namespace widgettest
