#pragma once
// A decorative panel background: an invisible honeycomb over the rect, clusters of neighbouring
// cells picked by a noise map light up as particles in rings spreading from a random cell, one
// cluster after another; each cycle takes a fresh noise map. It starts with a few clusters drawn at
// once so the panel never starts empty.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Routine.h"
#include "engine/reactive/Disposable.h"
#include "ui/widgets/Particles.h"

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace Zelv::UI {

using Cell = std::pair<int, int>;  // (row, column)

struct HexagonShapeParticleUI {
    std::vector<Cell> GridIndexes;  // in the order found; the first started it
    Cell _animCenterPosition{0, 0};
    std::map<Cell, int> _distanceFromAnimCenter;
    int MaxDistanceFromAnimCenter = 0;
    // Ring numbers from a centre: the larger of the row and column distances.
    void SetCenter(Cell centre);
};

class HexagonParticleControllerUI : public engine::Component {
public:
    engine::Ref<UIParticleSystem> _particleSystem;
    engine::Vector2 _particleSize{76, 86};
    engine::Vector2 _space{8, -14};
    float _noiseCutValue = 0.7f;
    int PrewarmParticleCountLower = 2, PrewarmParticleCountUpper = 4;
    float ShapeWaveTime = 0.35f;
    float TimeBetweenShapesSpawnLower = 0, TimeBetweenShapesSpawnUpper = 1.5f;
    float _noiseScale = 3, _persistance = 0.5f, _lacunarity = 2;
    int _octaves = 2;
    // The wait before the next noise map when a cycle found no shape.
    static constexpr float EmptyCycleDelay = 1.0f;

    static void DeclareFields(engine::Fields<HexagonParticleControllerUI>& f);

    void OnEnable() override;
    void OnDisable() override;

    // --- the grid, for a rect of the given size
    void ComputeGrid(engine::Vector2 size);
    int Rows() const { return _rows; }
    int Columns() const { return _columns; }
    engine::Vector2 CellPosition(Cell c) const;
    std::vector<Cell> Neighbours(Cell c) const;
    // Shapes of two or more cells from a noise map (rows x columns, taken cells set to -1), in
    // random order; none holds more than the particle cap plus one.
    std::vector<HexagonShapeParticleUI> GetGeneratedShapes(std::vector<std::vector<float>>& noise);
    void NewNoiseMap();
    std::vector<std::vector<float>>& NoiseMap() { return _noiseMap; }
    int Cycles() const { return _cycles; }

private:
    engine::Routine DrawShape(HexagonShapeParticleUI shape, float lifetime, float interval, bool prewarm);
    // One cycle of shapes, then a fresh noise map and the next cycle, without end.
    engine::Routine GenerateAnimationCycle();
    float ParticleStartLifeTime();
    float RandomRange(float lo, float hi);
    std::vector<std::vector<float>> _noiseMap;
    // The rect's size, the grid's top-left corner and the distance between cell centres.
    engine::Vector2 _emissionRect{0, 0};
    engine::Vector2 _spawnStartAnchorPosition{0, 0}, _spaceBetweenHexagonPivots{84, 72};
    std::vector<std::vector<float>> _hexagonUiGrid;  // rows x columns
    int _rows = 0, _columns = 0;
    engine::rx::CompositeDisposable _onElementActive;
    engine::RoutineHandle _waitTimeGenerateNoise;
    int _cycles = 0;
    std::mt19937 _random{std::random_device{}()};
};

void RegisterHexagonParticles();

}  // namespace Zelv::UI
