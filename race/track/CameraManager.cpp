#include "race/track/CameraManager.h"

#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Track {

using engine::render::CameraBlend;
using engine::render::CameraBlendStyle;
using Flow::GameCameras;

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

void CameraManager::OnDestroy() {
    if (_instance.Get() == this) _instance = nullptr;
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

    static const char* names[SlotCount] = {"ConstructorCamera", "InventoryCamera", "RaceCamera",
                                           "FinishCamera", "PilotCamera"};
    for (int i = 0; i < SlotCount; ++i) {
        auto* go = engine::GameObject::Create(names[i]);
        go->SetParent(GetGameObject(), false);
        auto* v = go->AddComponent<engine::render::VirtualCamera>();
        v->orthographicSize = 6;
        v->damping = {0.2f, 0.4f};
        v->ForceCameraPosition({main->GetTransform()->Position().x, main->GetTransform()->Position().y});
        _cameras[size_t(i)] = v;
        go->SetActive(false);
    }
    // The race camera keeps the rover left of centre and leads it by its velocity, so more of the
    // track ahead shows; its confiner's right edge (points 0 and 3) is moved to the track end.
    auto* race = _cameras[Race].Get();
    race->screenPosition = {0.35f, 0.45f};
    race->lookAhead = 0.35f;
    race->lookAheadSmoothing = 0.5f;
    race->confiner = {{1e4f, -60.f}, {-20.f, -60.f}, {-20.f, 400.f}, {1e4f, 400.f}};
    race->noise = {0.25f, 9.f, 0.f, 1.f, 1.5f};
    _cameras[Finish]->orthographicSize = 10;
    _cameras[Pilot]->orthographicSize = 4;
    _cameras[Pilot]->damping = {0.4f, 0.4f};
}

engine::render::Camera* CameraManager::MainCamera() const {
    if (auto* m = _main.Get()) return m;
    return engine::render::Camera::Main();
}

engine::render::VirtualCamera* CameraManager::Virtual(GameCameras camera) const {
    switch (camera) {
        case GameCameras::RoverConstructor:
        case GameCameras::Repair: return _cameras[Constructor].Get();
        case GameCameras::RoverInventory: return _cameras[Inventory].Get();
        case GameCameras::Race: return _cameras[Race].Get();
        case GameCameras::RaceFinish: return _cameras[Finish].Get();
        case GameCameras::Pilot: return _cameras[Pilot].Get();
        default: return nullptr;
    }
}

bool CameraManager::IsCameraMovingByBlending() const { return _brain && _brain->IsBlending(); }

float CameraManager::VisibleWidthInUnits() const {
    auto* c = MainCamera();
    return c ? c->Aspect() * c->orthographicSize * 2 : 0.f;
}

bool CameraManager::SelectCamera(GameCameras camera) {
    for (auto& c : _cameras)
        if (c) c->GetGameObject()->SetActive(false);
    const auto blend = BlendFor(camera);
    if (!blend) {
        engine::log::Error("CameraManager: no camera " + std::to_string(static_cast<int>(camera)));
        return false;
    }
    if (camera == GameCameras::RaceFinish) {
        // The finish view closes in on the rover hub where the race camera had it.
        if (auto* f = _cameras[Finish].Get()) {
            if (auto* race = _cameras[Race].Get(); race && race->follow) f->follow = race->follow;
            f->orthographicSize = 10;
        }
    }
    if (camera == GameCameras::Repair)
        if (auto* c = _cameras[Constructor].Get()) c->screenPosition = {0.5f, 0.6f};
    if (auto* b = _brain.Get()) b->defaultBlend = *blend;
    if (auto* v = Virtual(camera)) v->GetGameObject()->SetActive(true);
    _currentCamera = camera;
    return true;
}

void CameraManager::SetCameraTarget(GameCameras camera, engine::Transform* target) {
    // The brain takes the main camera over once there is something to follow; until then a scene
    // that places the camera itself keeps it.
    if (target && !_brain)
        if (auto* main = _main.Get()) {
            auto* brain = main->GetGameObject()->GetComponent<engine::render::CameraBrain>();
            if (!brain) brain = main->GetGameObject()->AddComponent<engine::render::CameraBrain>();
            if (auto b = BlendFor(_currentCamera)) brain->defaultBlend = *b;
            _brain = brain;
        }
    switch (camera) {
        case GameCameras::RoverConstructor:
        case GameCameras::Race:
        case GameCameras::RaceFinish:
        case GameCameras::Pilot:
            if (auto* v = Virtual(camera)) v->follow = target;
            break;
        default: break;
    }
}

void CameraManager::SetCameraBounds(float trackLength) {
    auto* race = _cameras[Race].Get();
    if (!race || race->confiner.size() < 4) return;
    const float right = trackLength + rightTrackCameraOffset;
    race->confiner[0].x = right;
    race->confiner[3].x = right;
}

void CameraManager::ExplosionCamera() {
    if (IsDisableExplosionEffect || _currentCamera != GameCameras::Race) return;
    if (_shakeLeft > 0) return;  // overlapping explosions give one shake
    if (onExplosion) onExplosion();
    _shakeLeft = ShakeTime;
    if (auto* race = _cameras[Race].Get()) race->noise.amplitudeGain = ShakeGain;
}

void CameraManager::Step(float dt) {
    if (_shakeLeft > 0) {
        _shakeLeft = std::max(0.f, _shakeLeft - dt);
        if (auto* race = _cameras[Race].Get()) race->noise.amplitudeGain = ShakeGain * _shakeLeft / ShakeTime;
    }
    if (_currentCamera != GameCameras::Race || !roverSpeed) return;
    const auto speed = roverSpeed();
    auto* race = _cameras[Race].Get();
    if (!speed || !race || maxRoverSpeed <= 0) return;
    const float a = std::fabs(*speed / maxRoverSpeed);
    if (_cachedCameraFov < 0) _cachedCameraFov = race->orthographicSize != 0 ? race->orthographicSize : 5.f;
    const float f = NextSpeedFactor(_cachedSpeedFactor, a);
    const float size = cameraFovCurve.Evaluate(f);
    race->orthographicSize = size;
    if (onFovChanged) onFovChanged(_cachedCameraFov - size);
    _cachedSpeedFactor = f;
    _cachedCameraFov = size;
}

void CameraManager::Update() { Step(float(engine::Time::deltaTime)); }

}  // namespace Zelv::Track
