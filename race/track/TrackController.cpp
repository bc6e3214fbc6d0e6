/*
 * Keeps one spawned track going through menu and race. A template is set first, then a mode change
 * spawns and resets the track; in level mode each frame wakes sleeping objects as the rover nears
 * them, raises the mileage markers and, in farming, adds chunks at the right end. Waking relies on
 * parallel lists of objects and baked x positions, plus two sets that name objects not to be
 * woken. Pick-ups feed run counters, and reaching a checkpoint stores a snapshot that later calls
 * read back.
 */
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
#include "data/profile/UserProgress.h"
#include "engine/render/Camera.h"
#include "race/track/CameraManager.h"
#include "race/track/Lights.h"
#include "rover/construction/RoverConstructor.h"
#include "rover/race/Cockpits.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Track {

// A caller may come before Awake has run, so an empty reference triggers a search of the scene,
// and its result is kept. Returns null when there is no controller.
TrackController* TrackController::Instance() {
    if (!_instance) {
        auto found = engine::FindObjectsOfType<TrackController>();
        _instance = found.empty() ? nullptr : found.front();
    }
    return _instance.Get();
}

engine::Vector2 TrackController::MissionGravity(std::string_view missionId) {
    auto location = Data::GameLocationsManager::Instance().GetLocationByMissionID(missionId);
    // Gravity counts only when it points down: -3 gives (0, -3), while 0, a positive value or an
    // unknown location falls back to the default.
    if (!location || !(location->Gravity < 0)) return Presets::PhysicPresets::DefaultGravity;
    return {0, location->Gravity};
}

// This changes the global physics gravity, which stays in force until another call or until
// OnDestroy puts the default back.
void TrackController::ApplyMissionGravity(std::string_view missionId) { engine::Physics2D::SetGravity(MissionGravity(missionId)); }

bool TrackController::IsDay() const { return LightController::IsDay(); }

void TrackController::Awake() {
    _instance = this;
    // The farming generator draws its chunks from its own random source.
    _generatorRandom.seed(std::random_device{}());
    // The track registered before is remembered, so OnDestroy can hand the slot back.
    _previousTrack = Physics::RaceServices().track;
    Physics::RaceServices().track = this;
    LootObst::OnCollected = [](LootObst& loot) {
        // The run's counter counts coin pick-ups (the results set it against the coins placed on
        // the track); the game mode credits the wallet with the quantity.
        if (auto* t = TrackController::Instance(); t && dynamic_cast<CoinLootObst*>(&loot)) {
            const int currency = CoinLootObst::CurrencyOfCurrentMission();
            t->IncreaseCollectedCurrencyByOne(currency);
            // In farming the x of the pick-up is also queued by currency, to be drained through
            // GetHoldFarmingCurrencyAndReset.
            if (FarmingActivity) t->HoldFarmingCurrencyPosition(currency, loot.GetTransform()->Position().x);
        }
        // Raised for loot of every kind, coins included, after the counters have changed.
        if (OnGetSomeLoot) OnGetSomeLoot(loot.Collector(), loot.LootClass(), loot.Quantity);
    };
}

void TrackController::OnDestroy() {
    for (auto& chunk : _spawnedChunks)
        if (auto* go = chunk.Get()) engine::Destroy(go);
    _spawnedChunks.clear();
    _generatorSpawnCount = 0;
    // The slot is given back only if it still points here; a controller that registered later
    // keeps its place. The instance reference follows the same rule.
    if (Physics::RaceServices().track == this) Physics::RaceServices().track = _previousTrack;
    if (_instance.Get() == this) _instance = nullptr;
    LootObst::OnCollected = nullptr;
    if (auto* s = _spawnedTrack.Get()) engine::Destroy(s);
    _trackPrefab.reset();
    // Gravity is global and would otherwise carry this mission's value into whatever scene comes
    // next.
    engine::Physics2D::SetGravity(Presets::PhysicPresets::DefaultGravity);
    // The background's tiles belong to this track's scene: a parallax still showing them lets go.
    if (auto* parallax = BackgroundParallax::Instance(); parallax && parallax->GetGameObject()->ActiveInHierarchy()) parallax->Clear();
}

// Drops the current track and stores the next template without spawning it; the Menu or Level mode
// does that. The culling sets name objects of the old track, so they are emptied with it.
void TrackController::SetTrackPrefab(Flow::TemplateHandle trackPrefab) {
    _trackObjectsController = nullptr;
    ClearCullingSets();
    if (auto* s = _spawnedTrack.Get()) engine::Destroy(s);
    _spawnedTrack = nullptr;
    _trackPrefab = std::move(trackPrefab);
}

void TrackController::SpawnTrack() {
    // Does nothing while a track stands or no template is set, which lets mode changes call it
    // freely.
    if (_spawnedTrack || !_trackPrefab) return;
    auto* root = engine::Instantiate(_trackPrefab.get());
    if (!root) return;
    root->GetTransform()->SetPosition({0, 0, 0});
    _spawnedTrack = root;
    _trackObjectsController = root->GetComponent<TrackObjectsController>();
    // A track without this component stays spawned, but waking, foreground movement and
    // checkpoints have nothing to work on. Otherwise the generator's border starts at the track's
    // own length, so the first chunk joins its end.
    if (!_trackObjectsController) engine::log::Error("TrackController: the track " + root->Name() + " has no TrackObjectsController");
    else _generatorRightBorderPosition = _trackObjectsController->ChunkLength;
}

namespace {

// True when the object or one of its parents is in the set.
bool UnderAny(const engine::GameObject* go, const std::unordered_set<const engine::GameObject*>& set) {
    for (auto* t = go->GetTransform(); t; t = t->Parent())
        if (set.count(t->GetGameObject())) return true;
    return false;
}

}  // namespace

// Forgetting both sets lets culling consider the objects again, which a new run needs: pick-ups
// taken or hidden in the last run would otherwise stay asleep.
void TrackController::ClearCullingSets() {
    _alreadyCullingObjects.clear();
    _hidedTrackGameItems.clear();
}

// Works in two passes: first the objects the track's lists know, then whatever other obstacles
// stand in the hierarchy. The set of listed objects keeps the second pass from handling the first
// one's objects again.
void TrackController::ResetTrack() {
    auto* root = _spawnedTrack.Get();
    if (!root) return;
    auto* objects = _trackObjectsController.Get();
    std::unordered_set<const engine::GameObject*> listed;
    if (objects) {
        // The woken objects go back to their start; the sleeping ones when they wake.
        for (const auto& ref : objects->_gameObjects)
            if (auto* go = ref.Get()) {
                // Added before the activity test, so that sleeping objects count as listed too and
                // the second pass leaves them for culling to reset.
                listed.insert(go);
                if (!go->ActiveInHierarchy()) continue;
                if (auto* obstacle = go->GetComponent<BaseObst>()) obstacle->SetDefaultState();
            }
        objects->ResetTrackObstacles();
        for (const auto& ref : objects->ObstaclesList)
            if (auto* go = ref.Get()) listed.insert(go);
    }
    // Objects the track does not wake one by one: pick-ups come back (a group brings its own),
    // other objects that stand in the hierarchy go back to their start.
    for (auto* obstacle : root->GetComponentsInChildren<BaseObst>(true)) {
        auto* go = obstacle->GetGameObject();
        // The parents are checked as well, so an obstacle nested inside a listed object is left to
        // that object.
        if (UnderAny(go, listed)) continue;
        if (auto* loot = dynamic_cast<LootObst*>(obstacle)) {
            if (loot->GetComponentInParent<LootObstGroup>(true)) continue;
            // Woken before its state is set, the same order culling uses.
            if (!go->ActiveSelf()) go->SetActive(true);
            loot->SetDefaultState();
        } else if (go->ActiveInHierarchy()) {
            obstacle->SetDefaultState();
        }
    }
}

void TrackController::SetTrackMode(TrackModeValue mode) {
    switch (mode) {
        case TrackModeValue::Menu:
            // The sets are emptied before tooltips are hidden, because hiding adds tooltips to
            // them; the other way round culling would wake those tooltips again.
            ClearCullingSets();
            ResetTrack();
            SpawnTrack();
            DisableUnreachableTooltips();
            // Called directly because Update culls only in Level mode; this wakes what lies near
            // the start for the menu view.
            TrackObjectsCulling();
            _raceCurrency[COINS].Collected = 0;
            break;
        case TrackModeValue::Level:
            ClearCullingSets();
            SpawnTrack();
            // Unlike in Menu, the reset follows the spawn, so a track created just now is also
            // brought to its default state.
            ResetTrack();
            DisableUnreachableTooltips();
            EnsurePointers();
            CheckPointerShouldEnable(TrackPointers::BestMileage);
            CheckPointerShouldEnable(TrackPointers::LastFail);
            _startTrackPosition = {0, 0};
            for (auto& c : _raceCurrency) c.Collected = 0;
            break;
        case TrackModeValue::Hide:
            ClearCullingSets();
            // Must come before the root is switched off: ResetTrack passes over objects that are
            // not active in the hierarchy.
            ResetTrack();
            if (auto* s = _spawnedTrack.Get()) s->SetActive(false);
            break;
        case TrackModeValue::Show:
            // Switches the track back on as it was, with no spawn and no reset.
            if (auto* s = _spawnedTrack.Get()) s->SetActive(true);
            break;
        default: break;
    }
    _mode = mode;
}

// ---- activation, markers, foreground ------------------------------------------------------------

std::optional<float> TrackController::RoverPosWithOffset() const {
    auto* root = _spawnedTrack.Get();
    if (!root) return std::nullopt;
    float roverX = 0;
    // The black box gives the rover's place when there is one; otherwise the constructor's
    // container stands in for it. With neither there is no reference, and culling skips that
    // frame.
    if (auto* hub = Physics::RoverBlackBox::Instance()) roverX = hub->CockpitPosition.Value().x;
    else if (auto* grid = RoverConstructor::Instance()) roverX = grid->RoverConstructorContainerPosition().x;
    else return std::nullopt;
    // Expressed relative to the track's root, as the baked positions are. With an offset of 20, a
    // rover at 100 and the root at 0 the result is 120.
    return _cullingOffset + roverX - root->GetTransform()->Position().x;
}

void TrackController::TrackObjectsCulling() {
    auto* objects = _trackObjectsController.Get();
    if (!_spawnedTrack || !objects) return;
    // Entry i of one list belongs to entry i of the other. With unequal sizes the pairing cannot
    // be relied on, so nothing is woken.
    if (objects->_gameObjects.size() != objects->_positions.size()) {
        engine::log::Error("Track Baked error!");
        return;
    }
    const auto reference = RoverPosWithOffset();
    if (!reference) return;
    const float roverPosWithOffset = *reference;
    for (size_t i = 0; i < objects->_positions.size(); ++i) {
        auto* go = objects->_gameObjects[i].Get();
        // An object recorded as woken is not woken twice. Without that, a pick-up switched off on
        // collection would come back on the next frame.
        if (!go || go->ActiveInHierarchy() || _alreadyCullingObjects.count(go) || _hidedTrackGameItems.count(go)) continue;
        if (!(roverPosWithOffset > objects->_positions[i])) continue;
        // With a reference of 120, an object baked at 110 wakes and one at 130 stays asleep.
        // Activation comes before the default state, completing the reset that ResetTrack left out
        // for sleepers.
        go->SetActive(true);
        if (auto* obstacle = go->GetComponent<BaseObst>()) obstacle->SetDefaultState();
        _alreadyCullingObjects.insert(go);
    }
    if (auto* last = LastFailPointer(); last && last->WaitingForShow && roverPosWithOffset > last->PointerPosition.x)
        last->PutOnPosition(TerrainMaskLayer());
    // The best-mileage marker has a further condition: a record within the first 5 units raises no
    // marker.
    if (auto* best = BestMileagePointer();
        best && best->WaitingForShow && roverPosWithOffset > best->PointerPosition.x && best->PointerPosition.x > 5) {
        best->PutOnPosition(TerrainMaskLayer());
        if (auto* animation = best->GetGameObject()->GetComponent<BestMileageAnimation>()) animation->ResetAnimation();
    }
    // A chunk is added when the track ends less than 30 units past the reference: at 120, a border
    // of 145 triggers it and one of 155 does not. At most one chunk is added per call, and it
    // comes after the loop because it lengthens the lists the loop walks.
    if (FarmingActivity && _generatorRightBorderPosition < roverPosWithOffset + 30) SpawnNextChunk();
}

void TrackController::MoveForeground() {
    auto* objects = _trackObjectsController.Get();
    auto* root = _spawnedTrack.Get();
    auto* manager = CameraManager::Instance();
    auto* camera = manager ? manager->MainCamera() : nullptr;
    if (!objects || !root || !camera) return;
    const float trackX = root->GetTransform()->Position().x;
    const float cameraX = camera->GetTransform()->Position().x;
    // The shorter of the two lists sets the limit, so a mismatch leaves some objects unmoved
    // instead of reading past the end.
    const size_t n = std::min(objects->_foregroundObjects.size(), objects->_foregroundPositions.size());
    for (size_t i = 0; i < n; ++i) {
        auto* go = objects->_foregroundObjects[i].Get();
        if (!go) continue;
        const auto baked = objects->_foregroundPositions[i];
        // The shift grows with the distance from the camera and stops at 5 units, reached 20 units
        // away. An object 10 units to the right gets t = 0.5 and moves 2.5 further right; 10 to
        // the left, 2.5 further left. It thus crosses the view faster than the track and seems
        // nearer. Starting from the baked place keeps shifts from adding up.
        const float t = 0.05f * (baked.x + trackX - cameraX);
        go->GetTransform()->SetLocalPosition({baked.x + 5 * std::clamp(t, -1.f, 1.f), baked.y, 0});
    }
}

void TrackController::Update() {
    if (!_spawnedTrack) return;
    // Waking belongs to the race, while the foreground follows the camera in any mode as long as a
    // track exists.
    if (_mode == TrackModeValue::Level) TrackObjectsCulling();
    MoveForeground();
}

void TrackController::DisableUnreachableTooltips() {
    auto* objects = _trackObjectsController.Get();
    if (!objects) return;
    // Without progress or a current mission the best stays 0, so tooltips at any positive x are
    // hidden.
    float best = 0;
    if (auto* progress = Data::UserProgress::Instance())
        if (auto mission = progress->CurrentMission()) best = mission->BestMileagePosition.x;
    for (const auto& ref : objects->TooltipsList) {
        auto* go = ref.Get();
        auto* tooltip = go ? go->GetComponent<TooltipObst>() : nullptr;
        // Tooltips beyond the best mileage are hidden: with a best of 120, one at 150 goes and one
        // at 80 stays.
        if (!tooltip || !(best < go->GetTransform()->Position().x)) continue;
        tooltip->Hide();
        // Marked as already woken, so that culling does not switch it on when the rover arrives.
        _alreadyCullingObjects.insert(go);
    }
}

void TrackController::EnsurePointers() {
    auto make = [this](const char* address) -> GroundedTrackPointer* {
        // The template is loaded on first need. A failure gives null, and since the caller tests
        // for an empty reference, the next Level mode tries again.
        if (!engine::Templates::IsLoaded(address) && !engine::Templates::Load(address)) return nullptr;
        auto* go = engine::InstantiateTemplate(address, GetGameObject());
        if (!go) return nullptr;
        auto* pointer = go->GetComponent<GroundedTrackPointer>();
        // An instance lacking the pointer component is removed at once, as no reference to it
        // would be kept.
        if (!pointer) engine::Destroy(go);
        return pointer;
    };
    if (!spawnedBestMileagePointer) spawnedBestMileagePointer = make(BestMileagePointerAddress);
    if (!spawnedLastFailMileagePointer) spawnedLastFailMileagePointer = make(LastFailPointerAddress);
}

void TrackController::CheckPointerShouldEnable(TrackPointers which) {
    auto* pointer = which == TrackPointers::BestMileage ? BestMileagePointer() : LastFailPointer();
    if (!pointer) return;
    auto* progress = Data::UserProgress::Instance();
    auto mission = progress ? progress->CurrentMission() : nullptr;
    // Cleared first, so a marker from the previous run does not linger when there is no mission or
    // its conditions no longer hold.
    pointer->WaitingForShow = false;
    if (mission) {
        if (which == TrackPointers::LastFail) {
            engine::Vector3 p{};
            // Searches from the back for the last entry with a non-zero x: for 40, 75, 0 it picks
            // 75. With none found p stays at zero and the marker is not shown.
            for (auto it = mission->LastMileagePositions.rbegin(); it != mission->LastMileagePositions.rend(); ++it)
                if (it->x != 0) {
                    p = *it;
                    break;
                }
            float length = 0;
            if (auto data = Data::GameMissionsManager::Instance().GetGameItemByID(progress->ActiveCompanyMissionID.Value())) length = data->Length;
            // The fail must lie within the mission's length and more than 2.5 units from the best
            // mark, so the two markers do not crowd each other: with a best of 100, a fail at 101
            // is dropped and one at 97 shown. If the mission data is not found the length stays 0
            // and the test fails.
            pointer->WaitingForShow = p.x > 0 && p.x < length && std::fabs(p.x - mission->BestMileagePosition.x) > 2.5f;
            pointer->PointerPosition = {p.x, p.y};
        } else {
            pointer->WaitingForShow = mission->BestMileagePosition.x > 0 && !mission->IsCompleted;
            pointer->PointerPosition = mission->BestMileagePosition;
        }
    }
    // The marker sleeps here even when it is wanted; TrackObjectsCulling puts it in place once the
    // reference passes its x.
    pointer->GetGameObject()->SetActive(false);
    // WaitingForShow can be true here only if a mission was found, which means progress is not
    // null when it is used below.
    if (pointer->WaitingForShow)
        if (auto location = Data::GameLocationsManager::Instance().GetLocationByMissionID(progress->ActiveCompanyMissionID.Value()))
            pointer->SetBiome(location->Biome);
}

// ---- the farming activity's endless track -------------------------------------------------------

void TrackController::SpawnNextChunk() {
    auto* objects = _trackObjectsController.Get();
    auto* root = _spawnedTrack.Get();
    if (!objects || !root || _generatorDifficaltyList.empty()) return;
    const int n = int(_generatorDifficaltyList.size());
    const int s = _generatorSpawnCount;
    // c counts completed passes through the difficulty list, and s - n * c is the index within the
    // current pass.
    const int c = s / n;
    const int largest = *std::max_element(_generatorDifficaltyList.begin(), _generatorDifficaltyList.end());
    // Each completed pass raises the difficulty by one, up to the list's largest value. For the
    // list 0, 1, 2 the fifth chunk has s = 4, so c = 1 and index 1, giving 1 + 1 = 2; the sixth
    // would give 3 and is held at 2.
    const int d = std::clamp(c + _generatorDifficaltyList[size_t(s - n * c)], 0, largest);
    ChunksDifficultyGroup* group = nullptr;
    for (auto& g : objects->GeneratorChunksList)
        if (g.Difficulty == d) {
            group = &g;
            break;
        }
    // The difficulty must match a group exactly; without one, or with an empty group, no chunk is
    // added and the counters stay as they are.
    if (!group || group->Chunks.empty()) return;
    auto& pool = group->Chunks;
    // When the difficulty repeats, the chunk used last is taken out of the pool for good, so it
    // cannot follow itself. A pool of one is left alone and its chunk may repeat, so this never
    // empties a pool.
    if (pool.size() > 1 && _lastSpawnedChunk.Difficulty == d && _lastSpawnedChunk.ChunkID >= 0 &&
        size_t(_lastSpawnedChunk.ChunkID) < pool.size())
        pool.erase(pool.begin() + _lastSpawnedChunk.ChunkID);
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    const size_t k = pick(_generatorRandom);
    auto* chunk = engine::Instantiate(pool[k], root);
    if (!chunk) return;
    _generatorRightBorderPosition -= 0.1f;  // chunks overlap a little
    // The border is the chunk's left edge in the root's space. From 100 the overlap moves it to
    // 99.9, and a chunk 50 long then sets the next border at 149.9.
    chunk->GetTransform()->SetLocalPosition({_generatorRightBorderPosition, 0, 0});
    if (auto* own = chunk->GetComponent<TrackObjectsController>()) {
        for (size_t i = 0; i < own->_gameObjects.size() && i < own->_positions.size(); ++i) {
            objects->_gameObjects.push_back(own->_gameObjects[i]);
            // A chunk's positions are baked from its own origin, while the track's list counts
            // from the root. With the border at 99.9, a baked 12 becomes 111.9. Both lists grow
            // together, which the size check in TrackObjectsCulling requires.
            objects->_positions.push_back(own->_positions[i] + _generatorRightBorderPosition);
        }
        objects->CoinsList.insert(objects->CoinsList.end(), own->CoinsList.begin(), own->CoinsList.end());
        objects->TooltipsList.insert(objects->TooltipsList.end(), own->TooltipsList.begin(), own->TooltipsList.end());
        objects->LootEnergyList.insert(objects->LootEnergyList.end(), own->LootEnergyList.begin(), own->LootEnergyList.end());
        _generatorRightBorderPosition += own->ChunkLength;
        // The place is counted from 1 within the current pass: for a list of 3 and s = 4 it is 2.
        // An energy cell is added at the chunk's far end when that place is listed.
        const int place = s - n * c + 1;
        if (_energyPrefab && std::find(_generatorEneryPosition.begin(), _generatorEneryPosition.end(), place) != _generatorEneryPosition.end())
            if (auto* cell = engine::Instantiate(_energyPrefab.get(), chunk)) {
                cell->GetTransform()->SetLocalPosition({own->ChunkLength, 1.5f, 0});
                objects->_gameObjects.push_back(cell);
                objects->_positions.push_back(GetTransform()->Position().x);
                objects->LootEnergyList.push_back(cell);
            }
    }
    _spawnedChunks.push_back(chunk);
    ++_generatorSpawnCount;
    // The chunk has just brought tooltips of its own, which need the same test against the best
    // mileage.
    DisableUnreachableTooltips();
    // k indexes the pool as it stands after the removal above, so it still names this chunk when
    // the next call uses it.
    _lastSpawnedChunk = {d, int(k)};
}

void TrackController::HoldFarmingCurrencyPosition(int currencyType, float positionX) {
    if (currencyType < 0 || currencyType >= CurrencyCount) return;
    _pendingCurrencyPositions[size_t(currencyType)].push_back(positionX);
}

std::optional<std::vector<float>> TrackController::GetHoldFarmingCurrencyAndReset(int currency) {
    // An unknown currency gives no value, while a known one without pick-ups gives an empty list.
    // Reading hands the positions over and leaves the queue empty.
    if (currency < 0 || currency >= CurrencyCount) return std::nullopt;
    return std::exchange(_pendingCurrencyPositions[size_t(currency)], {});
}

void TrackController::IncreaseCollectedCurrencyByOne(int currency) {
    if (currency < 0 || currency >= CurrencyCount) return;
    // Two counts go up together: Collected runs for the whole race, Pending holds what has come in
    // since GetPendingCurrencyAndReset last took it.
    ++_raceCurrency[size_t(currency)].Collected;
    ++_raceCurrency[size_t(currency)].Pending;
}

int TrackController::GetPendingCurrencyAndReset(int currency) {
    // The currency must be in range: at() throws for a bad index, where the neighbouring methods
    // ignore it.
    auto& c = _raceCurrency.at(size_t(currency));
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
    // A platform missing from the track's list leaves the earlier checkpoint and its snapshot in
    // place.
    if (index < 0) {
        engine::log::Warning("TrackController.CheckpointReached: " + platform.Name() + " is not a checkpoint of this track");
        return;
    }
    // Starts from a blank snapshot, so nothing from an earlier checkpoint survives when, for
    // example, there is no black box to read.
    _cpSaveData = CheckpointSaveData{};
    _cpSaveData.CollectedRaceCoins = _raceCurrency[COINS].Collected;
    if (auto* hub = Physics::RoverBlackBox::Instance()) {
        _cpSaveData.Energy = hub->RealEnergy.Value();
        if (auto* cockpit = hub->RoverCockpitPE())
            if (auto* ice = cockpit->GetGameObject()->GetComponent<Physics::RoverPartIceCockpitSpecialPhysics>())
                _cpSaveData.IceCockpitRoofBroken = ice->RoofBroken();
        // Only enabled parts are stored, by name, so a part missing from the map was not enabled
        // when the checkpoint was reached.
        for (auto* part : hub->GetRoverPhysicsModel())
            if (part && part->ElementState == Physics::RoverPhysicsElement::ElementStates::Enabled)
                _cpSaveData.PartsHealth[part->Name()] = part->Health().Value();
    }
    _lastCheckpointID = index;
    // Raised last, when both the index and the snapshot are in place for the handler to read.
    if (OnCheckpointReached) OnCheckpointReached();
}

engine::GameObject* TrackController::ActivePlatform() const {
    auto* objects = _trackObjectsController.Get();
    // The index is checked against the present list, since it may have been set on a track with
    // more checkpoints.
    if (!HasActiveCheckpoint() || !objects || size_t(_lastCheckpointID) >= objects->CheckpointsList.size()) return nullptr;
    return objects->CheckpointsList[size_t(_lastCheckpointID)].Get();
}

engine::Vector2 TrackController::GetCheckpointRespawnPosition(float gridWidth) const {
    auto* platform = ActivePlatform();
    if (!platform) return {0, 0};
    const auto p = platform->GetTransform()->Position();
    // Shifted right by half the grid's width: a platform at x = 200 and a grid 6 wide give 203.
    // With no active platform the answer is the origin.
    return {p.x + gridWidth / 2, p.y};
}

float TrackController::ActiveCheckpointMileage() const {
    auto* platform = ActivePlatform();
    return platform ? platform->GetTransform()->Position().x : 0;
}

void TrackController::ApplyCheckpointCoins() {
    // Takes the count back to the checkpoint: with 12 coins stored and 15 collected since the
    // start, it returns to 12. Other currencies and the pending count are not touched.
    if (HasActiveCheckpoint()) _raceCurrency[COINS].Collected = _cpSaveData.CollectedRaceCoins;
}

void TrackController::HideTrackGameItems() {
    auto* objects = _trackObjectsController.Get();
    if (!_spawnedTrack || !objects) return;
    // Coins go with their group (a coin outside a group stays); energy cells one by one.
    for (const auto& ref : objects->CoinsList) {
        auto* coin = ref.Get();
        auto* group = coin ? coin->GetComponentInParent<LootObstGroup>(true) : nullptr;
        // Coins of one group lead to the same object; after the first has hidden it, the rest stop
        // here.
        if (!group || !group->GetGameObject()->ActiveInHierarchy()) continue;
        group->GetGameObject()->SetActive(false);
        _hidedTrackGameItems.insert(group->GetGameObject());
    }
    for (const auto& ref : objects->LootEnergyList)
        if (auto* cell = ref.Get()) {
            cell->SetActive(false);
            // Recorded even if the cell was still asleep, so culling passes it over until the sets
            // are cleared.
            _hidedTrackGameItems.insert(cell);
        }
}

void TrackController::ScaleObjectsByFov(float factor) {
    auto* objects = _trackObjectsController.Get();
    if (_mode != TrackModeValue::Level || !_spawnedTrack || !objects) return;
    for (const auto& ref : objects->_foregroundObjects)
        if (auto* go = ref.Get()) {
            auto* t = go->GetTransform();
            const auto s = t->LocalScale();
            // The change is added to the present scale, so calls accumulate: a factor of 5 takes 1
            // to 1.05, and a later -5 brings it back.
            t->SetLocalScale({s.x + 0.01f * factor, s.y + 0.01f * factor, s.z});
        }
}

void TrackController::ResetCheckpoint() {
    // -1 is no valid index and is what CheckpointReached uses for a platform it cannot find.
    // Inactive checkpoints are included when the spent marks are cleared.
    _lastCheckpointID = -1;
    _cpSaveData = CheckpointSaveData{};
    if (auto* root = _spawnedTrack.Get())
        for (auto* cp : root->GetComponentsInChildren<CheckpointObst>(true)) cp->SetSpent(false);
}

}  // namespace Zelv::Track
