/*
 * Keeps the player's profile in memory and in a preference store, and changes it by whole
 * operations. The State behind S() holds the setup, the committed profile and its saved text. A
 * changing call hands Run a lambda that edits the Txn's work copy; Commit writes that copy as JSON
 * together with the queued flags and then makes it live, unless a persistent store refuses it.
 * Setup must supply the game data before part, mission or price rules are asked for, and Load must
 * run before the profile is read.
 */
#include "data/profile/LocalService.h"

#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameSetting.h"
#include "data/profile/LocalServiceInternal.h"
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/services/DateTime.h"
#include "engine/services/Preferences.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace Zelv::Backend {

using namespace detail;

namespace detail {

State& S() {
    static State state;
    return state;
}

IProfileStore& Store() {
    // A store given to Setup wins on every call. The fallback is built at the first call without
    // one and then stays for the process.
    if (auto* s = S().setup.store) return *s;
    static PreferenceProfileStore process(engine::Preferences::Store());
    return process;
}

// Without a source from Setup, one generator is seeded from the clock and kept in the State, so
// later draws continue its sequence instead of starting again.
IRandomSource& Random() {
    auto& s = S();
    if (s.setup.random) return *s.setup.random;
    if (!s.ownRandom) s.ownRandom = std::make_unique<SeededRandom>(static_cast<uint64_t>(engine::datetime::NowUnixMillis()));
    return *s.ownRandom;
}

const IServiceData& Data() {
    if (!S().setup.data) throw ProfileError("LocalService: no game data was set up");
    return *S().setup.data;
}

// Makes the work copy the live profile: serialise it, remember what the store holds, write, save.
// When a persistent store refuses the save, the remembered values go back and ProfileSaveError is
// thrown, with live and savedText untouched. A store without a file may fail to save, and the
// profile still goes live. The work copy is moved from on success, so a Txn cannot be committed
// twice.
void Commit(Txn& t) {
    auto& s = S();
    auto& store = Store();
    std::string text = ToJson(t.work);

    std::optional<std::string> previousText;
    // HasKey separates an absent key, which a rollback must delete, from one that held an empty
    // text.
    if (store.HasKey(LocalService::KEY_SERVICE_PROFILE)) previousText = store.GetText(LocalService::KEY_SERVICE_PROFILE).value_or("");
    std::vector<std::pair<std::string, std::optional<int>>> previousFlags;
    previousFlags.reserve(t.flags.size());
    for (auto& [key, value] : t.flags)
        previousFlags.emplace_back(key, store.HasKey(key) ? std::optional<int>(store.GetInt(key, 0)) : std::nullopt);

    store.SetString(LocalService::KEY_SERVICE_PROFILE, text);
    // A flag with a value is set and one without is deleted, in the same Save as the profile they
    // belong to.
    for (auto& [key, value] : t.flags) {
        if (value) store.SetInt(key, *value);
        else store.DeleteKey(key);
    }

    if (!store.Save()) {
        if (store.IsPersistent()) {
            // Put the store's values back so that nothing of this operation is written later.
            if (previousText) store.SetString(LocalService::KEY_SERVICE_PROFILE, *previousText);
            else store.DeleteKey(LocalService::KEY_SERVICE_PROFILE);
            for (auto& [key, value] : previousFlags) {
                if (value) store.SetInt(key, *value);
                else store.DeleteKey(key);
            }
            throw ProfileSaveError("LocalService.Save: the preference store did not commit the profile");
        }
        if (!s.warnedNotPersistent) {
            s.warnedNotPersistent = true;
            engine::log::Error("LocalService.Save: the preference store is not backed by a file; progress lasts for this run only");
        }
    }
    // Memory changes only after the store has been dealt with. The move replaces the lists inside
    // live, so references to entries of the previous profile end here.
    s.live = std::move(t.work);
    s.savedText = std::move(text);
    s.loaded = true;
}

// Runs the queued sends in order. The catch sits inside the loop, so a send that throws does not
// stop those after it.
void SendAnalytics(AnalyticsSends& sends) {
    auto* a = S().setup.analytics;
    if (!a) return;
    for (auto& send : sends) {
        try {
            send(*a);
        } catch (const std::exception& e) {
            engine::log::Errorf("LocalService: an analytics record was not sent ({}); the operation stands", e.what());
        } catch (...) {
            engine::log::Error("LocalService: an analytics record was not sent; the operation stands");
        }
    }
}

void NotFound(const std::string& message) { throw ProfileKeyNotFound(message); }

const std::string& IdOf(const OptString& id, const char* what) {
    if (!id) throw ProfileKeyNotFound(std::string("LocalService: ") + what + " without an id");
    return *id;
}

bool Contains(const OptList<std::string>& list, std::string_view v) {
    return list && std::find(list->begin(), list->end(), v) != list->end();
}

bool Contains(const OptList<int32_t>& list, int32_t v) {
    return list && std::find(list->begin(), list->end(), v) != list->end();
}

// ---- currencies ----------------------------------------------------------------------------

template <class P>
static auto* FindById(P& list, std::string_view id) {
    using Elem = std::remove_reference_t<decltype((*list)[0])>;
    // The cast gives both returns one type for the deduced auto*. Elem is const when the list is,
    // so one search serves the const and non-const overloads.
    if (!list) return static_cast<Elem*>(nullptr);
    // Entries without an id are passed over, and with duplicates the first one wins.
    for (auto& e : *list)
        if (e.ID && *e.ID == id) return &e;
    return static_cast<Elem*>(nullptr);
}

SubclassCurrency* FindCurrency(Profile& p, std::string_view id) { return FindById(p.wallet, id); }
const SubclassCurrency* FindCurrency(const Profile& p, std::string_view id) { return FindById(p.wallet, id); }

// A new entry starts at 0. The id is not checked here, and the reference holds only until the
// wallet gets another entry.
SubclassCurrency& CreateOrGetCurrency(Profile& p, std::string_view id) {
    if (auto* c = FindCurrency(p, id)) return *c;
    auto& w = ListOf(p.wallet);
    w.emplace_back(std::string(id), 0);
    return w.back();
}

// Compares the lower-cased enum name with the id as it stands, so "coins" finds COINS while
// "Coins" finds nothing.
std::optional<CurrencyTypes> CurrencyOfId(std::string_view id) {
    for (auto& [v, n] : engine::EnumValues<CurrencyTypes>()) {
        if (n.size() != id.size()) continue;
        bool same = true;
        for (size_t i = 0; i < n.size() && same; ++i)
            same = static_cast<char>(std::tolower(static_cast<unsigned char>(n[i]))) == id[i];
        if (same) return v;
    }
    return std::nullopt;
}

static CurrencyTypes RequireCurrency(const OptString& id) {
    const auto& text = IdOf(id, "a currency");
    auto type = CurrencyOfId(text);
    if (!type) NotFound("LocalService.ModifyCurrency: not a currency id: " + text);
    return *type;
}

// Only these three currencies have a user property. The balance is captured by value, because the
// entry may change again before the send runs.
static void QueueBalanceProperty(Txn& t, CurrencyTypes type, int32_t balance) {
    const char* property = nullptr;
    switch (type) {
        case CurrencyTypes::COINS: property = "cur_player_coin"; break;
        case CurrencyTypes::CRYSTALS: property = "cur_player_diamond"; break;
        case CurrencyTypes::KEYCARDS: property = "cur_player_key"; break;
        default: return;
    }
    t.analytics.push_back([property, balance](IProfileAnalytics& a) {
        a.SetUserProperty(property, AnalyticsValue(int64_t{balance}));
    });
}

// Adds change.count, negative to spend, to the balance in the work copy and queues the analytics.
// The balance is written only after both limit checks. With 100 held, -30 leaves 70, while -130
// throws ProfileInsufficientFunds.
const SubclassCurrency& ModifyCurrency(Txn& t, const SubclassCurrency& change, Reason reason) {
    CurrencyTypes type = RequireCurrency(change.ID);
    auto& entry = CreateOrGetCurrency(t.work, *change.ID);
    // Summed in 64 bits so that the overflow check below sees the true value.
    int64_t after = int64_t{entry.count} + change.count;
    if (change.count < 0 && after < 0)
        throw ProfileInsufficientFunds("LocalService.ModifyCurrency: not enough " + *change.ID + ": " +
                                       std::to_string(entry.count) + " held, " + std::to_string(-change.count) + " needed");
    if (after > std::numeric_limits<int32_t>::max())
        throw ProfileError("LocalService.ModifyCurrency: balance of " + *change.ID + " would overflow");
    entry.count = static_cast<int32_t>(after);

    if (change.count != 0) {
        std::string id = *change.ID;
        // Widened before the sign is turned, because the lowest int32_t has no positive
        // counterpart. A change of -30 is reported as 30 consumed.
        int64_t size = change.count > 0 ? change.count : -int64_t{change.count};
        bool gained = change.count > 0;
        std::string reasonName(engine::EnumName(reason));
        t.analytics.push_back([id, size, gained, reasonName](IProfileAnalytics& a) {
            a.DoEventMultiple(gained ? "resources_get" : "resources_consume",
                              {{"resources_type", AnalyticsValue(id)},
                               {"resources_change", AnalyticsValue(size)},
                               {"reason", AnalyticsValue(reasonName)}});
        });
    }
    QueueBalanceProperty(t, type, entry.count);
    return entry;
}

// Overwrites the balance instead of adding to it, and queues no analytics.
const SubclassCurrency& SetCurrency(Txn& t, const SubclassCurrency& value) {
    RequireCurrency(value.ID);
    if (value.count < 0) throw ProfileError("LocalService.SetCurrency: a balance cannot be negative");
    auto& entry = CreateOrGetCurrency(t.work, *value.ID);
    entry.count = value.count;
    return entry;
}

// ---- parts and cards -----------------------------------------------------------------------

SubclassPartInfo* FindPart(Profile& p, std::string_view id) { return FindById(p.rover_parts, id); }
const SubclassPartInfo* FindPart(const Profile& p, std::string_view id) { return FindById(p.rover_parts, id); }
SubclassCardInfo* FindCards(Profile& p, std::string_view id) { return FindById(p.part_cards, id); }
const SubclassCardInfo* FindCards(const Profile& p, std::string_view id) { return FindById(p.part_cards, id); }

// The gate for part ids: one that the game data does not know raises ProfileKeyNotFound, so
// callers can use the rules directly.
PartRules RulesOf(std::string_view partId) {
    auto r = Data().Part(partId);
    if (!r) NotFound("LocalService: not found key " + std::string(partId));
    return *r;
}

// Returns the owned part or adds it with the first level and amount from the rules. The rules are
// read before the list is touched, so an unknown id adds nothing.
SubclassPartInfo& CreateOrGetRoverPart(Profile& p, std::string_view id) {
    if (auto* part = FindPart(p, id)) return *part;
    PartRules rules = RulesOf(id);
    auto& list = ListOf(p.rover_parts);
    SubclassPartInfo info;
    info.ID = std::string(id);
    info.level = rules.FirstLevel;
    info.count = rules.Amount;
    info.extra = false;
    list.push_back(std::move(info));
    return list.back();
}

// A new entry starts at 0 cards. The id is not checked here, and the entry alone does not make the
// part owned.
SubclassCardInfo& CreateOrGetPartCards(Profile& p, std::string_view id) {
    if (auto* c = FindCards(p, id)) return *c;
    auto& list = ListOf(p.part_cards);
    list.emplace_back(std::string(id), 0);
    return list.back();
}

// Adds count, which may be negative; a result below 0 or above the int32_t range throws and leaves
// the card count as it was. A count of 0 or less adds no part.
void ModifyCardInfo(Profile& p, std::string_view id, int32_t count) {
    if (count > 0) CreateOrGetRoverPart(p, id);  // a card makes the part owned
    auto& cards = CreateOrGetPartCards(p, id);
    int64_t after = int64_t{cards.count} + count;
    if (after < 0) throw ProfileError("LocalService.ModifyCardInfo: the card count of " + std::string(id) + " cannot fall below 0");
    if (after > std::numeric_limits<int32_t>::max()) throw ProfileError("LocalService.ModifyCardInfo: card count overflow");
    cards.count = static_cast<int32_t>(after);
}

void AddSkinToProfile(Profile& p, std::string_view id) {
    if (!Contains(p.available_pilot_skins, id)) ListOf(p.available_pilot_skins).emplace_back(id);
}

// The cap of a rarity is the sum of its card prices over the levels: prices of 10 and 20 give 30.
// The sums are made once and kept until Setup or Reset clears them.
int32_t MaxCardCount(Data::RarityType rarity) {
    auto& cache = S().cardMaxCount;
    if (!cache) {
        // The three seeded rarities have a cap of 0 even without levels. Legendary gets an entry
        // only from a priced level; otherwise asking for it ends in NotFound.
        std::map<Data::RarityType, int32_t> caps{{Data::RarityType::Common, 0}, {Data::RarityType::Rare, 0}, {Data::RarityType::Epic, 0}};
        for (const auto& level : Data().LevelCardPrices()) {
            caps[Data::RarityType::Common] += level.Common;
            caps[Data::RarityType::Rare] += level.Rare;
            caps[Data::RarityType::Epic] += level.Epic;
            // Legendary parts have a cap only where the config prices their levels.
            if (level.Legendary) caps[Data::RarityType::Legendary] += *level.Legendary;
        }
        cache = std::move(caps);
    }
    auto it = cache->find(rarity);
    if (it == cache->end()) NotFound("找不到匹配项 " + engine::EnumToString(rarity));
    return it->second;
}

// How many more cards the part can take: the full cap while it is not owned, otherwise the cap
// less the cards held. Cap 30 with 35 held gives 0, not -5.
int32_t RemainCount(const Profile& p, std::string_view partId) {
    int32_t cap = MaxCardCount(RulesOf(partId).Rarity);
    if (!FindPart(p, partId)) return cap;
    const auto* cards = FindCards(p, partId);
    return std::max(0, cap - (cards ? cards->count : 0));
}

// ---- missions ------------------------------------------------------------------------------

SubclassMissionProgress* FindMission(Profile& p, std::string_view id) { return FindById(p.company_missions, id); }
const SubclassMissionProgress* FindMission(const Profile& p, std::string_view id) {
    return FindById(p.company_missions, id);
}

// Returns the mission's entry or adds one. The seed is drawn only when the entry is created and is
// stored with it, so later calls find the same one.
SubclassMissionProgress& CreateOrGetMissionProgress(Profile& p, std::string_view id) {
    if (auto* m = FindMission(p, id)) return *m;
    // An entry for a mission the game does not know would make every later start fail.
    if (!Data().Mission(id)) NotFound("GameMissionsManager: not found key " + std::string(id));
    SubclassMissionProgress m;
    m.ID = std::string(id);
    m.last_positions.emplace();
    m.record_position = SubclassPosition{};
    m.best_times.emplace();
    m.seed = Random().Range(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    auto& list = ListOf(p.company_missions);
    list.push_back(std::move(m));
    return list.back();
}

// The 64-bit sum is clamped, so the total can neither wrap nor turn negative.
int32_t TotalStars(const Profile& p) {
    int64_t sum = 0;
    if (p.company_missions)
        for (auto& m : *p.company_missions) sum += m.stars;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

// ---- granting --------------------------------------------------------------------------------

Reward Grant(Txn& t, Reward reward, Reason reason) {
    // Applies the reward to the work copy and returns it as it was really given. Cards beyond a
    // part's cap become currency, so the currencies must come last for this compensation to be
    // paid too.
    std::vector<SubclassCardInfo> over;
    if (reward.part_cards) {
        for (auto& entry : *reward.part_cards) {
            const auto& id = IdOf(entry.ID, "a part card");
            // Must be read before ModifyCardInfo raises the count. With a cap of 30 and 25 held, a
            // card entry of 8 has room 5: 5 are added, 3 go to over, and the entry becomes 5.
            int32_t room = RemainCount(t.work, id);
            int32_t added = std::min(room, entry.count);
            bool recorded = std::any_of(over.begin(), over.end(), [&](const SubclassCardInfo& o) { return *o.ID == id; });
            if (!recorded) over.emplace_back(id, room < entry.count ? entry.count - room : 0);
            entry.count = added;
            ModifyCardInfo(t.work, id, added);
        }
    }
    if (reward.pilot_skins)
        for (auto& id : *reward.pilot_skins) AddSkinToProfile(t.work, id);
    if (reward.missions)
        for (auto& id : *reward.missions) CreateOrGetMissionProgress(t.work, id);
    if (reward.part_packs) {
        for (auto& id : *reward.part_packs) {
            // A pack the player already has keeps its complete_time instead of getting a new entry
            // with 0.
            if (FindById(t.work.available_part_packs, id)) continue;
            SubclassPartPacks pack;
            pack.ID = id;
            pack.complete_time = 0;
            ListOf(t.work.available_part_packs).push_back(std::move(pack));
        }
    }
    reward.part_cards_over = over;
    for (auto& o : over) {
        if (o.count <= 0) continue;
        // The compensation is per card, so 3 cards over pay three times the item for that rarity.
        CurrencyItem per = Data().CoinsCompensation(RulesOf(*o.ID).Rarity);
        APIExtension::AddCurrency(reward, APIExtension::ToSubclassCurrencies(per * o.count));
    }
    // Gifts and compensation in the same currency are one entry by now and report a single event.
    if (reward.currencies)
        for (auto& c : *reward.currencies) ModifyCurrency(t, c, reason);
    return reward;
}

Reward CurrencyReward(const std::vector<CurrencyItem>& items) {
    Reward r;
    for (auto& item : items) APIExtension::AddCurrency(r, APIExtension::ToSubclassCurrencies(item));
    return r;
}

// Carries a pointer to live, not a copy, so later commits show through it as well.
ProfileAndRewardResponse Answer(std::vector<Reward> rewards) {
    ProfileAndRewardResponse a;
    a.profileAndRewardResponse.profile = &S().live;
    a.profileAndRewardResponse.rewards = std::move(rewards);
    return a;
}

ProfileRequest AnswerProfile() { return ProfileRequest{&S().live}; }

// ---- repair ----------------------------------------------------------------------------------

std::vector<std::string> Repair(Profile& p, bool& changedSaved) {
    // Gives a parsed profile the lists and entries that other code relies on, and returns one line
    // per repair. Added pieces appear only in those lines; changedSaved turns true just when a
    // stored value was altered, which tells Load to keep the old text.
    changedSaved = false;
    std::vector<std::string> done;
    auto fill = [&](auto& list, const char* name) {
        if (!list) {
            list.emplace();
            done.push_back(std::string("added the missing list ") + name);
        }
    };
    fill(p.active_pilot_skin, "active_pilot_skin");
    fill(p.available_pilot_skins, "available_pilot_skins");
    fill(p.tutorial_steps, "tutorial_steps");
    fill(p.inapps, "inapps");
    fill(p.opened_stars_rewards, "opened_stars_rewards");
    fill(p.opened_stars_prem_rewards, "opened_stars_prem_rewards");
    fill(p.active_events, "active_events");
    fill(p.opened_pack_history, "opened_pack_history");
    fill(p.seemed_parts, "seemed_parts");
    fill(p.opened_update_rewards, "opened_update_rewards");
    fill(p.opened_hints, "opened_hints");
    fill(p.viewed_hints, "viewed_hints");
    fill(p.update_time, "update_time");
    fill(p.watched_time, "watched_time");
    fill(p.wallet, "wallet");
    fill(p.garage_1, "garage_1");
    fill(p.company_missions, "company_missions");
    fill(p.rover_parts, "rover_parts");
    fill(p.part_cards, "part_cards");
    fill(p.ad_block_shop, "ad_block_shop");
    fill(p.shop_config, "shop_config");
    fill(p.available_part_packs, "available_part_packs");

    for (auto& m : *p.company_missions) {
        std::string id = m.ID.value_or("");
        if (!m.last_positions) { m.last_positions.emplace(); done.push_back("mission " + id + ": added last_positions"); }
        if (!m.best_times) { m.best_times.emplace(); done.push_back("mission " + id + ": added best_times"); }
        if (!m.record_position) { m.record_position = SubclassPosition{}; done.push_back("mission " + id + ": added record_position"); }
    }
    // Appends to part_cards while walking rover_parts, so the loop's iterators stay valid. Parts
    // without an id are passed over.
    for (auto& part : *p.rover_parts) {
        if (part.ID && !FindCards(p, *part.ID)) {
            p.part_cards->emplace_back(*part.ID, 0);
            done.push_back("part " + *part.ID + ": added its card entry");
        }
    }
    for (auto& c : *p.wallet) {
        if (c.count < 0) {
            done.push_back("wallet " + c.ID.value_or("") + ": raised a negative balance " + std::to_string(c.count) + " to 0");
            c.count = 0;
            changedSaved = true;
        }
    }
    return done;
}

}  // namespace detail

// ---- the store ----------------------------------------------------------------------------

bool PreferenceProfileStore::HasKey(std::string_view key) const { return _store.HasKey(key); }

// Nullopt for a value of another type lets Load tell it from a text that is merely empty.
std::optional<std::string> PreferenceProfileStore::GetText(std::string_view key) const {
    if (_store.TypeOf(key) != engine::PrefType::String) return std::nullopt;
    return _store.GetString(key, "");
}

int PreferenceProfileStore::GetInt(std::string_view key, int defaultValue) const { return _store.GetInt(key, defaultValue); }
void PreferenceProfileStore::SetString(std::string_view key, std::string_view value) { _store.SetString(key, value); }
void PreferenceProfileStore::SetInt(std::string_view key, int value) { _store.SetInt(key, value); }
void PreferenceProfileStore::DeleteKey(std::string_view key) { _store.DeleteKey(key); }
std::vector<std::string> PreferenceProfileStore::KeysWithPrefix(std::string_view prefix) const { return _store.KeysWithPrefix(prefix); }
std::optional<std::string> PreferenceProfileStore::KeptAsideByStore(std::string_view key) const { return _store.KeptAsideAtOpen(key); }
bool PreferenceProfileStore::Save() { return _store.Save(); }
bool PreferenceProfileStore::IsPersistent() const { return _store.IsPersistent(); }

// ---- setup, loading, saving ------------------------------------------------------------------

void LocalService::Setup(const LocalServiceSetup& setup) {
    // The card caps are dropped because they were summed from the previous data's prices. A
    // profile already loaded stays as it is until Load runs again.
    auto& s = S();
    s.setup = setup;
    s.cardMaxCount.reset();
}

void LocalService::Reset() {
    auto& s = S();
    // Setup goes too, so both Setup and Load are needed again afterwards.
    s = State{};
}

bool LocalService::IsLoaded() { return S().loaded; }

const IServiceData& LocalService::Data() { return detail::Data(); }

static std::optional<std::string> DefaultProfileText() {
    auto& s = S();
    if (s.setup.defaultProfileText) return s.setup.defaultProfileText();
    return engine::content::LoadTextResource("Config/profile");
}

static Profile ReadDefaultProfile() {
    // Nothing is left to fall back on, so a missing or unreadable default raises ProfileError and
    // ends the load.
    auto text = DefaultProfileText();
    if (!text) throw ProfileError("LocalService.Load: the default profile \"Config/profile\" is missing");
    try {
        return ProfileFromJson(*text);
    } catch (const json_map::JsonMapError& e) {
        throw ProfileError(std::string("LocalService.Load: the default profile \"Config/profile\" cannot be read: ") + e.what());
    }
}

// Keeps a stored text under a new key of its own ("<prefix><yyyyMMddTHHmmss>[_n]"); answers the key.
// Written with the next commit.
static std::string KeepAside(IProfileStore& store, std::string_view text) {
    std::string stamp = engine::datetime::FormatCompactLocal(engine::datetime::NowUnix());
    std::string key = std::string(LocalService::KEY_CORRUPT_PREFIX) + stamp;
    // The stamp counts in seconds; a second text kept within the same one gets "_2", so no earlier
    // copy is overwritten.
    for (int n = 2; store.HasKey(key); ++n) key = std::string(LocalService::KEY_CORRUPT_PREFIX) + stamp + "_" + std::to_string(n);
    store.SetString(key, text);
    return key;
}

// The once-only reward flags belong to the profile they were paid into: a new profile starts
// without them (deleted in the commit that writes it).
static void ClearProfileFlags(IProfileStore& store, Txn& t) {
    // Queued as deletions in the Txn, not carried out here, so a failed Commit can put the flags
    // back.
    for (std::string_view prefix : {LocalService::KEY_FIRST_REWARD, LocalService::KEY_THREE_STAR_REWARD})
        for (auto& key : store.KeysWithPrefix(prefix)) t.flags.emplace_back(key, std::nullopt);
}

// Reads the stored profile, or starts from the default when there is none or it cannot be read;
// then repairs it and commits if anything has to be written. An unreadable text is first kept
// under a key of its own, and the flags of the lost profile are deleted.
LoadResult LocalService::Load() {
    auto& s = S();
    auto& store = Store();
    LoadResult result;
    // Cleared first, so a throw further down leaves the service not loaded instead of showing the
    // previous profile.
    s.loaded = false;
    s.live = Profile{};
    s.savedText.clear();

    Txn t;
    bool write = false;
    // Both conditions count: once a new profile is stored under the key, the row kept aside no
    // longer starts a recovery.
    if (auto byStore = store.KeptAsideByStore(KEY_SERVICE_PROFILE); byStore && !store.HasKey(KEY_SERVICE_PROFILE)) {
        // The store could not read the row and kept its bytes: the same recovery as for a text
        // that does not parse, without a second copy.
        engine::log::Errorf("LocalService.Load: the saved profile cannot be read (the store could not read its row); it was kept as \"{}\" and a new profile was started",
                            *byStore);
        t.work = ReadDefaultProfile();
        ClearProfileFlags(store, t);
        result.status = LoadResult::Status::RecoveredCorrupt;
        result.keptAsideKey = *byStore;
        result.reason = "the preference store could not read the stored row";
        result.playerMessageKey = TEXT_PROFILE_RECOVERED;
        write = true;
    } else if (!store.HasKey(KEY_SERVICE_PROFILE)) {
        t.work = ReadDefaultProfile();
        result.status = LoadResult::Status::CreatedDefault;
        write = true;
    } else {
        auto stored = store.GetText(KEY_SERVICE_PROFILE);
        std::string text = stored.value_or("");
        try {
            // Thrown as a parse error so that a value of the wrong type takes the same recovery
            // path as an unreadable text.
            if (!stored) throw json_map::JsonMapError("the stored value is not a text");
            t.work = ProfileFromJson(text);
            s.savedText = text;
        } catch (const json_map::JsonMapError& e) {
            std::string key = KeepAside(store, text);
            engine::log::Errorf("LocalService.Load: the saved profile cannot be read ({}); it was kept as \"{}\" and a new profile was started",
                                e.what(), key);
            t.work = ReadDefaultProfile();
            ClearProfileFlags(store, t);
            result.status = LoadResult::Status::RecoveredCorrupt;
            result.keptAsideKey = key;
            result.reason = e.what();
            result.playerMessageKey = TEXT_PROFILE_RECOVERED;
            write = true;
        }
    }
    bool changedSaved = false;
    result.repairs = Repair(t.work, changedSaved);
    for (auto& r : result.repairs) engine::log::Warningf("LocalService.Load: {}", r);
    if (!result.repairs.empty()) write = true;
    // Only a profile read from the store has an old text to keep. It is copied before Commit,
    // which replaces savedText with the repaired one.
    if (changedSaved && result.status == LoadResult::Status::Loaded) {
        // The stored text as it was, once: the repaired record replaces it in the same commit.
        result.keptAsideKey = KeepAside(store, s.savedText);
        engine::log::Warningf("LocalService.Load: the saved profile held values that were changed; the text as it was is kept as \"{}\"",
                              result.keptAsideKey);
    }

    if (write) {
        Commit(t);
    } else {
        s.live = std::move(t.work);
        s.loaded = true;
    }
    return result;
}

void LocalService::Save() {
    Run([](Txn&) {});
}

// The reference itself stays usable across commits, since the State keeps one Profile object, but
// references to entries inside it do not.
const Profile& LocalService::ProfileService() { return S().live; }
const std::string& LocalService::SavedText() { return S().savedText; }

// ---- granting and currency -------------------------------------------------------------------

Reward LocalService::AddRewardToProfile(Reward reward, Reason reason) {
    return Run([&](Txn& t) { return Grant(t, std::move(reward), reason); });
}

const SubclassCurrency& LocalService::ModifyCurrency(const SubclassCurrency& currency, Reason reason) {
    // Copied because currency may refer into live, whose entries the commit replaces. The result
    // is then looked up in the new live.
    std::string id = IdOf(currency.ID, "a currency");
    Run([&](Txn& t) { detail::ModifyCurrency(t, currency, reason); });
    return *detail::FindCurrency(S().live, id);
}

const SubclassCurrency& LocalService::SetCurrency(const SubclassCurrency& currency) {
    std::string id = IdOf(currency.ID, "a currency");
    Run([&](Txn& t) { detail::SetCurrency(t, currency); });
    return *detail::FindCurrency(S().live, id);
}

ProfileRequest LocalService::SetCurrency(const CurrencyItem& item) {
    SetCurrency(CreateCurrency(item.CurrencyType, item.Price));
    return AnswerProfile();
}

const SubclassCurrency* LocalService::FindCurrency(std::string_view currencyId) { return detail::FindCurrency(S().live, currencyId); }

const SubclassCurrency& LocalService::CreateOrGetCurrency(std::string_view currencyId) {
    std::string id(currencyId);
    if (!CurrencyOfId(id)) NotFound("LocalService.CreateOrGetCurrency: not a currency id: " + id);
    // An entry that exists is answered without a commit, so repeated calls write nothing.
    if (auto* c = detail::FindCurrency(S().live, id)) return *c;
    Run([&](Txn& t) { detail::CreateOrGetCurrency(t.work, id); });
    return *detail::FindCurrency(S().live, id);
}

const SubclassCurrency& LocalService::CreateOrGetCurrency(CurrencyTypes type) {
    return CreateOrGetCurrency(GameCurrency::CurrencyTypesExtension::ToID(type));
}

const SubclassPartInfo& LocalService::CreateOrGetRoverPart(std::string_view partId) {
    std::string id(partId);
    if (auto* p = FindPart(S().live, id)) return *p;
    Run([&](Txn& t) {
        detail::CreateOrGetRoverPart(t.work, id);
        detail::CreateOrGetPartCards(t.work, id);  // every owned part has a card entry
    });
    return *FindPart(S().live, id);
}

const SubclassCardInfo& LocalService::CreateOrGetPartCards(std::string_view partId) {
    std::string id(partId);
    if (auto* c = FindCards(S().live, id)) return *c;
    // Called for its throw: without it an unknown part would get a card entry.
    RulesOf(id);
    Run([&](Txn& t) { detail::CreateOrGetPartCards(t.work, id); });
    return *FindCards(S().live, id);
}

void LocalService::ModifyCardInfo(const SubclassCardInfo& info) {
    std::string id = IdOf(info.ID, "a card entry");
    // The inner function looks at the rules only when it adds a part, so a count of 0 or less
    // needs this check.
    RulesOf(id);
    Run([&](Txn& t) { detail::ModifyCardInfo(t.work, id, info.count); });
}

void LocalService::AddSkinToProfile(std::string_view skinId) {
    std::string id(skinId);
    Run([&](Txn& t) { detail::AddSkinToProfile(t.work, id); });
}

const SubGameConfig* LocalService::GetGameConfig() { return Data::CoreData::BasicServerConfig().ServerGameConfig.get(); }

SubclassCurrency LocalService::CreateCurrency(CurrencyTypes type, int32_t count) {
    return SubclassCurrency(GameCurrency::CurrencyTypesExtension::ToID(type), count);
}

int32_t LocalService::Balance(CurrencyTypes type) {
    auto* c = detail::FindCurrency(S().live, GameCurrency::CurrencyTypesExtension::ToID(type));
    // A currency without a wallet entry counts as 0, and no entry is created.
    return c ? c->count : 0;
}

// ---- lookups ---------------------------------------------------------------------------------

const SubclassCardInfo& LocalService::GetCardInfo(std::string_view partId) {
    auto* c = FindCards(S().live, partId);
    if (!c) NotFound("找不到匹配项:" + std::string(partId));
    return *c;
}

const SubclassPartInfo& LocalService::GetPartInfo(std::string_view partId) {
    auto* p = FindPart(S().live, partId);
    if (!p) NotFound("找不到匹配项:" + std::string(partId));
    return *p;
}

const SubclassPartInfo* LocalService::TryGetPartData(std::string_view partId) { return FindPart(S().live, partId); }
bool LocalService::HasPartData(std::string_view partId) { return FindPart(S().live, partId) != nullptr; }

std::vector<std::string> LocalService::GetLockParts(const std::vector<std::string>& parts) {
    std::vector<std::string> out;
    for (auto& id : parts)
        if (!FindPart(S().live, id)) out.push_back(id);
    return out;
}

std::vector<std::string> LocalService::GetUnlockParts(const std::vector<std::string>& parts) {
    std::vector<std::string> out;
    for (auto& id : parts)
        if (FindPart(S().live, id)) out.push_back(id);
    return out;
}

// An empty list counts as unlocked, since nothing in it is missing.
bool LocalService::IsUnlock(const std::vector<std::string>& parts) { return GetLockParts(parts).empty(); }

int32_t LocalService::GetMaxCardCount(Data::RarityType rarity) { return MaxCardCount(rarity); }
int32_t LocalService::GetMaxCardCount(std::string_view partId) { return MaxCardCount(RulesOf(partId).Rarity); }
int32_t LocalService::GetRemainCount(std::string_view partId) { return RemainCount(S().live, partId); }

bool LocalService::HasAvailablePartPack(std::string_view packId) {
    return FindById(S().live.available_part_packs, packId) != nullptr;
}

const std::vector<SubclassCardInfo>& LocalService::PartCards() {
    // Gives the returned reference something lasting to point to when the list is absent.
    static const std::vector<SubclassCardInfo> none;
    return S().live.part_cards ? *S().live.part_cards : none;
}

// ---- conversions -----------------------------------------------------------------------------

SubclassCurrency APIExtension::ToSubclassCurrencies(const CurrencyItem& item) {
    return SubclassCurrency(GameCurrency::CurrencyTypesExtension::ToID(item.CurrencyType), item.Price);
}

std::vector<SubclassCurrency> APIExtension::ToSubclassCurrenciesList(const std::vector<CurrencyItem>& items) {
    std::vector<SubclassCurrency> out;
    out.reserve(items.size());
    for (auto& i : items) out.push_back(ToSubclassCurrencies(i));
    return out;
}

// Keeps one entry per currency: adding 20 coins to a list that holds 50 leaves a single entry of
// 70, not two.
void APIExtension::AddCurrency(Reward& reward, const SubclassCurrency& currency) {
    auto& list = ListOf(reward.currencies);
    for (auto& c : list)
        if (c.ID == currency.ID) {
            c.count += currency.count;
            return;
        }
    list.push_back(currency);
}

Reward LocalService::PaseToRewards(std::string_view text) { return Data::PaseToRewards(text); }

// ---- random ----------------------------------------------------------------------------------

static uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

SeededRandom::SeededRandom(uint64_t seed) {
    // Spreads one seed over the state words. Successive outputs differ from each other, so even
    // seed 0 avoids the all-zero state, from which Next would return 0 for ever.
    for (auto& v : _s) v = SplitMix(seed);
}

static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// One xoshiro256** step. The result and t both need the old _s[1], so they come first. The order
// of the xors matters too: another one gives a different sequence for the same seed.
uint64_t SeededRandom::Next() {
    uint64_t result = Rotl(_s[1] * 5, 7) * 9;
    uint64_t t = _s[1] << 17;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 45);
    return result;
}

// The upper 53 bits fit a double exactly, so the result is at least 0 and always below 1.
double SeededRandom::Value01() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

int64_t SeededRandom::Range(int64_t lo, int64_t hiExclusive) {
    // An empty or reversed range answers lo without a draw, so the sequence stays where it was.
    if (hiExclusive <= lo) return lo;
    uint64_t span = static_cast<uint64_t>(hiExclusive - lo);
    // Rejection keeps the draw uniform.
    uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % span;
    // The limit is a multiple of span, so each remainder below it is equally frequent. For span 6
    // it is the highest uint64_t less 3, and just the top four values are drawn again.
    uint64_t x;
    do x = Next();
    while (x >= limit);
    return lo + static_cast<int64_t>(x % span);
}

}  // namespace Zelv::Backend
