/*
 * Records the rover's parts during a race and plays a stored run back as a shadow. For recording,
 * StartNewRecord fills a RoverShadowRecorder, its FixedUpdate samples the items by name, and
 * StopRecording writes the encoded run to a local file. For playback, InitNewPlayers reads that
 * file, compares mission and seed, and StartNewPlayer builds a shadow whose player replays the
 * samples once StartAppPlayers has run. The rest of the game is reached through ReplayHooks, where
 * an unset hook is skipped or replaced by a default.
 */
#include "race/replay/ReplaySystem.h"

#include "core/flow/GameModeManager.h"
#include "core/toolkit/FloatRounding.h"
#include "data/catalogue/GameSetting.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/UserProfile.h"
#include "data/profile/UserProgress.h"
#include "engine/base/EnumNames.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/base/Time.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Transform.h"
#include "rover/construction/RoverConstructor.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

namespace Zelv::ReplaySystem {

using Utils::FloatRounding;

namespace {

// Searches the scene at each call, so no stale pointer is kept; nullptr when there is no manager.
GameModes::GameModeManager* ModeManager() {
    auto found = engine::FindObjectsOfType<GameModes::GameModeManager>();
    return found.empty() ? nullptr : found.front();
}

// Each hook looks up its source when called, so the set can be built before those objects exist.
// The hooks for building the shadow rover and dressing the pilot are not filled in here; without
// the first, no shadow is made.
ReplayHookSet DefaultHooks() {
    ReplayHookSet h;
    h.currentMission = []() -> std::optional<MissionKey> {
        auto* progress = Data::UserProgress::Instance();
        if (!progress) return std::nullopt;
        auto mission = progress->CurrentMission();
        if (!mission) return std::nullopt;
        return MissionKey{mission->ID, mission->Seed};
    };
    h.construction = []() {
        auto* progress = Data::UserProgress::Instance();
        return progress ? progress->ActiveRoverConstruction() : std::vector<Backend::SubclassRoverModelElement>{};
    };
    h.gridPosition = []() {
        auto* c = RoverConstructor::Instance();
        return c ? c->RoverConstructorContainerPosition() : engine::Vector3{0, 0, 0};
    };
    h.pilotSkin = []() {
        auto* progress = Data::UserProgress::Instance();
        return progress ? progress->PilotSkin.Value() : std::map<Data::SkinPartClothes, std::string>{};
    };
    h.gameRunning = []() {
        auto* m = ModeManager();
        // Without a mode manager the game counts as not running, and the recorder takes no
        // samples.
        return m && m->State() == GameModes::GameModeState::GAME_RUNING;
    };
    h.replaysOn = []() { return Data::UserProfile().IsReplaysOn(); };
    h.knownPart = [](std::string_view id) { return Data::RoverPartsManager::Instance().GetPartByID(id) != nullptr; };
    h.userActivity = []() {
        auto* m = ModeManager();
        // The activity becomes part of the replay's file name, with Campaign standing in when
        // there is no mode manager.
        return engine::EnumToString(m ? m->CurrentUserActivityState() : GameModes::UserActivityGameState::Campaign);
    };
    return h;
}

// Why a record cannot be played here; empty when it can.
std::string WhyUnplayable(const ReplayStream& rs) {
    // The order matters: the id is tested for presence before it is read. When the knownPart hook
    // is unset, any non-empty id passes.
    if (rs.Rover.empty()) return "it holds no rover";
    auto& hooks = ReplayHooks();
    for (const auto& p : rs.Rover) {
        if (!p.ID || p.ID->empty()) return "a rover part has no id";
        if (!p.name || p.name->empty()) return "a rover part has no name";
        if (hooks.knownPart && !hooks.knownPart(*p.ID)) return "it names the unknown part " + *p.ID;
    }
    return {};
}

}  // namespace

ReplayHookSet& ReplayHooks() {
    static ReplayHookSet hooks = DefaultHooks();
    return hooks;
}

// Replaces the whole set, so hooks installed elsewhere, such as buildShadowRover, have to be set
// again afterwards.
void ResetReplayHooks() { ReplayHooks() = DefaultHooks(); }

// ---- recorder -------------------------------------------------------------------------------------

void RoverShadowRecorder::InitRecording(const std::vector<RoverShadowBaseItem*>& items) {
    // A call during a recording means the rover was rebuilt at a checkpoint: the samples so far
    // are kept and only the items are exchanged.
    if (isInit) {
        UpdateRecording(items);
        return;
    }
    _stream.clear();
    _checkpoints.clear();
    _ShadowItems.clear();
    _recordCounter = 0;
    std::set<std::string> names;
    for (auto* item : items) {
        if (!item) continue;
        std::string name = item->ItemName();
        // Samples are filed under the item's name, and ParseStream refuses a repeated one, so a
        // duplicate is stopped before recording. The reset comes before the throw so that no
        // half-filled recorder is left.
        if (!names.insert(name).second) {
            ResetRecorder();
            throw std::invalid_argument("RoverShadowRecorder.InitRecording: the item name " + name + " is used twice");
        }
        _ShadowItems.emplace_back(item);
        _stream.emplace_back(std::move(name), std::string{});
    }
    auto& hooks = ReplayHooks();
    _replayStream = ReplayStream{};
    // The small addition guards the cut to an integer: a product that comes out as 199.9999999 is
    // stored as 200, not 199.
    _replayStream.FixedDeltaTime = static_cast<int32_t>(engine::Time::fixedDeltaTime * ReplayController::REPLAY_STREM_FRAME *
                                                        ReplayController::DELTA_TIME_ACCURACY + 1e-6);
    if (auto mission = hooks.currentMission ? hooks.currentMission() : std::nullopt) {
        _replayStream.Location = mission->id;
        _replayStream.Seed = mission->seed;
    }
    // The rover, grid position and outfit are taken once, at the start; later changes to the
    // construction do not enter this record.
    if (hooks.construction) _replayStream.Rover = hooks.construction();
    const auto grid = hooks.gridPosition ? hooks.gridPosition() : engine::Vector3{0, 0, 0};
    _replayStream.PosX = FloatRounding::ToIntFromFloat(grid.x);
    _replayStream.PosY = FloatRounding::ToIntFromFloat(grid.y);
    if (hooks.pilotSkin) _replayStream.PilotSkin = hooks.pilotSkin();
    // Set last, so a hook that throws above leaves the recorder not started.
    isInit = true;
}

// The samples stay in place, so the new items must use names known from the start; otherwise
// MakeRecord throws.
void RoverShadowRecorder::UpdateRecording(const std::vector<RoverShadowBaseItem*>& items) {
    _ShadowItems.clear();
    for (auto* item : items)
        if (item) _ShadowItems.emplace_back(item);
    auto& hooks = ReplayHooks();
    const auto grid = hooks.gridPosition ? hooks.gridPosition() : engine::Vector3{0, 0, 0};
    // The count ties the move to a moment in the samples: a restart after 15 rounds stores 15, and
    // the player shifts the shadow once 15 samples have passed.
    _checkpoints.push_back({_recordCounter, FloatRounding::ToIntFromFloat(grid.x), FloatRounding::ToIntFromFloat(grid.y)});
}

std::optional<ReplayStream> RoverShadowRecorder::StopRecording() {
    if (!isInit) return std::nullopt;
    std::string text;
    // MakeRecord has already ended each sample with "|", so adding the name, "=" and "#" completes
    // the form that ParseStream reads.
    for (const auto& [name, samples] : _stream) text.append(name).append("=").append(samples).append("#");
    ReplayStream out = std::move(_replayStream);
    out.Stream = std::move(text);
    out.Checkpoints = _checkpoints;
    // Comes after the data has been moved or copied out, and leaves the recorder ready for a new
    // InitRecording.
    ResetRecorder();
    return out;
}

void RoverShadowRecorder::ResetRecorder() {
    _recordCounter = 0;
    _ShadowItems.clear();
    _stream.clear();
    _checkpoints.clear();
    _replayStream = ReplayStream{};
    isInit = false;
}

// Takes one sample from each live item. The limit is on items times rounds: with 20 items, 26214
// rounds give 524280 samples and fit into 524288, while one more round would not.
void RoverShadowRecorder::MakeRecord() {
    // A run longer than a record may hold keeps its shadow up to there: what is written always reads back.
    if (size_t(_recordCounter + 1) * _stream.size() > kMaxStreamSamples) return;
    // Counts rounds, not samples of one item. An item destroyed on the way gets no more samples,
    // so its track is shorter and ends earlier in playback.
    ++_recordCounter;
    for (const auto& ref : _ShadowItems) {
        auto* item = ref.Get();
        if (!item || item->IsDestroying()) continue;
        const std::string name = item->ItemName();
        // Found by name and not by position, because the items given after a restart may come in
        // another order.
        auto it = std::find_if(_stream.begin(), _stream.end(), [&](const auto& e) { return e.first == name; });
        if (it == _stream.end())
            throw std::logic_error("RoverShadowRecorder.MakeRecord: the item " + name + " was not registered");
        it->second.append(RoverShadowBaseItem::ParamsToString(item->TakeParams())).push_back('|');
    }
}

void RoverShadowRecorder::FixedUpdate() {
    auto& hooks = ReplayHooks();
    // Steps outside a running game are not counted, so a pause leaves no gap in the record.
    if (!isInit || _ShadowItems.empty() || !(hooks.gameRunning && hooks.gameRunning())) return;
    // Tested before the increment below, and the count goes from 0 to 1 in the step that samples.
    // With an interval of 10 it then climbs to 10, and the tenth step after a sample takes the
    // next one.
    if (_frameCounter > ReplayController::REPLAY_STREM_FRAME - 1) {
        MakeRecord();
        _frameCounter = 0;
    }
    ++_frameCounter;
}

// ---- player ---------------------------------------------------------------------------------------

bool RoverShadowPlayer::InitPlayer(const std::vector<RoverShadowBaseItem*>& items, const ReplayStream& rs) {
    // Starts from scratch, so a player can be given another record. A failure leaves _isInit
    // false, and StartPlayer then has no effect.
    _ShadowSequence.clear();
    _isInit = false;
    _playing = false;
    _time = 0;
    _jumpsDone = 0;
    std::map<std::string, size_t> byName;
    for (auto* item : items) {
        if (!item) continue;
        byName[item->ItemName()] = _ShadowSequence.size();
        // The item's present step is kept as the start: the first sample is built on it and
        // blended from it.
        _ShadowSequence.push_back(Track{engine::Ref<RoverShadowBaseItem>(item), item->CurrentStep(), {}, 0, false});
    }
    // Undoes the scaling InitRecording applied to the interval. Advance divides by the result, so
    // the record's FixedDeltaTime must be above zero, which FromJsonText makes sure of.
    _stepTimer = static_cast<float>(rs.FixedDeltaTime) / ReplayController::DELTA_TIME_ACCURACY;
    _byName = std::move(byName);
    _isCorrectDeserialization = true;
    DeserializeStream(rs.Stream);
    // The name table serves DeserializeStream alone; its indices refer to _ShadowSequence as
    // filled above.
    _byName.clear();
    if (!_isCorrectDeserialization) {
        engine::log::Warning("RoverShadowPlayer.InitPlayer: Deserialization has a problem");
        return false;
    }
    _jumps = rs.Checkpoints;
    if (auto& dress = ReplayHooks().dressPilot) dress(*GetGameObject(), rs.PilotSkin);
    _isInit = true;
    return true;
}

// Reports failure through _isCorrectDeserialization, which InitPlayer sets to true before the
// call.
void RoverShadowPlayer::DeserializeStream(const std::string& stream) {
    std::string why;
    auto records = ParseStream(stream, &why);
    if (!records) {
        engine::log::Warning("RoverShadowPlayer.InitPlayer: " + why);
        _isCorrectDeserialization = false;
        return;
    }
    for (const auto& rec : *records) {
        auto it = _byName.find(rec.name);
        if (it == _byName.end()) {
            engine::log::Warning("Absent shadow item: " + rec.name);
            _isCorrectDeserialization = false;
            // Goes on after an unknown name so that each absent item gets its own warning,
            // although the record is refused in the end.
            continue;
        }
        Track& track = _ShadowSequence[it->second];
        ShadowStep current = track.start;
        try {
            for (const auto& sample : rec.samples) {
                // Each step is made from the one before it, so samples must be read in order and
                // none can be left out.
                current = track.item->MakeSequence(sample, current);
                track.steps.push_back(current);
            }
        } catch (const std::exception& e) {
            // A damaged record leaves the shadow still; the race goes on without it.
            engine::log::Warning("RoverShadowPlayer.InitPlayer: the record of " + rec.name + " is unreadable: " + e.what());
            _isCorrectDeserialization = false;
        }
    }
}

void RoverShadowPlayer::StartPlayer() {
    if (_isInit) _playing = true;
}

void RoverShadowPlayer::PausePlayer() {
    // The elapsed time stays as it is, so StartPlayer resumes where the shadow stopped.
    if (_isInit) _playing = false;
}

void RoverShadowPlayer::StopPlayer() {
    // Drops the tracks and jumps; playing again needs a new InitPlayer.
    _ShadowSequence.clear();
    _jumps.clear();
    _isInit = false;
    _playing = false;
}

void RoverShadowPlayer::FixedUpdate() {
    if (_isInit && _playing) Advance(engine::Time::fixedDeltaTime);
}

void RoverShadowPlayer::Advance(double dt) {
    _time += dt;
    // A tiny allowance so that n steps of 0.02 s reach exactly n/10 samples despite rounding.
    const double exact = _time / _stepTimer;
    // With samples of 0.2 s, ten steps may sum to 0.9999999 samples; the allowance makes that 1.
    const double samplesDone = std::floor(exact + 1e-6);
    // After such a rounding up, exact lies slightly below samplesDone, so the difference is
    // clamped to 0 and no item is blended backwards.
    const float fraction = static_cast<float>(std::clamp(exact - samplesDone, 0.0, 1.0));
    // Several restarts can fall due in one call and are applied in list order, before the tracks
    // move. With 0.2 s samples, a count of 15 takes effect at 3 s. The shadow's z is kept.
    while (_jumpsDone < _jumps.size() && samplesDone >= _jumps[_jumpsDone].DelayRecordNum) {
        const auto& cp = _jumps[_jumpsDone++];
        auto* tr = GetTransform();
        const auto p = tr->LocalPosition();
        tr->SetLocalPosition({FloatRounding::ToFloatFromInt(cp.PosX), FloatRounding::ToFloatFromInt(cp.PosY), p.z});
    }
    for (auto& track : _ShadowSequence) {
        auto* item = track.item.Get();
        if (!item || track.finished || track.steps.empty()) continue;
        const size_t whole = static_cast<size_t>(samplesDone);
        // Applies each passed sample in full, even when one call spans several, so that no
        // OnStepComplete is missed. completed is the number of samples done and also the index of
        // the next one.
        while (track.completed < whole && track.completed < track.steps.size()) {
            const ShadowStep& from = track.completed == 0 ? track.start : track.steps[track.completed - 1];
            item->ApplyStep(from, track.steps[track.completed], 1.f);
            item->OnStepComplete(track.steps[track.completed]);
            ++track.completed;
            // The test follows the apply, so an inactive item still takes one due sample in each
            // call; whatever else is due waits for the next.
            if (!item->GetGameObject()->ActiveSelf()) break;
        }
        if (track.completed >= track.steps.size()) {
            // Marks the track so that OnSequenceComplete runs once. A track without samples is
            // skipped above and gets no such call.
            track.finished = true;
            item->OnSequenceComplete();
            continue;
        }
        if (!item->GetGameObject()->ActiveSelf()) continue;
        const ShadowStep& from = track.completed == 0 ? track.start : track.steps[track.completed - 1];
        // Blends towards the next sample. At 0.5 s with 0.2 s samples, two are done and the
        // fraction is 0.5, so the item stands halfway between steps[1] and steps[2].
        item->ApplyStep(from, track.steps[track.completed], track.completed < whole ? 1.f : fraction);
    }
}

// ---- controller -----------------------------------------------------------------------------------

ReplayController* ReplayController::Instance() {
    // Awake normally fills the cached reference; the search covers calls made before that or after
    // the controller was destroyed.
    if (!_instance) {
        auto found = engine::FindObjectsOfType<ReplayController>();
        _instance = found.empty() ? nullptr : found.front();
    }
    return _instance.Get();
}

bool ReplayController::UseReplaySystem() {
    auto& hooks = ReplayHooks();
    // An unset hook counts as switched on; the game setting must allow replays as well.
    return (!hooks.replaysOn || hooks.replaysOn()) && Data::GameSetting::ReplayValid;
}

// One file per activity, for example LocalReplay_Campaign, so a new recording replaces the last
// one. The name follows the activity at the time of the call: a run stored under one activity is
// not found under another.
std::filesystem::path ReplayController::LocalReplayPath() {
    auto& hooks = ReplayHooks();
    return engine::paths::DataDir() / ("LocalReplay_" + (hooks.userActivity ? hooks.userActivity() : std::string("Campaign")));
}

void ReplayController::Awake() {
    _instance = this;
    // Looks the controller up when called instead of capturing this, so the hook holds no pointer
    // to a destroyed controller.
    Data::UserProgress::Hooks().stopReplayRecording = [](bool store) {
        if (auto* c = ReplayController::Instance()) c->StopRecording(store);
    };
}

void ReplayController::OnDestroy() {
    if (_instance.Get() == this) _instance = nullptr;
    Data::UserProgress::Hooks().stopReplayRecording = nullptr;
}

// The recorder is created at the first call and reused. Calling this again before StopRecording
// continues the same record with new items, as a checkpoint restart.
void ReplayController::StartNewRecord(const std::vector<RoverShadowBaseItem*>& shadowItems) {
    if (!_roverShadowRecorder) {
        auto* go = engine::GameObject::Create("ShadowRecorder", GetGameObject());
        _roverShadowRecorder = go->AddComponent<RoverShadowRecorder>();
    }
    _roverShadowRecorder->InitRecording(shadowItems);
}

void ReplayController::StopRecording(bool sendRecord) {
    auto* recorder = _roverShadowRecorder.Get();
    if (!recorder) return;
    if (!sendRecord) {
        recorder->ResetRecorder();
        return;
    }
    auto record = recorder->StopRecording();
    // Nothing was being recorded, so the stored file from an earlier run stays.
    if (!record) return;
    const auto path = LocalReplayPath();
    if (!engine::paths::WriteFileAtomic(path, EncodeFile(*record)))
        throw std::runtime_error("ReplayController.StopRecording: cannot write " + path.string());
}

// Has three outcomes: a playable record, nullopt with the file kept when it could not be read, and
// nullopt with the file removed when its content is unusable.
std::optional<ReplayStream> ReplayController::ReadLocalReplay() {
    const auto path = LocalReplayPath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::string why;
    std::optional<ReplayStream> record;
    const auto size = std::filesystem::file_size(path, ec);
    std::optional<std::string> text;
    // The size is checked first so that an oversized file is not loaded into memory.
    if (!ec && size <= kMaxPackedBytes) text = engine::paths::ReadFile(path);
    // The error code has to be tested before the size: a failed file_size returns the largest
    // possible number, which would pass for an oversized file and get it deleted.
    if (ec || (size <= kMaxPackedBytes && !text)) {
        // A read that failed (busy, an I/O error) says nothing of the file: it is kept for a later race.
        engine::log::Warning("ReplayController: the stored replay cannot be read now; it is kept");
        return std::nullopt;
    }
    if (size > kMaxPackedBytes) why = "it is larger than " + std::to_string(kMaxPackedBytes) + " bytes";
    else if (record = DecodeFile(*text, &why); record) why = WhyUnplayable(*record);
    // An empty reason is the sign of success; each refusal above fills it in.
    if (why.empty()) return record;
    engine::log::Warning("ReplayController: the stored replay is dropped: " + why);
    std::filesystem::remove(path, ec);
    return std::nullopt;
}

void ReplayController::InitNewPlayers(const std::function<void()>& onShadowsReady) {
    if (UseReplaySystem()) {
        if (auto record = ReadLocalReplay()) {
            auto mission = ReplayHooks().currentMission ? ReplayHooks().currentMission() : std::nullopt;
            // Both must match for the shadow to run; a record of another mission or seed is left
            // on disk and not played.
            if (mission && record->Location == mission->id && record->Seed == mission->seed) StartNewPlayer(*record);
        }
    }
    // Called whether or not a shadow was made, so the race start does not depend on a stored
    // replay.
    if (onShadowsReady) onShadowsReady();
}

RoverShadowPlayer* ReplayController::StartNewPlayer(const ReplayStream& rs) {
    auto* go = engine::GameObject::Create("ShadowPlayer", GetGameObject());
    auto* player = go->AddComponent<RoverShadowPlayer>();
    std::vector<RoverShadowBaseItem*> items;
    if (auto& build = ReplayHooks().buildShadowRover) items = build(*go, rs);
    const auto z = go->GetTransform()->Position().z;
    go->GetTransform()->SetPosition({FloatRounding::ToFloatFromInt(rs.PosX), FloatRounding::ToFloatFromInt(rs.PosY), z});
    // Without a build hook, or when it yields no items, there is nothing to move, so the empty
    // object is removed again.
    if (items.empty()) {
        engine::Destroy(go);
        return nullptr;
    }
    // A player whose record fails here is still listed: StartPlayer then does nothing to it, and
    // StopPlayer destroys its object with the others.
    player->InitPlayer(items, rs);
    _roverShadowPlayers.emplace_back(player);
    return player;
}

void ReplayController::StartAppPlayers() {
    if (!UseReplaySystem()) return;
    // The test skips players destroyed in the meantime, whose references remain in the list.
    for (auto& p : _roverShadowPlayers)
        if (p) p->StartPlayer();
}

void ReplayController::PausePlayers() {
    if (!UseReplaySystem()) return;
    for (auto& p : _roverShadowPlayers)
        if (p) p->PausePlayer();
}

void ReplayController::StopPlayer() {
    if (!UseReplaySystem()) return;
    for (auto& p : _roverShadowPlayers)
        if (auto* player = p.Get()) {
            player->StopPlayer();
            engine::Destroy(player->GetGameObject());
        }
    // The objects are being destroyed, so their references go as well; StartNewPlayer fills the
    // list again.
    _roverShadowPlayers.clear();
}

void RegisterReplayComponents() {
    // Unlike DamageText, the three components below list no fields: they get their state through
    // calls at run time.
    RegisterShadowComponents();
    engine::RegisterComponent<RoverShadowRecorder>("RoverShadowRecorder");
    engine::RegisterComponent<RoverShadowPlayer>("RoverShadowPlayer");
    engine::RegisterComponent<ReplayController>("ReplayController");
}

}  // namespace Zelv::ReplaySystem
