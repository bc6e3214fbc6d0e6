/*
 * Covers a UI rectangle with staggered rows of hexagon cells, cuts clusters of cells out of a
 * noise map and emits each cluster as a wave of particles spreading from one of its cells.
 * OnEnable computes the grid first, because the noise map, neighbours and cell positions all
 * depend on it. It then draws a few clusters as if they were already under way and starts the
 * endless cycle. Collecting the clusters uses up the noise map, so a new one is made after each
 * pass. OnDisable stops the cycle and the waves still being drawn.
 */
#include "ui/widgets/HexagonParticles.h"

#include "core/toolkit/PerlinNoiseGenerator.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Routine.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Zelv::UI {

using engine::Vector2;

void HexagonShapeParticleUI::SetCenter(Cell centre) {
    _animCenterPosition = centre;
    MaxDistanceFromAnimCenter = 0;
    _distanceFromAnimCenter.clear();
    for (const Cell& c : GridIndexes) {
        // The distance is the larger of the row and column differences, not the number of steps
        // between touching cells. From centre (2,3), cell (4,2) is in ring 2, and (3,4) is in ring
        // 1 although the two do not touch.
        const int d = std::max(std::abs(c.first - centre.first), std::abs(c.second - centre.second));
        _distanceFromAnimCenter[c] = d;
        MaxDistanceFromAnimCenter = std::max(MaxDistanceFromAnimCenter, d);
    }
}

void HexagonParticleControllerUI::DeclareFields(engine::Fields<HexagonParticleControllerUI>& f) {
    f.Add("_particleSystem", &HexagonParticleControllerUI::_particleSystem)
        .Add("_particleSize", &HexagonParticleControllerUI::_particleSize)
        .Add("_space", &HexagonParticleControllerUI::_space)
        .Add("_noiseCutValue", &HexagonParticleControllerUI::_noiseCutValue)
        .Add("PrewarmParticleCountLower", &HexagonParticleControllerUI::PrewarmParticleCountLower)
        .Add("PrewarmParticleCountUpper", &HexagonParticleControllerUI::PrewarmParticleCountUpper)
        .Add("ShapeWaveTime", &HexagonParticleControllerUI::ShapeWaveTime)
        .Add("TimeBetweenShapesSpawnLower", &HexagonParticleControllerUI::TimeBetweenShapesSpawnLower)
        .Add("TimeBetweenShapesSpawnUpper", &HexagonParticleControllerUI::TimeBetweenShapesSpawnUpper)
        .Add("_noiseScale", &HexagonParticleControllerUI::_noiseScale)
        .Add("_octaves", &HexagonParticleControllerUI::_octaves)
        .Add("_persistance", &HexagonParticleControllerUI::_persistance)
        .Add("_lacunarity", &HexagonParticleControllerUI::_lacunarity);
}

float HexagonParticleControllerUI::RandomRange(float lo, float hi) {
    // Equal or swapped bounds give lo, since the distribution needs lo not to exceed hi.
    if (hi <= lo) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(_random);
}

// Draws a new random value on each call. Callers draw once per shape, so all cells of a shape
// share one base lifetime. Without a particle system it is 1.
float HexagonParticleControllerUI::ParticleStartLifeTime() {
    auto* ps = _particleSystem.Get();
    return ps ? ps->startLifetime.Evaluate(1, RandomRange(0, 1)) : 1.f;
}

void HexagonParticleControllerUI::ComputeGrid(Vector2 size) {
    // The first cell sits on the upper left corner, in coordinates whose origin is the middle of
    // the rectangle.
    _spawnStartAnchorPosition = {-size.x / 2, size.y / 2};
    _spaceBetweenHexagonPivots = {_particleSize.x + _space.x, _particleSize.y + _space.y};
    // Rounds up so the rows reach past the lower edge. With height 300, particle height 40 and
    // space 5 the pitch is 45, and 320 / 45 rounds up to 8 rows; the last lies at -165, beyond the
    // edge at -150. A pitch of 0 or less gives no rows and avoids the division.
    _rows = _spaceBetweenHexagonPivots.y > 0 ? int(std::ceil((size.y + _particleSize.y / 2) / _spaceBetweenHexagonPivots.y)) : 0;
    _columns = _spaceBetweenHexagonPivots.x > 0 ? int(std::ceil((size.x + _particleSize.x / 2) / _spaceBetweenHexagonPivots.x)) : 0;
    // A negative size would otherwise turn into a huge count in the size_t casts below.
    _rows = std::max(0, _rows), _columns = std::max(0, _columns);
    _emissionRect = size;
    _hexagonUiGrid.assign(size_t(_rows), std::vector<float>(size_t(_columns), 0.f));
}

Vector2 HexagonParticleControllerUI::CellPosition(Cell c) const {
    // Odd rows move right by half a pitch, which makes the hexagons interlock. With a pitch of 45
    // and a start at (-200, 150), cell (1,2) lies at (-87.5, 105).
    const float shift = (c.first % 2 == 1) ? _spaceBetweenHexagonPivots.x / 2 : 0;
    return {_spawnStartAnchorPosition.x + _spaceBetweenHexagonPivots.x * float(c.second) + shift, _spawnStartAnchorPosition.y - _spaceBetweenHexagonPivots.y * float(c.first)};
}

std::vector<Cell> HexagonParticleControllerUI::Neighbours(Cell c) const {
    const auto [i, j] = c;
    std::vector<Cell> order = {{i - 1, j}, {i, j - 1}, {i + 1, j}, {i, j + 1}};
    // Because odd rows are shifted right, an even row touches columns j - 1 and j in the rows
    // above and below, and an odd row touches j and j + 1. Cell (2,3) therefore has (1,2) and
    // (3,2) as its extra neighbours. At the corner (0,0) only (1,0) and (0,1) remain after the
    // bounds check.
    if (i % 2 == 0) order.insert(order.end(), {{i - 1, j - 1}, {i + 1, j - 1}});
    else order.insert(order.end(), {{i - 1, j + 1}, {i + 1, j + 1}});
    std::erase_if(order, [this](const Cell& n) { return n.first < 0 || n.second < 0 || n.first >= _rows || n.second >= _columns; });
    return order;
}

// Collects clusters of touching cells whose noise reaches the cut value. It overwrites the cells
// it takes with -1, so the map passed in cannot be used for a second pass.
std::vector<HexagonShapeParticleUI> HexagonParticleControllerUI::GetGeneratedShapes(std::vector<std::vector<float>>& noise) {
    const int cap = _particleSystem.Get() ? _particleSystem.Get()->maxParticles : 1000;
    std::vector<HexagonShapeParticleUI> shapes;
    auto at = [&](Cell c) -> float& { return noise[size_t(c.first)][size_t(c.second)]; };
    for (int i = 0; i < _rows && i < int(noise.size()); ++i) {
        for (int j = 0; j < _columns && j < int(noise[size_t(i)].size()); ++j) {
            // Taken cells hold -1 and are skipped here and in the fill, which relies on
            // _noiseCutValue being above -1. A cell exactly at the cut value cannot start a shape
            // but can join one.
            if (at({i, j}) <= _noiseCutValue) continue;
            HexagonShapeParticleUI shape;
            at({i, j}) = -1;
            shape.GridIndexes.push_back({i, j});
            // Depth-first fill, kept on an explicit stack of (cell, next neighbour to try) so a
            // large cluster cannot exhaust the call stack; visiting order is that of recursion.
            std::vector<std::pair<Cell, size_t>> stack{{{i, j}, 0}};
            bool full = false;
            while (!stack.empty() && !full) {
                auto& [cell, next] = stack.back();
                const std::vector<Cell> around = Neighbours(cell);
                if (next >= around.size()) {
                    stack.pop_back();
                    continue;
                }
                // Advances the stored index before the push below. That push may reallocate the
                // stack and leave cell and next dangling, so neither may be used after it.
                const Cell n = around[next++];
                // Ends an oversized cluster early. Its remaining cells are not marked, so the
                // outer scan can start another shape from them.
                if (int(shape.GridIndexes.size()) > cap) {
                    full = true;
                    break;
                }
                if (n.first >= int(noise.size()) || n.second >= int(noise[size_t(n.first)].size())) continue;
                if (at(n) < _noiseCutValue) continue;
                at(n) = -1;
                shape.GridIndexes.push_back(n);
                stack.push_back({n, 0});
            }
            // Single cells are dropped, but they stay marked and are not tried again.
            if (shape.GridIndexes.size() < 2) continue;
            // The centre is one of the shape's own cells, so ring 0 has something to emit.
            const Cell centre = shape.GridIndexes[std::uniform_int_distribution<size_t>(0, shape.GridIndexes.size() - 1)(_random)];
            shape.SetCenter(centre);
            shapes.push_back(std::move(shape));
        }
    }
    // The scan finds shapes row by row from the top; without the shuffle the waves would run down
    // the grid in that order.
    std::shuffle(shapes.begin(), shapes.end(), _random);
    return shapes;
}

void HexagonParticleControllerUI::NewNoiseMap() {
    // The generator's map is [x][y]; ours is [row][column].
    auto map = Utils::PerlinNoiseGenerator::GenerateNoiseMap(std::max(1, _columns), std::max(1, _rows), _noiseScale, _octaves,
                                                             _persistance, _lacunarity, {0, 0}, 0);
    _noiseMap.assign(size_t(_rows), std::vector<float>(size_t(_columns), 0));
    for (int i = 0; i < _rows; ++i)
        for (int j = 0; j < _columns; ++j) _noiseMap[size_t(i)][size_t(j)] = map[size_t(j)][size_t(i)];
}

// Takes the shape by value because the routine goes on over many frames, after the caller's list
// may have been destroyed.
engine::Routine HexagonParticleControllerUI::DrawShape(HexagonShapeParticleUI shape, float lifetime, float interval, bool prewarm) {
    // A prewarmed shape imitates a wave already in progress. With a lifetime of 2 and a
    // ShapeWaveTime of 0.1 its rings, emitted a frame apart, live for 1.0, 1.1 and 1.2, so they
    // fade from the centre outwards.
    float life = prewarm ? lifetime / 2 : lifetime;
    for (int ring = 0; ring <= shape.MaxDistanceFromAnimCenter; ++ring) {
        // Looked up for every ring, since the particle system may disappear while the routine
        // waits.
        if (auto* ps = _particleSystem.Get())
            for (const Cell& c : shape.GridIndexes)
                if (shape._distanceFromAnimCenter[c] == ring) ps->EmitAt(CellPosition(c), life);
        if (prewarm) {
            life += ShapeWaveTime;
            co_await engine::NextFrame{};
        } else {
            co_await engine::WaitForSeconds(interval);
        }
    }
}

engine::Routine HexagonParticleControllerUI::GenerateAnimationCycle() {
    for (;;) {
        ++_cycles;
        std::vector<HexagonShapeParticleUI> shapes = GetGeneratedShapes(_noiseMap);
        std::vector<float> pauses, lives;
        float pauseSum = 0;
        // All pauses are drawn before the first shape starts, because their sum is needed for the
        // length of the cycle.
        for (size_t k = 0; k < shapes.size(); ++k) {
            pauses.push_back(RandomRange(TimeBetweenShapesSpawnLower, TimeBetweenShapesSpawnUpper));
            lives.push_back(ParticleStartLifeTime());
            pauseSum += pauses.back();
        }
        // Until the next noise map: the last shape's rings plus every pause; a cycle without
        // shapes waits a little instead of making a new map every frame.
        const float wait =
            shapes.empty() ? EmptyCycleDelay : ShapeWaveTime * float(shapes.back().MaxDistanceFromAnimCenter) + pauseSum;
        double started = 0;
        for (size_t k = 0; k < shapes.size(); ++k) {
            // The wave runs as its own routine, so the next shape starts after its pause even if
            // this one is still spreading.
            StartRoutine(DrawShape(shapes[k], lives[k], ShapeWaveTime, false));
            if (pauses[k] > 0) co_await engine::WaitForSeconds(pauses[k]);
            started += pauses[k];
        }
        // What is left once the pauses have passed. With pauses of 0.5 and 0.7, a last shape of 3
        // rings beyond its centre and a wave time of 0.1, the wait is 1.5 and 0.3 remains.
        const double rest = std::max(double(wait) - started, 0.0);
        // The lower limit makes every pass wait at least once; with all times at 0 the loop would
        // otherwise run on without ever yielding.
        co_await engine::WaitForSeconds(std::max(rest, 1.0 / 60));
        NewNoiseMap();
    }
}

void HexagonParticleControllerUI::OnEnable() {
    auto* rect = engine::ui::RectOf(GetGameObject());
    ComputeGrid(rect ? rect->Size() : Vector2{0, 0});
    // With no cells there is nothing to draw, so neither the prewarm nor the cycle is started.
    if (_rows == 0 || _columns == 0) return;
    NewNoiseMap();
    std::vector<HexagonShapeParticleUI> shapes = GetGeneratedShapes(_noiseMap);
    // The upper count is exclusive: 3 and 6 give 3, 4 or 5 shapes. Raising hi to at least lo + 1
    // keeps the range valid when the bounds are equal or swapped, so 4 and 2 give 4.
    const int lo = std::max(0, PrewarmParticleCountLower), hi = std::max(lo + 1, PrewarmParticleCountUpper);
    const int k = std::uniform_int_distribution<int>(lo, hi - 1)(_random);
    for (int s = 0; s < k && s < int(shapes.size()); ++s) StartRoutine(DrawShape(shapes[size_t(s)], ParticleStartLifeTime(), 0, true));
    // The prewarm has used up the first map, so the cycle needs a new one before it starts.
    NewNoiseMap();
    _waitTimeGenerateNoise = StartRoutine(GenerateAnimationCycle());
    // Becoming inactive ends the cycles and the shapes they draw.
    _onElementActive.Add(engine::rx::Disposable::Create([self = engine::Ref<HexagonParticleControllerUI>(this)] {
        // The component is reached through a checked reference, so the callback does nothing if it
        // runs after the component is gone.
        if (auto* h = self.Get()) h->StopAllRoutines();
    }));
}

void HexagonParticleControllerUI::OnDisable() {
    if (_waitTimeGenerateNoise) StopRoutine(_waitTimeGenerateNoise);
    // Cleared so that a second OnDisable, or one after an OnEnable that returned early, does not
    // stop an old handle.
    _waitTimeGenerateNoise = {};
    _onElementActive.Clear();
    // Also ends the DrawShape routines, whose handles are not stored anywhere.
    StopAllRoutines();
}

void RegisterHexagonParticles() {
    engine::RegisterComponent<HexagonParticleControllerUI>("HexagonParticleControllerUI");
}

}  // namespace Zelv::UI
