#pragma once
// The race camera rig: five virtual cameras (garage grid, inventory, race, finish, downed pilot;
// the repair view reuses the garage one) under a brain on the main camera. One is live at a time,
// reached with the blend that belongs to it. The race camera follows the rover with a look-ahead,
// keeps its right bound past the track end, zooms out with the rover's speed and shakes on
// explosions. The background parallax rides on the main camera.
#include "core/flow/FlowServices.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRig.h"
#include "engine/tween/AnimationCurve.h"

#include <array>
#include <functional>
#include <optional>

namespace Zelv::Track {

// The smoothed speed factor: moves from `cached` toward `target` by a share that grows with the gap
// (1/8 of a gap of 1, the whole gap from 8 on).
float NextSpeedFactor(float cached, float target);

// The blend a switch to `camera` uses; nullopt for a value that names no camera.
std::optional<engine::render::CameraBlend> BlendFor(Flow::GameCameras camera);

class CameraManager : public engine::Component {
public:
    static CameraManager* Instance();
    // The scene's manager with its main camera and virtual cameras, made on first use.
    static CameraManager* Ensure();

    float rightTrackCameraOffset = 25;
    float maxRoverSpeed = 120;  // km/h at which the speed factor reaches 1
    engine::tween::AnimationCurve cameraFovCurve = engine::tween::AnimationCurve::Linear(0, 6, 1, 9);
    static inline bool IsDisableExplosionEffect = false;
    // The rover's speed in km/h; nullopt while there is no rover.
    std::function<std::optional<float>()> roverSpeed;
    // Called when an explosion starts a shake (the race screen's flash).
    std::function<void()> onExplosion;
    // Called with the change of the race camera's size (foreground scaling).
    std::function<void(float)> onFovChanged;

    engine::render::Camera* MainCamera() const;
    engine::render::CameraBrain* Brain() const { return _brain.Get(); }
    engine::render::VirtualCamera* Virtual(Flow::GameCameras camera) const;
    bool IsCameraMovingByBlending() const;
    float VisibleWidthInUnits() const;
    Flow::GameCameras CurrentCamera() const { return _currentCamera; }
    bool IsShaking() const { return _shakeLeft > 0; }
    float SpeedFactor() const { return _cachedSpeedFactor; }

    // Switches the live camera; a value naming no camera leaves every camera off and returns false.
    bool SelectCamera(Flow::GameCameras camera);
    void SetCameraTarget(Flow::GameCameras camera, engine::Transform* target);
    // The race camera's right bound goes to `trackLength` + rightTrackCameraOffset.
    void SetCameraBounds(float trackLength);
    void ExplosionCamera();
    // One frame of zoom and shake (Update does it with the frame's scaled time).
    void Step(float dt);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    enum Slot { Constructor, Inventory, Race, Finish, Pilot, SlotCount };
    void Build();
    std::array<engine::Ref<engine::render::VirtualCamera>, SlotCount> _cameras;
    engine::Ref<engine::render::CameraBrain> _brain;
    engine::Ref<engine::render::Camera> _main;
    engine::Ref<engine::Transform> _finishTarget;
    Flow::GameCameras _currentCamera = Flow::GameCameras::Race;
    float _cachedSpeedFactor = -1, _cachedCameraFov = -1;
    float _shakeLeft = 0;
    static constexpr float ShakeTime = 0.7f, ShakeGain = 2.f;
    static inline engine::Ref<CameraManager> _instance;
};

}  // namespace Zelv::Track
