#include "race/track/TrackRaceWorld.h"

#include "engine/render/Camera.h"
#include "engine/render/Light2D.h"
#include "race/track/CameraManager.h"
#include "race/track/Lights.h"
#include "rover/race/RoverBlackBox.h"

#include <memory>

namespace Zelv::Track {

TrackController* TrackRaceWorld::Track() {
    if (auto* t = TrackController::Instance()) return t;
    auto* t = engine::GameObject::Create("TrackController")->AddComponent<TrackController>();
    if (_pending) t->SetTrackPrefab(std::exchange(_pending, nullptr));
    return t;
}

namespace {

// The camera rig on the main scene; the race camera zooms with the rover hub's speed.
CameraManager* EnsureTrackCamera() {
    auto* m = CameraManager::Ensure();
    if (!m->roverSpeed)
        m->roverSpeed = []() -> std::optional<float> {
            if (auto* hub = Physics::RoverBlackBox::Instance()) return hub->RealSpeedGlobal.Value();
            return std::nullopt;
        };
    // The zoom scales the track's foreground with it.
    if (!m->onFovChanged)
        m->onFovChanged = [](float change) {
            if (auto* track = TrackController::Instance()) track->ScaleObjectsByFov(change);
        };
    return m;
}

// The day and night lights over the lit sprites of the track and the rover, switched for the
// current mission, unless the scene brings its own global light.
void InitLights(TrackController* track) {
    for (auto* light : engine::render::Light2D::All())
        if (light->type == engine::render::LightType::Global && !light->GetGameObject()->GetComponentInParent<LightController>())
            return;
    if (!track->_lightController) track->_lightController = LightController::Ensure();
    track->_lightController->Init();
}

}  // namespace

void TrackRaceWorld::InitTrack() {
    EnsureTrackCamera();
    auto* t = Track();
    InitLights(t);
    // The track of the current mission is raced under its location's gravity.
    if (auto* progress = Flow::PlayerProgress()) TrackController::ApplyMissionGravity(progress->ActiveCompanyMissionID());
    t->SetTrackMode(Physics::TrackModeValue::Menu);
    t->ResetCheckpoint();
}

void TrackRaceWorld::SetTrackPrefab(Flow::TemplateHandle t) {
    if (auto* track = TrackController::Instance()) track->SetTrackPrefab(std::move(t));
    else _pending = std::move(t);
}

void TrackRaceWorld::SetTrackMode(Flow::TrackMode mode) {
    auto* t = Track();
    t->SetTrackMode(static_cast<Physics::TrackModeValue>(static_cast<int>(mode)));
    if (mode != Flow::TrackMode::Level) return;
    InitLights(t);
    // The race camera stops short past the finish platform (the track's end).
    auto* objects = t->Objects();
    if (!objects) return;
    float end = objects->ChunkLength;
    if (auto* finish = objects->Finish.Get()) end = finish->GetTransform()->Position().x;
    EnsureTrackCamera()->SetCameraBounds(end);
}

void TrackRaceWorld::SelectCamera(Flow::GameCameras camera) {
    EnsureTrackCamera()->SelectCamera(camera);
    _rest->SelectCamera(camera);
}

void TrackRaceWorld::SetCameraTarget(Flow::GameCameras camera, engine::Transform* target) {
    EnsureTrackCamera()->SetCameraTarget(camera, target);
    _rest->SetCameraTarget(camera, target);
}

void TrackRaceWorld::ResetCheckpoint() { Track()->ResetCheckpoint(); }

engine::GameObject* TrackRaceWorld::BackgroundParallax() {
    if (auto* p = BackgroundParallax::Instance()) return p->GetGameObject();
    auto* go = engine::GameObject::Create("BackgroundParallax");
    auto* parallax = go->AddComponent<Track::BackgroundParallax>();
    // The parallax rides on the main camera and scales its backdrop with the camera's zoom.
    if (auto* camera = EnsureTrackCamera()->MainCamera()) {
        go->SetParent(camera->GetGameObject(), false);
        go->GetTransform()->SetLocalPosition({0, 0, 10});
        engine::Ref<engine::render::Camera> ref = camera;
        parallax->_mainCamera = camera;
        parallax->orthographicSize = [ref] { return ref ? ref->orthographicSize : 5.f; };
    }
    return go;
}

void TrackRaceWorld::SetupParallaxProperties(const std::vector<float>& speed, const std::vector<float>& altitude) {
    BackgroundParallax();
    BackgroundParallax::Instance()->SetupProperties(speed, altitude);
}

void TrackRaceWorld::ResetParallax() {
    if (auto* p = BackgroundParallax::Instance()) p->Reset();
}

void InstallTrackWorld() {
    RegisterTrackComponents();
    auto& slot = Flow::Services().raceWorld;
    if (dynamic_cast<TrackRaceWorld*>(slot)) return;
    static std::unique_ptr<TrackRaceWorld> world;
    world = std::make_unique<TrackRaceWorld>(slot);
    slot = world.get();
}

}  // namespace Zelv::Track
