#pragma once
// The gauges of the race screens: the speedometer needle and acceleration arc, the distance
// pointers towards targets ahead, the health view of one rover part, the cargo view, the energy
// gauge and the mission progress bar. Each watches its values while it is active.
#include "rover/race/RoverPhysicsElement.h"
#include "core/flow/GameModeManager.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"
#include "engine/reactive/Disposable.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "race/gauges/BatteryGauges.h"

#include <climits>
#include <functional>
#include <optional>
#include <vector>


namespace Zelv::UI {

// What the race screens see of the world beyond the rover: the main camera's projection and the
// mission's length. Defaults use the scene's main camera and the current mission.
struct RaceView {
    // World point -> viewport (0..1, y up); none without a camera.
    static inline std::function<std::optional<engine::Vector3>(engine::Vector3)> worldToViewport;
    // Length of the current mission in metres (0 when unknown).
    static inline std::function<float()> missionLength;
    static std::optional<engine::Vector3> WorldToViewport(engine::Vector3 world);
    static float MissionLength();
};

class SpeedometerUI : public engine::Component {
public:
    static constexpr float MIN_ARROW_DEGREE = 59, MAX_ARROW_DEGREE = -241;
    static constexpr float MIN_INDICATOR_FILLING = 0.15f, MAX_INDICATOR_FILLING = 0.85f;
    engine::Ref<engine::GameObject> _arrow, _arrowShadow;
    engine::Ref<engine::ui::Image> _accelerationIndicator;
    float _lastSpeedArrowDegree = 0;

    // Metres per minute; the needle turns at most 5 degrees a call.
    void SetSpeed(float v);
    void SetAcceleration(float a);
};

class DistancePointerUI : public engine::Component {
public:
    static constexpr float PointerFadeTime = 0.3f;
    engine::Ref<engine::GameObject> _pointerMovingZone;
    engine::Ref<engine::ui::Text> _uiTextDistance;
    engine::Ref<engine::ui::CanvasGroup> _uiCanvasRefuelPointer;
    int MaxDistance = 31;
    bool showNearStart = false;
    float showNearStartMaxDistance = 10;

    bool IsActive = false;
    float startRoverOffset = 0;

    void SetTarget(engine::Vector2 target);
    void EnablePointer();
    void DisablePointer();
    bool IsShown() const { return _isTargetNear; }
    bool IsFading() const { return _startDisable; }
    engine::Vector2 Target() const { return _currentTarget; }
    bool NeedVisiblePointer(engine::Vector2 target, float maxDistance) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    void DefaultState();
    void Show();
    void Hide();
    void PlacePointer();
    bool _isTargetNear = false;
    engine::Vector2 _currentTarget{0, 0};
    bool _startDisable = false;
    engine::tween::Tween _fadeAnimTween;
    int _showedDistance = INT_MIN;
    uint64_t _stateToken = 0;
    engine::Ref<GameModes::GameModeManager> _stateOwner;
};

class RPEHealthUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _healthText;
    engine::Ref<engine::ui::Slider> _healthBar;
    bool _maxValueAsText = false;
    engine::ui::ColorF _normalTextColor{1, 1, 1, 1}, _normalBarColor{0.30f, 0.77f, 0.42f, 1};

    static void DeclareFields(engine::Fields<RPEHealthUI>& f);
    void SetRoverPhysicsElement(Physics::RoverPhysicsElement* rpe);
    Physics::RoverPhysicsElement* Element() const;
    void Init(Physics::RoverPhysicsElement* rpe);
    bool Counting() const { return _animation.IsActive() || _pulse.IsActive(); }
    void OnDestroy() override;

private:
    void OnHealth(int hp);
    void Colour(float share);
    void ShowCount(int n);
    engine::Ref<Physics::RoverPhysicsElement> _rpe;
    engine::rx::Disposable _subscription;
    engine::tween::Tween _animation, _pulse;
    bool _initialised = false;
    uint64_t _barToken = 0;
};

class CargoInfoUI : public engine::Component {
public:
    engine::Ref<RPEHealthUI> _packageBar;
    engine::Ref<engine::GameObject> _bombTimer;
    std::vector<engine::Ref<RPEHealthUI>> _healths;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { _bombSubscription.Dispose(); }

private:
    engine::rx::Disposable _bombSubscription;
};

class BatteryViewUI : public BatteryView<engine::ui::Graphic> {
public:
    engine::ui::ColorF _originalColor{1, 1, 1, 1}, _noFuelColor{0.91f, 0.33f, 0.31f, 1};
    std::vector<engine::Ref<engine::ui::Graphic>> _graphicsToPaint;
    engine::Ref<engine::GameObject> _warningImage;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override { _watch.Clear(); }

protected:
    void SetAlpha(engine::ui::Graphic* target, float alpha) override { target->color.a = alpha; }

private:
    void Watch();
    bool _started = false;
    engine::rx::CompositeDisposable _watch;
};

class ProgressViewUI : public engine::Component {
public:
    engine::Ref<engine::ui::Slider> _progressSlider;
    engine::Ref<engine::ui::Text> _progressMileage, _missionName;
    // The mission's 1-based place in its location; 0 shows none. Without an override it is read
    // from the current campaign mission in the mission catalogue.
    static inline std::function<int()> positionInLocation;
    static int CurrentPositionInLocation();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override { _watch.Clear(); }

private:
    void Watch();
    bool _started = false;
    engine::rx::CompositeDisposable _watch;
};

}  // namespace Zelv::UI
