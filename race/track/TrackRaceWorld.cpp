#include "race/track/TrackRaceWorld.h"

#include "engine/render/Camera.h"

#include <memory>

namespace Zelv::Track {

TrackController* TrackRaceWorld::Track() {
    if (auto* t = TrackController::Instance()) return t;
    auto* t = engine::GameObject::Create("TrackController")->AddComponent<TrackController>();
    if (_pending) t->SetTrackPrefab(std::exchange(_pending, nullptr));
    return t;
}

namespace {

// Until the camera rig follows the rover, the main scene gets a plain camera on the track's start,
// so the track and the rover standing on it show once loading is over.
void EnsureTrackCamera() {
    if (engine::render::Camera::Main()) return;
    auto* go = engine::GameObject::Create("MainCamera");
    go->SetTag("MainCamera");
    if (auto* holder = engine::GameObject::Find("CameraManager")) go->SetParent(holder, false);
    go->GetTransform()->SetLocalPosition({6.f, 2.f, -10.f});
    auto* camera = go->AddComponent<engine::render::Camera>();
    camera->orthographicSize = 6;
    camera->background = engine::Color::Hex(0x5da9e9);
}

}  // namespace

void TrackRaceWorld::InitTrack() {
    EnsureTrackCamera();
    auto* t = Track();
    t->SetTrackMode(Physics::TrackModeValue::Menu);
    t->ResetCheckpoint();
}

void TrackRaceWorld::SetTrackPrefab(Flow::TemplateHandle t) {
    if (auto* track = TrackController::Instance()) track->SetTrackPrefab(std::move(t));
    else _pending = std::move(t);
}

void TrackRaceWorld::SetTrackMode(Flow::TrackMode mode) {
    Track()->SetTrackMode(static_cast<Physics::TrackModeValue>(static_cast<int>(mode)));
}

void TrackRaceWorld::ResetCheckpoint() { Track()->ResetCheckpoint(); }

engine::GameObject* TrackRaceWorld::BackgroundParallax() {
    if (auto* p = BackgroundParallax::Instance()) return p->GetGameObject();
    auto* go = engine::GameObject::Create("BackgroundParallax");
    go->AddComponent<Track::BackgroundParallax>();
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
