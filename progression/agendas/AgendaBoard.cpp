/*
 * Keeps the player's agenda board: a random choice of tasks and one gift set, stored as JSON and
 * replaced when its time runs out. The manager loads or builds the board at start, and during a
 * race it keeps one tracker for each open agenda of that mission. When the race ends, trackers
 * that have not failed mark their agendas complete. Claiming a complete agenda earns its medals,
 * and the medal total opens the gifts. Once everything is claimed, the wait for the next board is
 * cut short. The saved record only answers questions about itself; the manager makes the changes
 * and saves them.
 */
#include "progression/agendas/AgendaBoard.h"

#include "core/flow/GameModeManager.h"
#include "core/flow/GameModeTypes.h"
#include "core/flow/NTP.h"
#include "core/flow/TimeManager.h"
#include "core/toolkit/PlayerPrefs.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/GameSetting.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace Zelv::Agenda {

namespace X = Brantle::Excel2Json::Export;
using Brantle::BoolPlayerPref;
using Brantle::BoolPrefKey;
using Brantle::PlayerPrefTools;
using Brantle::StringPlayerPref;
using Brantle::StringPrefKey;
using Data::GameSetting;

namespace {

const X::AllTables& Tables() { return X::TableHelper::AllTables(); }

bool Contains(const std::vector<int>& list, int id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// Medals needed for each gift, matched by position with the list Gifts returns. Both must keep the
// same length and order, or a gift gets another one's price.
constexpr int kThresholds[6] = {50, 100, 150, 200, 250, 300};

std::vector<const X::TableAdgendaRewardItem*> Gifts(const X::TableAdgendaReward& set) {
    return {set.LinkMedals50(), set.LinkMedals100(), set.LinkMedals150(),
            set.LinkMedals200(), set.LinkMedals250(), set.LinkMedals300()};
}

}  // namespace

// ---- the record ----------------------------------------------------------------------------------

std::string AgendaSaveData::ToJson() const {
    // The key names are the ones TryGetAgendaSaveData looks up. After a one-sided rename a number
    // makes the stored board unreadable, while a list silently reads as empty.
    nlohmann::ordered_json j;
    j["StartTimeStamp"] = StartTimeStamp;
    j["Agendas"] = Agendas;
    j["Complete"] = Complete;
    j["TaskClaims"] = TaskClaims;
    j["GiftClaims"] = GiftClaims;
    j["AdgendaRewardID"] = AdgendaRewardID;
    return j.dump();
}

// Rebuilds a record from stored text and accepts it only if it agrees with itself and with the
// current tables. On refusal the result is empty and why holds the reason: each early return
// assigns the text first, and the comma operator then yields the empty result.
std::optional<AgendaSaveData> AgendaSaveData::TryGetAgendaSaveData(std::string_view text, std::string& why) {
    // The false argument turns off exceptions, so bad text gives a discarded value that is tested
    // next.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return why = "not JSON", std::nullopt;
    if (!j.is_object()) return why = "not an object", std::nullopt;
    AgendaSaveData d;
    auto list = [&](const char* key, std::vector<int>& out) {
        auto it = j.find(key);
        // A missing or null list counts as empty, whereas the two numbers below are required.
        if (it == j.end() || it->is_null()) return true;
        if (!it->is_array()) return why = std::string(key) + " is not a list", false;
        for (auto& v : *it) {
            if (!v.is_number_integer()) return why = std::string(key) + " holds a value that is not a whole number", false;
            const int id = v.get<int>();
            // Repeated ids are dropped. A doubled entry in TaskClaims would otherwise count its
            // medals twice in GetCurrentMedals.
            if (!Contains(out, id)) out.push_back(id);
        }
        return true;
    };
    auto number = [&](const char* key, auto& out) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_number_integer()) return why = std::string(key) + " is not a whole number", false;
        out = it->get<std::remove_reference_t<decltype(out)>>();
        return true;
    };
    // The checks stop at the first failure, so why names the first field that is wrong.
    if (!number("StartTimeStamp", d.StartTimeStamp) || !list("Agendas", d.Agendas) || !list("Complete", d.Complete) ||
        !list("TaskClaims", d.TaskClaims) || !list("GiftClaims", d.GiftClaims) || !number("AdgendaRewardID", d.AdgendaRewardID))
        return std::nullopt;
    const X::AllTables* built = nullptr;
    // Reaching the tables can throw, and this becomes an ordinary refusal with the exception's
    // text as the reason.
    try {
        built = &Tables();
    } catch (const std::exception& e) {
        return why = e.what(), std::nullopt;
    }
    const auto& tables = *built;
    // From here on the ids are checked against each other: agendas must exist in the table,
    // completed and claimed ones must be on the board, and claimed ones must also be complete. The
    // later table lookups by id rely on this.
    for (int id : d.Agendas)
        if (!tables.agenda.Has("id", id)) return why = "agenda " + std::to_string(id) + " is not in the table", std::nullopt;
    for (const auto* l : {&d.Complete, &d.TaskClaims})
        for (int id : *l)
            if (!Contains(d.Agendas, id)) return why = "agenda " + std::to_string(id) + " is not on the board", std::nullopt;
    for (int id : d.TaskClaims)
        if (!Contains(d.Complete, id)) return why = "agenda " + std::to_string(id) + " is claimed but not complete", std::nullopt;
    // Must come before GetGiftState, which looks up the gift set by this id.
    if (!tables.adgendaReward.Has("id", d.AdgendaRewardID))
        return why = "gift set " + std::to_string(d.AdgendaRewardID) + " is not in the table", std::nullopt;
    // GetGiftState throws if the set leaves one of its gifts unnamed, and such a board is refused
    // as well.
    try {
        const auto gifts = d.GetGiftState();
        for (int id : d.GiftClaims)
            if (std::none_of(gifts.begin(), gifts.end(), [id](auto& g) { return g.RewardID == id; }))
                return why = "gift " + std::to_string(id) + " is not in the week's set", std::nullopt;
    } catch (const std::exception& e) {
        return why = e.what(), std::nullopt;
    }
    return d;
}

std::vector<const TableAgenda*> AgendaSaveData::GetTableAgendas() const {
    std::vector<const TableAgenda*> out;
    const auto& tables = Tables();
    for (int id : Agendas) out.push_back(&tables.FindTableAgendaById(id));
    return out;
}

int AgendaSaveData::GetMaxMedals() const {
    int sum = 0;
    for (auto* row : GetTableAgendas()) sum += row->Medals;
    return sum;
}

// Medals count once the agenda is claimed, not when it is completed. With agendas worth 30 and 20
// both complete but only the first claimed, the total is 30 and the 50-medal gift stays closed;
// claiming the second brings it to 50 and opens the gift.
int AgendaSaveData::GetCurrentMedals() const {
    int sum = 0;
    const auto& tables = Tables();
    for (int id : TaskClaims) sum += tables.FindTableAgendaById(id).Medals;
    return sum;
}

std::vector<AgendaState> AgendaSaveData::GetStates() const {
    std::vector<AgendaState> out;
    for (int id : Agendas) out.push_back({id, Contains(Complete, id), Contains(TaskClaims, id)});
    return out;
}

// Pairs each gift of the board's set with its medal threshold and its claimed mark, in rising
// order of medals. It throws if a gift is missing, so callers never see a null entry.
std::vector<AgendaGiftState> AgendaSaveData::GetGiftState() const {
    const auto& set = Tables().FindTableAdgendaRewardById(AdgendaRewardID);
    std::vector<AgendaGiftState> out;
    const auto gifts = Gifts(set);
    for (size_t i = 0; i < gifts.size(); ++i) {
        if (!gifts[i]) throw X::TableError("adgendaReward " + std::to_string(AdgendaRewardID) + ": a gift is not named");
        out.push_back({gifts[i]->Id, Contains(GiftClaims, gifts[i]->Id), kThresholds[i]});
    }
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.NeedMedals < b.NeedMedals; });
    return out;
}

bool AgendaSaveData::CanClaimAgendaReward(int agendaID) const {
    return Contains(Complete, agendaID) && !Contains(TaskClaims, agendaID);
}

// The threshold is inclusive, so exactly 100 medals open the 100-medal gift. An id outside the
// board's set is simply not claimable.
bool AgendaSaveData::CanClaimGift(int rewardID) const {
    const int medals = GetCurrentMedals();
    for (auto& g : GetGiftState())
        if (g.RewardID == rewardID && !g.IsClaim && medals >= g.NeedMedals) return true;
    return false;
}

// Gifts and agendas must all be claimed. An agenda that is not yet complete is also unclaimed, so
// it keeps the answer false.
bool AgendaSaveData::IsAllClaim() const {
    for (auto& g : GetGiftState())
        if (!g.IsClaim) return false;
    for (auto& s : GetStates())
        if (!s.IsClaim) return false;
    return true;
}

bool AgendaSaveData::CanClaim() const {
    for (auto& g : GetGiftState())
        if (CanClaimGift(g.RewardID)) return true;
    for (int id : Agendas)
        if (CanClaimAgendaReward(id)) return true;
    return false;
}

// ---- the race's trackers -------------------------------------------------------------------------

RaceAgendaTracker::RaceAgendaTracker(int agendaId, TaskTypes type, int timerSeconds) : AgendaID(agendaId), _type(type) {
    switch (type) {
        // The extra second lets the whole last second count. With a timer of 30 the limit is 31:
        // at 30.5 seconds the race still passes with 0.5 left, and at 31 it fails.
        case TaskTypes::TimeMission: WatchTime(timerSeconds + 1); break;
        case TaskTypes::FullHealth: WatchPackages(); break;
        default: break;  // entering or finishing the mission: nothing to watch
    }
}

const TableAgenda& RaceAgendaTracker::GetAgenda() const { return Tables().FindTableAgendaById(AgendaID); }

void RaceAgendaTracker::WatchTime(int limit) {
    // A clock supplied through Inputs takes the place of the TimeManager's, even when it yields
    // null. With no clock nothing is watched, and the time limit has no effect on Failed.
    auto* clock = Inputs.raceTime ? Inputs.raceTime() : nullptr;
    if (!Inputs.raceTime)
        if (auto* time = TimeManager::Instance()) clock = &time->RaceTime;
    if (!clock) return;
    _disposable.Add(clock->Subscribe([this, limit](const float& t) {
        Timer.SetValue(double(limit) - double(t));
        // Recomputed at each clock change, so Failed follows the clock in both directions and is
        // not latched.
        Failed.SetValue(t >= float(limit));
    }));
}

void RaceAgendaTracker::WatchPackages() {
    std::vector<PackagePart> parts;
    if (Inputs.intactPackages) {
        parts = Inputs.intactPackages();
    } else if (auto* hub = Physics::RoverBlackBox::Instance()) {
        // Only parts that are enabled when the tracker is made and belong to the Package category
        // are watched; parts enabled later are not picked up.
        for (auto* part : hub->GetRoverPhysicsModel())
            if (part && part->ElementState == Physics::RoverPhysicsElement::ElementStates::Enabled &&
                part->Category() == Data::RoverPartCategories::Package)
                parts.push_back({&part->Health(), part->MaxHealth()});
    }
    // A rover without packages leaves Failed untouched.
    if (parts.empty()) return;
    // The last reported health of each part, shared by all the subscriptions below. An empty entry
    // means that the part has not reported yet.
    auto healths = std::make_shared<std::vector<std::optional<int>>>(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].Health) continue;
        _disposable.Add(parts[i].Health->Subscribe([this, healths, parts, i](const int& h) {
            (*healths)[i] = h;
            // Every report re-judges all the parts. Nothing is decided until each part with a
            // health source has reported once; after that a single part away from its maximum
            // fails the agenda. With maxima 10 and 10, reports of 10 and 9 set Failed to true, and
            // a later 10 for the second part sets it back to false.
            bool all = true, damaged = false;
            for (size_t k = 0; k < parts.size(); ++k) {
                if (!parts[k].Health) continue;
                if (!(*healths)[k]) all = false;
                else if (*(*healths)[k] != parts[k].MaxHealth) damaged = true;
            }
            if (all) Failed.SetValue(damaged);
        }));
    }
}

// ---- the manager ---------------------------------------------------------------------------------

void AgendasManager::ResetForTests() {
    // The trackers are released before the manager's object is destroyed. The hooks go back to
    // their defaults last, so the next test starts without overrides.
    if (HasInstance()) {
        auto* m = Instance();
        m->CurrentMissionAgendas.clear();
        engine::DestroyImmediate(m->GetGameObject());
    }
    SetInstanceNull();
    Hooks = World{};
}

void AgendasManager::Init() {
    MonoSingleton::Init();
    engine::DontDestroyOnLoad(GetGameObject());
    // Seeding comes before CreateOrLoadData because that may already shuffle a new board. A seed
    // given through the hooks makes the draw repeatable.
    _random.seed(Hooks.seed ? *Hooks.seed : std::random_device{}());
    CreateOrLoadData();
}

int64_t AgendasManager::Now() const {
    if (Hooks.now) return Hooks.now();
    return static_cast<int64_t>(NTP::Instance()->Now());
}

bool AgendasManager::IsOpening() const {
    if (Hooks.isOpeningMissionCompleted) return Hooks.isOpeningMissionCompleted();
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return false;
    // A mission that is missing from the progress, or stored as null, counts as not completed, so
    // the agendas stay closed.
    const auto& missions = progress->CompanyMissions.Value();
    auto it = missions.find(std::string(GameSetting::AGENDA_OPEN_MISSION));
    return it != missions.end() && it->second && it->second->IsCompleted;
}

void AgendasManager::CreateOrLoadData() {
    try {
        Tables();
    } catch (const std::exception& e) {
        // Without the tables no board can be read or built; the stored one stays for a later run.
        engine::log::Errorf("AgendasManager: no agenda board this run: {}", e.what());
        return;
    }
    const std::string stored = StringPlayerPref::Get(StringPrefKey::agenda_save_data);
    if (!stored.empty()) {
        std::string why;
        if (auto board = AgendaSaveData::TryGetAgendaSaveData(stored, why)) {
            _SaveData = *board;
            _hasBoard = true;
        } else {
            // A board this game cannot read is of no use to the player: a new one replaces it.
            engine::log::Warningf("AgendasManager: the stored agenda board is dropped and rebuilt ({})", why);
        }
    }
    // Covers a first start, a dropped board and an expired one. If building fails, an expired
    // board that was read stays in memory and TryReset can replace it later.
    if (!_hasBoard || GetCountDown(_SaveData) <= 0) {
        if (auto board = ResetAgendas()) {
            _SaveData = *board;
            _hasBoard = true;
        }
    }
}

// Draws the tasks and a gift set, stores the board and returns it. The caller has to put the
// result into _SaveData and set _hasBoard. Any exception ends in an empty result.
std::optional<AgendaSaveData> AgendasManager::ResetAgendas() {
    try {
        const auto& tables = Tables();
        // The map sorts by location name, so this list remembers the order in which locations
        // first appear in the table. Candidates then start from table order, and a given seed
        // yields the same draw for the same table.
        std::vector<std::string> order;
        std::map<std::string, std::vector<const TableAgenda*>, std::less<>> groups;
        for (auto& row : tables.agenda.Data) {
            if (!groups.count(row.Location)) order.push_back(row.Location);
            groups[row.Location].push_back(&row);
        }
        auto unlocked = [](const std::string& location) {
            if (Hooks.isLocationUnlocked) return Hooks.isLocationUnlocked(location);
            auto* progress = Data::UserProgress::Instance();
            auto item = Data::GameLocationsManager::Instance().GetGameItemByID(location);
            return progress && item && progress->IsLocationUnlocked(*item);
        };
        std::vector<const TableAgenda*> candidates;
        for (auto& location : order)
            if (unlocked(location)) candidates.insert(candidates.end(), groups[location].begin(), groups[location].end());
        // Shuffling first and partitioning second puts never-completed agendas in front while each
        // half stays in random order. If the shuffle gives A, B, C, D and A and C were completed
        // before, the result is B, D, A, C; with three places the board gets B, D and A.
        std::shuffle(candidates.begin(), candidates.end(), _random);
        std::stable_partition(candidates.begin(), candidates.end(),
                              [](const TableAgenda* row) { return PlayerPrefTools::GetAgendaCompleteTimes(row->Id) <= 0; });
        AgendaSaveData board;
        // With too few unlocked agendas the board is shorter than the weekly count, and with none
        // its task list is empty.
        const size_t count = std::min(candidates.size(), size_t(GameSetting::AGENDA_COUNT_EVERY_WEEK));
        for (size_t i = 0; i < count; ++i) board.Agendas.push_back(candidates[i]->Id);
        board.StartTimeStamp = Now();
        // This can throw. It runs before the write below, so a failed draw leaves the stored board
        // as it was.
        board.AdgendaRewardID = RandomAgendaRewardID();
        StringPlayerPref::Set(StringPrefKey::agenda_save_data, board.ToJson(), true);
        return board;
    } catch (const std::exception& e) {
        engine::log::Errorf("AgendasManager: no new agenda board: {}", e.what());
        return std::nullopt;
    }
}

// Picks a random gift set with no skin the player already owns, and falls back to the set with the
// fewest owned ones. An empty table throws, which ResetAgendas turns into "no new board".
int AgendasManager::RandomAgendaRewardID() {
    const auto& rows = Tables().adgendaReward.Data;
    if (rows.empty()) throw X::TableError("找不到匹配奖励");
    std::vector<std::string> owned;
    if (Hooks.ownedPilotSkins) owned = Hooks.ownedPilotSkins();
    else if (auto* progress = Data::UserProgress::Instance()) owned = progress->AvailablePilotSkins.Value();
    auto ownedCount = [&](const X::TableAdgendaReward& row) {
        int n = 0;
        // The comparison adds 1 for each skin of the set found among the owned ones.
        for (auto& skin : X::AllTableExtension::GetSkins(row)) n += std::find(owned.begin(), owned.end(), skin) != owned.end();
        return n;
    };
    std::vector<const X::TableAdgendaReward*> shuffled;
    for (auto& row : rows) shuffled.push_back(&row);
    std::shuffle(shuffled.begin(), shuffled.end(), _random);
    // Taking the first match of a shuffled list gives each suitable set the same chance.
    for (auto* row : shuffled)
        if (ownedCount(*row) == 0) return row->Id;
    // Every set names a skin the player owns: the set with the fewest of them still gives its
    // currencies, so the week keeps a board.
    auto* best = *std::min_element(shuffled.begin(), shuffled.end(),
                                   [&](auto* a, auto* b) { return ownedCount(*a) < ownedCount(*b); });
    engine::log::Infof("AgendasManager: every gift set names an owned skin; the week takes set {}", best->Id);
    return best->Id;
}

float AgendasManager::GetCountDown(const AgendaSaveData& board) const {
    // The address comparison singles out the manager's own record, which holds no real start time
    // until a board exists. It then counts as expired, while a board passed in from elsewhere is
    // measured by its own time stamp.
    if (&board == &_SaveData && !_hasBoard) return 0;
    const int64_t left = board.StartTimeStamp + GameSetting::AGENDA_RESET_TIME - Now();
    return left > 0 ? float(left) : 0.f;
}

// Replaces the board once its time is up and reports whether it did. Listeners of OnResetSuccess
// are called only after _SaveData holds the new board, so they read the new tasks.
bool AgendasManager::TryReset() {
    if (GetCountDown() > 0) return false;
    // A board that could not be built is tried again a minute later, not every frame.
    const int64_t now = Now();
    // After a failure at time 1000, calls up to 1059 return at once and the one at 1060 tries
    // again.
    if (_lastFailedReset && now - *_lastFailedReset < 60) return false;
    auto board = ResetAgendas();
    if (!board) {
        _lastFailedReset = now;
        return false;
    }
    _lastFailedReset.reset();
    _SaveData = *board;
    _hasBoard = true;
    OnResetSuccess.Invoke();
    return true;
}

void AgendasManager::Save(bool notice) {
    StringPlayerPref::Set(StringPrefKey::agenda_save_data, _SaveData.ToJson(), true);
    if (notice) Updated.Invoke();
}

void AgendasManager::ClaimAgendaReward(int agendaId) {
    // Checking the claim here and recording it in Claim is what makes an agenda pay out only once.
    if (_hasBoard && _SaveData.CanClaimAgendaReward(agendaId)) Claim(false, agendaId);
}

void AgendasManager::ClaimAgendaGift(int rewardID) {
    if (_hasBoard && _SaveData.CanClaimGift(rewardID)) Claim(true, rewardID);
}

// The profile grants first; only a grant that went through is recorded on the board, so a failed
// grant leaves the claim open.
void AgendasManager::Claim(bool gift, int id) {
    std::vector<CompositeResource> bundles;
    try {
        // A grant hook replaces the player's profile entirely. Either way, an exception leaves the
        // board unchanged.
        if (Hooks.grant) {
            bundles = Hooks.grant(gift, id);
        } else {
            auto* progress = Data::UserProgress::Instance();
            if (!progress) throw std::runtime_error("no player progress");
            auto answer = gift ? progress->GetAgendaGift(id) : progress->GetAgendaReward(id);
            for (auto& r : answer.profileAndRewardResponse.rewards) bundles.push_back(CompositeResource::Parse(r));
        }
    } catch (const std::exception& e) {
        engine::log::Errorf("AgendasManager: the {} {} was not granted, it stays claimable: {}", gift ? "gift" : "agenda", id, e.what());
        return;
    }
    (gift ? _SaveData.GiftClaims : _SaveData.TaskClaims).push_back(id);
    // The claim is stored and announced before the reward is shown, so whatever the reward display
    // reads from the board already includes it.
    Save(true);
    if (Hooks.showReward) Hooks.showReward(bundles, gift);
    TryReduceCoolDown();
}

// Runs after each claim and acts only when nothing is left to claim. It moves the start time back
// so that GetCountDown gives the shorter of the present wait and the clear-time setting. For
// example, with a reset time of 1000, a clear time of 100 and 400 left, the start becomes now
// minus 900 and 100 remain; with 40 left, 40 remain.
void AgendasManager::TryReduceCoolDown() {
    if (!_SaveData.IsAllClaim()) return;
    const int64_t left = int64_t(GetCountDown());
    const int64_t keep = std::min<int64_t>(left, GameSetting::AGENDA_CLEAR_MODIFY_TIME());
    _SaveData.StartTimeStamp = Now() - (GameSetting::AGENDA_RESET_TIME - keep);
    Save(true);
}

void AgendasManager::CompleteAgenda(int agendaID) {
    // A repeated completion is ignored, so the id enters the list once and the preferences are
    // updated once. The id should come from the current board, because a stored board with a
    // foreign completed id is refused on loading.
    if (!_hasBoard || Contains(_SaveData.Complete, agendaID)) return;
    PlayerPrefTools::CompleteAgenda(agendaID, false);
    _SaveData.Complete.push_back(agendaID);
    Save(true);
}

// Makes fresh trackers for the mission about to be raced. The list is emptied first, so trackers
// of an earlier race cannot count for this one, even when the agendas are closed or there is no
// board.
void AgendasManager::StartTrackAgendas(const std::string& missionId) {
    CurrentMissionAgendas.clear();
    if (!IsOpening() || !_hasBoard) return;
    const auto& tables = Tables();
    for (auto& state : GetAgendaStates()) {
        if (state.IsComplete) continue;
        const auto& row = tables.FindTableAgendaById(state.AgendaID);
        if (row.MissionId != missionId) continue;
        // Kept when the row's type cannot be read: the agenda then only asks for the mission to be
        // finished.
        TaskTypes type = TaskTypes::CompleteMission;
        try {
            type = X::AllTableExtension::ToTaskTypes(row);
        } catch (const std::exception& e) {
            engine::log::Warningf("AgendasManager: agenda {} is tracked as a finish: {}", row.Id, e.what());
        }
        CurrentMissionAgendas.push_back(std::make_shared<RaceAgendaTracker>(row.Id, type, row.Timer));
    }
}

void AgendasManager::TerminateTracking(bool missionCompleted) {
    // The list is moved out first because CompleteAgenda invokes Updated, and a listener may look
    // at or change CurrentMissionAgendas while this loop runs.
    auto trackers = std::move(CurrentMissionAgendas);
    CurrentMissionAgendas.clear();
    for (auto& t : trackers) {
        // Failed is read before Dispose ends the tracker's subscriptions. An abandoned or lost
        // race completes nothing, whatever the trackers say.
        if (!t->Failed.Value() && missionCompleted) CompleteAgenda(t->AgendaID);
        t->Dispose();
    }
}

void AgendasManager::Go(const std::string& missionId) {
    if (Hooks.go) return Hooks.go(missionId);
    if (auto* modes = GameModes::GameModeManager::Instance())
        modes->SetGameState(GameModes::GameModeState::TO_MAIN_MENU_FROM_MISSION_SELECT,
                            std::make_shared<GameModes::ToMainMenuFromMissionSelectContext>(missionId));
}

void AgendasManager::MarkOpen() {
    // The presence of the key alone marks the window as seen, so listeners are notified only the
    // first time.
    if (BoolPlayerPref::HasKey(BoolPrefKey::AgendaWindowShowDone)) return;
    BoolPlayerPref::Set(BoolPrefKey::AgendaWindowShowDone, true, true);
    Updated.Invoke();
}

bool AgendasManager::IsMissionUnlocked(std::string_view missionId) {
    if (Hooks.isMissionUnlocked) return Hooks.isMissionUnlocked(missionId);
    auto* progress = Data::UserProgress::Instance();
    return progress && progress->IsMissionUnlocked(missionId);
}

// The states are tested by priority: a window not yet opened comes before something to claim,
// which comes before open tasks. taskCount is filled only when the last step is reached and is 0
// for New and CanClaim.
AgendaNotifierType AgendasManager::GetNotifierType(int& taskCount) const {
    taskCount = 0;
    if (!IsOpening() || !_hasBoard) return AgendaNotifierType::None;
    if (!BoolPlayerPref::Get(BoolPrefKey::AgendaWindowShowDone)) return AgendaNotifierType::New;
    if (_SaveData.CanClaim()) return AgendaNotifierType::CanClaim;
    // Agendas whose mission is still locked are left out, so a board holding only such tasks gives
    // None.
    for (auto* row : _SaveData.GetTableAgendas())
        if (!Contains(_SaveData.Complete, row->Id) && IsMissionUnlocked(row->MissionId)) ++taskCount;
    return taskCount > 0 ? AgendaNotifierType::HasTask : AgendaNotifierType::None;
}

// Draws a new board whatever time is left on the old one. Unlike TryReset it neither waits after a
// failure nor invokes OnResetSuccess.
void AgendasManager::CheatReset() {
    if (auto board = ResetAgendas()) {
        _SaveData = *board;
        _hasBoard = true;
    }
    Save(true);
    Updated.Invoke();
}

}  // namespace Zelv::Agenda
