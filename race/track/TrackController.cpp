#include "race/track/TrackController.h"

#include "race/track/BaseObst.h"

#include "core/toolkit/Presets.h"
#include "data/catalogue/GameLocations.h"
#include "engine/base/Log.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "race/track/BackgroundParallax.h"
#include "rover/race/Cockpits.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>

namespace Zelv::Track {

TrackController* TrackController::Instance() {
    if (!_instance) {
        auto found = engine::FindObjectsOfType<TrackController>();
        _instance = found.empty() ? nullptr : found.front();
    }
    return _instance.Get();
}

engine::Vector2 TrackController::MissionGravity(std::string_view missionId) {
    auto location = Data::GameLocationsManager::Instance().GetLocationByMissionID(missionId);
    if (!location || !(location->Gravity < 0)) return Presets::PhysicPresets::DefaultGravity;
    return {0, location->Gravity};
}

void TrackController::ApplyMissionGravity(std::string_view missionId) { engine::Physics2D::SetGravity(MissionGravity(missionId)); }

void TrackController::Awake() {
    _instance = this;
    _previousTrack = Physics::RaceServices().track;
    Physics::RaceServices().track = this;
    LootObst::OnCollected = [](LootObst& loot) {
        // The run's counter counts coin pick-ups (the results set it against the coins placed on
        // the track); the game mode credits the wallet with the quantity.
        if (auto* t = TrackController::Instance(); t && dynamic_cast<CoinLootObst*>(&loot))
            t->IncreaseCollectedCurrencyByOne(COINS);
        if (OnGetSomeLoot) OnGetSomeLoot(loot.Collector(), loot.LootClass(), loot.Quantity);
    };
}

void TrackController::OnDestroy() {
    if (Physics::RaceServices().track == this) Physics::RaceServices().track = _previousTrack;
    if (_instance.Get() == this) _instance = nullptr;
    LootObst::OnCollected = nullptr;
    if (auto* s = _spawned.Get()) engine::Destroy(s);
    _trackPrefab.reset();
    engine::Physics2D::SetGravity(Presets::PhysicPresets::DefaultGravity);
    // The background's tiles belong to this track's scene: a parallax still showing them lets go.
    if (auto* parallax = BackgroundParallax::Instance(); parallax && parallax->GetGameObject()->ActiveInHierarchy()) parallax->Clear();
}

void TrackController::SetTrackPrefab(Flow::TemplateHandle trackTemplate) {
    _trackObjectsController = nullptr;
    if (auto* s = _spawned.Get()) engine::Destroy(s);
    _spawned = nullptr;
    _trackPrefab = std::move(trackTemplate);
}

void TrackController::SpawnTrack() {
    if (_spawned || !_trackPrefab) return;
    auto* root = engine::Instantiate(_trackPrefab.get());
    if (!root) return;
    root->GetTransform()->SetPosition({0, 0, 0});
    _spawned = root;
    _trackObjectsController = root->GetComponent<TrackObjectsController>();
    if (!_trackObjectsController) engine::log::Error("TrackController: the track " + root->Name() + " has no TrackObjectsController");
}

void TrackController::ResetTrack() {
    auto* root = _spawned.Get();
    if (!root) return;
    // Pick-ups come back; checkpoint platforms keep their state while a checkpoint is active.
    for (auto* loot : root->GetComponentsInChildren<LootObst>(true)) loot->ResetLoot();
    // Hazards that stand in the hierarchy go back to their start; the others when they are activated.
    for (auto* obstacle : root->GetComponentsInChildren<BaseObst>(false)) obstacle->SetDefaultState();
}

void TrackController::SetTrackMode(TrackModeValue mode) {
    switch (mode) {
        case TrackModeValue::Menu:
            ResetTrack();
            SpawnTrack();
            _currency[COINS].Collected = 0;
            break;
        case TrackModeValue::Level:
            SpawnTrack();
            ResetTrack();
            _startTrackPosition = {0, 0};
            for (auto& c : _currency) c.Collected = 0;
            break;
        case TrackModeValue::Hide:
            ResetTrack();
            if (auto* s = _spawned.Get()) s->SetActive(false);
            break;
        case TrackModeValue::Show:
            if (auto* s = _spawned.Get()) s->SetActive(true);
            break;
        default: break;
    }
    _mode = mode;
}

void TrackController::IncreaseCollectedCurrencyByOne(int currency) {
    if (currency < 0 || currency >= CurrencyCount) return;
    ++_currency[size_t(currency)].Collected;
    ++_currency[size_t(currency)].Pending;
}

int TrackController::GetPendingCurrencyAndReset(int currency) {
    auto& c = _currency.at(size_t(currency));
    return std::exchange(c.Pending, 0);
}

void TrackController::CheckpointReached(const CheckpointObst& platform) {
    auto* objects = _trackObjectsController.Get();
    int index = -1;
    if (objects) {
        const auto& list = objects->CheckpointsList;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].Get() == platform.GetGameObject()) index = static_cast<int>(i);
    }
    if (index < 0) {
        engine::log::Warning("TrackController.CheckpointReached: " + platform.Name() + " is not a checkpoint of this track");
        return;
    }
    _record = CheckpointSaveData{};
    _record.CollectedRaceCoins = _currency[COINS].Collected;
    if (auto* hub = Physics::RoverBlackBox::Instance()) {
        _record.Energy = hub->RealEnergy.Value();
        if (auto* cockpit = hub->RoverCockpitPE())
            if (auto* ice = cockpit->GetGameObject()->GetComponent<Physics::RoverPartIceCockpitSpecialPhysics>())
                _record.IceCockpitRoofBroken = ice->RoofBroken();
        for (auto* part : hub->GetRoverPhysicsModel())
            if (part && part->ElementState == Physics::RoverPhysicsElement::ElementStates::Enabled)
                _record.PartsHealth[part->Name()] = part->Health().Value();
    }
    _lastCheckpointID = index;
    if (OnCheckpointReached) OnCheckpointReached();
}

engine::GameObject* TrackController::ActivePlatform() const {
    auto* objects = _trackObjectsController.Get();
    if (!HasActiveCheckpoint() || !objects || size_t(_lastCheckpointID) >= objects->CheckpointsList.size()) return nullptr;
    return objects->CheckpointsList[size_t(_lastCheckpointID)].Get();
}

engine::Vector2 TrackController::GetCheckpointRespawnPosition(float gridWidth) const {
    auto* platform = ActivePlatform();
    if (!platform) return {0, 0};
    const auto p = platform->GetTransform()->Position();
    return {p.x + gridWidth / 2, p.y};
}

float TrackController::ActiveCheckpointMileage() const {
    auto* platform = ActivePlatform();
    return platform ? platform->GetTransform()->Position().x : 0;
}

void TrackController::ApplyCheckpointCoins() {
    if (HasActiveCheckpoint()) _currency[COINS].Collected = _record.CollectedRaceCoins;
}

void TrackController::HideTrackGameItems() {
    auto* root = _spawned.Get();
    if (!root) return;
    for (auto* loot : root->GetComponentsInChildren<LootObst>(false))
        if (dynamic_cast<CoinLootObst*>(loot) || dynamic_cast<EnergyLootObst*>(loot)) loot->GetGameObject()->SetActive(false);
}

void TrackController::ScaleObjectsByFov(float factor) {
    auto* objects = _trackObjectsController.Get();
    if (_mode != TrackModeValue::Level || !_spawned || !objects) return;
    for (const auto& ref : objects->_foregroundObjects)
        if (auto* go = ref.Get()) {
            auto* t = go->GetTransform();
            const auto s = t->LocalScale();
            t->SetLocalScale({s.x + 0.01f * factor, s.y + 0.01f * factor, s.z});
        }
}

void TrackController::ResetCheckpoint() {
    _lastCheckpointID = -1;
    _record = CheckpointSaveData{};
    if (auto* root = _spawned.Get())
        for (auto* cp : root->GetComponentsInChildren<CheckpointObst>(true)) cp->SetSpent(false);
}

}  // namespace Zelv::Track
