#pragma once
// Inside of the profile service: the transaction every operation runs in, and the rules that work
// on the transaction's copy of the profile. Not for use outside data/profile.
#include "data/catalogue/DataErrors.h"
#include "data/profile/LocalService.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Zelv::Backend::detail {

// One operation in progress: the copy it changes, the preference flags to write with it (nullopt:
// the flag is deleted) and the analytics to send once it is committed.
struct Txn {
    Profile work;
    std::vector<std::pair<std::string, std::optional<int>>> flags;
    std::vector<std::function<void(IProfileAnalytics&)>> analytics;
};

struct State {
    LocalServiceSetup setup;
    std::unique_ptr<SeededRandom> ownRandom;
    Profile live;
    std::string savedText;
    bool loaded = false;
    bool inOperation = false;
    bool warnedNotPersistent = false;
    std::optional<std::map<Data::RarityType, int32_t>> cardMaxCount;
};

State& S();
IProfileStore& Store();
IRandomSource& Random();
const IServiceData& Data();

using AnalyticsSends = std::vector<std::function<void(IProfileAnalytics&)>>;

// Writes the transaction's profile and flags in one commit and makes it the live profile. The
// transaction's analytics stay in it, to be sent once the operation has ended.
void Commit(Txn& t);
// Sends the analytics of an operation that has been committed and has ended. A sink that fails is
// logged: it never turns a committed operation into a failed one.
void SendAnalytics(AnalyticsSends& sends);

// Runs `f` on a copy of the live profile and commits it when `f` returns; on any error the
// live profile and the store are left as they were and the error passes to the caller. The
// analytics of the operation are sent after it has ended.
template <class F>
auto Run(F&& f) -> decltype(f(std::declval<Txn&>())) {
    using Result = decltype(f(std::declval<Txn&>()));
    auto& s = S();
    if (!s.loaded) throw ProfileError("LocalService: the profile is not loaded");
    if (s.inOperation) throw ProfileError("LocalService: an operation is already running");
    AnalyticsSends sends;
    auto operation = [&]() -> Result {
        s.inOperation = true;
        struct Guard {
            bool& flag;
            ~Guard() { flag = false; }
        } guard{s.inOperation};
        try {
            Txn t{s.live, {}, {}};
            if constexpr (std::is_void_v<Result>) {
                f(t);
                Commit(t);
                sends = std::move(t.analytics);
            } else {
                auto result = f(t);
                Commit(t);
                sends = std::move(t.analytics);
                return result;
            }
        } catch (const ProfileError&) {
            throw;
        } catch (const Data::KeyNotFoundError& e) {
            throw ProfileKeyNotFound(e.what());
        } catch (const std::exception& e) {
            throw ProfileError(e.what());
        }
    };
    if constexpr (std::is_void_v<Result>) {
        operation();
        SendAnalytics(sends);
    } else {
        Result result = operation();
        SendAnalytics(sends);
        return result;
    }
}

// ---- rules on a profile ------------------------------------------------------------------

[[noreturn]] void NotFound(const std::string& message);
const std::string& IdOf(const OptString& id, const char* what);

template <class T>
std::vector<T>& ListOf(OptList<T>& list) {
    if (!list) list.emplace();
    return *list;
}

bool Contains(const OptList<std::string>& list, std::string_view v);
bool Contains(const OptList<int32_t>& list, int32_t v);

SubclassCurrency* FindCurrency(Profile& p, std::string_view id);
const SubclassCurrency* FindCurrency(const Profile& p, std::string_view id);
SubclassCurrency& CreateOrGetCurrency(Profile& p, std::string_view id);
std::optional<CurrencyTypes> CurrencyOfId(std::string_view id);
const SubclassCurrency& ModifyCurrency(Txn& t, const SubclassCurrency& change, Reason reason);
const SubclassCurrency& SetCurrency(Txn& t, const SubclassCurrency& value);

SubclassPartInfo* FindPart(Profile& p, std::string_view id);
const SubclassPartInfo* FindPart(const Profile& p, std::string_view id);
SubclassCardInfo* FindCards(Profile& p, std::string_view id);
const SubclassCardInfo* FindCards(const Profile& p, std::string_view id);
PartRules RulesOf(std::string_view partId);
SubclassPartInfo& CreateOrGetRoverPart(Profile& p, std::string_view id);
SubclassCardInfo& CreateOrGetPartCards(Profile& p, std::string_view id);
void ModifyCardInfo(Profile& p, std::string_view id, int32_t count);
void AddSkinToProfile(Profile& p, std::string_view id);
int32_t MaxCardCount(Data::RarityType rarity);
int32_t RemainCount(const Profile& p, std::string_view partId);

SubclassMissionProgress* FindMission(Profile& p, std::string_view id);
const SubclassMissionProgress* FindMission(const Profile& p, std::string_view id);
SubclassMissionProgress& CreateOrGetMissionProgress(Profile& p, std::string_view id);
int32_t TotalStars(const Profile& p);

// Applies a reward to the transaction's profile and answers it as granted.
Reward Grant(Txn& t, Reward reward, Reason reason);
Reward CurrencyReward(const std::vector<CurrencyItem>& items);

// The pack draw on a profile.
std::vector<std::string> OtherPartCards(const Profile& p);
SubclassCardInfo CardReward(const Profile& p, std::string_view packId);
SubclassCardInfo PartCardReward(const Profile& p, PackRandomPartType type, const std::vector<std::string>& contain,
                                const std::vector<std::string>& other);
SubclassCardInfo RandomCard(const Profile& p, std::string_view partId, bool isNewPart);

// Fills the gaps of an older or hand-written record and mends values no rule allows; answers what
// was done. `changedSaved` becomes true when a value the record held was changed (not only added).
std::vector<std::string> Repair(Profile& p, bool& changedSaved);

ProfileAndRewardResponse Answer(std::vector<Reward> rewards = {});
ProfileRequest AnswerProfile();

}  // namespace Zelv::Backend::detail
