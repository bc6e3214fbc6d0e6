/*
 * Keeps two sets of timed offers, ad offers and daily deals, and pays out what the player takes
 * from them. A manager restores its set from a preference string, or draws a new one from the
 * config tables when the stored set is damaged or has run out. It hands out states, which are
 * copies that look up their table rows when asked for limits, rewards or prices. A claim or
 * purchase prepares a changed copy of the set, stores it together with the profile through
 * CommitWithProfile, then puts it in memory, tells the listeners and opens the reward window.
 */
#include "rewards/shop/ShopOffers.h"

#include "core/flow/NTP.h"
#include "core/toolkit/PlayerPrefs.h"
#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/LocalService.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/services/Preferences.h"
#include "rewards/RewardWindowConfig.h"
#include "ui/UIManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <set>

namespace Zelv::UI {

using Brantle::StringPlayerPref;
using Brantle::StringPrefKey;
using Tables::TableHelper;

ShopServices& ShopServices::Get() {
    static ShopServices s;
    return s;
}

double ShopServices::Now() const {
    // A `now` hook replaces the network clock for start stamps and countdowns alike, so the two
    // stay comparable.
    if (now) return now();
    return NTP::Instance()->NowTimeStamp();
}

// Seconds left of an offer period: 100 s after the start it is OfferPeriodSeconds - 100, and from
// the end of the period on it stays 0. The subtraction is done in double because a float cannot
// hold a present-day timestamp to the second; the upper bound keeps the narrowing to float in
// range.
float OfferCountDown(int64_t start, double now) {
    const double left = OfferPeriodSeconds - (now - static_cast<double>(start));
    return static_cast<float>(std::clamp(left, 0.0, static_cast<double>(std::numeric_limits<float>::max())));
}

namespace {
// Rounds up so that a running countdown does not read zero early: 0.2 s left counts as 1, and 0
// appears when the time is really out.
int64_t WholeUp(float seconds) { return seconds <= 0 ? 0 : static_cast<int64_t>(std::ceil(static_cast<double>(seconds))); }

// The entire text must be a decimal number that fits 32 bits: "12" gives 12, while "", "12x", "
// 12" and "+12" give nullopt.
std::optional<int32_t> ParseInt(const std::string& text) {
    int32_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// Turns the exception of missing tables into a logged null, so the state and draw methods can
// answer with "no row" or an empty set and need no try block of their own.
const Tables::AllTables* TablesOrNull() {
    try {
        return &TableHelper::AllTables();
    } catch (const std::exception& e) {
        engine::log::Errorf("Shop: the config tables are not there: {}", e.what());
        return nullptr;
    }
}
}  // namespace

// Hours are not wrapped into days: 90061 s gives 25 hours, 1 minute and 1 second. Since the
// rounding comes before the split, 59.2 s becomes 60 and reads as 1 minute 0 seconds.
std::string FormatToHMS(float seconds) {
    const int64_t whole = WholeUp(seconds);
    return std::to_string(whole / 3600) + "时 " + std::to_string((whole % 3600) / 60) + "分 " + std::to_string(whole % 60) + "秒";
}

// Same split as FormatToHMS with at least two digits per field: 3661 s reads "01: 01: 01", and 100
// hours or more simply take more digits.
std::string FormatToPaddedHMS(float seconds) {
    const int64_t whole = WholeUp(seconds);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld: %02lld: %02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>((whole % 3600) / 60), static_cast<long long>(whole % 60));
    return buf;
}

// Stores an offer set and runs the profile change that belongs to it as one step. If the credit
// throws, the stored text is kept or put back according to whether the profile was saved, and the
// exception goes on to the caller.
void CommitWithProfile(const std::string& key, const std::string& text, const std::function<void()>& credit) {
    std::optional<std::string> previous;
    // An absent key is told apart from an empty text, because undoing the first means deleting the
    // key.
    if (engine::Preferences::HasKey(key)) previous = engine::Preferences::GetString(key);
    const std::string profileBefore = Backend::LocalService::IsLoaded() ? Backend::LocalService::SavedText() : std::string();
    // The text goes in before the credit runs, so a save made inside the credit can already carry
    // the used-up offer with the reward.
    engine::Preferences::SetString(key, text);
    try {
        credit();
    } catch (...) {
        // An exception alone does not tell whether the reward was stored, as it may come after the
        // profile was written. A changed saved text is the proof that it was.
        const bool committed = Backend::LocalService::IsLoaded() && Backend::LocalService::SavedText() != profileBefore;
        if (committed) {
            // The reward is already in the profile, so the offer must stay marked as used; putting
            // the old text back would let it be paid a second time.
            engine::Preferences::Save();
        } else if (previous) {
            engine::Preferences::SetString(key, *previous);
        } else {
            engine::Preferences::DeleteKey(key);
        }
        throw;
    }
    // The profile's commit carried it when both live in the process store; otherwise it goes now.
    engine::Preferences::Save();
}

void OpenRewardWindowOf(const Backend::ProfileAndRewardResponse& answer, bool force, std::optional<std::string> header,
                        int chestType) {
    std::vector<CompositeResource> bundles;
    for (auto& r : answer.profileAndRewardResponse.rewards) bundles.push_back(CompositeResource::Parse(r));
    auto config = std::make_shared<ChestsRewardWindowConfig>();
    config->Header = std::move(header);
    config->SetChestsData(bundles, static_cast<UI::ChestType>(chestType), false);
    // The rewards were credited before this call, so without a UI manager just the window is
    // missing, not the reward.
    if (auto* m = UIManager::Instance()) m->OpenWindow(UiWindows::RewardWindow, config, false, force);
}

// ---- ad offers -------------------------------------------------------------------------------

std::string AdSaleSaveData::ToJson() const {
    // AdID and WatchTimes are parallel lists: entry i of one belongs to entry i of the other. The
    // ordered JSON type keeps the fields in the order written here.
    nlohmann::ordered_json j;
    j["StartTimeStamp"] = StartTimeStamp;
    j["AdID"] = AdID;
    j["WatchTimes"] = WatchTimes;
    return j.dump();
}

// StartTimeStamp is required, while a missing list reads as empty. On failure `why` receives the
// reason for the caller's log, if the caller passed one.
std::optional<AdSaleSaveData> AdSaleSaveData::FromJson(const std::string& text, std::string* why) {
    try {
        auto j = nlohmann::json::parse(text);
        AdSaleSaveData d;
        d.StartTimeStamp = j.at("StartTimeStamp").get<int64_t>();
        if (j.contains("AdID")) d.AdID = j["AdID"].get<std::vector<int32_t>>();
        if (j.contains("WatchTimes")) d.WatchTimes = j["WatchTimes"].get<std::vector<int32_t>>();
        // GetStates reads both lists with one index, so a shorter WatchTimes would be read past
        // its end.
        if (d.AdID.size() != d.WatchTimes.size()) {
            if (why) *why = "AdID and WatchTimes differ in length";
            return std::nullopt;
        }
        return d;
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return std::nullopt;
    }
}

// Null when the tables or the row are missing. The methods below treat that as an offer that
// cannot be used.
const Tables::TableAdConfig* AdSaleState::GetTable() const {
    auto* t = TablesOrNull();
    if (!t || !t->adConfig.Has("id", ID)) return nullptr;
    return &t->adConfig.GetValue("id", ID);
}

// A negative Max means no limit, and Max 0 locks the offer from the start. With Max 3 the offer is
// open at 2 watches and locked at 3. A missing row counts as locked.
bool AdSaleState::IsLocked() const {
    auto* row = GetTable();
    return !row || (row->Max >= 0 && WatchTime >= row->Max);
}

// Unlike IsLocked this needs a positive Max, so an offer with Max 0 is locked without being shown
// as completed.
bool AdSaleState::IsComplete() const {
    auto* row = GetTable();
    return row && row->Max > 0 && WatchTime >= row->Max;
}

bool AdSaleState::CanWatch() const {
    auto* row = GetTable();
    if (!row || IsLocked() || IsComplete() || !TryGetReward()) return false;
    // A progress offer depends on the videos watched over the whole set, not on its own count:
    // with ProgressNeed 5 it stays closed at a total of 4 and opens at 5.
    if (row->ProgressAd) return AdSalesManager::Instance()->GetTotalWatchTimes() >= row->ProgressNeed;
    return true;
}

// The first positive amount wins, in the order crystals, coins, keycards. A row with 5 crystals
// and 100 coins therefore pays 5 crystals and no coins.
std::optional<CurrencyItem> AdSaleState::TryGetReward() const {
    auto* row = GetTable();
    if (!row) return std::nullopt;
    if (row->Crystals > 0) return CurrencyItem(row->Crystals, CurrencyTypes::CRYSTALS);
    if (row->Coins > 0) return CurrencyItem(row->Coins, CurrencyTypes::COINS);
    if (row->Keycards > 0) return CurrencyItem(row->Keycards, CurrencyTypes::KEYCARDS);
    return std::nullopt;
}

// Throws when the row is missing or gives nothing, so ask CanWatch or TryGetReward first, as
// WatchAD does.
CurrencyItem AdSaleState::GetReward() const {
    if (auto r = TryGetReward()) return *r;
    auto* row = GetTable();
    throw std::runtime_error("解析奖励失败!:" + (row ? row->Name : std::to_string(ID)));
}

void AdSalesManager::Init() {
    engine::DontDestroyOnLoad(GetGameObject());
    CreateOrLoadData();
}

// A stored set can outlive a change of the tables. A single id without a row rejects the set as a
// whole; the zero watch count here merely fills the state for the lookup.
bool AdSalesManager::Known(const AdSaleSaveData& data, std::string* why) const {
    for (int32_t id : data.AdID) {
        if (!AdSaleState{id, 0}.GetTable()) {
            if (why) *why = "no ad-offer row " + std::to_string(id);
            return false;
        }
    }
    return true;
}

// Needs the config tables to be loaded: without them a stored set with offers fails Known and is
// overwritten by a new draw. A set that has merely run out is replaced too, but without the
// warning.
void AdSalesManager::CreateOrLoadData() {
    const auto key = StringPrefKey::ad_sales_save_data;
    if (StringPlayerPref::HasKey(key)) {
        std::string why;
        auto loaded = AdSaleSaveData::FromJson(StringPlayerPref::Get(key), &why);
        if (loaded && !Known(*loaded, &why)) loaded.reset();
        if (!loaded) {
            engine::log::Warningf("AdSalesManager: the saved ad offers are damaged ({}); a new set is drawn", why);
        } else if (GetCountDown(*loaded) > 0) {
            _saveData = std::move(loaded);
            return;
        }
    }
    _saveData = ResetAdSales();
    Save();
}

// Builds a set without storing it; the callers assign and save. Without tables it holds a start
// time and no offers.
AdSaleSaveData AdSalesManager::ResetAdSales() const {
    AdSaleSaveData d;
    d.StartTimeStamp = static_cast<int64_t>(ShopServices::Get().Now());
    auto* t = TablesOrNull();
    if (!t) return d;
    std::vector<const Tables::TableAdConfig*> rows;
    for (auto& r : t->adConfig.Data) {
        // Same test as TryGetReward: such a row could not be watched, and GetReward would throw on
        // it.
        if (r.Crystals <= 0 && r.Coins <= 0 && r.Keycards <= 0) {
            engine::log::Warningf("AdSalesManager: ad-offer row {} ({}) gives nothing and is left out", r.Id, r.Name);
            continue;
        }
        rows.push_back(&r);
    }
    // Lowest Priority comes first, and the stable sort leaves rows of equal Priority in table
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->Priority < b->Priority; });
    for (auto* r : rows) {
        d.AdID.push_back(r->Id);
        d.WatchTimes.push_back(0);
    }
    return d;
}

void AdSalesManager::Save() {
    if (_saveData) StringPlayerPref::Set(StringPrefKey::ad_sales_save_data, _saveData->ToJson(), true);
}

float AdSalesManager::GetCountDown(const AdSaleSaveData& data) const {
    return OfferCountDown(data.StartTimeStamp, ShopServices::Get().Now());
}
// Having no set counts as no time left, so IsOverTime is true and TryRest draws one.
float AdSalesManager::GetCountDown() const { return _saveData ? GetCountDown(*_saveData) : 0.f; }
bool AdSalesManager::IsOverTime() const { return GetCountDown() <= 0; }

// The states are snapshots: a claim made later does not change their WatchTime, so fetch them
// again after Updated.
std::vector<AdSaleState> AdSalesManager::GetStates() const {
    std::vector<AdSaleState> out;
    if (!_saveData) return out;
    for (size_t i = 0; i < _saveData->AdID.size(); ++i) out.push_back({_saveData->AdID[i], _saveData->WatchTimes[i]});
    return out;
}

// An id outside the set gives a default-built state, which does not carry the id asked for.
AdSaleState AdSalesManager::GetState(int32_t id) const {
    for (auto& s : GetStates())
        if (s.ID == id) return s;
    return {};
}

int32_t AdSalesManager::GetTotalWatchTimes() const {
    int32_t n = 0;
    if (_saveData)
        for (int32_t w : _saveData->WatchTimes) n += w;
    return n;
}

void AdSalesManager::WatchAD(const AdSaleState& state) {
    // This check has to come first, because GetReward below throws for an offer without a reward.
    if (!state.CanWatch()) return;
    int scene = 0;
    switch (state.GetReward().CurrencyType) {
        case CurrencyTypes::COINS: scene = 2; break;
        case CurrencyTypes::CRYSTALS: scene = 3; break;
        case CurrencyTypes::KEYCARDS: scene = 1; break;
        default: scene = 0; break;
    }
    auto& services = ShopServices::Get();
    if (!services.showVideo) {
        engine::log::Warning("AdSalesManager: no rewarded videos in this build");
        return;
    }
    // The callback may run after the set has changed and the tile's state is gone, so it holds its
    // own copies of the id and the start time and asks for the manager again.
    const int32_t id = state.ID;
    const int64_t set = _saveData ? _saveData->StartTimeStamp : 0;
    services.showVideo(scene, [id, set] {
        auto* m = AdSalesManager::Instance();
        // A video of a set that has been replaced meanwhile still pays the offer it was watched for.
        if (!m->_saveData || m->_saveData->StartTimeStamp != set)
            engine::log::Infof("AdSalesManager: a video of an earlier set completed (offer {})", id);
        m->ClaimAdReward(id);
    });
}

// Pays an offer after its video. False means nothing was claimed: no set, no reward, watch limit
// reached, no profile, or a failed commit.
bool AdSalesManager::ClaimAdReward(int32_t id) {
    if (!_saveData) return false;
    auto it = std::find(_saveData->AdID.begin(), _saveData->AdID.end(), id);
    AdSaleState state = GetState(id);
    // An offer that has left the set gets a state with no watches, so it is judged by its table
    // row alone. It can still be paid, but no count is raised for it below.
    if (it == _saveData->AdID.end()) state = AdSaleState{id, 0};
    if (!state.TryGetReward() || state.IsLocked()) {
        engine::log::Warningf("AdSalesManager: offer {} cannot be claimed now", id);
        return false;
    }
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return false;
    // The count is raised in a copy, so a failed claim leaves the set in memory as it was.
    AdSaleSaveData next = *_saveData;
    if (it != _saveData->AdID.end()) ++next.WatchTimes[static_cast<size_t>(it - _saveData->AdID.begin())];
    Backend::AdSaleState request;
    request.ID = id;
    Backend::ProfileAndRewardResponse answer;
    try {
        CommitWithProfile(StringPlayerPref::GetKeyName(StringPrefKey::ad_sales_save_data), next.ToJson(),
                          [&] { answer = progress->ClaimAdSaleReward(request); });
    } catch (const std::exception& e) {
        engine::log::Errorf("AdSalesManager: claiming offer {} failed: {}", id, e.what());
        return false;
    }
    // The new count must be in place before Updated, since listeners read it back through
    // GetStates.
    _saveData = std::move(next);
    Updated.Invoke();
    OpenRewardWindowOf(answer, true);
    return true;
}

// Can be polled: while the set is running it changes nothing and returns false, and true means a
// new set was drawn and announced.
bool AdSalesManager::TryRest() {
    if (_saveData && GetCountDown() > 0) return false;
    _saveData = ResetAdSales();
    Save();
    Updated.Invoke();
    return true;
}

// Draws a new set whatever time is left, which also puts the watch counts back to zero.
void AdSalesManager::CheatReset() {
    _saveData = ResetAdSales();
    Save();
    Updated.Invoke();
}

// ---- daily deals -----------------------------------------------------------------------------

std::string DailySalesSaveData::ToJson() const {
    nlohmann::ordered_json j;
    j["StartTimeStamp"] = StartTimeStamp;
    auto items = nlohmann::ordered_json::array();
    for (auto& i : SaleItems) {
        nlohmann::ordered_json o;
        o["ID"] = i.ID;
        // Currency deals have no part and store null, which FromJson reads back as nullopt. Both
        // branches are wrapped because ?: needs one common type.
        o["PartId"] = i.PartId ? nlohmann::ordered_json(*i.PartId) : nlohmann::ordered_json(nullptr);
        o["PartCount"] = i.PartCount;
        o["CostId"] = i.CostId;
        o["BuyCount"] = i.BuyCount;
        o["IsBuy"] = i.IsBuy;
        items.push_back(std::move(o));
    }
    j["SaleItems"] = std::move(items);
    return j.dump();
}

// StartTimeStamp and each item's ID and CostId are required; the other fields fall back to 0,
// false or no part. One unreadable item rejects the whole set, and CreateOrLoadData then draws a
// new one.
std::optional<DailySalesSaveData> DailySalesSaveData::FromJson(const std::string& text, std::string* why) {
    try {
        auto j = nlohmann::json::parse(text);
        DailySalesSaveData d;
        d.StartTimeStamp = j.at("StartTimeStamp").get<int64_t>();
        if (j.contains("SaleItems")) {
            for (auto& o : j["SaleItems"]) {
                DailySalesItemData i;
                i.ID = o.at("ID").get<int32_t>();
                if (o.contains("PartId") && !o["PartId"].is_null()) i.PartId = o["PartId"].get<std::string>();
                i.PartCount = o.value("PartCount", 0);
                i.CostId = o.at("CostId").get<int32_t>();
                i.BuyCount = o.value("BuyCount", 0);
                i.IsBuy = o.value("IsBuy", false);
                d.SaleItems.push_back(std::move(i));
            }
        }
        return d;
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return std::nullopt;
    }
}

// A missing part becomes an empty PartId, which GetCardCount tests for. The state is a copy and
// does not follow later changes to the deal.
DailySaleItemState::DailySaleItemState(const DailySalesItemData& item) {
    ID = item.ID;
    PartId = item.PartId.value_or("");
    PartCount = item.PartCount;
    CostId = item.CostId;
    BuyCardCount = item.BuyCount;
    IsBuy = item.IsBuy;
}

const Tables::TableDailySaleItem* DailySaleItemState::GetTable() const {
    auto* t = TablesOrNull();
    if (!t || !t->dailySaleItem.Has("id", ID)) return nullptr;
    return &t->dailySaleItem.GetValue("id", ID);
}

// The row names its reward type by text, and this returns that type's id. 0 stands for unknown,
// which Known rejects and CalculateCost throws on.
int32_t DailySaleItemState::GetRewardType() const {
    auto* row = GetTable();
    if (!row) return 0;
    auto* t = TablesOrNull();
    if (!t || !t->dailyRewardType.Has("name", row->ReawrdType)) return 0;
    return t->dailyRewardType.GetValue("name", row->ReawrdType).Id;
}

// Before the purchase this is the offered amount, cut to what the part can still take: 20 offered
// with 7 remaining gives 7. Afterwards it is the amount bought, since the remaining count has
// moved on by then.
int32_t DailySaleItemState::GetCardCount() const {
    if (IsBuy) return BuyCardCount;
    if (PartCount <= 0 || PartId.empty()) return 0;
    // The inner max keeps the upper bound from going below 0; std::clamp is undefined when its
    // bounds are crossed.
    return std::clamp(PartCount, 0, std::max(0, Backend::LocalService::GetRemainCount(PartId)));
}

// Currency deals lock once they are bought. A card deal also locks when the part can take no more
// cards.
bool DailySaleItemState::IsLockedBuy() const {
    if (IsBuy) return true;
    return GetRewardType() == static_cast<int32_t>(Tables::EnumDailyRewardType::card) && GetCardCount() <= 0;
}

// Currency deals have a flat price. Card deals cost the rarity's price times GetCardCount, so a
// rare card at 30 with 7 cards left to sell comes to 210. Missing rows throw, so callers must be
// ready to catch.
CurrencyItem DailySaleItemState::CalculateCost() const {
    auto* t = TablesOrNull();
    auto* row = GetTable();
    if (!t || !row) throw std::runtime_error("dailySaleItem: not found key " + std::to_string(ID));
    if (!t->dailyCost.Has("id", CostId)) throw std::runtime_error("dailyCost: not found key " + std::to_string(CostId));
    const auto& cost = t->dailyCost.GetValue("id", CostId);
    auto currency = [&](const std::string& name) {
        if (!t->currencyType.Has("name", name)) throw std::runtime_error("currencyType: not found key " + name);
        return Tables::AllTableExtension::ToCurrencyTypes(t->currencyType.GetValue("name", name).Id);
    };
    const int32_t type = GetRewardType();
    switch (type) {
        case 1:
        case 2:
        case 3: return CurrencyItem(cost.ResCostCount, currency(cost.ResCostType));
        case 4: {
            if (!t->rarityType.Has("name", row->Arg1)) throw std::runtime_error("rarityType: not found key " + row->Arg1);
            const int32_t rarity = t->rarityType.GetValue("name", row->Arg1).Id;
            const int32_t n = GetCardCount();
            if (rarity == 0) return CurrencyItem(cost.CommonPrice * n, currency(cost.CommonCostType));
            if (rarity == 1) return CurrencyItem(cost.RarePrice * n, currency(cost.RareCostType));
            // Any rarity id other than 0 and 1 is charged at the epic price.
            return CurrencyItem(cost.EpicPrice * n, currency(cost.EpicCostType));
        }
        default: throw std::runtime_error("未处理的类型:" + std::to_string(type));
    }
}

// Fills `price` even when the deal is free. A card deal with no cards left also comes to 0 and
// looks free, which is why Buy asks IsLockedBuy first.
bool DailySaleItemState::IsFree(CurrencyItem* price) const {
    CurrencyItem p = CalculateCost();
    if (price) *price = p;
    return p.Price <= 0;
}

// Pairs the two keys the card draw needs: parts are listed by biome, while unlocking is asked by
// location id.
std::vector<std::pair<Data::BiomeType, std::string>> DailySalesManager::Biomes() {
    std::vector<std::pair<Data::BiomeType, std::string>> out;
    for (auto& loc : Data::GameLocationsManager::Instance().GetAllSortedLocations())
        if (loc) out.emplace_back(loc->Biome, loc->ID());
    return out;
}

void DailySalesManager::Init() {
    engine::DontDestroyOnLoad(GetGameObject());
    CreateOrLoadData();
}

// A random index from 0 to bound - 1. The result of a Random hook is clamped, so an answer of 5
// for a bound of 5 becomes 4 and cannot index past a list.
int DailySalesManager::Next(int bound) {
    if (bound <= 1) return 0;
    if (Random) return std::clamp(Random(bound), 0, bound - 1);
    static std::mt19937 gen{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, bound - 1)(gen);
}

bool DailySalesManager::Known(const DailySalesSaveData& data, std::string* why) const {
    auto* t = TablesOrNull();
    for (auto& i : data.SaleItems) {
        if (!t || !t->dailySaleItem.Has("id", i.ID) || !t->dailyCost.Has("id", i.CostId)) {
            if (why) *why = "no daily row " + std::to_string(i.ID) + " or cost " + std::to_string(i.CostId);
            return false;
        }
        DailySaleItemState s(i);
        const int32_t type = s.GetRewardType();
        // A type outside 1 to 4 has no price in CalculateCost, and a card deal (type 4) needs a
        // part that the parts manager still knows.
        if (type < 1 || type > 4 || (type == 4 && (!i.PartId || !Data::RoverPartsManager::Instance().GetGameItemByID(*i.PartId)))) {
            if (why) *why = "daily item " + std::to_string(i.ID) + " does not fit its row";
            return false;
        }
    }
    return true;
}

// Besides the tables, the parts manager has to be filled before this runs, or a stored card deal
// would look damaged and the running set would be replaced.
void DailySalesManager::CreateOrLoadData() {
    const auto key = StringPrefKey::daily_sales_save_data;
    if (StringPlayerPref::HasKey(key)) {
        std::string why;
        auto loaded = DailySalesSaveData::FromJson(StringPlayerPref::Get(key), &why);
        if (loaded && !Known(*loaded, &why)) loaded.reset();
        if (!loaded) {
            engine::log::Warningf("DailySalesManager: the saved daily deals are damaged ({}); a new set is drawn", why);
        } else if (GetCountDown(*loaded) > 0) {
            _saveData = std::move(loaded);
            return;
        }
    }
    _saveData = ResetDailySales();
    Save();
}

// Groups the rows by GroupId in order of first appearance: ids 7, 3, 7 give two groups, the first
// with two rows. The result of the first call is kept, even an empty one, so the tables must be
// there by then. It points into the table's rows, which must stay where they are.
const std::vector<std::vector<const Tables::TableDailySales*>>& DailySalesManager::Group() {
    if (!_group) {
        _group.emplace();
        std::map<int32_t, size_t> at;
        if (auto* t = TablesOrNull()) {
            for (auto& r : t->dailySales.Data) {
                auto f = at.find(r.GroupId);
                if (f == at.end()) {
                    at[r.GroupId] = _group->size();
                    _group->push_back({&r});
                } else {
                    (*_group)[f->second].push_back(&r);
                }
            }
        }
    }
    return *_group;
}

// Picks one group at random and turns each of its rows into at most one deal. Rows that do not fit
// are skipped, so a set may hold fewer deals than its group has rows, or none.
DailySalesSaveData DailySalesManager::ResetDailySales() {
    DailySalesSaveData d;
    d.StartTimeStamp = static_cast<int64_t>(ShopServices::Get().Now());
    const auto& groups = Group();
    auto* t = TablesOrNull();
    if (groups.empty() || !t) {
        engine::log::Warning("DailySalesManager: the daily-sales table is empty; no deals today");
        return d;
    }
    const auto& group = groups[static_cast<size_t>(Next(static_cast<int>(groups.size())))];
    // Parts already picked for this set, so that two card deals do not offer the same part.
    std::set<std::string> chosen;
    auto* progress = Data::UserProgress::Instance();
    for (auto* row : group) {
        if (!t->dailySaleItem.Has("name", row->SaleItem) || !t->dailyCost.Has("name", row->Cost)) {
            engine::log::Warningf("DailySalesManager: daily row {} names a sale item or cost that does not exist", row->Name);
            continue;
        }
        const auto& item = t->dailySaleItem.GetValue("name", row->SaleItem);
        const auto& cost = t->dailyCost.GetValue("name", row->Cost);
        // Deals are found by their sale item: a second deal of the same item would be bought as the first.
        if (std::any_of(d.SaleItems.begin(), d.SaleItems.end(), [&](auto& i) { return i.ID == item.Id; })) {
            engine::log::Warningf("DailySalesManager: daily row {} repeats sale item {} and is left out", row->Name, item.Name);
            continue;
        }
        const int32_t type = t->dailyRewardType.Has("name", item.ReawrdType) ? t->dailyRewardType.GetValue("name", item.ReawrdType).Id : 0;
        if (type >= 1 && type <= 3) {
            d.SaleItems.push_back({item.Id, std::nullopt, 0, cost.Id, 0, false});
            continue;
        }
        if (type != 4) {
            engine::log::Warningf("DailySalesManager: 未处理的类型:{} (row {})", type, row->Name);
            continue;
        }
        // For a card row Arg1 names the rarity and Arg2 holds the number of cards as text.
        auto count = ParseInt(item.Arg2);
        if (!t->rarityType.Has("name", item.Arg1) || !count) {
            engine::log::Warningf("DailySalesManager: card row {} has no rarity or count", item.Name);
            continue;
        }
        const int32_t rarity = t->rarityType.GetValue("name", item.Arg1).Id;
        std::vector<std::string> candidates;
        for (auto& [biome, locationId] : Biomes()) {
            // Without a profile no location counts as unlocked, so card rows find no candidates
            // and drop out.
            if (!progress || !progress->IsLocationUnlocked(locationId)) continue;
            for (auto& part : Data::RoverPartsManager::Instance().GetAllPartsByBiome(biome)) {
                if (!part || Data::RoverPartsManager::IsPackage(*part)) continue;
                if (static_cast<int32_t>(part->Rarity) != rarity || chosen.count(part->ID())) continue;
                candidates.push_back(part->ID());
            }
        }
        if (candidates.empty()) continue;
        // A Fisher-Yates shuffle: the last open place swaps with a random one at or before it,
        // then the range shrinks by one.
        for (size_t i = candidates.size(); i > 1; --i) std::swap(candidates[i - 1], candidates[static_cast<size_t>(Next(static_cast<int>(i)))]);
        // Moves parts that can still take cards to the front and keeps the shuffled order within
        // both halves. From C, A, B with C full it makes A, B, C, and A is taken. If all are full,
        // a full part is offered and the deal shows as locked.
        std::stable_partition(candidates.begin(), candidates.end(),
                              [](const std::string& p) { return Backend::LocalService::GetRemainCount(p) > 0; });
        // Stores the table's full count; GetCardCount cuts it to the remaining cards whenever it
        // is read.
        d.SaleItems.push_back({item.Id, candidates.front(), *count, cost.Id, 0, false});
        chosen.insert(candidates.front());
    }
    return d;
}

void DailySalesManager::Save() {
    if (_saveData) StringPlayerPref::Set(StringPrefKey::daily_sales_save_data, _saveData->ToJson(), true);
}

float DailySalesManager::GetCountDown(const DailySalesSaveData& data) const {
    return OfferCountDown(data.StartTimeStamp, ShopServices::Get().Now());
}
float DailySalesManager::GetCountDown() const { return _saveData ? GetCountDown(*_saveData) : 0.f; }
bool DailySalesManager::IsOverTime() const { return GetCountDown() <= 0; }

std::vector<DailySaleItemState> DailySalesManager::GetStates() const {
    std::vector<DailySaleItemState> out;
    if (_saveData)
        for (auto& i : _saveData->SaleItems) out.emplace_back(i);
    return out;
}

DailySaleItemState DailySalesManager::GetSate(int32_t id) const {
    if (auto* i = GetSalesItemData(id)) return DailySaleItemState(*i);
    return {};
}

// The pointer leads into the current set and dangles once that set is replaced, so copy what you
// need before a redraw or a purchase.
const DailySalesItemData* DailySalesManager::GetSalesItemData(int32_t id) const {
    if (_saveData)
        for (auto& i : _saveData->SaleItems)
            if (i.ID == id) return &i;
    return nullptr;
}

// Checks the deal, its price and the balance before anything is written. `missing` is filled for
// NotEnough alone, with the amount and currency still lacking.
DailySalesManager::BuyResult DailySalesManager::Buy(int32_t id, CurrencyItem* missing) {
    auto* item = GetSalesItemData(id);
    if (!item) return BuyResult::Locked;
    DailySaleItemState state(*item);
    if (state.IsLockedBuy()) return BuyResult::Locked;
    auto* progress = Data::UserProgress::Instance();
    CurrencyItem price;
    bool free = false;
    try {
        free = state.IsFree(&price);
    } catch (const std::exception& e) {
        engine::log::Errorf("DailySalesManager: deal {} has no price: {}", id, e.what());
        return BuyResult::Failed;
    }
    if (!free) {
        const int32_t lack = GameCurrency::CurrencyManager::NeedMoreMoney(price);
        if (lack > 0) {
            if (missing) *missing = CurrencyItem(lack, price.CurrencyType);
            return BuyResult::NotEnough;
        }
    }
    if (!progress) return BuyResult::Failed;
    engine::log::Infof("购买每日特惠:{}", id);
    // _saveData is known to be set here, because the deal was found in it.
    DailySalesSaveData next = *_saveData;
    int32_t cards = state.GetCardCount();
    for (auto& i : next.SaleItems)
        if (i.ID == id) {
            i.IsBuy = true;
            // Once IsBuy is set, GetCardCount answers with this number, so it has to be stored
            // together with the flag.
            i.BuyCount = state.GetRewardType() == 4 ? cards : 0;
        }
    Backend::ProfileAndRewardResponse answer;
    int32_t granted = 0;
    try {
        CommitWithProfile(StringPlayerPref::GetKeyName(StringPrefKey::daily_sales_save_data), next.ToJson(),
                          [&] { answer = progress->BuyDailySalesProduct(state, granted); });
    } catch (const Backend::ProfileInsufficientFunds&) {
        // The profile can refuse although the check above passed. The shortfall is then reported
        // as at least 1, since NeedMoreMoney may still answer 0.
        if (missing) *missing = CurrencyItem(std::max(1, GameCurrency::CurrencyManager::NeedMoreMoney(price)), price.CurrencyType);
        return BuyResult::NotEnough;
    } catch (const std::exception& e) {
        engine::log::Errorf("DailySalesManager: buying deal {} failed: {}", id, e.what());
        return BuyResult::Failed;
    }
    _saveData = std::move(next);
    // The profile reports how many cards it really granted. If that differs from the planned
    // number, the deal is corrected and saved again so that the tile shows the true amount.
    if (state.GetRewardType() == 4 && granted != cards) {
        for (auto& i : _saveData->SaleItems)
            if (i.ID == id) i.BuyCount = granted;
        Save();
    }
    if (!free) GameCurrency::CurrencyManager::GetCurrency(price.CurrencyType).SyncBarBalance();
    Updated.Invoke();
    OpenRewardWindowOf(answer, true);
    return BuyResult::Bought;
}

// The daily counterpart of the ad offers' TryRest: true means a new set is in place and stored.
bool DailySalesManager::TryRest() {
    if (_saveData && GetCountDown() > 0) return false;
    _saveData = ResetDailySales();
    Save();
    Updated.Invoke();
    return true;
}

// Replaces a running set as well, so deals already bought give way to new ones that can be bought.
void DailySalesManager::CheatReset() {
    _saveData = ResetDailySales();
    Save();
    Updated.Invoke();
}

}  // namespace Zelv::UI
