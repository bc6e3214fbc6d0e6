// The remaining profile operations: star road and star pass, pilot skins, hints and tutorial
// steps, the crystal exchange, purchases and gift codes, offers, agendas, advert rewards, the
// checkpoint respawn, and the answers that change nothing.
#include "data/profile/LocalService.h"

#include "data/profile/LocalServiceInternal.h"
#include "engine/services/Preferences.h"

#include <algorithm>
#include <charconv>

namespace Zelv::Backend {

using namespace detail;

namespace {

// Accepts a string only if the whole of it is a decimal number that fits 32 bits. "12a" fails
// because parsing stops before the end, and an empty string, a leading space, a plus sign or an
// overflow fail as well; "-5" passes. The where text names the table field in the error.
int32_t ParseWhole(const std::string& s, const char* where) {
    int32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw ProfileError(std::string(where) + ": \"" + s + "\" is not a whole number");
    return v;
}

// Shared by the normal and the premium road, which keep separate lists of claimed stages. A stage
// already claimed gives an empty answer, so repeating a request is harmless to the caller, whereas
// an unknown or unreached stage is an error.
ProfileAndRewardResponse ClaimStarRoad(int32_t stars, bool premium) {
    auto& claimed = premium ? S().live.opened_stars_prem_rewards : S().live.opened_stars_rewards;
    if (Contains(claimed, stars)) return Answer();
    auto text = Data().StarRoadText(stars, premium);
    if (!text) NotFound((premium ? "RewardsRoadPrem: not found key " : "RewardsRoad: not found key ") + std::to_string(stars));
    // Only a stage the profile has reached, and a premium one only with the star pass.
    const int32_t collected = TotalStars(S().live);
    // A stage equal to the collected total is allowed. With 29 stars the stage at 30 is refused,
    // and with 30 it is granted.
    if (stars > collected)
        throw ProfileError("LocalService: the star-road stage at " + std::to_string(stars) + " stars is not reached (" +
                           std::to_string(collected) + " stars collected)");
    if (premium && !LocalService::HasStarPassFlag())
        throw ProfileError("LocalService: the premium star-road stage at " + std::to_string(stars) + " stars needs the star pass");
    // The reward text is parsed before the transaction, so text that cannot be parsed stops the
    // claim before it is recorded.
    Reward reward = LocalService::PaseToRewards(*text);
    // Payment and the claimed mark go through the same transaction, so neither is kept without the
    // other. The reward is moved out inside, which means this lambda can do its work only once.
    auto granted = Run([&](Txn& t) {
        Reward r = Grant(t, std::move(reward), premium ? Reason::star_pass_reward : Reason::star_normal_reward);
        ListOf(premium ? t.work.opened_stars_prem_rewards : t.work.opened_stars_rewards).push_back(stars);
        return r;
    });
    return Answer({std::move(granted)});
}

// Marks a stage as claimed without paying its reward or checking that it was reached. A stage
// already in the list is not added twice.
void MarkStar(int32_t star, bool premium) {
    Run([&](Txn& t) {
        auto& list = premium ? t.work.opened_stars_prem_rewards : t.work.opened_stars_rewards;
        if (!Contains(list, star)) ListOf(list).push_back(star);
    });
}

// The slot is not stored with a skin, so it is derived from the end of the id: "red_helm" gives
// Helm. An id with none of the three endings gives None, which callers must treat as belonging to
// no slot.
Data::SkinPartClothes SlotOfSkin(const std::string& id) {
    auto ends = [&](std::string_view suffix) {
        // The length test comes first because the subtraction is unsigned and would wrap for an id
        // shorter than the suffix.
        return id.size() >= suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (ends("_helm")) return Data::SkinPartClothes::Helm;
    if (ends("_chest")) return Data::SkinPartClothes::Chest;
    if (ends("_pants")) return Data::SkinPartClothes::Pants;
    return Data::SkinPartClothes::None;
}

// Common path for rewards that need neither a price nor a claimed mark in the profile. The answer
// holds the result of Grant, which may differ from the reward passed in.
ProfileAndRewardResponse GrantOnly(Reward reward, Reason reason) {
    auto granted = Run([&](Txn& t) { return Grant(t, std::move(reward), reason); });
    return Answer({std::move(granted)});
}

// The pointer to member lets one routine serve several string lists of the profile. The test runs
// on the working copy inside the transaction, and a value already present leaves the list
// unchanged.
void AppendOnce(OptList<std::string> Profile::*list, std::string_view value) {
    Run([&](Txn& t) {
        auto& l = t.work.*list;
        if (!Contains(l, value)) ListOf(l).emplace_back(value);
    });
}

}  // namespace

// ---- star road and star pass -----------------------------------------------------------------

ProfileAndRewardResponse LocalService::ProfileGetStarroadReward(int32_t stars) { return ClaimStarRoad(stars, false); }
ProfileAndRewardResponse LocalService::ProfileGetStarroadPremReward(int32_t stars) { return ClaimStarRoad(stars, true); }
void LocalService::MarkRoadStarDone(int32_t star) { MarkStar(star, false); }
void LocalService::MarkRoadStarPremDone(int32_t star) { MarkStar(star, true); }

// Activates the star pass and pays its immediate reward together. The flag is queued on the
// transaction instead of being written directly, so it is saved with the currencies.
ProfileAndRewardResponse LocalService::PayStarPass() {
    auto row = Data().StarPass();
    if (!row) NotFound("iapProduct: not found key 星级通行证");
    // Read the row before anything changes: a bad row must not leave the pass active but unpaid.
    int32_t coins = ParseWhole(row->Arg2, "LocalService.PayStarPass");
    // The table row keeps crystals in Arg and coins in Arg2, so the two reads must not be swapped.
    int32_t crystals = ParseWhole(row->Arg, "LocalService.PayStarPass");
    Reward r = CurrencyReward({CurrencyItem(coins, CurrencyTypes::COINS), CurrencyItem(crystals, CurrencyTypes::CRYSTALS)});
    auto granted = Run([&](Txn& t) {
        t.flags.emplace_back(std::string(KEY_PAY_STAR_PASS), 1);
        return Grant(t, std::move(r), Reason::active_star_pass);
    });
    return Answer({std::move(granted)});
}

// Reads the stored preference, not the profile, so the pass counts as active only once the queued
// flag has been written. An absent key means no pass.
bool LocalService::HasStarPassFlag() { return Store().GetInt(KEY_PAY_STAR_PASS, 0) == 1; }

// ---- pilot skins -----------------------------------------------------------------------------

ProfileRequest LocalService::ProfileChangePilotSkin(const std::vector<std::pair<Data::SkinPartClothes, std::string>>& pilotSkin) {
    Run([&](Txn& t) {
        std::vector<std::pair<Data::SkinPartClothes, std::string>> slots;
        // Replaces the id of a slot already in the list, or appends a new slot. This keeps at most
        // one skin per slot, lets the last value win, and preserves the order in which slots first
        // appeared.
        auto put = [&](Data::SkinPartClothes slot, const std::string& id) {
            for (auto& s : slots)
                if (s.first == slot) {
                    s.second = id;
                    return;
                }
            slots.emplace_back(slot, id);
        };
        if (t.work.active_pilot_skin)
            for (auto& id : *t.work.active_pilot_skin) {
                // The profile stores only ids, so the slot is worked out again here. Worn ids
                // whose slot cannot be recognised are not carried over into the new list.
                auto slot = SlotOfSkin(id);
                if (slot != Data::SkinPartClothes::None) put(slot, id);
            }
        // Requests are applied after the worn skins so that they override them. Entries for a slot
        // other than these three are ignored without an error.
        for (auto& [slot, id] : pilotSkin)
            if (slot == Data::SkinPartClothes::Helm || slot == Data::SkinPartClothes::Chest || slot == Data::SkinPartClothes::Pants)
                put(slot, id);
        // The list can be cleared here because slots already holds its own copies of the ids. It
        // is created if the profile had none.
        auto& worn = ListOf(t.work.active_pilot_skin);
        worn.clear();
        for (auto& s : slots) worn.push_back(s.second);
    });
    return AnswerProfile();
}

// Replaces the worn list outright, without the slot merging and filtering of
// ProfileChangePilotSkin, so the caller must pass the complete outfit.
void LocalService::ChangeSkin(const std::vector<std::string>& skins) {
    Run([&](Txn& t) { t.work.active_pilot_skin = skins; });
}

// ---- hints and tutorial ----------------------------------------------------------------------

ProfileRequest LocalService::ProfileViewHint(std::string_view hint_id) {
    AppendOnce(&Profile::viewed_hints, hint_id);
    return AnswerProfile();
}

// Opened and viewed hints are separate lists, so opening a hint does not mark it as viewed. Unlike
// ProfileViewHint, this gives the caller no profile answer.
void LocalService::ProfileOpenHint(std::string_view hint_id) { AppendOnce(&Profile::opened_hints, hint_id); }

// A step is recorded once, in the order of first arrival; repeating a step changes nothing.
void LocalService::ProfileAddTutorialStep(int32_t step) {
    Run([&](Txn& t) {
        if (!Contains(t.work.tutorial_steps, step)) ListOf(t.work.tutorial_steps).push_back(step);
    });
}

// ---- exchange, purchases and codes -----------------------------------------------------------

ProfileRequest LocalService::ProfileExchangeCurrency(std::string_view tableName) {
    auto row = Data().Exchange(tableName);
    if (!row) NotFound("exchangeProduct: not found key " + std::string(tableName));
    CurrencyTypes gives;
    if (row->ExchangeTypeId == 1) gives = CurrencyTypes::COINS;
    else if (row->ExchangeTypeId == 2) gives = CurrencyTypes::KEYCARDS;
    else throw ProfileError("未处理的类型:" + std::to_string(row->ExchangeTypeId));  // would take crystals for nothing
    // The cost is negated because ModifyCurrency takes a signed change: a cost of 50 is passed as
    // -50. Charge and reward belong to one transaction, and the charge comes first.
    Run([&](Txn& t) {
        detail::ModifyCurrency(t, SubclassCurrency("crystals", -row->Cost), Reason::exchanged_coin_cost);
        Grant(t, CurrencyReward({CurrencyItem(row->Count, gives)}), Reason::exchanged_coin_reward);
    });
    return AnswerProfile();
}

// Credits bought currency and then tells the chest configuration the balance on both sides of the
// credit, for example 200 and 250 for a purchase of 50.
ProfileAndRewardResponse LocalService::ReceiveIAPCurrencyItem(CurrencyTypes currencyType, int32_t count,
                                                               ICurrencyChestConfig& config) {
    int32_t before = 0;
    auto granted = Run([&](Txn& t) {
        // The balance has to be read before Grant, which changes it. The entry is created if this
        // currency was never held, so a first purchase has a balance to report.
        before = detail::CreateOrGetCurrency(t.work, GameCurrency::CurrencyTypesExtension::ToID(currencyType)).count;
        return Grant(t, CurrencyReward({CurrencyItem(count, currencyType)}), Reason::iap_reward);
    });
    // Only a saved credit is described: a failed one leaves the configuration untouched.
    config.SetCurrencyChestData(currencyType, before, before + count);
    return Answer({std::move(granted)});
}

ProfileAndRewardResponse LocalService::RedeemGift(const CurrencyItem& currency) {
    return GrantOnly(CurrencyReward({currency}), Reason::ad_offer_reward);
}

// ---- offers and agendas ----------------------------------------------------------------------

ProfileAndRewardResponse LocalService::BuyDailySalesProduct(const DailySaleItemState& state, int32_t& cardCount) {
    const auto& data = Data();
    auto row = data.DailySaleItem(state.ID);
    if (!row) NotFound("dailySaleItem: not found key " + std::to_string(state.ID));
    int32_t cards = 0;
    Reward r;
    // Arg1 is an amount for types 1 to 3, but for type 4 it names a rarity and the amount comes
    // from the board state instead, so it is parsed as a number only in the first three cases.
    switch (row->RewardType) {
        case 1: r = CurrencyReward({CurrencyItem(ParseWhole(row->Arg1, "dailySaleItem.Arg1"), CurrencyTypes::COINS)}); break;
        case 2: r = CurrencyReward({CurrencyItem(ParseWhole(row->Arg1, "dailySaleItem.Arg1"), CurrencyTypes::KEYCARDS)}); break;
        case 3: r = CurrencyReward({CurrencyItem(ParseWhole(row->Arg1, "dailySaleItem.Arg1"), CurrencyTypes::CRYSTALS)}); break;
        case 4:
            cards = state.GetCardCount(data);
            r.part_cards->emplace_back(state.PartId, cards);
            break;
        // An unknown type leaves the reward empty here, but it is not sold: CalculateCost below
        // throws for it before the transaction begins.
        default: break;
    }
    // For cards the price is computed from the same GetCardCount as the reward. Both calls must
    // come before the grant, since granting cards can change how many remain and so change the
    // count.
    CurrencyItem price = state.CalculateCost(data);
    auto granted = Run([&](Txn& t) {
        // A price of zero or less makes no charge, so negating it can never turn into a credit.
        if (price.Price > 0) {
            SubclassCurrency charge = APIExtension::ToSubclassCurrencies(price);
            charge.count = -charge.count;
            detail::ModifyCurrency(t, charge, Reason::daily_offer_cost);
        }
        return Grant(t, std::move(r), Reason::daily_offer_reward);
    });
    // Written only after the transaction returned, so a failed purchase leaves the caller's
    // variable as it was. It is 0 for items that are not cards.
    cardCount = cards;
    return Answer({std::move(granted)});
}

ProfileAndRewardResponse LocalService::ClaimAdSaleReward(const AdSaleState& state) {
    return GrantOnly(CurrencyReward({state.GetReward(Data())}), Reason::ad_offer_reward);
}

// Unlike an advert sale, an agenda can pay several currencies at once. Amounts of zero or less are
// left out, so the reward contains no empty entries.
ProfileAndRewardResponse LocalService::ProfileGetAgendaReward(int32_t agendaID) {
    auto row = Data().Agenda(agendaID);
    if (!row) NotFound("agenda: not found key " + std::to_string(agendaID));
    std::vector<CurrencyItem> items;
    if (row->Coins > 0) items.emplace_back(row->Coins, CurrencyTypes::COINS);
    if (row->Keycard > 0) items.emplace_back(row->Keycard, CurrencyTypes::KEYCARDS);
    if (row->Crystals > 0) items.emplace_back(row->Crystals, CurrencyTypes::CRYSTALS);
    return GrantOnly(CurrencyReward(items), Reason::agenda_reward);
}

// Works like the agenda reward, with pilot skins added to the same Reward so that currencies and
// skins are granted in one transaction.
ProfileAndRewardResponse LocalService::ProfileGetAgendaGift(int32_t agendaRewardID) {
    auto row = Data().AgendaGift(agendaRewardID);
    if (!row) NotFound("adgendaRewardItem: not found key " + std::to_string(agendaRewardID));
    std::vector<CurrencyItem> items;
    if (row->Coins > 0) items.emplace_back(row->Coins, CurrencyTypes::COINS);
    if (row->Keycards > 0) items.emplace_back(row->Keycards, CurrencyTypes::KEYCARDS);
    if (row->Crystals > 0) items.emplace_back(row->Crystals, CurrencyTypes::CRYSTALS);
    Reward r = CurrencyReward(items);
    for (auto& s : row->Skins) r.pilot_skins->push_back(s);
    return GrantOnly(std::move(r), Reason::agenda_gift);
}

// ---- advert rewards --------------------------------------------------------------------------

ProfileAndRewardResponse LocalService::ProfileAdGetDoubleCurrencies(const std::vector<CurrencyItem>& currencies) {
    return GrantOnly(CurrencyReward(currencies), Reason::ad_double_reward);
}

// Uses the same reason as the doubled advert reward, so the two kinds of payment cannot be told
// apart by reason.
ProfileAndRewardResponse LocalService::ProfileGetByteDanceShareReward(const std::vector<CurrencyItem>& currencies) {
    return GrantOnly(CurrencyReward(currencies), Reason::ad_double_reward);
}

// ---- checkpoint and the answers without a change ---------------------------------------------

ProfileRequest LocalService::ProfileUseCheckpoint() { return AnswerProfile(); }

// Charges the given price for a checkpoint. Negative prices are refused because the sign is
// flipped below: a price of -5 would add 5 to the wallet. A price of zero is valid and takes
// nothing.
ProfileRequest LocalService::ProfileUseCheckpoint(const CurrencyItem& price) {
    if (price.Price < 0) throw ProfileError("LocalService.ProfileUseCheckpoint: a price cannot be negative");
    Run([&](Txn& t) {
        if (price.Price > 0) {
            SubclassCurrency charge = APIExtension::ToSubclassCurrencies(price);
            charge.count = -charge.count;
            detail::ModifyCurrency(t, charge, Reason::checkpoint_cost);
        }
    });
    return AnswerProfile();
}

ProfileRequest LocalService::ProfileUseRefuel() { return AnswerProfile(); }
ProfileAndRewardResponse LocalService::ProfileGetUpdateReward() { return Answer(); }
ProfileRequest LocalService::ProfileGetDailyDealsConfig() { return AnswerProfile(); }
ProfileAndRewardResponse LocalService::ProfileGetDailyDealsReward(std::string_view) { return Answer(); }
ProfileRequest LocalService::ProfileGetWeeklyOfferConfig() { return AnswerProfile(); }
ProfileRequest LocalService::ProfileWeeklyOfferUpdate(std::string_view) { return AnswerProfile(); }
ProfileRequest LocalService::ProfileUnlockAgendaSlot(std::string_view) { return AnswerProfile(); }

// Each call stores a default configuration over the existing one before answering, so the field is
// present in the returned profile.
ProfileRequest LocalService::ProfileGetAgendasConfig() {
    Run([](Txn& t) { t.work.agendas_config = SubclassAgendasConfig{}; });
    return AnswerProfile();
}

// Stores a list that is present but empty, which replaces earlier content and differs from leaving
// the field unset.
ProfileRequest LocalService::ProfileGetShopConfig() {
    Run([](Txn& t) { t.work.shop_config = std::vector<SubclassDropReward>{}; });
    return AnswerProfile();
}

// ---- shop board records ----------------------------------------------------------------------

int32_t DailySaleItemState::GetRewardType(const IServiceData& data) const {
    auto row = data.DailySaleItem(ID);
    if (!row) throw ProfileKeyNotFound("dailySaleItem: not found key " + std::to_string(ID));
    return row->RewardType;
}

// Cards on offer are limited by what the part can still take: 10 offered with 4 remaining gives 4.
// Once bought, the remembered count is used instead, because the purchase itself lowers the
// remaining number. A negative offer counts as 0.
int32_t DailySaleItemState::GetCardCount(const IServiceData& data) const {
    (void)data;
    if (IsBuy) return BuyCardCount;
    if (PartCount < 0) return 0;
    return std::min(PartCount, LocalService::GetRemainCount(PartId));
}

// Needs two rows: the item decides how the price is formed, and the cost row chosen by CostId
// supplies prices and currencies. Either one missing is an error, not a free item.
CurrencyItem DailySaleItemState::CalculateCost(const IServiceData& data) const {
    auto row = data.DailySaleItem(ID);
    if (!row) throw ProfileKeyNotFound("dailySaleItem: not found key " + std::to_string(ID));
    auto cost = data.DailyCost(CostId);
    if (!cost) throw ProfileKeyNotFound("dailyCost: not found key " + std::to_string(CostId));
    // Checks a currency only when its branch is taken, so an unset type in a column this item does
    // not use does not block the sale.
    auto currency = [&](const std::optional<CurrencyTypes>& t) {
        if (!t) throw ProfileKeyNotFound("dailyCost " + std::to_string(CostId) + ": a cost type names no currency");
        return *t;
    };
    switch (row->RewardType) {
        case 1:
        case 2:
        // Currency items have a flat price that does not depend on the amount they give.
        case 3: return CurrencyItem(cost->ResCostCount, currency(cost->ResCostType));
        case 4: {
            if (!row->Arg1Rarity) throw ProfileKeyNotFound("rarityType: not found key " + row->Arg1);
            // Cards are priced singly and multiplied by the count actually available. At a common
            // price of 20, an offer cut to 4 cards costs 80. Rarities other than Common and Rare
            // use the epic columns.
            int32_t n = GetCardCount(data);
            switch (*row->Arg1Rarity) {
                case Data::RarityType::Common: return CurrencyItem(cost->CommonPrice * n, currency(cost->CommonCostType));
                case Data::RarityType::Rare: return CurrencyItem(cost->RarePrice * n, currency(cost->RareCostType));
                default: return CurrencyItem(cost->EpicPrice * n, currency(cost->EpicCostType));
            }
        }
        default: throw ProfileError("未处理的类型:" + std::to_string(row->RewardType));
    }
}

// Pays exactly one currency, with crystals taking precedence over coins and coins over keycards. A
// row with 5 crystals and 100 coins yields only the crystals. A row with no positive amount is an
// error.
CurrencyItem AdSaleState::GetReward(const IServiceData& data) const {
    auto row = data.AdConfig(ID);
    if (!row) throw ProfileKeyNotFound("adConfig: not found key " + std::to_string(ID));
    if (row->Crystals > 0) return CurrencyItem(row->Crystals, CurrencyTypes::CRYSTALS);
    if (row->Coins > 0) return CurrencyItem(row->Coins, CurrencyTypes::COINS);
    if (row->Keycards > 0) return CurrencyItem(row->Keycards, CurrencyTypes::KEYCARDS);
    throw ProfileError("解析奖励失败!:" + row->Name);
}

}  // namespace Zelv::Backend
