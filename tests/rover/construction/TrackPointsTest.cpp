// The chain line, the roller followers and the ground points of belt-driven parts.
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "rover/construction/TrackPoints.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv::Physics;
using engine::GameObject;
using engine::Vector3;

// TransformGroundCaster::Raycast() gives access to one replaceable function shared by the whole
// process. It is emptied before and after each test, so that a ray result planted by one test
// can't decide where a ground point goes in the next.
class TrackPoints : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        engine::Time::Reset();
        TransformGroundCaster::Raycast() = {};
    }
    void TearDown() override {
        TransformGroundCaster::Raycast() = {};
        engine::Loop::Reset();
    }
};

TEST_F(TrackPoints, TheChainScrollsWithItsSpeedAndKeepsItsOffsetWhenStopped) {
    auto* o = GameObject::Create("Chain");
    auto* line = o->AddComponent<ChainLine>();
    auto* chain = o->AddComponent<ChainRenderer>();
    chain->_trackLineRenderer = line;
    chain->Speed = 3;
    engine::Loop::Frame(0.5);  // the first frame starts it
    engine::Loop::Frame(0.5);
    // The material value is an accumulated offset, not the speed itself: it must stay at the same
    // number once Speed is 0, although another quarter of a second passes.
    const float moved = line->MaterialFloats["_Speed"];
    EXPECT_GT(moved, 0.f);
    chain->Speed = 0;
    engine::Loop::Frame(0.25);
    EXPECT_FLOAT_EQ(line->MaterialFloats["_Speed"], moved);
}

TEST_F(TrackPoints, TheLineRunsThroughRollersTheirChildPointsAndGroundPointsInOrder) {
    auto* root = GameObject::Create("Track");
    auto point = [&](const char* name, float x) {
        auto* o = GameObject::Create(name, root);
        o->GetTransform()->SetPosition({x, 0, 0});
        return o;
    };
    GameObject* roller = point("Roller", 0);
    auto* follower = roller->AddComponent<TransformFollower>();
    // With this flag the roller gives the line its children A and B instead of its own position,
    // which is why (0, 0, 0) is absent from the expected points.
    follower->_detectChildPoints = true;
    GameObject::Create("A", roller)->GetTransform()->SetPosition({1, 1, 0});
    GameObject::Create("B", roller)->GetTransform()->SetPosition({2, 1, 0});
    // This has to come after A and B are created, since it is the call that finds them.
    ASSERT_TRUE(follower->DetectUpdate());
    GameObject* ground = point("Ground", 5);
    auto* caster = ground->AddComponent<TransformGroundCaster>();
    GameObject* hit = GameObject::Create("Hit", root);
    hit->GetTransform()->SetPosition({5, -1, 0});
    // The line takes the place of the hit point, (5, -1, 0), and not the caster's own (5, 0, 0).
    caster->_hitPoint = hit->GetTransform();
    GameObject* plain = point("Plain", 9);  // neither kind: no point

    auto* line = root->AddComponent<ChainLine>();
    auto* chain = root->AddComponent<ChainRenderer>();
    chain->_trackLineRenderer = line;
    chain->_visualPoints = {roller->GetTransform(), ground->GetTransform(), plain->GetTransform()};
    chain->UpdateTrack();
    // Two child points, one hit point and nothing for the plain object make 3. The check is an
    // ASSERT because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(line->Positions.size(), 3u);
    EXPECT_EQ(line->Positions[0], Vector3(1, 1, 0));
    EXPECT_EQ(line->Positions[1], Vector3(2, 1, 0));
    EXPECT_EQ(line->Positions[2], Vector3(5, -1, 0));
}

TEST_F(TrackPoints, AFollowerTracksItsRollerWithOffsetsAndWithoutOneStaysPut) {
    auto* roller = GameObject::Create("Roller");
    roller->GetTransform()->SetPosition({2, 3, 0});
    roller->GetTransform()->SetEulerAngles({0, 0, 30});
    auto* o = GameObject::Create("Follower");
    o->GetTransform()->SetPosition({-1, -1, 0});
    auto* f = o->AddComponent<TransformFollower>();
    // There is no target yet, so Follow must leave the position alone.
    f->Follow();
    EXPECT_EQ(o->GetTransform()->Position(), Vector3(-1, -1, 0));
    f->SetTarget(roller->GetTransform());
    f->positionOffset = {0, 0.5f, 0};
    f->_followRotation = true;
    f->rotationOffset = {0, 0, 15};
    // The offsets add to the roller's values: y is 3 + 0.5 = 3.5 and the z angle is 30 + 15 = 45.
    f->Follow();
    EXPECT_NEAR(o->GetTransform()->Position().y, 3.5f, 1e-5);
    EXPECT_NEAR(o->GetTransform()->EulerAngles().z, 45.f, 1e-3);
}

TEST_F(TrackPoints, AGroundPointMovesTowardsTheGroundOrTheFullCastLength) {
    // The share of the way covered in a step is smooth times the step time: 50 * 0.02 = 1 arrives
    // at once, 10 * 0.02 = 0.2 goes from 0 to -0.2. The target lies at y -3, yet the full length
    // ends at -1, so the hit point doesn't simply go to the target.
    struct Case {
        std::optional<GroundHit> hit;
        float smooth;
        float expectedY;
    } cases[] = {
        {std::nullopt, 50, -1.f},            // no ground: full length, reached in one step
        {std::nullopt, 10, -0.2f},           // a fifth of the way at 0.02 s
        {GroundHit{{0, -0.4f}, false}, 50, -0.4f},
        {GroundHit{{0, -0.4f}, true}, 50, 0.f},  // a trigger: no move this step
    };
    for (const Case& c : cases) {
        // New objects for each case put the hit point back at y 0, so no movement carries over.
        auto* o = GameObject::Create("Caster");
        auto* target = GameObject::Create("Target");
        target->GetTransform()->SetPosition({0, -3, 0});
        auto* hit = GameObject::Create("Hit");
        auto* caster = o->AddComponent<TransformGroundCaster>();
        caster->_targetPoint = target->GetTransform();
        caster->_hitPoint = hit->GetTransform();
        caster->_smoothFactor = c.smooth;
        // The hit is captured by value, because the function stays installed after this round of
        // the loop.
        TransformGroundCaster::Raycast() = [h = c.hit](engine::Vector2, engine::Vector2, float, uint32_t) { return h; };
        caster->Step(0.02f);
        EXPECT_NEAR(hit->GetTransform()->Position().y, c.expectedY, 1e-5) << c.smooth << " " << c.hit.has_value();
    }
}

}  // namespace
