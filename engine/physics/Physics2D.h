#pragma once
// The 2D physics world: settings, the layer collision matrix, stepping and queries.
//
// One world serves every loaded scene (bodies live as long as their components). The world steps
// in the frame loop's Physics stage, once per fixed step by Time::fixedDeltaTime, after
// InstallInLoop() (called once at start-up):
//   1. SyncTransforms: bodies and colliders whose transforms were changed by code are moved to
//      them; layer changes since the last step refilter their colliders;
//   2. the Box2D step, cut into sub-steps when something moves fast (see SetMaxSubSteps);
//   3. bodies write their poses back to their transforms, parents before nested children;
//   4. joints over their break force or torque break (OnJointBreak2D, then the joint is removed);
//      so do the joints of a body thrown by a diverging solve (put back, see LastDivergedBodies);
//   5. effectors push the bodies inside them (applied in the next step);
//   6. the contact and trigger events buffered during the step are dispatched (Collider2D.h).
#include "engine/kernel/Math.h"
#include "engine/physics/PhysicsTypes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Collider2D;

class Physics2D {
public:
    static constexpr int kLayerCount = 32;
    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
    static constexpr int kIgnoreRaycastLayer = 2;
    // Every layer but IgnoreRaycast.
    static constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
    // The length of an "unlimited" ray cast.
    static constexpr float kUnlimitedDistance = 10000.f;

    // Adds the Physics stage hook that steps the world; a later call replaces it (one hook at most).
    static int InstallInLoop();
    static void UninstallFromLoop();

    // --- settings
    static Vector2 Gravity();
    static void SetGravity(Vector2 gravity);
    static int VelocityIterations();  // 8
    static void SetVelocityIterations(int n);
    static int PositionIterations();  // 3
    static void SetPositionIterations(int n);
    // Queries and ray casts see triggers unless a filter says otherwise (default true).
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    // Off: the loop hook does not step; call Simulate yourself.
    static bool AutoSimulation();
    static void SetAutoSimulation(bool on);
    // Box2D limits a body to a quarter turn and 2 m per step. A step whose fastest body would come
    // within half of either limit is cut into up to this many equal sub-steps (1: never).
    static int MaxSubSteps();  // 8
    static void SetMaxSubSteps(int n);
    // Sub-steps taken by the last step.
    static int LastSubSteps();
    // Bodies the last step put back because its solve diverged (a joint torn far past its limits
    // would otherwise throw them away); their breakable joints broke after that step.
    static int LastDivergedBodies();
    // Box2D's contacts: pairs of shapes whose bounds overlap, touching or not (the broad phase's
    // work, which grows with anything flying fast or far).
    static int NativeContactCount();

    // --- layers (0-31)
    // Collision between two layers (symmetric). Every pair collides until told otherwise.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    // Bit n set: the layer collides with layer n.
    static uint32_t GetLayerCollisionMask(int layer);
    static void SetLayerCollisionMask(int layer, uint32_t mask);
    // Reads a layer table {"layers": {name: number}, "collisions": {name: [names]}}: names the
    // layers (Layers::SetName) and sets the matrix, where a pair listed under either layer collides
    // and every other pair does not. Nothing changes on an error.
    static bool LoadLayerSettings(const nlohmann::json& table, std::string* error = nullptr);
    // The same from the text resource "Config/layers".
    static bool LoadLayerSettingsFromContent(std::string* error = nullptr);

    // Collision between two colliders, whatever their layers. Cleared when either goes away.
    static void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider2D* a, const Collider2D* b);

    // --- stepping
    // One step of dt seconds (sub-stepped as set), with write-back, joint breaks, effectors and
    // events. Refused (logged) while a step runs.
    static void Simulate(float dt);
    // Moves bodies and colliders to their transforms now (queries after code moved objects).
    static void SyncTransforms();

    // --- queries (layers and triggers as the filter says)
    // The closest hit along the ray, or an empty hit. A zero direction hits nothing.
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = kUnlimitedDistance,
                                QueryFilter2D filter = {kDefaultRaycastLayers});
    // Every hit along the ray, nearest first (one per collider: its nearest).
    static std::vector<RaycastHit2D> RaycastAll(Vector2 origin, Vector2 direction, float distance = kUnlimitedDistance,
                                                QueryFilter2D filter = {kDefaultRaycastLayers});
    // The same into a caller's buffer: the nearest results.size() hits; returns how many were written.
    static int RaycastNonAlloc(Vector2 origin, Vector2 direction, std::span<RaycastHit2D> results,
                               float distance = kUnlimitedDistance, QueryFilter2D filter = {kDefaultRaycastLayers});
    // Overlaps into a caller's buffer: returns how many colliders were written (at most its size).
    // Each collider is listed once, in no particular order.
    static Collider2D* OverlapPoint(Vector2 point, QueryFilter2D filter = {});
    static int OverlapPoint(Vector2 point, std::span<Collider2D*> results, QueryFilter2D filter = {});
    static Collider2D* OverlapCircle(Vector2 center, float radius, QueryFilter2D filter = {});
    static int OverlapCircle(Vector2 center, float radius, std::span<Collider2D*> results, QueryFilter2D filter = {});
    // size: full width and height; angle in degrees.
    static Collider2D* OverlapBox(Vector2 center, Vector2 size, float angle, QueryFilter2D filter = {});
    static int OverlapBox(Vector2 center, Vector2 size, float angle, std::span<Collider2D*> results, QueryFilter2D filter = {});
    // Colliders overlapping the given one (itself and colliders of its own body excluded).
    static int OverlapCollider(const Collider2D* collider, std::span<Collider2D*> results, QueryFilter2D filter = {});

    // --- tests and diagnostics
    // Settings back to their defaults, the matrix all-colliding, ignored pairs cleared. Bodies and
    // colliders stay (Loop::Reset destroys their objects).
    static void ResetSettings();
    static int BodyCount();     // Box2D bodies, the colliders' own static bodies included
    static int ContactCount();  // touching collider pairs
};

}  // namespace engine
