// Colliders: concave outlines, baked scale and mirroring, terrain chains, bounds; queries.
#include "PhysicsTestSupport.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace engine;

namespace {

class PhysicsCollidersTest : public pt::PhysicsTest {};

// Shoelace formula: half the sum of the cross products of neighbouring points. The sign gives the
// winding, so the unit square listed counter-clockwise yields +1 and clockwise -1. An empty list
// gives 0.
double Area(const std::vector<Vector2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vector2 &u = p[i], &v = p[(i + 1) % p.size()];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return a / 2;
}

// Looks at each three consecutive points, wrapping round at the end, and fails on a right turn. It
// therefore accepts counter-clockwise outlines only. The small tolerance lets collinear points
// pass despite rounding.
bool Convex(const std::vector<Vector2>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
        Vector2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < -1e-6f) return false;
    }
    return true;
}

// Starts at (r, 0) and runs counter-clockwise, so Area is positive for it.
std::vector<Vector2> Regular(int n, float r) {
    std::vector<Vector2> p;
    for (int i = 0; i < n; ++i) p.push_back({r * std::cos(2 * math::Pi * i / n), r * std::sin(2 * math::Pi * i / n)});
    return p;
}

// The pieces are checked by their properties and not by an exact split: small enough, convex, and
// together as large as the outline. A different way of splitting passes as long as it keeps these.
TEST_F(PhysicsCollidersTest, OutlinesSplitIntoConvexPiecesOfAtMostEightVertices) {
    struct Case {
        const char* name;
        std::vector<Vector2> outline;
        // A lower bound from geometry. The 16-gon takes 14 triangles and a piece of eight vertices
        // covers at most 6 of them, so it needs 3 pieces. The L has one inward corner and needs 2;
        // the comb needs one piece for each of its three teeth.
        size_t minPieces;
    };
    const Case cases[] = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
        {"clockwise L", {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}, 2},
        {"16-gon", Regular(16, 1), 3},
        {"comb", {{0, 0}, {5, 0}, {5, 2}, {4, 2}, {4, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 3},
        {"repeated and collinear points", {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop::Reset();
        auto* poly = Make("Part", {0, 0})->AddComponent<PolygonCollider2D>();
        poly->SetPoints(c.outline);
        const auto& pieces = poly->ConvexPieces();
        EXPECT_GE(pieces.size(), c.minPieces);
        double total = 0;
        for (const auto& piece : pieces) {
            // Eight is Box2D's limit for the vertices of one polygon.
            EXPECT_LE(piece.size(), 8u);
            EXPECT_TRUE(Convex(piece));
            total += Area(piece);
        }
        // The clockwise L has area -3 while its pieces are counter-clockwise and sum to +3, hence
        // the absolute value. A lost piece would make the sum too small.
        EXPECT_NEAR(total, std::fabs(Area(c.outline)), 1e-4);
        EXPECT_EQ(poly->NativeFixtures().size(), pieces.size());
    }
}

TEST_F(PhysicsCollidersTest, ConcaveOutlineLeavesItsNotchEmpty) {
    auto* poly = Make("L", {0, 0})->AddComponent<PolygonCollider2D>();
    poly->SetPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_TRUE(poly->OverlapPoint({0.5f, 1.5f}));
    EXPECT_TRUE(poly->OverlapPoint({1.5f, 0.5f}));
    // This point is in the missing corner between (1, 1) and (2, 2); the two points above are in
    // the arms.
    EXPECT_FALSE(poly->OverlapPoint({1.5f, 1.5f}));
}

TEST_F(PhysicsCollidersTest, BadOutlinesBuildNothingAndSayWhy) {
    // Created before the outlines are set, so that it is already listening when the messages are
    // written.
    LogCapture capture;
    auto* go = Make("Part", {0, 0});
    auto* poly = go->AddComponent<PolygonCollider2D>();
    // The first outline is a bow tie whose edges cross at (0.5, 0.5), the second lies on one
    // straight line. The valid triangle comes last, which shows that a refused outline does not
    // stop those after it.
    poly->SetPaths({{{0, 0}, {1, 1}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {2, 0}}, {{5, 5}, {6, 5}, {6, 6}}});
    EXPECT_EQ(poly->NativeFixtures().size(), 1u);  // only the good triangle
    EXPECT_TRUE(capture.Contains("PolygonCollider2D: Part: outline 0 crosses itself or has no area"));
    EXPECT_TRUE(capture.Contains("PolygonCollider2D: Part: outline 1 crosses itself or has no area"));
    // A box too small for Box2D is refused rather than replaced by Box2D's fallback shape.
    auto* box = Make("Tiny", {0, 0})->AddComponent<BoxCollider2D>();
    box->SetSize({0.001f, 0.001f});
    EXPECT_FALSE(box->HasShapes());
}

// A Box2D body has a position and an angle but no scale, so scale and mirroring can only take
// effect through the vertices of the shapes.
TEST_F(PhysicsCollidersTest, ScaleAndMirroringAreBakedIntoShapes) {
    struct Case {
        const char* name;
        Vector3 parentScale;
        float parentAngle;
        Vector2 expectCenter;
        // Half sizes stay positive under mirroring. In the scaled row the centre is 2 × (1 + 1) =
        // 4, and the extents are 0.5 × 2 and 0.5 × 3.
        Vector2 expectExtents;
    };
    // A 1 x 1 box offset (1, 0) on a child at local (1, 0) under a scaled parent at the origin.
    const Case cases[] = {
        {"plain", {1, 1, 1}, 0, {2, 0}, {0.5f, 0.5f}},
        {"scaled", {2, 3, 1}, 0, {4, 0}, {1, 1.5f}},
        {"mirrored", {-1, 1, 1}, 0, {-2, 0}, {0.5f, 0.5f}},
        {"turned", {1, 1, 1}, 90, {0, 2}, {0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop::Reset();
        auto* parent = Make("Parent", {0, 0});
        auto* rb = parent->AddComponent<Rigidbody2D>();
        rb->SetBodyType(RigidbodyType2D::Kinematic);
        parent->GetTransform()->SetLocalScale(c.parentScale);
        parent->GetTransform()->SetRotation(Quaternion::AboutZ(c.parentAngle));
        // Passes the parent's angle to its body before the child's collider is built against it.
        Physics2D::SyncTransforms();
        auto* child = Make("Child", {0, 0}, parent);
        // Replaces the world position given by Make, so the child's place now depends on the
        // parent's scale and angle.
        child->GetTransform()->SetLocalPosition({1, 0, 0});
        auto* box = child->AddComponent<BoxCollider2D>();
        box->SetOffset({1, 0});
        // Kept as a copy, because the bounds are read again after the move and compared with
        // these.
        Bounds2D b = box->Bounds();
        EXPECT_NEAR(b.center.x, c.expectCenter.x, 1e-4f);
        EXPECT_NEAR(b.center.y, c.expectCenter.y, 1e-4f);
        EXPECT_NEAR(b.extents.x, c.expectExtents.x, 1e-4f);
        EXPECT_NEAR(b.extents.y, c.expectExtents.y, 1e-4f);
        // Moving the child under its body rebuilds the shapes at the next sync.
        child->GetTransform()->SetLocalPosition({3, 0, 0});
        Physics2D::SyncTransforms();
        // A local move of 2 shifts the centre by 4 in the scaled row and by 2 in the others.
        // Adding both axes covers the turned row, where the shift is along y.
        EXPECT_GT(std::fabs(box->Bounds().center.x - b.center.x) + std::fabs(box->Bounds().center.y - b.center.y), 1.f);
    }
}

TEST_F(PhysicsCollidersTest, TerrainChainHoldsBoxesFromAboveAndLoopsAreSolidInside) {
    auto* terrain = Make("Terrain", {0, 0});
    std::vector<Vector2> points;
    // Twenty-one points one unit apart with heights within ±0.2, so a unit box resting on them has
    // its centre between 0 and 1.
    for (int i = -10; i <= 10; ++i) points.push_back({float(i), 0.2f * std::sin(float(i))});
    terrain->AddComponent<ChainCollider2D>()->SetPoints(points);
    auto* rock = Make("Rock", {0, -5});
    auto* loop = rock->AddComponent<ChainCollider2D>();
    // Joins the last point back to the first; four points alone would leave the left side of the
    // rock open.
    loop->SetLoop(true);
    loop->SetPoints({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    auto* box = Box("Box", {0.5f, 2});
    auto* under = Box("Under", {0, -8});  // below the rock: falls away
    auto* onRock = Box("OnRock", {3, -3.5f});
    // Moves the box from beside the rock to 0.1 above its resting height. The top of the rock is
    // at -5 + 1 = -4, so the centre settles at -3.5.
    onRock->SetPosition({0, -3.4f});
    Step(100);
    EXPECT_GT(box->Position().y, 0.f);
    EXPECT_LT(box->Position().y, 1.f);
    EXPECT_NEAR(onRock->Position().y, -3.5f, 0.05f);
    // Proves that the rock holds nothing below it: in two seconds of free fall this box drops far
    // past -10.
    EXPECT_LT(under->Position().y, -10.f);
}

// The order of precedence is the collider's own material, then that of its body, then the default
// friction of 0.4.
TEST_F(PhysicsCollidersTest, MaterialsComeFromTheColliderTheBodyOrTheDefault) {
    auto ice = PhysicsMaterial2D::Create("Ice", 0.02f);
    auto rubber = PhysicsMaterial2D::Create("Rubber", 1.f, 0.5f);
    auto* rb = Box("Body", {0, 0});
    auto* box = rb->GetComponent<BoxCollider2D>();
    EXPECT_FLOAT_EQ(box->Friction(), 0.4f);
    rb->SetSharedMaterial(ice);
    EXPECT_EQ(box->Material(), ice);
    // Reads the native fixture, since a material set after the shapes exist must reach them as
    // well.
    EXPECT_FLOAT_EQ(box->NativeFixtures()[0]->GetFriction(), 0.02f);
    box->SetSharedMaterial(rubber);
    EXPECT_EQ(box->Material(), rubber);
    EXPECT_FLOAT_EQ(box->NativeFixtures()[0]->GetRestitution(), 0.5f);
}

// --- queries

class PhysicsQueriesTest : public pt::PhysicsTest {};

TEST_F(PhysicsQueriesTest, RaycastAllOrdersByDistanceAndHonoursMasksAndTriggers) {
    // Boxes on the x axis at 2, 4, 6, 8: layers 0, 3, 0 (trigger), 2 (IgnoreRaycast).
    auto place = [&](const char* name, float x, int layer, bool trigger) {
        auto* c = Ground({x, 0}, {1, 1}, layer);
        // Ground names each object "Ground", so the letters the test joins together must be set
        // here.
        c->GetGameObject()->SetName(name);
        c->SetTrigger(trigger);
        return c;
    };
    // Placed out of order on purpose, so that creation order cannot pass for order by distance.
    place("D", 8, 2, false);
    place("B", 4, 3, false);
    place("C", 6, 0, true);
    place("A", 2, 0, false);
    auto names = [](const std::vector<RaycastHit2D>& hits) {
        std::string s;
        for (auto& h : hits) s += h.collider->GetGameObject()->Name();
        return s;
    };
    struct Case {
        QueryFilter2D filter;
        float distance;
        const char* expected;
    };
    // The near faces are at 1.5, 3.5, 5.5 and 7.5, so a ray of length 5 reaches A and B. The
    // default mask leaves out layer 2 and with it D, and an empty mask hits nothing.
    const Case cases[] = {
        {{Physics2D::kDefaultRaycastLayers}, Physics2D::kUnlimitedDistance, "ABC"},
        {{Physics2D::kAllLayers}, Physics2D::kUnlimitedDistance, "ABCD"},
        {{Physics2D::kAllLayers, QueryTriggers::Ignore}, Physics2D::kUnlimitedDistance, "ABD"},
        {{1u << 3}, Physics2D::kUnlimitedDistance, "B"},
        {{Physics2D::kAllLayers}, 5, "AB"},
        {{0}, Physics2D::kUnlimitedDistance, ""},
    };
    for (const auto& c : cases) {
        auto hits = Physics2D::RaycastAll({0, 0}, {1, 0}, c.distance, c.filter);
        EXPECT_EQ(names(hits), c.expected);
        // Strictly increasing, which would also fail if a collider were reported twice at the same
        // distance.
        for (size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);
    }
    auto first = Physics2D::Raycast({0, 0}, {1, 0});
    ASSERT_TRUE(first);
    EXPECT_EQ(first.collider->GetGameObject()->Name(), "A");
    EXPECT_NEAR(first.distance, 1.5f, 1e-4f);
    EXPECT_NEAR(first.normal.x, -1.f, 1e-5f);
    // Changes the default for filters that do not choose themselves: C drops out as a trigger, and
    // D was already outside the default mask.
    Physics2D::SetQueriesHitTriggers(false);
    EXPECT_EQ(names(Physics2D::RaycastAll({0, 0}, {1, 0})), "AB");
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0}));  // no direction
    std::array<RaycastHit2D, 1> buffer;
    // Coming from the right the ray crosses all four boxes, but the buffer holds one. It must get
    // the nearest, D, and the result is the number written, not the number crossed.
    EXPECT_EQ(Physics2D::RaycastNonAlloc({10, 0}, {-1, 0}, buffer, 100, {Physics2D::kAllLayers}), 1);
    EXPECT_EQ(buffer[0].collider->GetGameObject()->Name(), "D");
}

TEST_F(PhysicsQueriesTest, OverlapsFillTheCallersBufferOncePerCollider) {
    // A concave collider (several fixtures) and a row of unit boxes.
    auto* l = Make("L", {0, 0})->AddComponent<PolygonCollider2D>();
    l->SetPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    // Covers x from 3 to 8 without gaps between the boxes; the last one is on layer 7 for the mask
    // check below.
    for (int i = 0; i < 5; ++i) Ground({3.5f + i, 0.5f}, {1, 1}, i == 4 ? 7 : 0);
    std::array<Collider2D*, 3> small{};
    std::array<Collider2D*, 16> big{};
    EXPECT_EQ(Physics2D::OverlapBox({1, 1}, {0.5f, 0.5f}, 0, big), 1);                   // L only, once
    EXPECT_EQ(Physics2D::OverlapBox({5, 0.5f}, {10, 0.5f}, 0, small), 3);                 // capped
    // The L and the five boxes.
    EXPECT_EQ(Physics2D::OverlapBox({5, 0.5f}, {10, 0.5f}, 0, big), 6);
    EXPECT_EQ(Physics2D::OverlapBox({5, 0.5f}, {10, 0.5f}, 0, big, {1u << 7}), 1);
    EXPECT_EQ(Physics2D::OverlapCircle({1.5f, 1.5f}, 0.2f, big), 0);                     // in the notch
    // The notch point is 0.5 from either arm: radius 0.2 reaches neither, while 0.8 reaches both
    // and still counts the L once.
    EXPECT_EQ(Physics2D::OverlapCircle({1.5f, 1.5f}, 0.8f, big), 1);
    EXPECT_EQ(Physics2D::OverlapPoint({3.7f, 0.5f}, big), 1);
    EXPECT_EQ(Physics2D::OverlapPoint({20, 20}), nullptr);
    // Turned by 45 degrees the box reaches 0.71 from its centre, down to y = 2.29, which is above
    // everything placed here.
    EXPECT_EQ(Physics2D::OverlapBox({3, 3}, {1, 1}, 45, big), 0);
}

TEST_F(PhysicsQueriesTest, ColliderOverlapIsExactAndSkipsItsOwnBody) {
    struct Case {
        float gap;  // between two unit boxes
        bool overlap;
    };
    // Box2D keeps a thin skin around polygons and would treat a gap of 0.005 as touching, so that
    // row tells an exact test from the native one. Shared edges, a gap of 0, count as overlap.
    const Case cases[] = {{-0.1f, true}, {0.f, true}, {0.005f, false}, {0.5f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        Loop::Reset();
        auto* a = Box("A", {0, 0});
        a->SetBodyType(RigidbodyType2D::Kinematic);
        auto* twin = Make("Twin", {0, 0.2f}, a->GetGameObject())->AddComponent<CircleCollider2D>();  // same body
        auto* b = Box("B", {1 + c.gap, 0});
        // Box2D makes no contacts between two kinematic bodies and no step runs here, so the
        // answer has to come from the shapes themselves.
        b->SetBodyType(RigidbodyType2D::Kinematic);
        std::array<Collider2D*, 8> out{};
        int n = a->GetComponent<BoxCollider2D>()->Overlap(out);
        EXPECT_EQ(n, c.overlap ? 1 : 0);
        if (n) {
            EXPECT_EQ(out[0], b->GetComponent<BoxCollider2D>());
        }
        // The circle lies over the box but shares its body, so it must not appear among the
        // results.
        EXPECT_EQ(std::count(out.begin(), out.begin() + n, twin), 0);
    }
}

}  // namespace
