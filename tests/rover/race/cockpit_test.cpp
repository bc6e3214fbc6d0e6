// Cockpits: the starter lamp by day and night, the ice roof's joints and pieces, the acid roof's hits.
#include "RaceTestSupport.h"

#include "core/toolkit/Presets.h"
#include "rover/race/Cockpits.h"
#include "rover/race/PilotController.h"

namespace racetest {
namespace {

namespace LP = Zelv::Presets;

class CockpitTest : public RaceTest {
protected:
    template <typename T>
    T* Cockpit(bool withHub = true) {
        cockpit = MakePart("Cockpit", "part_cockpit", RoverPartCategories::Cockpit, 50);
        auto* go = cockpit->GetGameObject();
        go->SetActive(false);
        pilot = engine::GameObject::Create("Pilot", go)->AddComponent<PilotController>();
        auto* c = go->AddComponent<T>();
        if constexpr (requires { c->_pilotController; }) {
            c->_pilotController = pilot;
            roof = std::make_shared<FakeCollider>();
            c->_roofCollider = roof;
            auto j = std::make_shared<FakeJoint>();
            c->roofJoints = {j};
            roofJoint = j;
        }
        c->_roverPhysicsElement = cockpit;
        go->SetActive(true);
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
    TearDown();
    SetUp();
    Track().day = false;
    auto* night = Cockpit<RoverPartStarterCockpitSpecialPhysics>();
    engine::Loop::RunFrames(10, 0.1);  // half way down
    EXPECT_TRUE(night->lampAnimating);
    EXPECT_NEAR(night->lampIntensity, 0.5f, 0.01f);
    cockpit->MakePartDisabled(false);
    EXPECT_FALSE(night->lampAnimating);
    EXPECT_EQ(night->lampIntensity, 0.f);
}

TEST_F(CockpitTest, IceRoofBreaksOnItsJointThePilotCountsHalfASecondLater) {
    auto* ice = Cockpit<RoverPartIceCockpitSpecialPhysics>();
    std::vector<std::shared_ptr<FakeBody>> pieces;
    for (float x : {-1.f, 1.f}) {
        auto b = std::make_shared<FakeBody>();
        b->position = {x, 0};
        pieces.push_back(b);
        ice->brokenPieces.push_back(b);
        ice->brokenPieceColliders.push_back(std::make_shared<FakeCollider>());
    }
    engine::Loop::Frame(0.02);  // Start: the roof joints get their strength
    EXPECT_EQ(roofJoint->breakForce, cockpit->Durability());
    EXPECT_TRUE(pilot->PilotIgnoreCollisions());
    ice->OnCockpitJointBreak(std::make_shared<FakeJoint>());  // another joint: nothing
    EXPECT_FALSE(ice->RoofBroken());
    ice->OnCockpitJointBreak(roofJoint);
    EXPECT_TRUE(ice->RoofBroken());
    EXPECT_FALSE(roof->enabled);
    EXPECT_EQ(ice->currentSprite, "broken");
    for (auto& p : pieces) {
        EXPECT_NEAR(p->impulse.Magnitude(), 3.f, 1e-5);
        EXPECT_GT(p->impulse.x * p->position.x, 0);
    }
    // The pieces never touch the rover.
    auto* firstCollider = static_cast<FakeCollider*>(ice->brokenPieceColliders[0].get());
    EXPECT_NE(std::find(firstCollider->ignored.begin(), firstCollider->ignored.end(), cockpit->PartMainCollider.get()),
              firstCollider->ignored.end());
    engine::Loop::RunFrames(20, 0.02);
    EXPECT_TRUE(pilot->PilotIgnoreCollisions());
    engine::Loop::RunFrames(10, 0.02);
    EXPECT_FALSE(pilot->PilotIgnoreCollisions());
}

TEST_F(CockpitTest, CheckpointWithABrokenRoofStartsUnprotected) {
    Track().checkpoint = CheckpointSaveData{};
    Track().checkpoint->IceCockpitRoofBroken = true;
    Track().checkpoint->PartsHealth["Cockpit"] = 50;
    auto* ice = Cockpit<RoverPartIceCockpitSpecialPhysics>();
    EXPECT_TRUE(ice->RoofBroken());
    engine::Loop::RunFrames(30, 0.02);
    EXPECT_FALSE(pilot->PilotIgnoreCollisions());
}

TEST_F(CockpitTest, AcidRoofTakesThreeHitsApartAndMirrorsWhatHitsIt) {
    auto* acid = Cockpit<RoverPartAcidCockpitSpecialPhysics>();
    auto stone = std::make_shared<FakeBody>();
    stone->velocity = {2, -4};
    struct Hit {
        int layer;
        float wait;  // seconds before the hit
        int health;
        const char* sprite;
    };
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
    EXPECT_EQ(Sounds().effects, (std::vector<int>{431, 432, 432}));
    // Three rebounds, each mirrored about the normal and 1.5 times as fast.
    EXPECT_NEAR(stone->velocity.x, 2 * 1.5f * 1.5f * 1.5f, 1e-4);
    EXPECT_NEAR(stone->velocity.y, 4 * 1.5f * 1.5f * 1.5f, 1e-4);  // three flips of -4
}

}  // namespace
}  // namespace racetest
