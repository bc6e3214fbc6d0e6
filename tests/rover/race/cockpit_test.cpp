// Cockpits: the starter lamp by day and night, the ice roof's joints and pieces, the acid roof's hits.
#include "engine/tween/Ease.h"
#include "RaceTestSupport.h"

#include "core/toolkit/Presets.h"
#include "rover/race/Cockpits.h"
#include "rover/race/PartLooks.h"
#include "rover/race/RoverBlackBox.h"
#include "engine/render/Light2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"

#include <functional>
#include "rover/race/PilotController.h"

namespace racetest {
namespace {

namespace LP = Zelv::Presets;

// Makes one cockpit of the type under test, with a pilot and, where that type has one, a roof. The
// handles stay in the fixture so that tests can break the roof joint or disable the part. Track
// conditions such as night or a checkpoint have to be set before Cockpit() is called.
class CockpitTest : public RaceTest {
protected:
    template <typename T>
    T* Cockpit(bool withHub = true, const std::function<void(T&)>& setup = {}) {
        cockpit = MakePart("Cockpit", "part_cockpit", RoverPartCategories::Cockpit, 50);
        auto* go = cockpit->GetGameObject();
        // Switched off until the pilot, the roof and the test's own fields are in place, because
        // the behaviour reads them when it wakes.
        go->SetActive(false);
        pilot = engine::GameObject::Create("Pilot", go)->AddComponent<PilotController>();
        auto* c = go->AddComponent<T>();
        // Compiled in only for cockpit types that have a _pilotController. For the starter cockpit
        // roof and roofJoint stay null.
        if constexpr (requires { c->_pilotController; }) {
            c->_pilotController = pilot;
            roof = std::make_shared<FakeCollider>();
            c->_roofCollider = roof;
            auto j = std::make_shared<FakeJoint>();
            c->roofJoints = {j};
            roofJoint = j;
        }
        c->_roverPhysicsElement = cockpit;
        if (setup) setup(*c);
        go->SetActive(true);
        // The hub is built once the cockpit is active, with the cockpit as its one part.
        if (withHub) hub = BuildHub(cockpit, {cockpit});
        return c;
    }
    RoverPhysicsElement* cockpit = nullptr;
    PilotController* pilot = nullptr;
    std::shared_ptr<FakeCollider> roof;
    std::shared_ptr<FakeJoint> roofJoint;
    RoverBlackBox* hub = nullptr;
};

TEST_F(CockpitTest, StarterLampRunsAtNightOnlyAndStopsWhenTheCockpitIsLost) {
    auto* day = Cockpit<RoverPartStarterCockpitSpecialPhysics>();
    engine::Loop::RunFrames(10, 0.1);
    EXPECT_FALSE(day->lampAnimating);
    EXPECT_EQ(day->lampIntensity, 0.f);
    // Resets the world by hand for the second half. The first cockpit is gone after this, so `day`
    // must not be used again.
    TearDown();
    SetUp();
    // SetUp brings back daytime, so night is chosen after it and before the cockpit is made.
    Track().day = false;
    auto* night = Cockpit<RoverPartStarterCockpitSpecialPhysics>();
    engine::Loop::RunFrames(10, 0.1);  // half way down
    EXPECT_TRUE(night->lampAnimating);
    EXPECT_NEAR(night->lampIntensity, 0.5f, 0.01f);
    cockpit->MakePartDisabled(false);
    EXPECT_FALSE(night->lampAnimating);
    EXPECT_EQ(night->lampIntensity, 0.f);
}

TEST_F(CockpitTest, StarterLampTurnsAfterHalfItsTimeWithItsEasing) {
    struct Case {
        engine::tween::EaseType ease;
        double seconds;  // of the lamp running (lampAnimationTime 2: the turn waits 1 s, lasts 4 s)
        float turn;
    };
    // At 3 s the 4 s turn has run for 2 s: linear gives half of 360, 180, and InQuad gives 0.5 *
    // 0.5 * 360 = 90. At 7 s one turn is done and the next is half way, so 360 is added: 540 and
    // 450. At 0.9 s the wait of 1 s isn't over.
    const Case cases[] = {
        {engine::tween::EaseType::Linear, 0.9, 0},     {engine::tween::EaseType::Linear, 3, 180},
        {engine::tween::EaseType::InQuad, 3, 90},      {engine::tween::EaseType::Linear, 7, 540},
        {engine::tween::EaseType::InQuad, 7, 450},  // each turn eased from where the last ended
    };
    Track().day = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        TearDown();
        SetUp();
        Track().day = false;
        auto* lamp = Cockpit<RoverPartStarterCockpitSpecialPhysics>();
        // Set after the cockpit wakes but before the first frame, which is early enough for the
        // turn to use it.
        lamp->lampEasing = c.ease;
        // Adding 0.5 rounds to the nearest frame count, as 0.9 / 0.05 could otherwise be cut to
        // 17. A linear turn moves 4.5 degrees a frame, so the tolerance of 2 would catch being one
        // frame off.
        engine::Loop::RunFrames(int(c.seconds / 0.05 + 0.5), 0.05);
        EXPECT_NEAR(lamp->lampTurn, c.turn, 2.f);
    }
}

TEST_F(CockpitTest, StarterLampAnimatesItsGlassLightsAndBeamAndLeavesThemOffWhenLost) {
    Track().day = false;
    engine::render::SpriteRenderer* glass = nullptr;
    engine::render::Light2D* light = nullptr;
    auto* lamp = Cockpit<RoverPartStarterCockpitSpecialPhysics>(true, [&](RoverPartStarterCockpitSpecialPhysics& c) {
        auto* go = engine::GameObject::Create("Lamp", c.GetGameObject());
        glass = go->AddComponent<engine::render::SpriteRenderer>();
        light = engine::GameObject::Create("Light", go)->AddComponent<engine::render::Light2D>();
        // Not 1, so the check below can tell that the lamp scales the light's own intensity: at
        // half way 2 * 0.5 gives about 1.
        light->intensity = 2;
        c.lampSprite = glass;
        c.lampLight = light;
    });
    EXPECT_EQ(int(glass->color.a), 255);
    engine::Loop::RunFrames(10, 0.1);  // half way down
    EXPECT_NEAR(glass->color.a / 255.f, lamp->lampAlpha, 0.01f);
    EXPECT_NEAR(light->intensity, 2 * lamp->lampIntensity, 1e-4);
    engine::Loop::RunFrames(20, 0.1);  // 3 s: the beam has turned half a round
    // 1 s of waiting and 2 s of a 4 s turn put the glass at 180 degrees.
    EXPECT_NEAR(std::fabs(glass->GetTransform()->LocalEulerAngles().z - 180), 0, 2.f);
    cockpit->MakePartDisabled(false);
    EXPECT_FALSE(lamp->lampLightSequence.has_value());
    EXPECT_EQ(int(glass->color.a), 0);
    EXPECT_EQ(light->intensity, 0.f);
}

TEST_F(CockpitTest, IceRoofBreaksOnItsJointThePilotCountsHalfASecondLater) {
    auto* ice = Cockpit<RoverPartIceCockpitSpecialPhysics>();
    std::vector<std::shared_ptr<FakeBody>> pieces;
    // One piece on each side of the cockpit, so the direction of the push can be told from the
    // sign of x.
    for (float x : {-1.f, 1.f}) {
        auto b = std::make_shared<FakeBody>();
        b->position = {x, 0};
        pieces.push_back(b);
        ice->brokenPieces.push_back(b);
        ice->brokenPieceColliders.push_back(std::make_shared<FakeCollider>());
    }
    // Before this frame the joint still has the fake's huge default strength.
    engine::Loop::Frame(0.02);  // Start: the roof joints get their strength
    EXPECT_EQ(roofJoint->breakForce, cockpit->Durability());
    EXPECT_TRUE(pilot->PilotIgnoreCollisions());
    // The break is matched by joint, so one that isn't among the roof joints must leave the roof
    // whole.
    ice->OnCockpitJointBreak(std::make_shared<FakeJoint>());  // another joint: nothing
    EXPECT_FALSE(ice->RoofBroken());
    ice->OnCockpitJointBreak(roofJoint);
    EXPECT_TRUE(ice->RoofBroken());
    EXPECT_FALSE(roof->enabled);
    EXPECT_EQ(ice->currentSprite, "broken");
    for (auto& p : pieces) {
        EXPECT_NEAR(p->impulse.Magnitude(), 3.f, 1e-5);
        // The product is positive only when the impulse points the same way as the piece's
        // position, that is, outwards.
        EXPECT_GT(p->impulse.x * p->position.x, 0);
    }
    // The pieces never touch the rover.
    auto* firstCollider = static_cast<FakeCollider*>(ice->brokenPieceColliders[0].get());
    EXPECT_NE(std::find(firstCollider->ignored.begin(), firstCollider->ignored.end(), cockpit->PartMainCollider.get()),
              firstCollider->ignored.end());
    // 20 frames make 0.4 s, still short of the half second; the 10 below bring it to 0.6 s.
    engine::Loop::RunFrames(20, 0.02);
    EXPECT_TRUE(pilot->PilotIgnoreCollisions());
    engine::Loop::RunFrames(10, 0.02);
    EXPECT_FALSE(pilot->PilotIgnoreCollisions());
}

TEST_F(CockpitTest, CheckpointWithABrokenRoofStartsUnprotected) {
    // The checkpoint has to exist before the cockpit is made, as the cockpit takes its state from
    // it. PartsHealth is keyed by the object's name.
    Track().checkpoint = CheckpointSaveData{};
    Track().checkpoint->IceCockpitRoofBroken = true;
    Track().checkpoint->PartsHealth["Cockpit"] = 50;
    auto* ice = Cockpit<RoverPartIceCockpitSpecialPhysics>();
    // Already true before a frame has run, with no joint broken in this test.
    EXPECT_TRUE(ice->RoofBroken());
    engine::Loop::RunFrames(30, 0.02);
    EXPECT_FALSE(pilot->PilotIgnoreCollisions());
}

TEST_F(CockpitTest, AcidRoofTakesThreeHitsApartAndMirrorsWhatHitsIt) {
    auto* acid = Cockpit<RoverPartAcidCockpitSpecialPhysics>();
    // The same stone is used for the whole series, so its velocity builds up from hit to hit.
    auto stone = std::make_shared<FakeBody>();
    stone->velocity = {2, -4};
    struct Hit {
        int layer;
        float wait;  // seconds before the hit
        int health;
        const char* sprite;
    };
    // The roof starts with 3 health. The third row comes 0.8 s after the first, past the cooldown,
    // so the layer alone makes it fail. The fourth follows at once and counts, which shows that an
    // ignored hit doesn't start a new cooldown.
    const Hit hits[] = {
        {0, 0, 2, "damaged1"},
        {0, 0.2f, 2, "damaged1"},                          // within the cooldown
        {LP::LayerPresets::RoverPhysicParts, 0.6f, 2, "damaged1"},  // the rover's own part
        {0, 0, 1, "damaged2"},
        {0, 0.6f, 0, "damaged3"},
        {0, 0.6f, 0, "damaged3"},  // broken: no more
    };
    for (const Hit& h : hits) {
        engine::Loop::RunFrames(int(h.wait / 0.02f + 0.5f), 0.02);
        acid->ProcessRoofCollision({h.layer, stone, false, {0, 0.5f}, {0, 1}});
        EXPECT_EQ(acid->RoofHealth(), h.health);
        EXPECT_EQ(acid->currentSprite, h.sprite);
    }
    EXPECT_TRUE(acid->RoofBroken());
    // One sound for each hit that counted; the ignored ones are silent.
    EXPECT_EQ(Sounds().effects, (std::vector<int>{431, 432, 432}));
    // Three rebounds, each mirrored about the normal and 1.5 times as fast.
    EXPECT_NEAR(stone->velocity.x, 2 * 1.5f * 1.5f * 1.5f, 1e-4);
    // The velocity goes from (2, -4) to (3, 6), (4.5, -9) and (6.75, 13.5). The normal is (0, 1),
    // so y changes sign each time and x doesn't, and ignored hits leave the stone alone.
    EXPECT_NEAR(stone->velocity.y, 4 * 1.5f * 1.5f * 1.5f, 1e-4);  // three flips of -4
}

TEST_F(CockpitTest, AcidRoofShowsItsDamageOnThePartAndItsDirtAndThrowsShardsWhereHit) {
    engine::render::SpriteRenderer* look = nullptr;
    RoverPartDirtFX* dirt = nullptr;
    SnowImpactParticleSystem* shards = nullptr;
    auto* acid = Cockpit<RoverPartAcidCockpitSpecialPhysics>(true, [&](RoverPartAcidCockpitSpecialPhysics& a) {
        auto* go = a.GetGameObject();
        look = engine::GameObject::Create("Look", go)->AddComponent<engine::render::SpriteRenderer>();
        dirt = go->AddComponent<RoverPartDirtFX>();
        // The dirt effect and the cockpit share one renderer, so a new damage sprite shows in
        // both.
        dirt->_mainSprite = look;
        auto* fx = engine::GameObject::Create("Shards", go);
        // Off at the start, so particles counted later come from the hits.
        fx->AddComponent<engine::render::ParticleSystem>()->playOnAwake = false;
        shards = fx->AddComponent<SnowImpactParticleSystem>();
        a._mainPartSpriteRenderer = look;
        a._roverPartDirtFX = dirt;
        a._damageParticleSystem = shards;
        a._activeSprite = std::string("Parts/roof");
        a._damagedSprite1 = std::string("Parts/roof1");
        a._damagedSprite2 = std::string("Parts/roof2");
        a._damagedSprite3 = std::string("Parts/roof3");
    });
    EXPECT_EQ(look->sprite.Address(), "Parts/roof");
    // Keyed by the health left after the hit: 1 is the state after the second hit and 0 is the
    // broken roof.
    EXPECT_EQ(acid->RoofHealthDict.at(1).first.Address(), "Parts/roof2");
    EXPECT_EQ(acid->RoofHealthDict.at(0).second, Zelv::Physics::Sounds::IceWallObstacleDestroy);
    for (const char* sprite : {"Parts/roof1", "Parts/roof2", "Parts/roof3"}) {
        // There is no body to throw back here, and the hit still costs health.
        acid->ProcessRoofCollision({0, nullptr, false, {1, 2}, {0, 1}});
        EXPECT_EQ(look->sprite.Address(), sprite);
        // 0.6 s, enough for the cooldown to end before the next hit.
        engine::Loop::RunFrames(30, 0.02);
    }
    EXPECT_EQ(shards->Played(), 3);
    EXPECT_EQ(shards->GetTransform()->Position().x, 1.f);  // at the contact
    EXPECT_GT(shards->GetComponent<engine::render::ParticleSystem>()->ParticleCount(), 0);
    // The cooldown has run out by now, so what holds the shards back is the broken roof.
    acid->ProcessRoofCollision({0, nullptr, false, {1, 2}, {0, 1}});  // broken: no more shards
    EXPECT_EQ(shards->Played(), 3);
}

}  // namespace
}  // namespace racetest
