// Mission operations of the profile service: finished and unfinished runs, mission selection,
// first view of a part, the saved construction and the developer setters.
#include "data/profile/LocalService.h"

#include "core/toolkit/FloatRounding.h"
#include "data/profile/LocalServiceInternal.h"
#include "engine/services/Preferences.h"

#include <algorithm>
#include <limits>

namespace Zelv::Backend {

using namespace detail;
using Utils::FloatRounding;

namespace {

// Converts the two axes independently through the shared rounding helper, so positions stored in
// the profile are integers and follow the same rounding for finished and unfinished runs.
SubclassPosition ToHundredths(engine::Vector2 v) {
    SubclassPosition p;
    p.x = FloatRounding::ToIntFromFloat(v.x);
    p.y = FloatRounding::ToIntFromFloat(v.y);
    return p;
}

// The sum is formed in 64 bits and then cut to the 32-bit range, so lifetime totals stick at the
// limit instead of wrapping to a negative number. For example, 2147483600 plus 100 gives
// 2147483647.
int32_t AddClamped(int32_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// An absent key reads as 0, so a flag that was never written counts as not set; a stored value
// other than 1 does too.
bool FlagSet(const std::string& key) { return Store().GetInt(key, 0) == 1; }

std::string Str(std::string_view s) { return std::string(s); }

}  // namespace

// Pays for a completed run and updates the mission's statistics in one transaction. The reward is
// the currencies passed in plus the first-win and three-star bonuses that have not been paid
// before. The answer carries what Grant returns, not the list assembled here.
ProfileAndRewardResponse LocalService::ProfileFinishCompanyMission(std::string_view missionID,
                                                                   const std::vector<int32_t>& curTimes,
                                                                   const std::vector<CurrencyItem>& currencies,
                                                                   engine::Vector2 realPosition, engine::Vector2 curPosition,
                                                                   const std::vector<std::string>& partpackages,
                                                                   const std::vector<int32_t>& partpackagesHealth) {
    (void)curPosition;
    (void)partpackages;
    (void)partpackagesHealth;
    std::string id(missionID);
    // The table lookup comes before Run, so an unknown mission is refused before a progress entry
    // is created for it.
    auto rewards = Data().Mission(id);
    if (!rewards) NotFound("GameMissionsManager: not found key " + id);

    auto reward = Run([&](Txn& t) {
        auto& m = detail::CreateOrGetMissionProgress(t.work, id);
        // Read before the times of this run are added, so the comparisons below are against the
        // earlier record and not against this run itself.
        int32_t best = m.GetBestTime();

        // A copy is extended with the bonuses while the parameter stays as passed, because the
        // coin statistic further down must count only what was picked up in the run.
        std::vector<CurrencyItem> granted(currencies.begin(), currencies.end());
        std::string firstKey = Str(KEY_FIRST_REWARD) + id;
        std::string threeKey = Str(KEY_THREE_STAR_REWARD) + id;
        // The once-only flags are written in the same commit as the profile that pays the rewards.
        if (!FlagSet(firstKey)) {
            granted.insert(granted.end(), rewards->FirstWin.begin(), rewards->FirstWin.end());
            t.flags.emplace_back(firstKey, 1);
        }
        // Tested separately from the first-win flag, so a profile that already has one bonus can
        // still receive the other. On a first finish with neither flag set, both lists are added.
        if (!FlagSet(threeKey)) {
            granted.insert(granted.end(), rewards->ThreeStars.begin(), rewards->ThreeStars.end());
            t.flags.emplace_back(threeKey, 1);
        }
        Reward r;
        for (auto& item : granted) APIExtension::AddCurrency(r, APIExtension::ToSubclassCurrencies(item));
        r.stars = 3;

        // A finished run counts as three stars whatever was stored below that, while a stored
        // value of 4 or more is left as it is.
        if (m.stars < 4) m.stars = 3;
        m.completed = true;

        // Points at the last entry in list order that beats the old record, which need not be the
        // smallest. With a record of 60 and times 50, 40, 45, the value appended is 45. The
        // pointer stays null, and nothing is appended, when no time is lower.
        const int32_t* lastBetter = nullptr;
        for (auto& time : curTimes)
            if (time < best) lastBetter = &time;
        if (lastBetter) ListOf(m.best_times).push_back(*lastBetter);

        SubclassPosition pos = ToHundredths(realPosition);
        ListOf(m.last_positions).push_back(pos);
        // A mission without a record starts from a default position. The maximum is taken per
        // axis, so the record can combine two runs: (100, 5) followed by (80, 9) is stored as
        // (100, 9).
        SubclassPosition record = m.record_position.value_or(SubclassPosition{});
        m.record_position = SubclassPosition{std::max(record.x, pos.x), std::max(record.y, pos.y)};
        for (auto time : curTimes) m.total_time = AddClamped(m.total_time, time);
        m.total_mileage = AddClamped(m.total_mileage, pos.x);
        // Stops at the first coin entry, so the statistic takes one coin amount per finished run.
        // The payout above is separate and covers the whole list.
        for (auto& c : currencies)
            if (c.CurrencyType == CurrencyTypes::COINS) {
                m.total_coins = AddClamped(m.total_coins, c.Price);
                break;
            }

        Reward grantedReward = Grant(t, std::move(r), Reason::mission_reward);

        // Finishing a mission opens the one after it, if there is one. An existing entry is left
        // alone. The reference m is no longer used from here on, because adding an entry may move
        // the others.
        if (auto next = Data().NextMission(id); next && !FindMission(t.work, *next))
            detail::CreateOrGetMissionProgress(t.work, *next);

        // Counted after the stars of this mission were set, so the reported total includes this
        // run. The number is captured by value because the queued call outlives this local
        // variable.
        int32_t stars = TotalStars(t.work);
        t.analytics.push_back([stars](IProfileAnalytics& a) { a.SetUserProperty("cur_player_level", AnalyticsValue(int64_t{stars})); });
        return grantedReward;
    });
    return Answer({std::move(reward)});
}

// Records a run that was abandoned: coins, distance and last position are kept, but stars,
// completion, best times and the record position stay unchanged and no once-only bonus is paid.
ProfileAndRewardResponse LocalService::ProfileExitFromCompanyMission(std::string_view missionID,
                                                                     const std::vector<int32_t>& curTimes,
                                                                     const std::vector<CurrencyItem>& currencies,
                                                                     engine::Vector2 curPosition, std::string_view exitType) {
    (void)curTimes;
    (void)exitType;
    std::string id(missionID);
    auto reward = Run([&](Txn& t) {
        SubclassPosition pos = ToHundredths(curPosition);
        auto& m = detail::CreateOrGetMissionProgress(t.work, id);
        for (auto& c : currencies)
            if (c.CurrencyType == CurrencyTypes::COINS) m.total_coins = AddClamped(m.total_coins, c.Price);
        m.total_mileage = AddClamped(m.total_mileage, pos.x);
        ListOf(m.last_positions).push_back(pos);
        // The coins picked up are already in the running wallet; credit them to the saved one too,
        // so that both wallets agree and the coins outlive this run of the game.
        Reward r = CurrencyReward(currencies);
        return Grant(t, std::move(r), Reason::mission_reward);
    });
    return Answer({std::move(reward)});
}

// Selects a mission and creates its progress entry if needed, so the selected mission always has
// one. Unknown ids are refused before the transaction starts.
ProfileRequest LocalService::ProfileChangeCompanyMission(std::string_view mission_id) {
    std::string id(mission_id);
    if (!Data().Mission(id)) NotFound("GameMissionsManager: not found key " + id);
    Run([&](Txn& t) {
        detail::CreateOrGetMissionProgress(t.work, id);
        t.work.company_mission_selected = id;
        if (t.work.garage_1) {
            auto& g = *t.work.garage_1;
            // Walks from the back so that erasing an element does not shift the ones still to be
            // visited. Elements without an ID stay; only IDs that begin with "pp_" are dropped
            // from the saved construction.
            for (size_t i = g.size(); i-- > 0;)
                if (g[i].ID && g[i].ID->rfind("pp_", 0) == 0) g.erase(g.begin() + static_cast<std::ptrdiff_t>(i));
        }
        t.analytics.push_back([id](IProfileAnalytics& a) { a.TrySetUserProperty_max_level_id(id); });
    });
    return AnswerProfile();
}

// Pays once for the first view of an owned part. A part that is not owned, or was already viewed,
// gives an empty answer without opening a transaction. The mark and the payment share one
// transaction, so a repeated call finds the mark and pays nothing.
ProfileAndRewardResponse LocalService::ProfileGetSeemedPartReward(std::string_view roverPartID, const CurrencyItem& currencyItem) {
    std::string id(roverPartID);
    if (!FindPart(S().live, id) || Contains(S().live.seemed_parts, id)) return Answer();
    auto reward = Run([&](Txn& t) {
        ListOf(t.work.seemed_parts).push_back(id);
        return Grant(t, CurrencyReward({currencyItem}), Reason::seemed_part);
    });
    return Answer({std::move(reward)});
}

// Replaces the whole saved construction; nothing of the earlier one is merged in, and an empty
// list is stored as an empty construction.
ProfileRequest LocalService::ProfileSaveRoverConstruction(const std::vector<SubclassRoverModelElement>& construction) {
    Run([&](Txn& t) { t.work.garage_1 = construction; });
    return AnswerProfile();
}

// Builds the text by hand with unquoted key names. A missing ID or name becomes an empty string
// and a missing position becomes the default one. The comma is written before every element but
// the first, so an empty construction yields only the brackets.
std::string LocalService::GetGarageJSON(const std::vector<SubclassRoverModelElement>& construction) {
    std::string s = "[ ";
    bool first = true;
    for (auto& e : construction) {
        if (!first) s += ",";
        first = false;
        SubclassPosition p = e.position.value_or(SubclassPosition{});
        s += "{ ID: \"";
        s += e.ID.value_or("");
        s += "\", name: \"";
        s += e.name.value_or("");
        s += "\", position: { x: ";
        s += std::to_string(p.x);
        s += ", y: ";
        s += std::to_string(p.y);
        s += " }, rotation: ";
        s += std::to_string(e.rotation);
        s += " }";
    }
    s += " ]";
    return s;
}

// Opens a transaction only when the entry is missing. The second lookup is needed because the
// entry made inside Run belongs to the working profile, while callers get a reference into the
// live one.
const SubclassMissionProgress& LocalService::CreateOrGetMissionProgress(std::string_view missionId) {
    std::string id(missionId);
    if (auto* m = FindMission(S().live, id)) return *m;
    Run([&](Txn& t) { detail::CreateOrGetMissionProgress(t.work, id); });
    return *FindMission(S().live, id);
}

const SubclassMissionProgress* LocalService::TryGetMissionProgress(std::string_view missionID) {
    return FindMission(S().live, missionID);
}

bool LocalService::HasMissionProgress(std::string_view missionID) { return FindMission(S().live, missionID) != nullptr; }

int32_t LocalService::CalculateTotalStars() { return TotalStars(S().live); }

const SubclassMissionProgress& LocalService::UnlockMission(std::string_view missionId) {
    std::string id(missionId);
    Run([&](Txn& t) { detail::CreateOrGetMissionProgress(t.work, id); });
    return *FindMission(S().live, id);
}

// Returns copies in the order of the ids, with a repeated id giving a repeated copy. Copies are
// needed because later insertions, and the end of the transaction, could invalidate references to
// the working entries.
std::vector<SubclassMissionProgress> LocalService::UnlockMissions(const std::vector<std::string>& missionIds) {
    return Run([&](Txn& t) {
        std::vector<SubclassMissionProgress> out;
        for (auto& id : missionIds) out.push_back(detail::CreateOrGetMissionProgress(t.work, id));
        return out;
    });
}

// Stores the given number without a range check and creates missing missions. Each result is
// copied right after its own change: for a mission listed with 1 and then 3, the results show 1
// and 3 while the profile ends with 3.
std::vector<SubclassMissionProgress> LocalService::SetMissionStar(const std::vector<std::pair<std::string, int32_t>>& data) {
    return Run([&](Txn& t) {
        std::vector<SubclassMissionProgress> out;
        for (auto& [id, stars] : data) {
            auto& m = detail::CreateOrGetMissionProgress(t.work, id);
            m.stars = stars;
            out.push_back(m);
        }
        return out;
    });
}

}  // namespace Zelv::Backend
