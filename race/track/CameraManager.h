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
#include "engine/tween/Tween.h"
#include "core/toolkit/Lerp.h"
#include "engine/physics/Collider2D.h"

#include <array>
#include <functional>
#include <map>
#include <optional>

namespace engine::ui {
class RectTransform;
}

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

    float _rightTrackCameraOffset = 25;
    float _maxRoverSpeed = 120;  // km/h at which the speed factor reaches 1
    engine::tween::AnimationCurve _cameraFovCurve = engine::tween::AnimationCurve::Linear(0, 6, 1, 9);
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
    bool IsShaking() const { return _shakeLerp != nullptr; }
    float SpeedFactor() const { return _cachedSpeedFactor; }

    // Switches the live camera; a value naming no camera leaves every camera off and returns false.
    bool SelectCamera(Flow::GameCameras newCamera);
    void SetCameraTarget(Flow::GameCameras cameraId, engine::Transform* target);
    // The race camera's right bound goes to `trackLength` + rightTrackCameraOffset: points 0 and 3
    // of the bounds' first path, which the race camera is then confined to.
    void SetCameraBounds(float trackLength);
    // The area that confines the race camera (an inactive object's collider: it only holds the
    // outline); its first path has the track's right end at points 0 and 3.
    engine::Ref<engine::PolygonCollider2D> _raceCameraBoundsCollider;
    void ExplosionCamera();

    // Fits the garage cameras to the garage screen's grid picture: the grid's world height fills
    // the share of the screen height that `fakeUiGrid` (times `realGridScale`) fills of the
    // canvas, the grid sits where the picture is, and `realGrid` takes the picture's size and place.
    void ResizeConstructorCameraByUI(engine::ui::RectTransform* fakeUiGrid, engine::ui::RectTransform* realGrid, float realGridScale);
    // A one-second zoom of the garage camera out to 1.2 times its size or in to a 1.2th; the
    // foreground scales with it. `callback` runs at the end.
    void MoveOutConstructorCamera(std::function<void()> callback = nullptr);
    void MoveInConstructorCamera(std::function<void()> callback = nullptr);
    // The garage camera back at its size before the last move-out or move-in.
    void ResetFovAfterMoveoutOnConstructor();
    // Every camera recorded at the start draws nothing, or again what it drew.
    void ToggleMainCamera();
    const std::map<engine::render::Camera*, uint32_t>& CullingMasks() const { return _cullingMasks; }
    // The canvas height the grid picture's share is taken of (the interface's root canvas); unset
    // or 0: the picture's own root canvas.
    static inline std::function<float()> canvasHeight;
    // One frame of zoom (Update does it with the frame's scaled time; the shake runs on the lerp clock).
    void Step(float dt);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void MoveConstructorCamera(float factor, float foregroundSign, std::function<void()> callback);
    void Build();
    // The rig's cameras, one live at a time.
    engine::Ref<engine::render::VirtualCamera> _roverConstructorCamera, _roverInventoryCamera, _raceCamera, _finishRaceCamera, _pilotCamera;
    std::array<engine::Ref<engine::render::VirtualCamera>*, 5> AllCameras() {
        return {&_roverConstructorCamera, &_roverInventoryCamera, &_raceCamera, &_finishRaceCamera, &_pilotCamera};
    }
    // The race camera's noise channel, looked up at the first explosion.
    engine::render::CameraNoise* _virtualCameraNoise = nullptr;
    engine::Ref<engine::render::CameraBrain> _brain;
    engine::Ref<engine::render::Camera> _main;
    engine::Ref<engine::Transform> _finishTarget;
    Flow::GameCameras _currentCamera = Flow::GameCameras::Race;
    float _cachedSpeedFactor = -1, _cachedCameraFov = -1;
    // The running shake (the noise gain from 2 to 0 over 0.7 s of game time), or none.
    std::shared_ptr<CoreToolkit::CoreToolkitLerp> _shakeLerp;
    float _startCameraMoveoutFov = 0;
    engine::tween::TweenHandle _moveout;
    std::map<engine::render::Camera*, uint32_t> _cullingMasks;
    static constexpr float ShakeTime = 0.7f, ShakeGain = 2.f;
    static inline engine::Ref<CameraManager> _instance;
};

}  // namespace Zelv::Track
