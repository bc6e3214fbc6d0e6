// Scenery laid by code: rows of objects along a path, the sprite stretched between two points.
#include "race/track/SplinePlacement.h"
#include "race/track/TrackObjects.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/PartLooks.h"

#include "engine/kernel/ComponentType.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/window/Texture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Zelv::Track;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// Degrees from a to b, the short way.
float Turn(float a, float b) { return std::remainder(b - a, 360.f); }

// 100 x 100 pixels at 100 pixels per unit, with the pivot in the middle, make a sprite of one unit
// square centred on its object. That keeps the expected positions free of pivot corrections.
std::shared_ptr<engine::render::Sprite> UnitSprite() {
    auto texture = std::make_shared<engine::Texture>(nullptr, 100, 100, engine::LifeWatch{});
    return engine::render::Sprite::Create(texture, {0, 0, 100, 100}, {0.5f, 0.5f}, 100);
}

class SplinePlacement : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        RegisterTrackComponents();
    }
    void TearDown() override { engine::Loop::Reset(); }

    // A straight path from (x0, y0) to (x1, y1).
    SplinePath2D* Path(Vector2 a, Vector2 b) {
        auto* p = GameObject::Create("Path")->AddComponent<SplinePath2D>();
        p->points = {a, b};
        // New points take effect only through Rebuild, which works out the path again and then
        // calls the rows that subscribed to it.
        p->Rebuild();
        return p;
    }
    // An object drawn w x h units (none: no renderer).
    GameObject* Piece(const char* name, float w = 0, float h = 0) {
        auto* go = GameObject::Create(name);
        // The depth differs from that of the path, so a test can see that placing an object leaves
        // its z alone.
        go->GetTransform()->SetPosition({0, 0, 3});
        if (w > 0) {
            auto* r = go->AddComponent<engine::render::SpriteRenderer>();
            r->SetSprite(UnitSprite());
            // In sliced mode the renderer draws at its own size field and not at the sprite's
            // natural size, so w and h are the dimensions a row measures.
            r->drawMode = engine::render::SpriteDrawMode::Sliced;
            r->size = {w, h};
        }
        return go;
    }
    // This only wires the row. The test calls MoveToSpline or OnEnable itself, once the path and
    // the list are in place.
    ObjectInSplineSetter* Row(SplinePath2D* path, ObjectInSplineSetter::ObjectsAllocationType type, std::vector<GameObject*> objects) {
        auto* s = GameObject::Create("Row")->AddComponent<ObjectInSplineSetter>();
        s->_spline = path;
        s->_objectsAllocationType = type;
        for (auto* o : objects) s->_objectForMoving.emplace_back(o);
        return s;
    }
};

TEST_F(SplinePlacement, UniformRowsSpanThePathFromStartToEndAndASingleObjectStandsAtTheStart) {
    // The gap is the path's length divided by one less than the count: 10 / 2 = 5 gives 2, 7 and
    // 12. A single object leaves no gap to divide by, so it takes the start.
    const struct {
        int count;
        std::vector<float> xs;
    } cases[] = {{3, {2, 7, 12}}, {2, {2, 12}}, {1, {2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        auto* path = Path({2, 1}, {12, 1});
        // These pieces have no renderer: a uniform row spaces objects by count alone and needs no
        // sizes, unlike an in-order row.
        std::vector<GameObject*> objects;
        for (int i = 0; i < c.count; ++i) objects.push_back(Piece("P"));
        Row(path, ObjectInSplineSetter::ObjectsAllocationType::Uniform, objects)->MoveToSpline();
        for (int i = 0; i < c.count; ++i) {
            const Vector3 p = objects[size_t(i)]->GetTransform()->Position();
            EXPECT_NEAR(p.x, c.xs[size_t(i)], 1e-3f);
            EXPECT_NEAR(p.y, 1.f, 1e-3f);
            EXPECT_FLOAT_EQ(p.z, 3.f);  // its depth kept
        }
    }
}

TEST_F(SplinePlacement, InOrderRowsLayObjectsEndToEndHangingFromThePathAndSkipThoseWithoutASprite) {
    auto* path = Path({0, 0}, {20, 0});
    auto *a = Piece("A", 1, 2), *bare = Piece("Bare"), *b = Piece("B", 2, 1), *c = Piece("C", 1, 4);
    // Widths 1, 2 and 1 take the slots 0 to 1, 1 to 3 and 3 to 4, so the centres fall at 0.5, 2
    // and 3.5. The bare object takes no slot and leaves no gap.
    Row(path, ObjectInSplineSetter::ObjectsAllocationType::InOrder, {a, bare, b, c})->MoveToSpline();
    EXPECT_NEAR(a->GetTransform()->Position().x, 0.5f, 1e-3f);
    EXPECT_NEAR(b->GetTransform()->Position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(c->GetTransform()->Position().x, 3.5f, 1e-3f);
    // the top of each on the path: the centre half its height below
    EXPECT_NEAR(a->GetTransform()->Position().y, -1.f, 1e-3f);
    EXPECT_NEAR(b->GetTransform()->Position().y, -0.5f, 1e-3f);
    EXPECT_NEAR(c->GetTransform()->Position().y, -2.f, 1e-3f);
    // The skipped object stays where Piece put it.
    EXPECT_FLOAT_EQ(bare->GetTransform()->Position().x, 0.f);
}

TEST_F(SplinePlacement, InOrderObjectsTurnAlongASlopedPathAndFollowItWhenItIsRebuilt) {
    auto* path = Path({0, 0}, {10, 10});
    auto* a = Piece("A", 1, 1);
    auto* row = Row(path, ObjectInSplineSetter::ObjectsAllocationType::InOrder, {a});
    row->MoveToSpline();
    row->MoveToSpline();
    EXPECT_EQ(path->SetupHandlerCount(), 1u);  // placed again once per rebuild, not twice
    EXPECT_NEAR(Turn(a->GetTransform()->EulerAngles().z, 45.f), 0.f, 0.1f);
    // its renderer's bounds are read unturned: the slot is its own width along the path
    const float along = 0.5f / std::sqrt(2.f);
    // The centre of a slot one unit long lies 0.5 along the 45 degree path, about 0.354 in x and
    // in y. The object then hangs straight down by half its height, not square to the path, which
    // gives y = -0.146.
    EXPECT_NEAR(a->GetTransform()->Position().x, along, 1e-3f);
    EXPECT_NEAR(a->GetTransform()->Position().y, along - 0.5f, 1e-3f);

    path->points = {{0, 4}, {10, 4}};
    // The row is not told to move here. The handler it left on the path places it again: 4 - 0.5 =
    // 3.5, turned back to level.
    path->Rebuild();
    EXPECT_NEAR(a->GetTransform()->Position().y, 3.5f, 1e-3f);
    EXPECT_NEAR(Turn(a->GetTransform()->EulerAngles().z, 0.f), 0.f, 0.1f);
}

TEST_F(SplinePlacement, EnablingTheRowStopsThePathFromRebuildingItselfEachFrame) {
    auto* path = Path({0, 0}, {4, 0});
    EXPECT_TRUE(path->autoUpdate);
    auto* row = Row(path, ObjectInSplineSetter::ObjectsAllocationType::Uniform, {Piece("P")});
    // The path is assigned after the component was added, so OnEnable is called by hand to run
    // with the path known.
    row->OnEnable();
    EXPECT_FALSE(path->autoUpdate);
}

class Stretch : public SplinePlacement {
protected:
    // The strut's own renderer is also the one that gets scaled. Its place, turn and size are
    // worked out during a frame, so a test has to run one before it reads them.
    SpriteRotatorBy2Points* Rotator(GameObject* p1, GameObject* p2, float w, float h) {
        auto* go = GameObject::Create("Strut");
        auto* r = go->AddComponent<engine::render::SpriteRenderer>();
        r->SetSprite(UnitSprite());
        r->drawMode = engine::render::SpriteDrawMode::Sliced;
        r->size = {w, h};
        auto* s = go->AddComponent<SpriteRotatorBy2Points>();
        s->_targetObject1 = p1;
        s->_targetObject2 = p2;
        s->_spriteForScale = r;
        return s;
    }
    static Vector2 Size(SpriteRotatorBy2Points* s) { return s->_spriteForScale.Get()->LocalSize(); }
};

TEST_F(Stretch, TheSpriteSitsHalfwayTurnedTowardsTheSecondPointAndIsAsLongAsTheirDistance) {
    auto *p1 = Piece("P1"), *p2 = Piece("P2");
    p1->GetTransform()->SetPosition({1, 1, 0});
    p2->GetTransform()->SetPosition({4, 5, 0});
    // From (1, 1) to (4, 5) is a step of (3, 4): the distance is 5, the middle (2.5, 3) and the
    // direction (0.6, 0.8). With the multiplier of 2 the height becomes 10, while the width keeps
    // its 0.3.
    auto* s = Rotator(p1, p2, 0.3f, 1);
    s->scaleMultiplier = 2;
    engine::Loop::Frame(0.02);
    EXPECT_FLOAT_EQ(s->CalculateDistance(), 5.f);
    const Vector3 at = s->GetTransform()->Position();
    EXPECT_NEAR(at.x, 2.5f, 1e-4f);
    EXPECT_NEAR(at.y, 3.f, 1e-4f);
    const Vector3 up = s->GetTransform()->Up();
    EXPECT_NEAR(up.x, 0.6f, 1e-4f);
    EXPECT_NEAR(up.y, 0.8f, 1e-4f);
    EXPECT_NEAR(Size(s).x, 0.3f, 1e-5f);
    EXPECT_NEAR(Size(s).y, 10.f, 1e-4f);

    // on the first point, with the distance setting the width
    s->translateObject = false;
    // The distance now drives the width, 5 x 1 = 5. The height is no longer written and keeps the
    // 10 of the frame before.
    s->xSize = true;
    s->scaleMultiplier = 1;
    engine::Loop::Frame(0.02);
    EXPECT_NEAR(s->GetTransform()->Position().x, 1.f, 1e-4f);
    EXPECT_NEAR(Size(s).x, 5.f, 1e-4f);
    EXPECT_NEAR(Size(s).y, 10.f, 1e-4f);
}

TEST_F(Stretch, StraightDownTheSpriteKeepsItsLastTurnAndWithoutACurveItsFirstWidth) {
    auto *p1 = Piece("P1"), *p2 = Piece("P2");
    p1->GetTransform()->SetPosition({0, 0, 0});
    p2->GetTransform()->SetPosition({-2, 0, 0});
    auto* s = Rotator(p1, p2, 0.4f, 1);
    // In this mode the distance sets the height, while the width is the first frame's width times
    // a curve.
    s->xySize = true;
    engine::Loop::Frame(0.02);
    const float before = s->GetTransform()->EulerAngles().z;
    EXPECT_NEAR(Turn(before, 90.f), 0.f, 0.1f);  // up turned onto the left
    // Straight down is the exact opposite of up, and a half turn between the two has no single
    // axis. The sprite keeps its 90 degrees, yet its middle and length still follow the points:
    // -1.5 and 3.
    p2->GetTransform()->SetPosition({0, -3, 0});
    engine::Loop::Frame(0.02);
    EXPECT_NEAR(Turn(s->GetTransform()->EulerAngles().z, before), 0.f, 0.1f);  // no flip
    EXPECT_NEAR(s->GetTransform()->Position().y, -1.5f, 1e-4f);
    EXPECT_NEAR(Size(s).x, 0.4f, 1e-5f);  // the width of the first frame, by the constant curve
    EXPECT_NEAR(Size(s).y, 3.f, 1e-4f);
}

TEST_F(Stretch, OffsetsMoveAndTurnTheSpriteFurther) {
    auto *p1 = Piece("P1"), *p2 = Piece("P2");
    p2->GetTransform()->SetPosition({0, 2, 0});
    auto* s = Rotator(p1, p2, 1, 1);
    s->positionOffset = {0.5f, 0, 0};
    s->rotationOffset = {0, 0, 30};
    engine::Loop::Frame(0.02);
    // The offset is added in world axes to the middle (0, 1). Were it turned along with the
    // sprite's 30 degrees, it would land near (0.433, 1.25).
    EXPECT_NEAR(s->GetTransform()->Position().x, 0.5f, 1e-4f);
    EXPECT_NEAR(s->GetTransform()->Position().y, 1.f, 1e-4f);
    EXPECT_NEAR(Turn(s->GetTransform()->EulerAngles().z, 30.f), 0.f, 0.1f);
}

// The one relay the turbo parts and the track templates share: a sprite an animation announces
// reaches every handler until it leaves.
TEST(SpriteChangeRelay, EveryHandlerHearsTheChangeUntilItLeaves) {
    engine::Loop::Reset();
    RegisterTrackComponents();
    Zelv::Physics::RegisterPartLookComponents();
    auto* relay = GameObject::Create("Turbo")->AddComponent<Zelv::Physics::SpriteChangeEvt>();
    relay->SpriteImageChanged({});  // nobody listening: nothing happens
    auto sprite = UnitSprite();
    int a = 0, b = 0;
    // The comparison adds 1 only when the handler receives the very sprite that was announced, so
    // a wrong or empty reference would leave the count at 0.
    const auto ka = relay->OnSpriteImageChanged.Add([&](const engine::render::SpriteRef& s) { a += s.Get() == sprite.get(); });
    relay->OnSpriteImageChanged.Add([&](const engine::render::SpriteRef&) { ++b; });
    relay->SpriteImageChanged(engine::render::SpriteRef(sprite));
    // Add returns a key, and Remove takes off just that handler. The second announcement therefore
    // reaches only the other one, which ends at 2.
    relay->OnSpriteImageChanged.Remove(ka);
    relay->SpriteImageChanged(engine::render::SpriteRef(sprite));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // Both registrations have run by now, and the name still has to lead to this one type, because
    // templates find their components by name.
    EXPECT_EQ(engine::ComponentType::Find("SpriteChangeEvt"), &engine::TypeOf<Zelv::Physics::SpriteChangeEvt>());
    engine::Loop::Reset();
}

}  // namespace
