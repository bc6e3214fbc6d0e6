// What the special parts show of their behaviours: particles, blades and belts.
#include "RaceTestSupport.h"

#include "engine/kernel/Transform.h"
#include "rover/construction/TrackPoints.h"
#include "rover/race/NitroParts.h"
#include "rover/race/Propeller.h"
#include "rover/race/SpecialPartLooks.h"
#include "rover/race/Turbines.h"

#include <cmath>

namespace racetest {
namespace {

// A part object (kept inactive: only its state is read) with the behaviour T and a look below it.
template <typename T>
struct Dressed {
    RoverPhysicsElement* element = nullptr;
    T* behaviour = nullptr;
    SpecialPartLook* look = nullptr;
    engine::render::ParticleSystem* particles = nullptr;
    engine::GameObject* blade = nullptr;

    explicit Dressed(RaceTest& test, RoverPhysicsElement* e) : element(e) {
        (void)test;
        engine::GameObject* go = e->GetGameObject();
        go->SetActive(false);
        behaviour = go->AddComponent<T>();
        auto* fx = engine::GameObject::Create("Fx", go);
        particles = fx->AddComponent<engine::render::ParticleSystem>();
        blade = engine::GameObject::Create("Blade", go);
        look = fx->AddComponent<SpecialPartLook>();
        look->_particles = particles;
        look->_spin = blade;
        look->particleRate = 50;
    }
};

class PartLookTest : public RaceTest {
protected:
    RoverPhysicsElement* Part(const char* id) { return MakePart(id, id, RoverPartCategories::Turbine); }
};

TEST_F(PartLookTest, APushShowsFlameForAMomentAndTurnsTheFan) {
    Dressed<RoverPartTurboSpecialPhysics> turbo(*this, Part("turbo"));
    turbo.look->Show(0.02f);  // the first frame only learns the count
    EXPECT_FALSE(turbo.particles->emission);
    turbo.behaviour->effects.emitted += 1;
    turbo.look->Show(0.02f);
    EXPECT_TRUE(turbo.particles->emission);
    EXPECT_FLOAT_EQ(turbo.look->ShownRate(), 50);
    const float turned = turbo.blade->GetTransform()->LocalEulerAngles().z;
    EXPECT_GT(std::fabs(turned), 1.f);
    // Frames without a physics step in between keep the flame; a pause of a tenth of a second ends it.
    turbo.look->Show(0.05f);
    EXPECT_TRUE(turbo.particles->emission);
    for (int i = 0; i < 4; ++i) turbo.look->Show(0.05f);
    EXPECT_FALSE(turbo.particles->emission);
    EXPECT_EQ(turbo.look->ShownRate(), 0.f);
}

TEST_F(PartLookTest, BroomAndNitroFlamesFollowTheirState) {
    Dressed<RoverPartTurboBroomSpecialPhysics> broom(*this, Part("broom"));
    broom.look->Show(0.02f);
    broom.behaviour->boostParticles = 3;
    broom.look->Show(0.02f);
    EXPECT_TRUE(broom.particles->emission);
    Dressed<RoverPartNitroSpecialPhysics> nitro(*this, Part("nitro"));
    nitro.look->Show(0.02f);
    EXPECT_FALSE(nitro.particles->emission);  // not fired
}

TEST_F(PartLookTest, PropellerBladeIsSquashedByItsTurnAboutItsLength) {
    Dressed<RoverPartPropellerSpecialPhysics> prop(*this, Part("prop"));
    prop.look->squashBlade = true;
    struct Case {
        float angle, scaleY;
    } cases[] = {{0, 1}, {60, 0.5f}, {90, 0.08f}, {180, -1}, {240, -0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        prop.behaviour->bladeAngle = c.angle;
        prop.look->Show(0.02f);
        const float y = prop.blade->GetTransform()->LocalScale().y;
        EXPECT_NEAR(std::fabs(y), std::fabs(c.scaleY), 1e-4f);  // edge on: never thinner than a sliver
        if (std::fabs(c.scaleY) > 0.1f) EXPECT_EQ(y < 0, c.scaleY < 0);  // the back of the blade
    }
    // The wind follows the spin's speed.
    prop.behaviour->windStartSpeed = -5;
    prop.look->Show(0.02f);
    EXPECT_FLOAT_EQ(prop.look->ShownRate(), 50);
    prop.behaviour->windStartSpeed = -2.5f;
    prop.look->Show(0.02f);
    EXPECT_FLOAT_EQ(prop.look->ShownRate(), 25);
}

TEST_F(PartLookTest, BeltLineTakesTheTrackPointsAndTheTextureScroll) {
    auto* go = engine::GameObject::Create("Track");
    auto* points = go->AddComponent<ChainLine>();
    points->Positions = {{0, 0, 0}, {1, 0, 0}, {1, -1, 0}};
    points->MaterialFloats["_MainTexOffsetX"] = 0.25f;
    auto* belt = go->AddComponent<engine::render::LineRenderer>();
    auto* look = go->AddComponent<SpecialPartLook>();
    look->_belt = belt;
    look->_beltPoints = points;
    look->Show(0.02f);
    ASSERT_EQ(belt->PositionCount(), 3);
    EXPECT_FLOAT_EQ(belt->GetPosition(2).y, -1);
    EXPECT_FLOAT_EQ(belt->DrawMaterial().GetTextureOffset("_MainTex").x, 0.25f);
}

}  // namespace
}  // namespace racetest
