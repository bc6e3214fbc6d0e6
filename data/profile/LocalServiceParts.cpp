// Part operations of the profile service: level-ups, the extra property, part packs with their
// card draw, the sport pack and the developer setters.
#include "data/profile/LocalService.h"

#include "data/profile/LocalServiceInternal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace Zelv::Backend {

using namespace detail;

namespace detail {

// Builds the pool of parts that a pack may give beyond its own list: parts whose biome matches a
// mission with an entry in the profile. Without missions the pool is empty. Parts the pack lists
// itself are not removed, so the two pools can overlap.
std::vector<std::string> OtherPartCards(const Profile& p) {
    std::set<Data::BiomeType> biomes;
    if (p.company_missions)
        for (auto& m : *p.company_missions)
            if (m.ID)
                if (auto b = Data().MissionBiome(*m.ID)) biomes.insert(*b);
    std::vector<std::string> pool;
    for (auto& id : Data().PartIds()) {
        // Ids with this prefix are kept out of the pool before their rules are looked up.
        if (id.rfind("pp_", 0) == 0) continue;
        auto rules = Data().Part(id);
        if (rules && biomes.count(rules->Biome)) pool.push_back(id);
    }
    return pool;
}

// Together with Unlocked this splits a pool by ownership. Order and repeats are kept, so an id
// listed twice has two chances to be picked.
static std::vector<std::string> Locked(const Profile& p, const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (auto& id : ids)
        if (!FindPart(p, id)) out.push_back(id);
    return out;
}

static std::vector<std::string> Unlocked(const Profile& p, const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (auto& id : ids)
        if (FindPart(p, id)) out.push_back(id);
    return out;
}

// The list must not be empty. The upper bound is exclusive, as the size is passed unchanged. The
// result refers into the list, which therefore has to outlive its use.
static const std::string& Pick(const std::vector<std::string>& list) {
    return list[static_cast<size_t>(Random().Range(0, static_cast<int64_t>(list.size())))];
}

// A new part always comes as a single card. For an owned part the number is drawn from the range
// configured for its rarity.
SubclassCardInfo RandomCard(const Profile& p, std::string_view partId, bool isNewPart) {
    (void)p;
    if (isNewPart) return SubclassCardInfo(std::string(partId), 1);
    auto rarity = RulesOf(partId).Rarity;
    auto range = Data().CardRange(rarity);
    if (!range) NotFound("未找到稀有度配置:" + engine::EnumToString(rarity));
    // The configured range includes both ends while Range excludes its upper one, hence the added
    // 1: a range of 2 to 5 calls Range(2, 6). The addition is done in 64 bits so that it cannot
    // overflow.
    auto n = Random().Range(range->first, int64_t{range->second} + 1);
    return SubclassCardInfo(std::string(partId), static_cast<int32_t>(n));
}

static std::string DrawFailure(PackRandomPartType type, const std::vector<std::string>& contain,
                               const std::vector<std::string>& other) {
    return "开箱失败！随机部件失败 " + engine::EnumToString(type) + " contain卡池:\n " + nlohmann::json(contain).dump() +
           " other卡池:\n" + nlohmann::json(other).dump() + " ";
}

// Draws a card of the requested kind and falls back to another kind when that pool is empty. New
// parts are tried in the other source first, before settling for owned ones. Only the choice is
// made here; the profile is not changed.
SubclassCardInfo PartCardReward(const Profile& p, PackRandomPartType type, const std::vector<std::string>& contain,
                                const std::vector<std::string>& other) {
    const auto newOther = Locked(p, other), oldOther = Unlocked(p, other);
    const auto newContain = Locked(p, contain), oldContain = Unlocked(p, contain);
    // Kept for the error text, since type changes with each fallback and would no longer name what
    // was asked for.
    const PackRandomPartType first = type;
    // The longest chain has three steps: NewInContain, OldInContain, OldInOther. The last of these
    // returns or throws, so the limit of four is never what decides the result.
    for (int step = 0; step < 4; ++step) {
        switch (type) {
            case PackRandomPartType::NewInOther:
                if (!newOther.empty()) return RandomCard(p, Pick(newOther), true);
                // Switches to the pack's new parts only after seeing that there are some. Without
                // that test, two empty new pools would send the draw back and forth between the
                // two cases.
                type = !newContain.empty() ? PackRandomPartType::NewInContain : PackRandomPartType::OldInOther;
                break;
            case PackRandomPartType::NewInContain:
                if (!newContain.empty()) return RandomCard(p, Pick(newContain), true);
                type = !newOther.empty() ? PackRandomPartType::NewInOther : PackRandomPartType::OldInContain;
                break;
            case PackRandomPartType::OldInContain:
                if (!oldContain.empty()) return RandomCard(p, Pick(oldContain), false);
                type = PackRandomPartType::OldInOther;
                break;
            case PackRandomPartType::OldInOther:
                if (!oldOther.empty()) return RandomCard(p, Pick(oldOther), false);
                // No owned part in the other pool: an owned part of the pack itself, else a new
                // part of either pool; a pack with nothing to give refuses to open.
                if (!oldContain.empty()) return RandomCard(p, Pick(oldContain), false);
                if (!newOther.empty()) return RandomCard(p, Pick(newOther), true);
                if (!newContain.empty()) return RandomCard(p, Pick(newContain), true);
                throw ProfileError(DrawFailure(first, contain, other));
            default:
                throw ProfileError(DrawFailure(type, contain, other));
        }
    }
    throw ProfileError(DrawFailure(first, contain, other));
}

// Chooses what kind of card a pack gives and hands the draw to PartCardReward. It reads the
// profile passed in, so a caller opening several packs must pass the one that already holds the
// earlier results.
SubclassCardInfo CardReward(const Profile& p, std::string_view packId) {
    auto other = OtherPartCards(p);
    auto row = Data().PartPack(packId);
    if (!row) NotFound("partPack: not found key " + std::string(packId));
    const auto& contain = row->Parts;

    bool isNew = false;
    // Closed parts are new ones and opened parts are owned ones. Weights of 1 and 3 give a new
    // part when the draw is below 1 / (1 + 3). A zero weight skips both the draw and the division,
    // so two zero weights do not divide by zero.
    if (row->Weightclosedparts > 0) {
        double r = Random().Value01();
        isNew = r < row->Weightclosedparts / (row->Weightclosedparts + row->Weightopenedparts);
    }
    bool fromContain = false;
    if (row->Weightcontainsparts > 0) {
        double r = Random().Value01();
        fromContain = r < row->Weightcontainsparts / (row->Weightcontainsparts + row->Weightotherparts);
    }
    PackRandomPartType type;
    // The first opening of a pack asks for a new part and ignores both draws above. The pack's own
    // parts are preferred unless their weight is zero. The caller must add the pack to the history
    // only after this draw, or the first opening is lost.
    if (!Contains(p.opened_pack_history, packId)) {
        type = row->Weightcontainsparts > 0 ? PackRandomPartType::NewInContain : PackRandomPartType::NewInOther;
    } else if (fromContain) {
        type = isNew ? PackRandomPartType::NewInContain : PackRandomPartType::OldInContain;
    } else {
        type = isNew ? PackRandomPartType::NewInOther : PackRandomPartType::OldInOther;
    }
    return PartCardReward(p, type, contain, other);
}

}  // namespace detail

// Raises an owned part by one level for its table price. A part that is not owned gives the
// unchanged profile, not an error.
ProfileRequest LocalService::ProfileUpgradePart(std::string_view roverPartID) {
    std::string id(roverPartID);
    if (!FindPart(S().live, id)) return AnswerProfile();
    Run([&](Txn& t) {
        auto* part = FindPart(t.work, id);
        int32_t next = part->level + 1;
        // Price and card amount are read for the level being reached: a part at level 3 uses the
        // values for level 4. Both lookups precede the charge, so a missing row, such as one past
        // the last level, costs nothing.
        auto price = Data().LevelPrice(id, next);
        if (!price) NotFound("RoverPartsManager.ApplyGameConfig: not found key " + id);
        auto amount = Data().PartAmountAtLevel(id, next);
        if (!amount) NotFound("PartsProgressionAmount: not found key " + id);
        for (auto& c : *price) {
            SubclassCurrency charge = APIExtension::ToSubclassCurrencies(c);
            charge.count = -charge.count;
            detail::ModifyCurrency(t, charge, Reason::upgrade_part_cost);
        }
        // Looked up again because charging changes the working profile and the earlier pointer is
        // not relied on afterwards. The count is replaced by the table value for the new level,
        // not added to.
        part = FindPart(t.work, id);
        part->level = next;
        part->count = *amount;
    });
    return AnswerProfile();
}

// Buys the extra property of an owned part once. A part that is not owned or already has the
// property returns the profile without a charge.
ProfileRequest LocalService::ProfileOpenExtraPartProp(std::string_view roverPartID) {
    std::string id(roverPartID);
    auto* owned = FindPart(S().live, id);
    if (!owned || owned->extra) return AnswerProfile();
    Run([&](Txn& t) {
        auto cost = Data().ExtraCostText(id);
        if (!cost) NotFound("ExtraPartsConfig: not found key " + id);
        // The cost is written in the same text format as rewards, so it is parsed as one, its
        // currencies are negated, and Grant then takes them away instead of paying them.
        Reward price = PaseToRewards(*cost);
        for (auto& c : *price.currencies) c.count = -c.count;
        Grant(t, std::move(price), Reason::open_extra_part_prop);
        // The pointer found at the start belongs to the live profile, so the part has to be found
        // again in the working one before it is changed.
        FindPart(t.work, id)->extra = true;
    });
    return AnswerProfile();
}

// Opens the packs in order within one transaction and returns one reward per pack. With free set,
// only the charge is skipped; the draw and the history work the same.
ProfileAndRewardResponse LocalService::ProfileGetPartPacksReward(const std::vector<std::string>& partPackIds, bool free) {
    auto rewards = Run([&](Txn& t) {
        std::vector<Reward> out;
        for (auto& id : partPackIds) {
            auto row = Data().PartPack(id);
            if (!row) NotFound("partPack: not found key " + id);
            if (!free)
                detail::ModifyCurrency(t, SubclassCurrency("keycards", -row->Cost), Reason::open_chest_cost);
            Reward r;
            // Draws from the working profile, so a later pack sees what earlier ones granted. If
            // the same pack is listed twice, the first counts as its first opening and the second
            // follows the weights.
            r.part_cards->push_back(CardReward(t.work, id));
            out.push_back(Grant(t, std::move(r), Reason::open_chest_reward));
            if (!Contains(t.work.opened_pack_history, id)) ListOf(t.work.opened_pack_history).push_back(id);
        }
        return out;
    });
    return Answer(std::move(rewards));
}

ProfileAndRewardResponse LocalService::ProfileGetSpecialPartPacksReward(std::string_view partPackId) {
    (void)partPackId;
    return Answer();
}

// Charges the pack and gives cards of one part that still has room under its cap. Parts are chosen
// with equal chance, whatever their rarity.
ProfileAndRewardResponse LocalService::BuySportPack() {
    auto reward = Run([&](Txn& t) {
        detail::ModifyCurrency(t, APIExtension::ToSubclassCurrencies(Data().SportPackCost() * -1), Reason::sport_pack_cost);
        std::vector<SubclassCardInfo> candidates;
        for (auto& id : Data().SportPackParts()) {
            // A part at its cap is skipped so that it cannot use up the draw. A part not owned yet
            // offers one card; an owned one offers the amount for its rarity, cut to what fits, so
            // 10 with room for 4 becomes 4.
            int32_t remain = RemainCount(t.work, id);
            if (remain <= 0) continue;
            if (!FindPart(t.work, id)) candidates.emplace_back(id, 1);
            else candidates.emplace_back(id, std::min(Data().SportPackCardsAfterUnlock(RulesOf(id).Rarity), remain));
        }
        // Also protects the pick below, which needs at least one candidate. The exception leaves
        // the transaction after the charge was made on the working profile, so that charge is not
        // answered as a purchase.
        if (candidates.empty())
            throw ProfileError("LocalService.BuySportPack: every part of the sport pack is at its card cap");
        auto pick = candidates[static_cast<size_t>(Random().Range(0, static_cast<int64_t>(candidates.size())))];
        Reward r;
        r.part_cards->push_back(pick);
        return Grant(t, std::move(r), Reason::sport_pack_reward);
    });
    return Answer({std::move(reward)});
}

static void UnlockOne(Profile& p, const std::string& id) {
    // The result is ignored; the call is there so that an id without rules is refused before
    // entries are created for it.
    RulesOf(id);
    CreateOrGetRoverPart(p, id);
    auto& card = CreateOrGetPartCards(p, id);
    // An unlocked part has at least one card. A higher count is kept, so unlocking again takes
    // nothing away.
    if (card.count <= 0) card.count = 1;
}

// Unlocks without a charge and fills both outputs from the live profile after the transaction, so
// they show the saved state and stay untouched if it fails.
void LocalService::UnlockPart(std::string_view partID, SubclassPartInfo& part, SubclassCardInfo& card) {
    std::string id(partID);
    Run([&](Txn& t) { UnlockOne(t.work, id); });
    part = *FindPart(S().live, id);
    card = *FindCards(S().live, id);
}

void LocalService::UnlockParts(const std::vector<std::string>& partIds, std::vector<SubclassPartInfo>& parts,
                               std::vector<SubclassCardInfo>& cards) {
    Run([&](Txn& t) {
        for (auto& id : partIds) UnlockOne(t.work, id);
    });
    // The outputs are cleared only after the transaction succeeded. They are then filled in the
    // order of partIds, so the same index in both refers to the same part, with repeated ids
    // repeated.
    parts.clear();
    cards.clear();
    for (auto& id : partIds) {
        parts.push_back(*FindPart(S().live, id));
        cards.push_back(*FindCards(S().live, id));
    }
}

// Sets an exact count and creates the card entry if needed, without unlocking the part. Zero is
// allowed. The reference points into the working profile, so callers have to copy it before the
// transaction ends.
static const SubclassCardInfo& SetCards(Profile& p, const std::string& id, int32_t count) {
    RulesOf(id);
    if (count < 0) throw ProfileError("LocalService.SetCardInfo: a card count cannot be negative");
    auto& c = CreateOrGetPartCards(p, id);
    c.count = count;
    return c;
}

// The lambda has no declared return type, so it returns the card by value; declaring a reference
// would hand out an entry of the working profile.
SubclassCardInfo LocalService::SetCardInfo(std::string_view id, int32_t count) {
    return Run([&](Txn& t) { return SetCards(t.work, std::string(id), count); });
}

// One transaction covers the list, so an unknown id or a negative count rejects the whole request.
// For an id given twice the last count stays, though the result holds a card for each.
std::vector<SubclassCardInfo> LocalService::SetCardInfos(const std::vector<std::pair<std::string, int32_t>>& data) {
    return Run([&](Txn& t) {
        std::vector<SubclassCardInfo> out;
        for (auto& [id, count] : data) out.push_back(SetCards(t.work, id, count));
        return out;
    });
}

// Only draws a card: it charges nothing, grants nothing and does not record the pack as opened, so
// repeated calls for a new pack keep being treated as its first opening.
SubclassCardInfo LocalService::CreateCardReward(std::string_view partPackId) { return CardReward(S().live, partPackId); }

// Runs the same draw on pools supplied by the caller, with ownership taken from the live profile.
// It throws when both pools are empty.
SubclassCardInfo LocalService::CalculatePartCardReward(PackRandomPartType type, const std::vector<std::string>& containParts,
                                                       const std::vector<std::string>& otherParts) {
    return PartCardReward(S().live, type, containParts, otherParts);
}

SubclassCardInfo LocalService::RandomPartCardReward(std::string_view partId, bool isNewPart) {
    return RandomCard(S().live, partId, isNewPart);
}

std::vector<std::string> LocalService::GetOtherPartCards() { return OtherPartCards(S().live); }

}  // namespace Zelv::Backend
