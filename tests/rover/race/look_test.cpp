// What the special parts show of their behaviours: particles, blades and belts.
#include "RaceTestSupport.h"

#include "engine/kernel/Transform.h"
#include "rover/construction/TrackPoints.h"
#include "rover/race/NitroParts.h"
#include "rover/race/PartLooks.h"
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
        if (std::fabs(c.scaleY) > 0.1f) { EXPECT_EQ(y < 0, c.scaleY < 0); }  // the back of the blade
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

namespace racetest {

// Hits on a part within 0.15 s of the first show as one number; a total above 9 shows at once, and
// a hit that took no health shows nothing and opens no gathering.
TEST_F(RaceTest, DamageNumbersGatherHitsWithinTheMoment) {
    struct Hit {
        int frame, damage;
    };
    struct Shown {
        int frame, value;
    };
    struct Case {
        const char* name;
        std::vector<Hit> hits;
        std::vector<Shown> shown;
    } cases[] = {
        {"three hits totalling 12 show at the third", {{0, 3}, {1, 4}, {2, 5}}, {{2, 12}}},
        {"two hits totalling 7 show after the moment", {{0, 3}, {2, 4}}, {{8, 7}}},
        {"one big hit shows at once", {{0, 12}}, {{0, 12}}},
        {"hits 0.3 s apart show apart", {{0, 3}, {15, 4}}, {{8, 3}, {23, 4}}},
        {"a hit of nothing shows nothing", {{0, 0}, {5, 3}}, {{13, 3}}},
    };
    constexpr double kStep = 0.02;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Shown> shown;
        int frame = 0;
        RaceServices().damageNumbers = [&](const DamageNumberRequest& r) {
            shown.push_back({frame, r.value});
            return nullptr;
        };
        auto* go = engine::GameObject::Create("Part");
        auto* spawner = go->AddComponent<DefaultPartDamageSpawnerFX>();
        engine::Loop::Frame(kStep);
        for (frame = 0; frame < 30; ++frame) {
            for (const Hit& h : c.hits)
                if (h.frame == frame) spawner->OnDamaged(nullptr, h.damage);
            engine::Loop::Frame(kStep);
        }
        ASSERT_EQ(shown.size(), c.shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].value, c.shown[i].value);
            EXPECT_NEAR(shown[i].frame, c.shown[i].frame, 1) << "number " << i;
        }
        EXPECT_EQ(spawner->Pending(), 0);
        engine::Destroy(go);
        engine::Loop::Frame(kStep);
    }
}

}  // namespace racetest
