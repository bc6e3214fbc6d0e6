/*
 * Keeps the game's switches and fixed reward tables, draws sport pack rewards, and turns reward
 * texts into currencies, cards and other prizes. The switches and cheat mode hooks share one
 * process-wide state behind State(), which Reset returns to its defaults, while the tables are
 * built on first use and do not change. The sport pack functions combine those tables with the
 * player's remaining card counts. The text parsers pass over entries they do not recognise, but a
 * malformed number raises through ParseDecimal.
 */
#include "data/catalogue/GameSetting.h"

#include "data/catalogue/CoreData.h"
#include "data/catalogue/DataErrors.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/catalogue/TextSplit.h"
#include "core/toolkit/PlayerPrefs.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"

#include <charconv>
#include <ctime>

namespace Zelv::Data {

using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyTypes;
using GameCurrency::CurrencyTypesExtension;

namespace {

using Zelv::Data::Text::Split;
using Zelv::Data::Text::Trim;
// overrideIapIsOn counts only while useOverrideIap is set. An empty cheatRead or cheatWrite means
// the stored player preference is used instead.
struct SettingState {
    bool useOverrideIap = false;
    bool overrideIapIsOn = false;
    bool desktopEditor = false;
    std::function<bool()> cheatRead;
    std::function<void(bool)> cheatWrite;
    std::vector<std::pair<int, std::function<void()>>> cheatHandlers;
    int lastHandler = 0;
};
// A function-local static is built on first call, so it is ready even when another static's
// initialiser asks for a setting.
SettingState& State() {
    static SettingState s;
    return s;
}


// Accepts a whole number with an optional sign: "+12" gives 12 and "-3" gives -3, while "", "12a"
// and " 5" raise.
int32_t ParseDecimal(std::string_view s) {
    std::string_view d = s;
    // from_chars does not accept a leading plus, so it is removed first.
    if (!d.empty() && d.front() == '+') d.remove_prefix(1);
    int32_t v = 0;
    auto [ptr, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
    // Refuses an empty text, a value outside 32 bits, and anything left over after the digits.
    if (d.empty() || ec != std::errc{} || ptr != d.data() + d.size())
        throw FormatError("Input string was not in a correct format: \"" + std::string(s) + "\"");
    return v;
}
}  // namespace

// The upper end of RandomRange is exclusive, as the index draw in RandomSportPackReward also
// relies on. A row of 15 to 20 therefore asks for 15 to 21, and 20 can come up.
int32_t GameSetting::CardProb::RandomCount() const { return DataHooks::RandomRange(MinCount, MaxCount + 1); }

const std::map<AppChannel, bool>& GameSetting::IapSetting() {
    static const std::map<AppChannel, bool> setting{{AppChannel::Zuv, true},
                                                    {AppChannel::IOSInland, true},
                                                    {AppChannel::ByteDanceMiniGame, true},
                                                    {AppChannel::ByteDanceMiniGameIOS, false}};
    return setting;
}

// Once called, the override outranks the channel table for either value, until Reset.
void GameSetting::SetIAPIsOn(bool isOn) {
    State().useOverrideIap = true;
    State().overrideIapIsOn = isOn;
}

// Without an override, a channel that the table does not list counts as off.
bool GameSetting::IAPIsOn() {
    if (State().useOverrideIap) return State().overrideIapIsOn;
    auto it = IapSetting().find(CHANNEL);
    return it != IapSetting().end() && it->second;
}

bool GameSetting::IsCheat() {
    return State().cheatRead ? State().cheatRead() : Brantle::BoolPlayerPref::Get(Brantle::BoolPrefKey::CheatMode);
}
// Only stores the value. The handlers run when NoticeOnCheatModeChanged is called.
void GameSetting::SetIsCheat(bool value) {
    if (State().cheatWrite)
        State().cheatWrite(value);
    else
        Brantle::BoolPlayerPref::Set(Brantle::BoolPrefKey::CheatMode, value, true);
}
// Each direction falls back to the player preference on its own, so a read function and a write
// function should be given as a pair to keep both on the same store.
void GameSetting::SetCheatStore(std::function<bool()> read, std::function<void(bool)> write) {
    State().cheatRead = std::move(read);
    State().cheatWrite = std::move(write);
}
// Ids start at 1 and keep rising, so a removed handler's id is not handed out again.
int GameSetting::AddCheatModeChangedHandler(std::function<void()> handler) {
    int id = ++State().lastHandler;
    State().cheatHandlers.emplace_back(id, std::move(handler));
    return id;
}
void GameSetting::RemoveCheatModeChangedHandler(int id) {
    auto& h = State().cheatHandlers;
    for (auto it = h.begin(); it != h.end(); ++it)
        if (it->first == id) {
            // Erasing invalidates the iterator, so the loop has to end here. An unknown id changes
            // nothing.
            h.erase(it);
            return;
        }
}
void GameSetting::NoticeOnCheatModeChanged() {
    // Runs over a copy so that a handler can add or remove handlers without breaking the loop. One
    // removed during the round is still called in it.
    auto copy = State().cheatHandlers;
    for (auto& [id, h] : copy) h();
}

const OrderedMap<RarityType, CurrencyItem>& GameSetting::SeemPartReward() {
    static const OrderedMap<RarityType, CurrencyItem> rewards = [] {
        OrderedMap<RarityType, CurrencyItem> m;
        m.Set(RarityType::Common, CurrencyItem(10, CurrencyTypes::COINS));
        m.Set(RarityType::Rare, CurrencyItem(50, CurrencyTypes::COINS));
        m.Set(RarityType::Epic, CurrencyItem(100, CurrencyTypes::COINS));
        m.Set(RarityType::Legendary, CurrencyItem(150, CurrencyTypes::COINS));
        return m;
    }();
    return rewards;
}

const CurrencyItem& GameSetting::GetSeemPartReward(RarityType rarity) {
    return SeemPartReward().At(rarity, "GameSetting.GetSeemPartReward: not found key " + engine::EnumToString(rarity));
}

// The two fractions in a row are adjoining bounds, each starting where the row before ends: widths
// of 0.61, 0.34, 0.05 and 0. The Legendary row has no width but still supplies a card count range
// to GetCardProb. Changing one bound means changing its neighbour.
const std::vector<GameSetting::CardProb>& GameSetting::CardProbs() {
    // Legendary levels cost about half the cards of Epic ones (the part price tables), so an
    // owned Legendary part draws about half as many cards.
    static const std::vector<CardProb> probs{{RarityType::Common, 0.0f, 0.61f, 15, 20},
                                             {RarityType::Rare, 0.61f, 0.95f, 10, 15},
                                             {RarityType::Epic, 0.95f, 1.0f, 1, 5},
                                             {RarityType::Legendary, 1.0f, 1.0f, 1, 2}};
    return probs;
}

const GameSetting::CardProb& GameSetting::GetCardProb(RarityType rarity) {
    for (auto& p : CardProbs())
        if (p.Rarity == rarity) return p;
    throw DataError("未找到稀有度配置:" + engine::EnumToString(rarity));
}

void GameSetting::SetDesktopEditor(bool on) { State().desktopEditor = on; }
// Read afresh on each call, so the desktop editor switch takes effect at once: 30 in place of 1800
// here, and 300 in place of 86400 for the two sale timers.
int32_t GameSetting::AGENDA_CLEAR_MODIFY_TIME() { return State().desktopEditor ? 30 : 1800; }
int32_t GameSetting::DAILY_SALE_RESET_TIME() { return State().desktopEditor ? 300 : 86400; }
int32_t GameSetting::AD_SALE_RESET_TIME() { return State().desktopEditor ? 300 : 86400; }

// Returned by reference so callers can assign it. It lives outside SettingState, so Reset leaves
// it as it is.
std::string& GameSetting::IOSExchangeUsersUrl() {
    static std::string url;
    return url;
}
bool& GameSetting::IsExchangedIOSUser() {
    static bool exchanged = false;
    return exchanged;
}

const CurrencyItem& GameSetting::SportPackCost() {
    static const CurrencyItem cost(200, CurrencyTypes::CRYSTALS);
    return cost;
}
const std::vector<std::string>& GameSetting::SportPackParts() {
    static const std::vector<std::string> parts{"part_speedpack_wheel", "part_speedpack_battery", "part_speedpack_cockpit",
                                                "part_speedpack_platform", "part_speedpack_turbine"};
    return parts;
}
const std::map<RarityType, int32_t>& GameSetting::SportPackCardsAfterUnlocked() {
    static const std::map<RarityType, int32_t> cards{
        {RarityType::Common, 45}, {RarityType::Rare, 20}, {RarityType::Epic, 8}, {RarityType::Legendary, 5}};
    return cards;
}

std::string& GameSetting::BYTE_DANCE_SHARE_TITLE() {
    static std::string title = "漫游车库大冒险";
    return title;
}
std::string& GameSetting::BYTE_DANCE_SHARE_TOPICS() {
    static std::string topics = "漫游车库大冒险";
    return topics;
}
std::string& GameSetting::BYTE_DANCE_IAP_CONFIG_URL() {
    static std::string url;
    return url;
}

bool GameSetting::CanExchange() { return DataHooks::CanGift(); }

// Gives 0 both for a part missing from the catalogue and for a rarity missing from the table.
int32_t GameSetting::GetSportPackPartCardCountAfterUnlock(std::string_view partId) {
    auto part = RoverPartsManager::Instance().GetPartByID(partId);
    if (!part) return 0;
    auto it = SportPackCardsAfterUnlocked().find(part->Rarity);
    return it == SportPackCardsAfterUnlocked().end() ? 0 : it->second;
}

// True only when every part of the pack has a remaining count of exactly 0. Without player
// progress the answer is false.
bool GameSetting::SportPackAllClear() {
    auto* player = CoreData::BasicUserProgress();
    if (!player) return false;
    for (auto& id : SportPackParts())
        if (player->RemainCardCount(id) != 0) return false;
    return true;
}

// Chooses with equal chance among the pack parts that still need cards. A part not yet owned gives
// 1 card; an owned one gives its rarity's count, capped at what remains. An owned Rare part with
// 12 cards left gives 12 rather than 20.
std::optional<Backend::SubclassCardInfo> GameSetting::RandomSportPackReward() {
    auto* player = CoreData::BasicUserProgress();
    if (!player) return std::nullopt;
    std::vector<Backend::SubclassCardInfo> candidates;
    for (auto& id : SportPackParts()) {
        int32_t remain = player->RemainCardCount(id);
        if (remain <= 0) continue;
        int32_t count = player->IsRoverPartOwn(id) ? std::min(GetSportPackPartCardCountAfterUnlock(id), remain) : 1;
        candidates.emplace_back(id, count);
    }
    // Must come before the draw, since an empty list has no valid index.
    if (candidates.empty()) return std::nullopt;
    return candidates[static_cast<size_t>(DataHooks::RandomRange(0, static_cast<int32_t>(candidates.size())))];
}

// lastHandler is deliberately absent from this list of resets: ids keep counting up, so an id held
// from before cannot remove a handler added later.
void GameSetting::Reset() {
    auto& s = State();
    s.useOverrideIap = false;
    s.overrideIapIsOn = false;
    s.desktopEditor = false;
    s.cheatRead = nullptr;
    s.cheatWrite = nullptr;
    s.cheatHandlers.clear();
}

// ---- reward texts

std::vector<CurrencyItem> APIExtension::StringToCurrencies(std::string_view content) {
    // "r_coins 100;r_crystals 5" gives two entries in that order. A piece without an amount or
    // with another currency name is dropped silently, but a bad amount raises.
    std::vector<CurrencyItem> out;
    for (auto piece : Split(content, ';')) {
        auto parts = Split(piece, ' ');
        if (parts.size() < 2) continue;
        CurrencyTypes type;
        if (parts[0] == "r_keycards")
            type = CurrencyTypes::KEYCARDS;
        else if (parts[0] == "r_coins")
            type = CurrencyTypes::COINS;
        else if (parts[0] == "r_crystals")
            type = CurrencyTypes::CRYSTALS;
        else
            continue;
        out.emplace_back(ParseDecimal(parts[1]), type);
    }
    return out;
}

// Same parsing and order as StringToCurrencies, with the currency type turned into its text id.
std::vector<Backend::SubclassCurrency> APIExtension::StringToSubclassCurrency(std::string_view content) {
    std::vector<Backend::SubclassCurrency> out;
    for (auto& c : StringToCurrencies(content)) out.emplace_back(CurrencyTypesExtension::ToID(c.CurrencyType), c.Price);
    return out;
}

// An absent text and an empty one both mean no reward.
std::vector<Backend::SubclassCurrency> APIExtension::GetFirstWinReward(const Backend::SubMissionsConfig& config) {
    if (!config.FirstWinReward || config.FirstWinReward->empty()) return {};
    return StringToSubclassCurrency(*config.FirstWinReward);
}

std::vector<Backend::SubclassCurrency> APIExtension::GetThreeStarReward(const Backend::SubMissionsConfig& config) {
    if (!config.ThreeStarsReward || config.ThreeStarsReward->empty()) return {};
    return StringToSubclassCurrency(*config.ThreeStarsReward);
}

// Adds the part's starting amount and every table entry up to and including the level. With a
// start of 1 and entries of 3 for level 2 and 5 for level 3, level 2 gives 4. Each key is compared
// by itself, so the table need not be sorted, and keys that yield no level are ignored.
int32_t APIExtension::CalculatePartAmount(const Backend::SubGameConfig& config, std::string_view partId, int32_t lv) {
    auto& part = config.PartsConfig.At(partId, "APIExtension.CalculatePartAmount: not found key " + std::string(partId));
    int32_t amount = part.Amount.value_or(0);
    // A part without an amount table has only its first copies.
    if (auto* table = config.PartsProgressionAmount.Find(partId))
        for (auto& [key, value] : table->Entries)
            if (auto n = LevelOfKey(key); n && *n <= lv) {
                // The checked addition returns nothing on overflow, which becomes an error instead
                // of a wrapped amount.
                auto sum = engine::numbers::Add(amount, value);
                if (!sum) throw DataError("APIExtension.CalculatePartAmount: the amount of " + std::string(partId) + " at level " +
                                          std::to_string(lv) + " is out of range");
                amount = *sum;
            }
    return amount;
}

// Tokens are separated by '-' and the prefix picks the kind: "r_coins 100-c_wheel 3" gives 100 of
// currency "coins" and 3 cards of "part_wheel". As '-' is the separator, an amount cannot be
// negative. A missing amount is logged and skipped, a malformed one raises, and an unknown prefix
// is passed over.
Backend::Reward PaseToRewards(std::string_view text) {
    Backend::Reward reward;
    auto skip = [&](std::string_view token, const char* why) {
        engine::log::Warning("LocalService.PaseToRewards: " + std::string(why) + " in token \"" + std::string(token) + "\"");
    };
    for (auto token : Split(text, '-')) {
        if (token.empty()) continue;
        auto starts = [&](std::string_view p) { return token.substr(0, p.size()) == p; };
        if (starts("r_")) {
            auto parts = Split(token.substr(2), ' ');
            if (parts.size() < 2) {
                skip(token, "missing amount");
                continue;
            }
            reward.currencies->emplace_back(std::string(parts[0]), ParseDecimal(parts[1]));
        } else if (starts("c_")) {
            auto parts = Split(token.substr(2), ' ');
            if (parts.size() < 2) {
                skip(token, "missing card count");
                continue;
            }
            reward.part_cards->emplace_back("part_" + std::string(parts[0]), ParseDecimal(parts[1]));
        } else if (starts("co_")) {
            // Recognised but adds nothing to the reward, and no warning is logged.
            continue;
        } else if (starts("m_")) {
            // Keeps the text up to a second "m_", so "m_a1m_b2" gives "a1". Without a second one,
            // find returns npos and the whole rest is kept.
            auto rest = token.substr(2);
            reward.missions->emplace_back(rest.substr(0, rest.find("m_")));
        } else if (starts("ps_")) {
            reward.pilot_skins->emplace_back(token.substr(3));
        } else if (starts("pp_")) {
            // Cuts at a repeated "pp_" in the same way as missions do.
            auto rest = token.substr(3);
            reward.part_packs->emplace_back(rest.substr(0, rest.find("pp_")));
        } else if (starts("cards")) {
            auto space = token.find(' ');
            if (space == std::string_view::npos) {
                skip(token, "missing card count");
                continue;
            }
            // Card counts add up across tokens: "cards 5-cards 3" gives 8. The amount is
            // everything after the first space, so trailing text makes ParseDecimal raise.
            auto sum = engine::numbers::Add(reward.cards, ParseDecimal(token.substr(space + 1)));
            if (!sum) throw FormatError("LocalService.PaseToRewards: the card count is out of range in \"" + std::string(text) + "\"");
            reward.cards = *sum;
        }
    }
    return reward;
}

// Counts from local midnight on 1970-01-01, not from the Unix epoch. Eight hours ahead of UTC that
// midnight is -28800, so an input of 0 gives 28800. Only the offset at the epoch is applied,
// whatever the zone's offset is at the given time.
double DateTimeExtension::TotalSecondsOfUnixTime(int64_t unixSeconds) {
    std::tm epoch{};
    epoch.tm_year = 70;
    epoch.tm_mon = 0;
    epoch.tm_mday = 1;
    // A negative value lets mktime work out whether daylight saving applied on that date.
    epoch.tm_isdst = -1;
    // The local midnight of 1970-01-01 as a Unix time: minus the zone's offset at the epoch.
    std::time_t localEpoch = std::mktime(&epoch);
    return static_cast<double>(unixSeconds - static_cast<int64_t>(localEpoch));
}

// Fractions of a second are cut toward zero before the shift.
double DateTimeExtension::TotalSeconds(std::chrono::system_clock::time_point dateTime) {
    return TotalSecondsOfUnixTime(std::chrono::duration_cast<std::chrono::seconds>(dateTime.time_since_epoch()).count());
}

}  // namespace Zelv::Data
