#include "race/track/TrackObjects.h"

#include "race/track/BackgroundParallax.h"
#include "race/track/FallingHazards.h"
#include "race/track/Fluids.h"
#include "race/track/Geysers.h"
#include "race/track/IceWall.h"
#include "race/track/TrackController.h"

#include "core/toolkit/Presets.h"
#include "engine/kernel/Fields.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSystem.h"
#include "rover/race/RaceServices.h"

#include <algorithm>

namespace Zelv::Track {

void LootObst::Collect() {
    if (_collected) return;
    _collected = true;
    if (OnCollected) OnCollected(*this);
    GetGameObject()->SetActive(false);
}

void LootObst::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!other || _collected || !Presets::LayerHelper::IsRoverAndHero(other->GetGameObject())) return;
    // Only a run under way collects: a rover waiting for its first input, paused or offered a
    // checkpoint leaves the pick-up where it is (the game mode would not credit it either).
    auto* states = Physics::RaceServices().states;
    if (!states || states->State() != Physics::GameModeState::GAME_RUNING) return;
    _collector = other->GetGameObject();
    Collect();
}

void FinishObst::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!other || other->GetGameObject()->Layer() != Presets::LayerPresets::RoverPhysicParts) return;
    if (OnRoverFinished) OnRoverFinished();
}

void CheckpointObst::OnTriggerEnter2D(engine::Collider2D* other) {
    if (_spent || !other || other->GetGameObject()->Layer() != Presets::LayerPresets::RoverPhysicParts) return;
    if (IsSaveAllowed && !IsSaveAllowed()) return;
    auto* track = TrackController::Instance();
    if (!track) return;
    _spent = true;
    track->CheckpointReached(*this);
}

void LootObst::ResetLoot() {
    _collected = false;
    GetGameObject()->SetActive(true);
}

void TerrainMesh::Awake() {
    if (points.size() < 2) return;
    auto* renderer = GetGameObject()->AddComponent<engine::render::MeshRenderer>();
    renderer->SetSortingLayer(sortingLayer);
    renderer->sortingOrder = sortingOrder;
    auto& mesh = *renderer->mesh;
    mesh.Clear();
    float low = points.front().y;
    for (const auto& p : points) low = std::min(low, p.y);
    const float bottom = low - depth;
    // Two strips over the same columns: the body from the bottom to under the edge, then the edge.
    auto strip = [&](auto lowerOf, auto upperOf, engine::Color lowerColor, engine::Color upperColor) {
        const int base = static_cast<int>(mesh.vertices.size());
        for (const auto& p : points) {
            mesh.vertices.push_back({p.x, lowerOf(p), 0});
            mesh.vertices.push_back({p.x, upperOf(p), 0});
            mesh.colors.push_back(lowerColor);
            mesh.colors.push_back(upperColor);
            mesh.uv.push_back({0, 0});
            mesh.uv.push_back({0, 1});
        }
        for (int i = 0; i + 1 < static_cast<int>(points.size()); ++i) {
            const int a = base + 2 * i;
            mesh.indices.insert(mesh.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
        }
    };
    const engine::Color deep =
        fillBottomColor.a == 0 ? engine::Color::Lerp(fillColor, engine::Color(0, 0, 0), 0.35f) : fillBottomColor;
    strip([&](const engine::Vector2&) { return bottom; }, [&](const engine::Vector2& p) { return p.y - edgeWidth; }, deep,
          fillColor);
    strip([&](const engine::Vector2& p) { return p.y - edgeWidth; }, [&](const engine::Vector2& p) { return p.y; }, edgeColor,
          edgeColor);
}

void RegisterTrackComponents() {
    engine::render::RegisterRenderComponents();
    RegisterBackgroundComponents();
    RegisterIceWallComponents();
    RegisterFallingHazardComponents();
    RegisterGeyserComponents();
    GameObstacles::RegisterFluidComponents();
    auto loot = [](auto& f) { f.Add("Quantity", &LootObst::Quantity).Add("_collectAudioEffect", &LootObst::_collectAudioEffect); };
    engine::RegisterComponent<CoinLootObst>("CoinLootObst", loot);
    engine::RegisterComponent<HalloweenCandyLootObst>("HalloweenCandyLootObst", loot);
    engine::RegisterComponent<EnergyLootObst>("EnergyLootObst", loot);
    engine::RegisterComponent<StartObstacle>("StartObstacle");
    engine::RegisterComponent<CheckpointObst>("CheckpointObst");
    engine::RegisterComponent<FinishObst>("FinishObst");
    engine::RegisterComponent<TrackController>("TrackController");
    engine::RegisterComponent<TrackObjectsController>("TrackObjectsController", [](engine::Fields<TrackObjectsController>& f) {
        f.Add("CheckpointsList", &TrackObjectsController::CheckpointsList)
            .Add("LootEnergyList", &TrackObjectsController::LootEnergyList)
            .Add("CoinsList", &TrackObjectsController::CoinsList)
            .Add("Finish", &TrackObjectsController::Finish)
            .Add("ChunkLength", &TrackObjectsController::ChunkLength)
            .Add("_foregroundObjects", &TrackObjectsController::_foregroundObjects)
            .Add("_foregroundPositions", &TrackObjectsController::_foregroundPositions);
    });
    engine::RegisterComponent<TerrainMesh>("TerrainMesh", [](engine::Fields<TerrainMesh>& f) {
        f.Add("points", &TerrainMesh::points)
            .Add("depth", &TerrainMesh::depth)
            .Add("edgeWidth", &TerrainMesh::edgeWidth)
            .Add("fillColor", &TerrainMesh::fillColor)
            .Add("edgeColor", &TerrainMesh::edgeColor)
            .Add("fillBottomColor", &TerrainMesh::fillBottomColor)
            .Add("sortingLayer", &TerrainMesh::sortingLayer)
            .Add("sortingOrder", &TerrainMesh::sortingOrder);
    });
}

}  // namespace Zelv::Track
