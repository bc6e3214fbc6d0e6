/*
 * Owns the virtual cameras of the game's views, switches between them, and drives the race
 * camera's zoom and shake. Awake builds the cameras before it selects one, because the other
 * methods work through the references Build fills. SelectCamera turns them all off, hands the
 * blend to the brain and then turns one on. The brain is put on the main camera when
 * SetCameraTarget first gets something to follow. In a race, Update feeds the rover's speed, read
 * through a callback, into the view size.
 */
#include "race/track/CameraManager.h"

#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "race/track/TrackController.h"
#include "rover/construction/RoverConstructor.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Track {

using engine::render::CameraBlend;
using engine::render::CameraBlendStyle;
using Flow::GameCameras;

// Moves towards the target by a share of the gap that grows with the gap: from 0 to 0.8 the share
// is 0.8 / 8 = 0.1, giving 0.08. A gap of 8 or more is closed at once. A negative cached value
// means there is none yet, and the target is taken as it is.
float NextSpeedFactor(float cached, float target) {
    if (cached < 0) cached = target;
    return cached + (target - cached) * std::min(std::fabs(cached - target) / 8.f, 1.f);
}

std::optional<CameraBlend> BlendFor(GameCameras camera) {
    switch (camera) {
        case GameCameras::RoverConstructor: return CameraBlend{CameraBlendStyle::Cut, 0};
        case GameCameras::RoverInventory:
        case GameCameras::Race:
        case GameCameras::Pilot:
        case GameCameras::Repair: return CameraBlend{CameraBlendStyle::EaseInOut, 0.5f};
        case GameCameras::RaceFinish: return CameraBlend{CameraBlendStyle::EaseInOut, 1.75f};
        // No value marks an id without a camera here; SelectCamera reports it and SetCameraTarget
        // leaves the brain's blend alone.
        default: return std::nullopt;
    }
}

CameraManager* CameraManager::Instance() {
    if (!_instance) {
        auto found = engine::FindObjectsOfType<CameraManager>();
        _instance = found.empty() ? nullptr : found.front();
    }
    return _instance.Get();
}

// Looks for a living manager first, then an object of that name to hold one, and creates what is
// still lacking.
CameraManager* CameraManager::Ensure() {
    if (auto* m = Instance()) return m;
    auto* holder = engine::GameObject::Find("CameraManager");
    if (!holder) holder = engine::GameObject::Create("CameraManager");
    auto* m = holder->GetComponent<CameraManager>();
    if (!m) m = holder->AddComponent<CameraManager>();
    _instance = m;
    return m;
}

void CameraManager::Awake() {
    _instance = this;
    Build();
    SelectCamera(GameCameras::Race);
}

void CameraManager::Start() {
    // What the main camera and every camera under it draw, recorded once for ToggleMainCamera.
    if (auto* main = MainCamera()) {
        _cullingMasks[main] = main->cullingMask;
        // Inactive cameras are recorded too. One added under the main camera later has no entry,
        // so ToggleMainCamera passes it by.
        for (auto* c : main->GetGameObject()->GetComponentsInChildren<engine::render::Camera>(true)) _cullingMasks[c] = c->cullingMask;
    }
}

void CameraManager::OnDestroy() {
    // The tween and the shake are stopped first, so that neither goes on driving the cameras once
    // the manager is gone.
    _moveout.Kill();
    if (_shakeLerp) _shakeLerp->Stop();
    _shakeLerp.reset();
    if (_instance.Get() == this) _instance = nullptr;
}

// Fits the constructor and inventory views to the interface: the rover grid is to cover the same
// share of the screen height as the placeholder, and to sit where it sits.
void CameraManager::ResizeConstructorCameraByUI(engine::ui::RectTransform* fakeUiGrid, engine::ui::RectTransform* realGrid, float realGridScale) {
    auto* constructor = _roverConstructorCamera.Get();
    auto* inventory = _roverInventoryCamera.Get();
    auto* grid = Zelv::RoverConstructor::Instance();
    if (!fakeUiGrid || !grid) return;
    // The callback has precedence; without a height from it, the root canvas is measured. If
    // neither gives one, the share stays 0 and the view sizes are kept.
    float canvas = canvasHeight ? canvasHeight() : 0.f;
    if (canvas <= 0)
        if (auto* c = fakeUiGrid->GetCanvas(); c && c->RootCanvas())
            if (auto* rt = engine::ui::RectOf(c->RootCanvas()->GetGameObject())) canvas = rt->Size().y;
    const engine::Vector2 picture = fakeUiGrid->Size();
    const float share = canvas > 0 ? picture.y * realGridScale / canvas : 0.f;
    const float h = grid->GridBounds().size.y;
    if (share > 0 && h > 0) {
        for (auto* v : {constructor, inventory})
            if (v) v->orthographicSize = h / share * 0.5f;
    }
    const engine::Vector2 screen = engine::ui::Screen::Size();
    const engine::Vector2 at = fakeUiGrid->Position();
    const float sx = screen.x > 0 ? at.x / screen.x : 0.5f, sy = screen.y > 0 ? at.y / screen.y : 0.5f;
    for (auto* v : {constructor, inventory})
        if (v) v->screenPosition = {sx, 1 - sy};  // the framing counts its screen y from the top
    if (realGrid) {
        realGrid->sizeDelta = picture;
        // With both anchors at one point, sizeDelta is the full size and not a difference from the
        // parent's.
        realGrid->SetAnchors({sx, sy}, {sx, sy});
        realGrid->GetTransform()->SetLocalScale({realGridScale, realGridScale, 0});
    }
}

// Animates the constructor view from its present size to that size times the factor. Without the
// constructor camera nothing starts, and the callback is not called.
void CameraManager::MoveConstructorCamera(float factor, float foregroundSign, std::function<void()> callback) {
    auto* constructor = _roverConstructorCamera.Get();
    if (!constructor) return;
    // Kept for ResetFovAfterMoveoutOnConstructor. A move begun while another runs starts from the
    // size reached so far.
    _startCameraMoveoutFov = constructor->orthographicSize;
    _moveout.Kill();
    engine::Ref<engine::render::VirtualCamera> ref(constructor);
    _moveout = engine::tween::Tweens::Value(_startCameraMoveoutFov, _startCameraMoveoutFov * factor, 1.f,
                                            [ref, foregroundSign](float v) {
                                                if (auto* c = ref.Get()) c->orthographicSize = v;
                                                // The track's objects are scaled along with the
                                                // view: size 6 with sign -1 passes -0.06. The sign
                                                // is -1 on the way out and 1 on the way in.
                                                if (auto* track = TrackController::Instance()) track->ScaleObjectsByFov(v * 0.01f * foregroundSign);
                                            })
                   .OnComplete([callback] {
                       if (callback) callback();
                   })
                   .SetLink(*this);
}

void CameraManager::MoveOutConstructorCamera(std::function<void()> callback) { MoveConstructorCamera(1.2f, -1, std::move(callback)); }
// The inverse of the factor for moving out, so the pair returns to the start: 6 to 7.2 and back to
// 6.
void CameraManager::MoveInConstructorCamera(std::function<void()> callback) { MoveConstructorCamera(1 / 1.2f, 1, std::move(callback)); }

void CameraManager::ResetFovAfterMoveoutOnConstructor() {
    if (auto* c = _roverConstructorCamera.Get()) c->orthographicSize = _startCameraMoveoutFov;
}

void CameraManager::ToggleMainCamera() {
    // Each camera is judged by its own mask: one that draws something is set to draw nothing, one
    // at 0 gets its recorded mask back.
    for (auto& [camera, mask] : _cullingMasks)
        if (camera) camera->cullingMask = camera->cullingMask != 0 ? 0 : mask;
}

void CameraManager::Build() {
    auto* main = engine::render::Camera::Main();
    if (!main) {
        auto* go = engine::GameObject::Create("MainCamera");
        go->SetTag("MainCamera");
        go->SetParent(GetGameObject(), false);
        go->GetTransform()->SetLocalPosition({6.f, 2.f, -10.f});
        main = go->AddComponent<engine::render::Camera>();
        main->orthographicSize = 6;
        main->background = engine::Color::Hex(0x5da9e9);
    }
    _main = main;

    // The names go by index with AllCameras, so both must keep the same order, and a further
    // camera there needs a name here.
    static const char* names[] = {"ConstructorCamera", "InventoryCamera", "RaceCamera", "FinishCamera", "PilotCamera"};
    const auto cameras = AllCameras();
    for (size_t i = 0; i < cameras.size(); ++i) {
        auto* go = engine::GameObject::Create(names[i]);
        go->SetParent(GetGameObject(), false);
        auto* v = go->AddComponent<engine::render::VirtualCamera>();
        v->orthographicSize = 6;
        v->damping = {0.2f, 0.4f};
        // Starting at the main camera's place keeps a new view from travelling in from the origin.
        v->ForceCameraPosition({main->GetTransform()->Position().x, main->GetTransform()->Position().y});
        *cameras[i] = v;
        go->SetActive(false);
    }
    // The race camera keeps the rover left of centre and leads it by its velocity, so more of the
    // track ahead shows; its confiner's right edge (points 0 and 3) is moved to the track end.
    auto* race = _raceCamera.Get();
    race->screenPosition = {0.35f, 0.45f};
    race->lookAhead = 0.35f;
    race->lookAheadSmoothing = 0.5f;
    race->confiner = {{1e4f, -60.f}, {-20.f, -60.f}, {-20.f, 400.f}, {1e4f, 400.f}};
    // A collider already assigned keeps its own points; the one made here takes the confiner's
    // outline, whose far right edge stands until SetCameraBounds gets the track length.
    if (!_raceCameraBoundsCollider) {
        auto* bounds = engine::GameObject::Create("RaceCameraBounds", GetGameObject());
        bounds->SetActive(false);  // an outline only: nothing collides with it
        _raceCameraBoundsCollider = bounds->AddComponent<engine::PolygonCollider2D>();
        _raceCameraBoundsCollider->SetPoints(race->confiner);
    }
    race->noise = {0.25f, 9.f, 0.f, 1.f, 1.5f};
    _finishRaceCamera->orthographicSize = 10;
    _pilotCamera->orthographicSize = 4;
    _pilotCamera->damping = {0.4f, 0.4f};
}

engine::render::Camera* CameraManager::MainCamera() const {
    if (auto* m = _main.Get()) return m;
    return engine::render::Camera::Main();
}

engine::render::VirtualCamera* CameraManager::Virtual(GameCameras camera) const {
    switch (camera) {
        case GameCameras::RoverConstructor:
        // Repair has no camera of its own: what is set on one of these two views shows in the
        // other.
        case GameCameras::Repair: return _roverConstructorCamera.Get();
        case GameCameras::RoverInventory: return _roverInventoryCamera.Get();
        case GameCameras::Race: return _raceCamera.Get();
        case GameCameras::RaceFinish: return _finishRaceCamera.Get();
        case GameCameras::Pilot: return _pilotCamera.Get();
        default: return nullptr;
    }
}

bool CameraManager::IsCameraMovingByBlending() const { return _brain && _brain->IsBlending(); }

float CameraManager::VisibleWidthInUnits() const {
    auto* c = MainCamera();
    // The orthographic size is half the view's height. Size 6 at an aspect of 16:9 gives 12 high
    // and about 21.3 wide.
    return c ? c->Aspect() * c->orthographicSize * 2 : 0.f;
}

// An id without a camera returns false with all the virtual cameras already off and _currentCamera
// unchanged.
bool CameraManager::SelectCamera(GameCameras newCamera) {
    const GameCameras camera = newCamera;
    for (auto* c : AllCameras())
        if (*c) (*c)->GetGameObject()->SetActive(false);
    const auto blend = BlendFor(camera);
    if (!blend) {
        engine::log::Error("CameraManager: no camera " + std::to_string(static_cast<int>(camera)));
        return false;
    }
    if (camera == GameCameras::RaceFinish) {
        // The finish view closes in on the rover hub where the race camera had it.
        if (auto* f = _finishRaceCamera.Get()) {
            // A target set earlier on the finish camera stays when the race camera follows
            // nothing.
            if (auto* race = _raceCamera.Get(); race && race->follow) f->follow = race->follow;
            f->orthographicSize = 10;
        }
    }
    if (camera == GameCameras::Repair)
        if (auto* c = _roverConstructorCamera.Get()) c->screenPosition = {0.5f, 0.6f};
    // Set before the new camera is turned on, so that the change to it already uses this blend.
    if (auto* b = _brain.Get()) b->defaultBlend = *blend;
    if (auto* v = Virtual(camera)) v->GetGameObject()->SetActive(true);
    _currentCamera = camera;
    return true;
}

void CameraManager::SetCameraTarget(GameCameras cameraId, engine::Transform* target) {
    // The brain takes the main camera over once there is something to follow; until then a scene
    // that places the camera itself keeps it.
    if (target && !_brain)
        if (auto* main = _main.Get()) {
            auto* brain = main->GetGameObject()->GetComponent<engine::render::CameraBrain>();
            if (!brain) brain = main->GetGameObject()->AddComponent<engine::render::CameraBrain>();
            // SelectCamera may have run before there was a brain, as it does in Awake, so the
            // current camera's blend is handed over now.
            if (auto b = BlendFor(_currentCamera)) brain->defaultBlend = *b;
            _brain = brain;
        }
    switch (cameraId) {
        // Other ids are ignored; the repair view follows whatever the constructor camera has. A
        // null target makes the named camera follow nothing.
        case GameCameras::RoverConstructor:
        case GameCameras::Race:
        case GameCameras::RaceFinish:
        case GameCameras::Pilot:
            if (auto* v = Virtual(cameraId)) v->follow = target;
            break;
        default: break;
    }
}

void CameraManager::SetCameraBounds(float trackLength) {
    auto* race = _raceCamera.Get();
    auto* bounds = _raceCameraBoundsCollider.Get();
    // Points 0 and 3 are written below, so an outline with fewer than four points is left alone.
    if (!race || !bounds || bounds->PathCount() == 0 || bounds->Paths()[0].size() < 4) return;
    const float right = trackLength + _rightTrackCameraOffset;
    auto paths = bounds->Paths();
    paths[0][0].x = right;
    paths[0][3].x = right;
    // The collider and the confiner both get the changed outline, so the two keep agreeing.
    bounds->SetPaths(paths);
    race->confiner = paths[0];
}

void CameraManager::ExplosionCamera() {
    if (IsDisableExplosionEffect || _currentCamera != GameCameras::Race) return;
    if (!_virtualCameraNoise)
        if (auto* race = _raceCamera.Get()) _virtualCameraNoise = &race->noise;
    if (_shakeLerp) return;  // overlapping explosions give one shake
    if (onExplosion) onExplosion();
    // Full strength from this moment, without waiting for the first update of the fade to 0.
    if (_raceCamera && _virtualCameraNoise) _virtualCameraNoise->amplitudeGain = ShakeGain;
    _shakeLerp = CoreToolkit::CoreToolkitLerp::Create(ShakeGain, 0, ShakeTime);
    // The callbacks hold a reference they can test, since the manager may be gone when one of them
    // runs.
    engine::Ref<CameraManager> self(this);
    _shakeLerp->OnLerpUpdate.Add([self](CoreToolkit::CoreToolkitLerp& lerp) {
        auto* m = self.Get();
        if (m && m->_raceCamera && m->_virtualCameraNoise) m->_virtualCameraNoise->amplitudeGain = lerp.Value();
    });
    _shakeLerp->OnLerpEnd.Add([self](CoreToolkit::CoreToolkitLerp&) {
        auto* m = self.Get();
        if (!m) return;
        if (m->_raceCamera && m->_virtualCameraNoise) m->_virtualCameraNoise->amplitudeGain = 0;
        // Emptying the field lets the next explosion shake again.
        m->_shakeLerp.reset();
    });
}

void CameraManager::Step(float dt) {
    if (_currentCamera != GameCameras::Race || !roverSpeed) return;
    const auto speed = roverSpeed();
    auto* race = _raceCamera.Get();
    // A maximum speed of 0 or less stops here, before the division.
    if (!speed || !race || _maxRoverSpeed <= 0) return;
    // Driving backwards widens or narrows the view just as driving forwards does. The ratio is not
    // capped, so a speed above the maximum gives more than 1.
    const float a = std::fabs(*speed / _maxRoverSpeed);
    // A negative value means no step has run yet. The first one starts from the camera's present
    // size, or 5 if that is 0.
    if (_cachedCameraFov < 0) _cachedCameraFov = race->orthographicSize != 0 ? race->orthographicSize : 5.f;
    const float f = NextSpeedFactor(_cachedSpeedFactor, a);
    const float size = _cameraFovCurve.Evaluate(f);
    race->orthographicSize = size;
    // The listener gets old minus new: a view growing from 6 to 6.5 reports -0.5. The cached size
    // must therefore be replaced after this call.
    if (onFovChanged) onFovChanged(_cachedCameraFov - size);
    _cachedSpeedFactor = f;
    _cachedCameraFov = size;
}

void CameraManager::Update() { Step(float(engine::Time::deltaTime)); }

}  // namespace Zelv::Track
