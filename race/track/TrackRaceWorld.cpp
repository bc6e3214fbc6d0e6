#include "race/track/TrackRaceWorld.h"

#include <memory>

namespace Zelv::Track {

TrackController* TrackRaceWorld::Track() {
    if (auto* t = TrackController::Instance()) return t;
    auto* t = engine::GameObject::Create("TrackController")->AddComponent<TrackController>();
    if (_pending) t->SetTrackPrefab(std::exchange(_pending, nullptr));
    return t;
}

void TrackRaceWorld::InitTrack() {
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
