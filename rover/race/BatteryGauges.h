#pragma once
// Segmented energy gauges: a row or grid of cells that empty one after another as the energy falls.
// The gauge takes (energy, maximum energy) and gives each cell a local fill; each cell kind turns
// its fill into an alpha (a plain fade, or a blink that quickens as the cell empties). The rover's
// own gauge (part of the battery parts' race templates) sets sprite alphas; the race screen's gauge
// sets interface graphics.
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/reactive/Disposable.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace engine::render {
class SpriteRenderer;
}

namespace Zelv {

class BatterySegmentAnimation : public engine::Component {
public:
    float _segmentStart = 0, _segmentEnd = 0;
    std::function<void(float)> AlphaValueSetter;

    // The cell's share of the gauge from its place among its parent's children (n children split the
    // gauge into n equal shares, the first child the lowest).
    void ComputeShare();
    // The fill of the whole gauge; the cell derives its own fill from it.
    void TotalPercent(float p);
    // The cell's own fill, 0..1.
    virtual void LocalPercent(float v) = 0;

    void Awake() override { ComputeShare(); }

protected:
    void Emit(float alpha) {
        if (AlphaValueSetter) AlphaValueSetter(alpha);
    }
};

class FadeAnimation : public BatterySegmentAnimation {
public:
    void LocalPercent(float v) override { Emit(v); }
};

// A partly filled cell blinks: a triangle wave of period 2 * max(fill, 0.3) seconds.
class PingPongAnimation : public BatterySegmentAnimation {
public:
    static constexpr float MIN_PINGPONG_ANIMATION_PERCENT = 0.3f;
    float _localPercent = 0;
    float _pingPongStartTime = 0;

    void LocalPercent(float v) override;
    bool Blinking() const { return _blinking; }
    void Update() override;

private:
    bool _blinking = false;
};

// The gauge logic, whatever its cells draw with. T is the graphic kind on each cell's object.
template <typename T>
class BatteryView : public engine::Component {
public:
    float _cellWidth = 0.31f, _cellHeight = 0.15f;
    int _columnsCount = 1;

    // values = (energy, maximum energy). A maximum of 0 or less (every battery lost) reads as empty.
    void UpdatePercents(const std::vector<float>& values) {
        Setup();
        if (values.size() < 2) return;
        const float percent = values[1] > 0 ? values[0] / values[1] : 0.f;
        for (auto* s : _batterySegments) s->TotalPercent(percent);
    }
    const std::vector<BatterySegmentAnimation*>& Segments() {
        Setup();
        return _batterySegments;
    }
    // Places the cells for editing: down the first column, then the next.
    void LayoutCells();

    void Start() override { Setup(); }

protected:
    virtual void SetAlpha(T* target, float alpha) = 0;

    void Setup() {
        if (_setUp) return;
        _setUp = true;
        _batterySegments = GetGameObject()->template GetComponentsInChildren<BatterySegmentAnimation>(false);
        std::stable_sort(_batterySegments.begin(), _batterySegments.end(), [](auto* a, auto* b) {
            return a->GetGameObject()->SiblingIndex() < b->GetGameObject()->SiblingIndex();
        });
        for (auto* s : _batterySegments) {
            s->ComputeShare();
            T* graphic = s->GetGameObject()->template GetComponent<T>();
            s->AlphaValueSetter = [this, graphic](float a) {
                if (graphic) SetAlpha(graphic, a);
            };
        }
    }

    std::vector<BatterySegmentAnimation*> _batterySegments;
    bool _setUp = false;
};

template <typename T>
void BatteryView<T>::LayoutCells() {
    Setup();
    const int columns = std::max(1, _columnsCount);
    const int count = int(_batterySegments.size());
    const int rows = (count + columns - 1) / columns;
    for (int k = 0; k < count; ++k) {
        const int j = rows ? k / rows : 0, i = rows ? k % rows : 0;
        _batterySegments[size_t(k)]->GetGameObject()->GetTransform()->SetLocalPosition({_cellWidth * float(j), _cellHeight * float(i), 0});
    }
}

// The gauge drawn on the rover: follows the hub's energy from its start until it is destroyed.
class BatteryViewRover : public BatteryView<engine::render::SpriteRenderer> {
public:
    void Start() override;
    void OnDestroy() override { _subscription.Clear(); }

protected:
    void SetAlpha(engine::render::SpriteRenderer* target, float alpha) override;

private:
    engine::rx::CompositeDisposable _subscription;
};

// The cells and the rover's gauge, for the template loader (once).
void RegisterBatteryGaugeComponents();

}  // namespace Zelv
