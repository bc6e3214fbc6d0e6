#pragma once
// The week's agenda board: up to 15 tasks drawn from the table "agenda", each naming one mission,
// claimable for currencies and medals once done in a race; the medals of the week open six gifts at
// 50 to 300 medals. The board is one AgendaSaveData record, kept as compact JSON in the string
// preference agenda_save_data after every change; it lasts 604800 s on the network clock.
#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/ConfigTables.h"
#include "core/flow/AgendasManager.h"
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Singleton.h"
#include "data/profile/Profile.h"
#include "engine/reactive/Disposable.h"
#include "engine/reactive/ReactiveProperty.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace Zelv::Agenda {

using Brantle::Excel2Json::Export::TableAgenda;
using TaskTypes = Brantle::Excel2Json::Export::EnumTaskType;

struct AgendaState {
    int AgendaID = 0;
    bool IsComplete = false;
    bool IsClaim = false;
    bool operator==(const AgendaState&) const = default;
};

struct AgendaGiftState {
    int RewardID = 0;
    bool IsClaim = false;
    int NeedMedals = 0;
    bool operator==(const AgendaGiftState&) const = default;
};

enum class AgendaNotifierType : int { New = 0, CanClaim = 1, HasTask = 2, None = 3 };

// The board. Ids are at most once in a list; an id enters TaskClaims only from Complete and a gift
// id enters GiftClaims only once its threshold is reached.
struct AgendaSaveData {
    int64_t StartTimeStamp = 0;
    std::vector<int> Agendas;
    std::vector<int> Complete;
    std::vector<int> TaskClaims;
    std::vector<int> GiftClaims;
    int AdgendaRewardID = 0;

    bool operator==(const AgendaSaveData&) const = default;

    // The stored form: the six keys in field order, no indentation.
    std::string ToJson() const;
    // The record of a stored text, or the reason it cannot be one: not JSON, not an object, a
    // value of the wrong kind, or an agenda, gift set or gift id the tables do not hold.
    static std::optional<AgendaSaveData> TryGetAgendaSaveData(std::string_view text, std::string& why);

    std::vector<const TableAgenda*> GetTableAgendas() const;
    int GetMaxMedals() const;
    int GetCurrentMedals() const;
    std::vector<AgendaState> GetStates() const;
    std::vector<AgendaGiftState> GetGiftState() const;
    bool CanClaimAgendaReward(int agendaID) const;
    bool CanClaimGift(int rewardID) const;
    bool IsAllClaim() const;
    bool CanClaim() const;
};

// The one of the race's trackers for one agenda: whether the agenda is failed in the race's
// current state and, for a time task, the seconds left.
class RaceAgendaTracker {
public:
    // What a tracker watches of the running race.
    struct PackagePart {
        const engine::rx::ReactiveProperty<int>* Health = nullptr;
        int MaxHealth = 0;
    };
    struct RaceInputs {
        std::function<engine::rx::ReactiveProperty<float>*()> raceTime;   // the race clock
        std::function<std::vector<PackagePart>()> intactPackages;        // enabled package parts
    };
    static inline RaceInputs Inputs;

    RaceAgendaTracker(int agendaId, TaskTypes type, int timerSeconds);
    ~RaceAgendaTracker() { Dispose(); }
    RaceAgendaTracker(const RaceAgendaTracker&) = delete;
    RaceAgendaTracker& operator=(const RaceAgendaTracker&) = delete;

    int AgendaID = 0;
    engine::rx::ReactiveProperty<bool> Failed{false};
    engine::rx::ReactiveProperty<double> Timer{0.0};  // seconds
    TaskTypes TaskType() const { return _type; }
    const TableAgenda& GetAgenda() const;
    void Dispose() { _disposable.Dispose(); }

private:
    void WatchTime(int limit);
    void WatchPackages();
    TaskTypes _type;
    engine::rx::CompositeDisposable _disposable;
};

// The board's owner: created on first use (after the profile is loaded) and kept for the run.
class AgendasManager : public Brantle::MonoSingleton<AgendasManager>, public Flow::IAgendasManager {
public:
    // What the board reads of the rest of the game; unset entries use the player progress, the
    // network clock and the game states.
    struct World {
        std::function<int64_t()> now;                                    // network clock, whole seconds
        std::function<bool(std::string_view)> isLocationUnlocked;
        std::function<bool(std::string_view)> isMissionUnlocked;
        std::function<bool()> isOpeningMissionCompleted;
        std::function<std::vector<std::string>()> ownedPilotSkins;
        // Credits an agenda's reward (gift false) or a medal gift (gift true) in the profile and
        // returns the bundles it gave.
        std::function<std::vector<CompositeResource>(bool gift, int id)> grant;
        // Shows what a claim gave (the reward window); without it nothing is shown.
        std::function<void(const std::vector<CompositeResource>&, bool gift)> showReward;
        std::function<void(const std::string& missionId)> go;
        std::optional<uint32_t> seed;  // the draws' generator; random when unset
    };
    static inline World Hooks;
    // A progress entry exists for the mission.
    static bool IsMissionUnlocked(std::string_view missionId);

    CoreToolkit::HandlerList<> Updated;
    CoreToolkit::HandlerList<> OnResetSuccess;
    std::vector<std::shared_ptr<RaceAgendaTracker>> CurrentMissionAgendas;

    const AgendaSaveData& SaveData() const { return _SaveData; }
    bool IsOpening() const;
    int CurrentMedals() const { return _SaveData.GetCurrentMedals(); }
    int MaxMedals() const { return _SaveData.GetMaxMedals(); }
    std::vector<AgendaState> GetAgendaStates() const { return _SaveData.GetStates(); }
    std::vector<AgendaGiftState> GetGiftStates() const { return _hasBoard ? _SaveData.GetGiftState() : std::vector<AgendaGiftState>{}; }
    float GetCountDown() const { return GetCountDown(_SaveData); }
    float GetCountDown(const AgendaSaveData& board) const;
    bool IsOverTime(const AgendaSaveData& board) const { return GetCountDown(board) <= 0; }

    bool TryReset();
    void ClaimAgendaReward(int agendaId);
    void ClaimAgendaGift(int rewardID);
    void CompleteAgenda(int agendaID);
    void StartTrackAgendas(const std::string& missionId) override;
    void TerminateTracking(bool missionCompleted) override;
    void Go(const std::string& missionId);
    void MarkOpen();
    AgendaNotifierType GetNotifierType(int& taskCount) const;
    void Save(bool notice);
    void NoticeUpdated() { Updated.Invoke(); }
    void CheatReset();
    // The profile's agenda configuration changes nothing on the board.
    void ApplyAgendasConfig(const Backend::SubclassAgendasConfig&) {}

    // Tests: forget the instance and the hooks.
    static void ResetForTests();

protected:
    void Init() override;

private:
    void CreateOrLoadData();
    // A new board, saved; nullopt when it cannot be built (logged).
    std::optional<AgendaSaveData> ResetAgendas();
    int RandomAgendaRewardID();
    void TryReduceCoolDown();
    void Claim(bool gift, int id);
    int64_t Now() const;

    AgendaSaveData _SaveData;
    bool _hasBoard = false;
    std::optional<int64_t> _lastFailedReset;
    std::mt19937 _random;
};

}  // namespace Zelv::Agenda
