#pragma once
// A fresh headless race world (loop, physics, tweens, the race and track components) with a track
// spawned from template text by its controller, as a level; nullptr when the text does not load.
#include "race/track/TrackController.h"
#include "race/track/TrackObjects.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/physics/Physics2D.h"
#include "engine/tween/LoopInstall.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"

#include <string>

namespace track_test {

inline Zelv::Track::TrackController* SpawnFixtureTrack(const char* address, const std::string& text) {
    engine::Loop::Reset();
    Zelv::Physics::ResetRaceServices();
    engine::Physics2D::ResetSettings();
    engine::Physics2D::InstallInLoop();
    engine::tween::InstallInLoop();
    Zelv::Physics::RegisterRaceComponents();
    Zelv::Track::RegisterTrackComponents();
    const auto* tpl = engine::Templates::FromText(address, text);
    if (!tpl) return nullptr;
    auto* track = engine::GameObject::Create("Track")->AddComponent<Zelv::Track::TrackController>();
    track->SetTrackPrefab(Zelv::Flow::TemplateHandle(tpl, [](const engine::Template*) {}));
    track->SetTrackMode(Zelv::Physics::TrackModeValue::Level);
    return track->SpawnedTrack() ? track : nullptr;
}

}  // namespace track_test
