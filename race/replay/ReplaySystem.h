#pragma once
// The replay system: the recorder that samples the player's rover, the shadow player that moves a
// shadow rover through a recorded run, and the scene controller the race flow calls.
//
// What it needs of the rest of the game (the current mission, the garage construction, the grid
// position, the game state, the part catalogue, the shadow rover's build) comes through
// ReplayHooks(); the defaults read the game's own services, tests install their own.
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "race/replay/ReplayStream.h"
#include "race/replay/ShadowItems.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::ReplaySystem {

struct MissionKey {
    std::string id;
    int64_t seed = 0;
};

struct ReplayHookSet {
    std::function<std::optional<MissionKey>()> currentMission;
    std::function<std::vector<Backend::SubclassRoverModelElement>()> construction;
    // Where the run (or its restart) starts: the race rover's position, the construction grid's by default.
    std::function<engine::Vector3()> gridPosition;
    std::function<std::map<Data::SkinPartClothes, std::string>()> pilotSkin;
    std::function<bool()> gameRunning;         // the state is GAME_RUNING
    std::function<bool()> replaysOn;           // the player's switch
    std::function<bool(std::string_view)> knownPart;
    std::function<std::string()> userActivity;  // names the replay file
    // Builds the shadow rover under `parent` and returns its shadow items.
    std::function<std::vector<RoverShadowBaseItem*>(engine::GameObject& parent, const ReplayStream&)> buildShadowRover;
    // Dresses the shadow pilot found under `root`.
    std::function<void(engine::GameObject& root, const std::map<Data::SkinPartClothes, std::string>&)> dressPilot;
};

ReplayHookSet& ReplayHooks();
// Back to the defaults that read the game's services.
void ResetReplayHooks();

class RoverShadowRecorder : public engine::Component {
public:
    std::vector<engine::Ref<RoverShadowBaseItem>> _ShadowItems;
    std::vector<std::pair<std::string, std::string>> _stream;  // item name -> sample text, in registration order
    std::vector<Checkpoint> _checkpoints;
    bool isInit = false;
    int _frameCounter = 0;
    int _recordCounter = 0;
    ReplayStream _replayStream;

    // Starts a recording, or records a checkpoint restart when one is under way. A repeated item name
    // ends the start with an error (std::invalid_argument) and leaves the recorder idle.
    void InitRecording(const std::vector<RoverShadowBaseItem*>& items);
    void UpdateRecording(const std::vector<RoverShadowBaseItem*>& items);
    std::optional<ReplayStream> StopRecording();
    void ResetRecorder();
    void MakeRecord();

    void FixedUpdate() override;
};

class RoverShadowPlayer : public engine::Component {
public:
    static constexpr const char* CHECKPOINT_TAG = "checkpoint";

    bool InitPlayer(const std::vector<RoverShadowBaseItem*>& items, const ReplayStream& rs);
    void StartPlayer();
    void PausePlayer();
    void StopPlayer();

    bool IsReady() const { return _isInit; }
    bool IsPlaying() const { return _playing; }
    double PlayTime() const { return _time; }

    void FixedUpdate() override;

private:
    struct Track {
        engine::Ref<RoverShadowBaseItem> item;
        ShadowStep start;
        std::vector<ShadowStep> steps;
        size_t completed = 0;  // steps whose end has been reached
        bool finished = false;
    };
    void Advance(double dt);
    // Turns the stream's samples into the steps of each named item's sequence; a record of no
    // item or a sample that does not read clears _isCorrectDeserialization.
    void DeserializeStream(const std::string& stream);

    // One sequence of steps per shadow item.
    std::vector<Track> _ShadowSequence;
    std::map<std::string, size_t> _byName;  // while deserialising: item name -> its sequence
    bool _isCorrectDeserialization = true;
    std::vector<Checkpoint> _jumps;
    size_t _jumpsDone = 0;
    float _stepTimer = 0.2f;
    double _time = 0;
    bool _isInit = false;
    bool _playing = false;
};

class ReplayController : public engine::Component {
public:
    static constexpr const char* CHECKPOINT_RESET_TAG = "checkpoint";
    static constexpr int REPLAY_STREM_FRAME = 10;
    static constexpr int DELTA_TIME_ACCURACY = 1000;

    static ReplayController* Instance();
    static bool UseReplaySystem();
    static std::filesystem::path LocalReplayPath();

    void StartNewRecord(const std::vector<RoverShadowBaseItem*>& shadowItems);
    // Writes the record when asked to and one was made; a write failure is raised (std::runtime_error).
    void StopRecording(bool sendRecord);

    // Reads the stored replay. Missing file: nothing. A file that cannot be used (too large, not
    // Base64, not gzip, not JSON, not a record, unreadable samples, unknown parts) logs one line,
    // is removed and gives nothing. A read that fails (busy, I/O error) logs one line and keeps it.
    static std::optional<ReplayStream> ReadLocalReplay();

    void InitNewPlayers(const std::function<void()>& onShadowsReady);
    RoverShadowPlayer* StartNewPlayer(const ReplayStream& rs);
    void StartAppPlayers();
    void PausePlayers();
    void StopPlayer();

    RoverShadowRecorder* Recorder() const { return _roverShadowRecorder.Get(); }
    const std::vector<engine::Ref<RoverShadowPlayer>>& Players() const { return _roverShadowPlayers; }

    void Awake() override;
    void OnDestroy() override;

private:
    std::vector<engine::Ref<RoverShadowPlayer>> _roverShadowPlayers;
    engine::Ref<RoverShadowRecorder> _roverShadowRecorder;
    static inline engine::Ref<ReplayController> _instance;
};

void RegisterReplayComponents();

}  // namespace Zelv::ReplaySystem
