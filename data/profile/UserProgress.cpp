/*
 * Keeps the in-memory mirror of the saved player profile that the game reads and observes. The
 * constructor fills the mirror and the running wallet from a profile, and Install makes one
 * instance current and gives its State face to the catalogue rules. Service-backed operations call
 * LocalService first and copy the answer into the mirror afterwards, so a call that raises does
 * not leave its change in the mirror. Where an operation moves currency, a WalletSettlement is
 * taken before the call and applied last, which keeps the running balances in step with the saved
 * ones.
 */
#include "data/profile/UserProgress.h"

#include "core/toolkit/FloatRounding.h"
#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/ConstructorHintsManager.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/DataErrors.h"
#include "data/catalogue/PartPacksManager.h"
#include "data/catalogue/RewardRoadManager.h"
#include "data/catalogue/SkinsManager.h"
#include "engine/base/Log.h"
#include "engine/services/Preferences.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace Zelv::Data {

using Backend::LocalService;
using Backend::ProfileAndRewardResponse;
using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyManager;
using GameCurrency::CurrencyTypes;
using Utils::FloatRounding;

namespace {

// A non-owning pointer to the current progress; Install sets it to the object held by Owned(), and
// the destructor clears it when that object goes away.
UserProgress*& Installed() {
    static UserProgress* p = nullptr;
    return p;
}

// Holds the installed progress for the life of the process or until the next Install replaces it.
std::unique_ptr<UserProgress>& Owned() {
    static std::unique_ptr<UserProgress> p;
    return p;
}

template <class T>
bool Has(const std::vector<T>& v, const T& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// A lookup that raises gives None, the same answer as a skin without a slot; SlotsOf leaves out
// both.
SkinPartClothes SlotOfSkin(const std::string& id) {
    try {
        return SkinsManager::Instance().GetGameItemByID(id)->SkinClothes;
    } catch (const std::exception&) {
        return SkinPartClothes::None;
    }
}

std::map<SkinPartClothes, std::string> SlotsOf(const std::vector<std::string>& worn) {
    std::map<SkinPartClothes, std::string> slots;
    for (auto& id : worn) {
        auto slot = SlotOfSkin(id);
        if (slot == SkinPartClothes::None) {
            engine::log::Warningf("UserProgress.UserProgress PilotSkin {} is not a known skin; left out", id);
            continue;
        }
        // A slot holds one skin, and emplace does not overwrite: of two worn skins for the same
        // slot the first in the list stays and the second is logged.
        if (!slots.emplace(slot, id).second)
            engine::log::Warning("UserProgress.UserProgress PilotSkin " + id + " already exist!");
    }
    return slots;
}

template <class T>
const std::vector<T>& Or(const Backend::OptList<T>& l) {
    // The result is a reference, either into the optional passed in or to this shared empty list.
    // The profile it came from must therefore outlive the use; do not call this on a temporary and
    // keep the result.
    static const std::vector<T> none;
    return l ? *l : none;
}

}  // namespace

// ---- the face the catalogue rules see -------------------------------------------------------

class UserProgress::State final : public IPlayerState {
public:
    // Holds a plain reference to the progress. The progress owns this object through _state, so
    // the two share one lifetime and the pointer given to CoreData must be cleared when it ends.
    explicit State(UserProgress& p) : _p(p) {}
    std::optional<OwnedPartInfo> OwnedPart(std::string_view partId) const override { return _p.OwnedPart(partId); }
    bool IsRoverPartOwn(std::string_view partId) const override { return _p.IsRoverPartOwn(partId); }
    std::optional<int32_t> PartCardCount(std::string_view partId) const override { return _p.PartCardCount(partId); }
    int32_t RemainCardCount(std::string_view partId) const override { return _p.RemainCardCount(partId); }
    bool IsMissionUnlocked(std::string_view missionId) const override { return _p.IsMissionUnlocked(missionId); }
    bool IsLocationUnlocked(std::string_view locationId) const override { return _p.IsLocationUnlocked(locationId); }
    int32_t CollectedStars() const override { return _p.CollectedStarsCount(); }
    bool HasStarPass() const override { return _p.HasStarPass(); }
    std::vector<int32_t> OpenedStarsRewards() const override { return _p.OpenedStarsRewards.Value(); }
    std::vector<int32_t> OpenedStarsPremRewards() const override { return _p.OpenedStarsPremRewards.Value(); }
    std::optional<int64_t> OfferShownTime(std::string_view offerId) const override { return _p.OfferShownTime(offerId); }
    std::vector<std::pair<std::string, int64_t>> AvailablePartPacks() const override {
        std::vector<std::pair<std::string, int64_t>> out;
        for (auto& [id, t] : _p.AvailablePartPacks.Value()) out.emplace_back(id, t);
        return out;
    }
    void AddCurrency(CurrencyTypes type, int32_t amount, bool updateBar) override {
        CurrencyManager::AddCurrency(CurrencyItem(amount, type), updateBar);
    }
    // Adds to what is held, unlike ApplyCardsInfo, which sets the total: 3 cards plus a count of 2
    // give 5. An existing counter object is kept, so those watching it see the new value.
    void AddPartCards(std::string_view partId, int32_t count) override {
        auto& cards = _p.PartCards.MutableValue();
        if (auto* c = cards.Find(partId)) (*c)->SetValue((*c)->Value() + count);
        else cards.Set(std::string(partId), std::make_shared<engine::rx::ReactiveProperty<int32_t>>(count));
    }
    void AddOwnedPart(std::string_view partId, int32_t level, int32_t count) override {
        auto& parts = _p.RoverParts.MutableValue();
        // A part already owned stays as it is; its level and copies are not raised by a second
        // grant.
        if (parts.Contains(partId)) return;
        auto item = RoverPartsManager::Instance().GetGameItemByID(partId);
        parts.Set(std::string(partId), std::make_shared<UserPart>(item, level, count, false));
    }
    // Adds an empty progress entry, which is what makes a mission unlocked. Observers are told by
    // PublishMissions, so several missions can be added before one notice.
    void AddMissionProgress(std::string_view missionId) override {
        auto& missions = _p.CompanyMissions.MutableValue();
        if (missions.Contains(missionId)) return;
        if (auto m = _p.MakeMission(std::string(missionId))) missions.Set(std::string(missionId), m);
    }
    void PublishMissions() override { _p.CompanyMissions.ForceNotify(); }
    bool HasPilotSkin(std::string_view skinId) const override { return Has(_p.AvailablePilotSkins.Value(), std::string(skinId)); }
    void AddPilotSkin(std::string_view skinId) override {
        if (!HasPilotSkin(skinId)) _p.AvailablePilotSkins.MutableValue().emplace_back(skinId);
    }

private:
    UserProgress& _p;
};

IPlayerState& UserProgress::PlayerState() { return *_state; }

// ---- wallet settlement ------------------------------------------------------------------------
//
// Taken before a service call: how far each running balance is ahead of (or behind) the saved one.
// After the call, each running balance becomes the new saved balance plus that difference, less
// what the operation itself settles (a run's coins already credited by the race, a price the caller
// already took from the running wallet). Stars are the sum of mission stars, not a wallet entry.

class UserProgress::WalletSettlement {
public:
    WalletSettlement() {
        for (auto& [type, name] : engine::EnumValues<CurrencyTypes>()) {
            if (type == CurrencyTypes::STARS) continue;
            // A currency the running wallet does not have counts as 0. The difference is kept in
            // 64 bits so that subtracting two 32-bit balances cannot overflow. Example: 130
            // running and 100 saved gives 30 ahead.
            int64_t running = CurrencyManager::HasCurrency(type) ? CurrencyManager::GetCurrency(type).RealBalance() : 0;
            _ahead[type] = running - LocalService::Balance(type);
        }
    }
    // An amount the running wallet already holds (positive) or has already paid (negative).
    void Settled(const CurrencyItem& amount) {
        auto it = _ahead.find(amount.CurrencyType);
        if (it == _ahead.end()) return;
        // Moves the difference towards zero and stops there. With 25 ahead, settling +25 gives 0
        // and settling +40 also gives 0. With 20 behind, settling -20 gives -20 + 20 = 0. When the
        // signs do not match, the running wallet did not hold or pay the amount beforehand, and
        // nothing changes; callers may therefore settle a price without knowing whether it was
        // already taken.
        int64_t& a = it->second;
        if (amount.Price > 0 && a > 0) a = std::max<int64_t>(0, a - amount.Price);
        else if (amount.Price < 0 && a < 0) a = std::min<int64_t>(0, a - amount.Price);
    }
    void Apply(bool updateBar) const {
        for (auto& [type, ahead] : _ahead) {
            // The saved balance is read again here, after the operation. If the service charged 40
            // of 100 saved and the running wallet was 30 ahead, the target is 60 + 30 = 90. It is
            // held between 0 and INT32_MAX before the narrowing cast.
            int64_t target = std::max<int64_t>(0, LocalService::Balance(type) + ahead);
            // A currency the running wallet lacks is left out while there is nothing to put in it.
            if (!CurrencyManager::HasCurrency(type) && target == 0) continue;
            auto& c = CurrencyManager::GetCurrency(type);
            c.SetBalance(static_cast<int32_t>(std::min<int64_t>(target, INT32_MAX)), updateBar);
        }
    }

private:
    std::map<CurrencyTypes, int64_t> _ahead;
};

// ---- creation ----------------------------------------------------------------------------------

std::shared_ptr<UserMission> UserProgress::MakeMission(const std::string& id) const {
    // Gives null for a mission that UserMission cannot be built for; callers skip the entry, so a
    // profile naming such a mission still loads.
    try {
        return std::make_shared<UserMission>(id);
    } catch (const std::exception& e) {
        engine::log::Warningf("UserProgress: mission {} is not in the catalogue; left out ({})", id, e.what());
        return nullptr;
    }
}

// Overwrites the mission object in place, so those holding the shared pointer see the new values.
// withCompleted is true for freshly made missions, and false for known ones, whose completed flag
// is left to the caller. Changing the object does not notify observers of the mission map; callers
// do that themselves.
void UserProgress::MirrorMission(const Backend::SubclassMissionProgress& e, UserMission& m, bool withCompleted) {
    m.Stars = e.stars;
    m.BestTimes = Or(e.best_times);
    m.TotalTime = e.total_time;
    m.TotalCoins = e.total_coins;
    m.TotalMileage = FloatRounding::ToFloatFromInt(e.total_mileage);
    m.LastMileagePositions = FloatRounding::ToV3ListFromSubPosition(Or(e.last_positions));
    Backend::SubclassPosition best = e.record_position.value_or(Backend::SubclassPosition{});
    // record_position only counts finished runs; for a mission never finished the furthest
    // recorded run is its best position (the replay rule compares against it).
    if (!e.completed)
        for (auto& p : Or(e.last_positions))
            if (p.x > best.x) best = p;
    // Example for an unfinished mission: with a record at x 0 and last runs at x 900 and 1200, the
    // run at 1200 becomes the best position. The comparison is strict, so on a tie the earlier
    // entry stays.
    m.BestMileagePosition = engine::Vector2{FloatRounding::ToFloatFromInt(best.x), FloatRounding::ToFloatFromInt(best.y)};
    if (withCompleted) m.IsCompleted = e.completed;
}

UserProgress::UserProgress(const Backend::Profile& profile)
    : TtlStars(profile.ttl_stars),
      PlayerName(engine::Preferences::GetString("ProfileName", "Player")),
      ActiveCompanyMissionID(profile.company_mission_selected.value_or("")),
      CompanyMissions(MissionMap{}),
      RoverParts(PartMap{}),
      PartCards(CardMap{}),
      AvailablePilotSkins(Or(profile.available_pilot_skins)),
      PilotSkin(SlotsOf(Or(profile.active_pilot_skin))),
      TutorialSteps(Or(profile.tutorial_steps)),
      OpenedHints(Or(profile.opened_hints)),
      ViewedHints(Or(profile.viewed_hints)),
      SeemedParts(Or(profile.seemed_parts)),
      OpenedUpdateRewards(Or(profile.opened_update_rewards)),
      AllInApps(Or(profile.inapps)),
      AvailablePartPacks(DateMap{}),
      OpenedStarsRewards(Or(profile.opened_stars_rewards)),
      OpenedStarsPremRewards(Or(profile.opened_stars_prem_rewards)),
      ShownOffers(DateMap{}),
      _state(std::make_unique<State>(*this)),
      _alive(std::make_shared<bool>(true)) {
    // Lists and texts that the profile leaves out have become empty ones by now, through Or and
    // value_or, so the steps below need no further tests for an absent list.
    UserID = profile.ID.value_or("");
    SessionIndex = profile.session_index;
    // The stored server time is never refreshed on the device, so it cannot correct the device
    // clock: the offset stays 0 and the network clock keeps its own synchronisation.
    ServerGMTTime = profile.timestamp;
    DeltaTime = 0;
    Garage_1 = Or(profile.garage_1);
    UpdateAvailablePartPacks(Or(profile.available_part_packs));

    auto& missions = CompanyMissions.MutableValue();
    for (auto& e : Or(profile.company_missions)) {
        // Entries without an id cannot be keyed and are skipped; of entries with the same id the
        // first one counts.
        if (!e.ID) continue;
        if (missions.Contains(*e.ID)) {
            engine::log::Warning("UserProgress.UserProgress mission " + *e.ID + " already exist!");
            continue;
        }
        auto m = MakeMission(*e.ID);
        if (!m) continue;
        MirrorMission(e, *m, true);
        missions.Set(*e.ID, m);
    }
    auto& parts = RoverParts.MutableValue();
    for (auto& e : Or(profile.rover_parts)) {
        if (!e.ID || parts.Contains(*e.ID)) continue;
        // A part the catalogue lacks is logged and left out, because UserPart is built around its
        // catalogue item.
        auto item = RoverPartsManager::Instance().GetPartByID(*e.ID);
        if (!item) {
            engine::log::Warningf("UserProgress: part {} is not in the catalogue; left out", *e.ID);
            continue;
        }
        parts.Set(*e.ID, std::make_shared<UserPart>(item, e.level, e.count, e.extra));
    }
    auto& cards = PartCards.MutableValue();
    for (auto& e : Or(profile.part_cards))
        if (e.ID && !cards.Contains(*e.ID)) cards.Set(*e.ID, std::make_shared<engine::rx::ReactiveProperty<int32_t>>(e.count));

    // The running wallet is shared by the whole game, so balances left from an earlier progress
    // are cleared before the saved ones are put in.
    CurrencyManager::ClearAllCurrency();
    for (auto& e : Or(profile.wallet)) {
        auto type = e.ID ? engine::TableOf<CurrencyTypes>().ParseIgnoreCase(*e.ID) : std::nullopt;
        if (!type) {
            engine::log::Warningf("UserProgress: wallet entry {} names no currency; left out", e.ID.value_or("<null>"));
            continue;
        }
        // Sets rather than adds, so if a currency is listed twice the later entry wins, unlike
        // missions, parts and cards above.
        CurrencyManager::GetCurrency(*type).SetBalance(e.count, true);
    }
    // Attached after the saved balances are in, so loading them does not set this handler off. The
    // wallet can outlive this object: the weak pointer expires when _alive is destroyed, and is
    // tested before "this" is used.
    CurrencyManager::GetCurrency(CurrencyTypes::KEYCARDS).OnValueChanged = [this, alive = std::weak_ptr<bool>(_alive)](int32_t balance) {
        // The balance must exceed the threshold; reaching it exactly does nothing.
        if (alive.expired() || balance <= ConstructorHintsManager::HINT_BOX_KEYCARDS) return;
        try {
            OpenHint(ConstructorHintsManager::HINT_BOX);
        } catch (const std::exception& e) {
            // Logged and not passed on, so a failed hint does not break off the currency change
            // that called this.
            engine::log::Warningf("UserProgress: the box hint could not be opened ({})", e.what());
        }
    };
    // Comes after the missions are filled in, since it is their star sum, and replaces a STARS
    // entry that the saved wallet may have held.
    CurrencyManager::GetCurrency(CurrencyTypes::STARS).SetBalance(CollectedStarsCount(), true);

    BuildNotifiers();

    auto& shown = ShownOffers.MutableValue();
    // A later entry for the same offer replaces an earlier one.
    for (auto& e : Or(profile.watched_time))
        if (e.name) shown.Set(*e.name, e.time);
}

UserProgress::~UserProgress() {
    // Both globals are cleared only if they still point at this object, so destroying one progress
    // does not unhook another that is current.
    if (CoreData::BasicUserProgress() == _state.get()) CoreData::SetBasicUserProgress(nullptr);
    if (Installed() == this) Installed() = nullptr;
}

std::unique_ptr<UserProgress> UserProgress::CreateFromService() {
    // Going through JSON gives an independent copy, so the mirror shares no data with the
    // service's live profile.
    Backend::Profile copy = Backend::ProfileFromJson(Backend::ToJson(LocalService::ProfileService()));
    return std::make_unique<UserProgress>(copy);
}

void UserProgress::Install(std::unique_ptr<UserProgress> progress) {
    // The old progress is destroyed by this assignment, and its destructor clears both globals.
    // They must be set after it, or the destructor's work and the new values would be mixed up.
    // Passing null uninstalls the current progress and leaves both globals null.
    Owned() = std::move(progress);
    Installed() = Owned().get();
    CoreData::SetBasicUserProgress(Owned() ? Owned()->_state.get() : nullptr);
}

// Null until Install has been called with a progress, and again after that progress is gone.
UserProgress* UserProgress::Instance() { return Installed(); }

ProgressHooks& UserProgress::Hooks() {
    // One set of hooks shared by all instances. A hook may be unset, so test it before calling it.
    static ProgressHooks hooks;
    return hooks;
}

void UserProgress::BuildNotifiers() {
    _hintsNotifier = std::make_shared<Zelv::HintsNotifier>(*this);
    _starRoadNotifier = std::make_shared<Zelv::StarRoadNotifier>(*this);
    // The mission notifiers are made first because the location and global notifiers below are put
    // together from them.
    for (auto& [id, mission] : GameMissionsManager::Instance().AllGameMissions())
        _missionsNotifiers.Set(id, std::make_shared<Zelv::MissionNotifier>(*this, mission));
    for (auto& [id, location] : GameLocationsManager::Instance().AllGameLocations()) {
        // The lambda gets its own copy of the pointer, so it does not depend on the loop's
        // reference still being valid when it runs.
        LocationPtr loc = location;
        _biomNotifiers.Set(id, std::make_shared<CompositeNotifier>([this, loc] {
            std::vector<NotifierPtr> deps;
            for (auto& m : loc->CompanyMissions)
                if (m)
                    if (auto* n = _missionsNotifiers.Find(m->ID())) deps.push_back(*n);
            return deps;
        }));
    }
    _globalMissionsNotifier = std::make_shared<CompositeNotifier>([this] {
        std::vector<NotifierPtr> deps;
        for (auto& [id, n] : _missionsNotifiers) deps.push_back(n);
        return deps;
    });
    std::map<RoverPartCategories, std::vector<NotifierPtr>> byCategory;
    std::vector<NotifierPtr> all;
    // One notifier per part is filed under its id, its category and the overall list, so the three
    // views share the same object.
    for (auto& part : RoverPartsManager::Instance().GetAllParts(false)) {
        auto n = std::make_shared<Zelv::PartNotifier>(*this, part);
        _partsNotifiers[part->ID()] = n;
        byCategory[part->PartCategory].push_back(n);
        all.push_back(n);
    }
    for (auto& [category, name] : engine::EnumValues<RoverPartCategories>()) {
        if (category == RoverPartCategories::None) continue;
        // A category without parts gets a composite with an empty list, because operator[] creates
        // the missing entry; a lookup for a category other than None therefore finds a notifier.
        _partCategoriesNotifiers[category] = std::make_shared<CompositeNotifier>(byCategory[category]);
    }
    _globalPartsNotifier = std::make_shared<CompositeNotifier>(all);
}

// ---- queries ---------------------------------------------------------------------------------

std::shared_ptr<UserMission> UserProgress::CurrentMission() const {
    // Null outside the campaign; without the hook the game counts as being in it. Null also when
    // the active mission has no progress entry.
    if (Hooks().isCampaign && !Hooks().isCampaign()) return nullptr;
    auto* m = CompanyMissions.Value().Find(ActiveCompanyMissionID.Value());
    return m ? *m : nullptr;
}

// Tests for one fixed mission id and does not count the entries.
bool UserProgress::HasFirstMissionOnly() const { return !CompanyMissions.Value().Contains(std::string_view("l1_m2")); }

engine::rx::ReadOnlyReactiveProperty<int32_t> UserProgress::CollectedStars() const {
    auto sum = [](const MissionMap& m) {
        int32_t s = 0;
        for (auto& [id, mission] : m) s += mission->Stars;
        return s;
    };
    // Derived from the mission map: the sum is taken once for the starting value and again when
    // the map notifies. Since missions are changed in place, code that alters stars must call
    // ForceNotify or this value goes stale.
    return CompanyMissions.Select(sum).ToReadOnlyReactiveProperty(sum(CompanyMissions.Value()));
}

int32_t UserProgress::CollectedStarsCount() const {
    int64_t s = 0;
    for (auto& [id, m] : CompanyMissions.Value()) s += m->Stars;
    // Summed in 64 bits and held between 0 and INT32_MAX, so odd saved star values cannot overflow
    // the result.
    return static_cast<int32_t>(std::clamp<int64_t>(s, 0, INT32_MAX));
}

// Having a progress entry is what "unlocked" means here; stars and completion play no part.
bool UserProgress::IsMissionUnlocked(std::string_view missionId) const { return CompanyMissions.Value().Contains(missionId); }

bool UserProgress::IsLocationUnlocked(std::string_view locationId) const {
    // One unlocked mission is enough to unlock its location.
    for (auto& [id, m] : CompanyMissions.Value())
        if (m->Location && m->Location->ID() == locationId) return true;
    return false;
}

bool UserProgress::IsNextMissionOnUnlockedLocation() const {
    auto next = GameLocationsManager::Instance().GetNextMission(ActiveCompanyMissionID.Value());
    if (!next) return false;
    auto loc = next->GetLocationConfig();
    return loc && IsLocationUnlocked(loc->ID());
}

std::string UserProgress::GetNextMission() const {
    auto next = GameLocationsManager::Instance().GetNextMission(ActiveCompanyMissionID.Value());
    std::string id = next ? next->ID() : std::string();
    // Raises both when there is no next mission and when it is still locked. The text ends with
    // the next mission's id, which is left blank in the first case.
    if (!next || !IsMissionUnlocked(id)) throw DataError("UserProgress.GetNextMission: Incorrect next mission after " + id);
    return id;
}

int32_t UserProgress::GetLocationEarnedStars(const GameLocationDataItem& location) const {
    int32_t s = 0;
    for (auto& [id, m] : CompanyMissions.Value())
        if (m->Location && m->Location->ID() == location.ID()) s += m->Stars;
    return s;
}

bool UserProgress::IsAllLocationMissionsComplete(const GameLocationDataItem& location) const {
    for (auto& mission : location.CompanyMissions) {
        if (!mission) continue;
        auto* m = CompanyMissions.Value().Find(mission->ID());
        if (m && !(*m)->IsCompleted) return false;
    }
    return true;
}

bool UserProgress::IsMissionsNew(const std::vector<std::string>& missionIds) const {
    for (auto& id : missionIds) {
        auto* m = CompanyMissions.Value().Find(id);
        // New means unlocked, without progress, and not marked as visited. ChangeCompanyMission
        // writes the mark; its presence counts, and its value is not read.
        if (m && !(*m)->HasProgress() && !engine::Preferences::HasKey("MissionVisited" + id)) return true;
    }
    return false;
}

// Returns the shared live object, not a snapshot: changes to it are changes to the mirror.
std::shared_ptr<UserPart> UserProgress::GetRoverPartProgressByID(std::string_view partId) const {
    auto* p = RoverParts.Value().Find(partId);
    return p ? *p : nullptr;
}

bool UserProgress::IsRoverPartOwn(std::string_view partId) const { return RoverParts.Value().Contains(partId); }

bool UserProgress::IsPartUpgradable(std::string_view partId) const {
    auto part = GetRoverPartProgressByID(partId);
    if (!part) return false;
    try {
        // A part whose maximum level cannot be looked up counts as not upgradable, so screens can
        // ask without handling an exception.
        return part->Level.Value() != RoverPartsManager::Instance().PartMaxLevel(partId);
    } catch (const std::exception&) {
        return false;
    }
}

bool UserProgress::IsUpgradeByCardsAvailable(std::string_view partId) const {
    // This test also guarantees that the part exists, so the pointer used in the next step is not
    // null.
    if (!IsPartUpgradable(partId)) return false;
    // Prices belong to the level being reached: a part at level 3 is checked against the price of
    // level 4.
    auto& price = RoverPartsManager::Instance().GetLevelPrice(partId, GetRoverPartProgressByID(partId)->Level.Value() + 1);
    return CardsManager::GetNeededCardsCount(partId, price.Cards) == 0;
}

bool UserProgress::IsUpgradeByCurrenciesAvailable(std::string_view partId) const {
    if (!IsPartUpgradable(partId)) return false;
    auto& price = RoverPartsManager::Instance().GetLevelPrice(partId, GetRoverPartProgressByID(partId)->Level.Value() + 1);
    for (auto& [type, amount] : price.CurrencyItems)
        if (CurrencyManager::GetCurrency(type).RealBalance() < amount) return false;
    return true;
}

bool UserProgress::IsStarResourceGiven(int32_t stars, bool isPremRoad) const {
    return Has(isPremRoad ? OpenedStarsPremRewards.Value() : OpenedStarsRewards.Value(), stars);
}

bool UserProgress::IsNewItemInChest(const ChestItem& item) const {
    if (auto* card = std::get_if<ChestPartCard>(&item)) {
        auto count = PartCardCount(card->ID);
        // New when the cards now held equal those the item added, so the item brought the first
        // ones: 5 held and 5 added is new, 8 held and 5 added is not unless IsNew says so. The
        // test makes sense once the cards have been credited.
        return (count && *count == card->AddedValue) || card->IsNew;
    }
    if (std::holds_alternative<ChestCurrency>(item)) return false;
    if (std::holds_alternative<ChestPilotSkin>(item) || std::holds_alternative<ChestLocation>(item)) return true;
    // An item type added to the variant must be handled above, or it ends here.
    throw DataError("Unhandled item type");
}

std::string UserProgress::GetGarageJSON(const std::vector<Backend::SubclassRoverModelElement>& construction) {
    return LocalService::GetGarageJSON(construction);
}

std::optional<OwnedPartInfo> UserProgress::OwnedPart(std::string_view partId) const {
    auto p = GetRoverPartProgressByID(partId);
    if (!p) return std::nullopt;
    // A copy of the current values; later changes to the part do not show in it.
    return OwnedPartInfo{p->Level.Value(), p->Count.Value(), p->Extra.Value()};
}

std::optional<int32_t> UserProgress::PartCardCount(std::string_view partId) const {
    auto* c = PartCards.Value().Find(partId);
    if (!c) return std::nullopt;
    return (*c)->Value();
}

// A lookup that raises is answered as no cards remaining.
int32_t UserProgress::RemainCardCount(std::string_view partId) const {
    try {
        return LocalService::GetRemainCount(partId);
    } catch (const std::exception&) {
        return 0;
    }
}

// Asked from the service at each call and not mirrored, so a purchase shows without a further
// update here.
bool UserProgress::HasStarPass() const { return LocalService::HasStarPassFlag(); }

std::optional<int64_t> UserProgress::OfferShownTime(std::string_view offerId) const {
    auto* t = ShownOffers.Value().Find(offerId);
    if (!t) return std::nullopt;
    return *t;
}

// ---- applying answers ------------------------------------------------------------------------

void UserProgress::SetStarsBalance() { CurrencyManager::GetCurrency(CurrencyTypes::STARS).SetBalance(CollectedStarsCount(), false); }

// Accepts a partial list: missions not named in it stay untouched, and removal is left to
// AlignWithProfile. Known missions keep their completed flag, new ones take it from the entry.
void UserProgress::SyncMissionProgress(const std::vector<Backend::SubclassMissionProgress>& entries) {
    for (auto& e : entries) {
        if (!e.ID) continue;
        auto& missions = CompanyMissions.MutableValue();
        if (auto* m = missions.Find(*e.ID)) {
            MirrorMission(e, **m, false);
        } else if (auto fresh = MakeMission(*e.ID)) {
            MirrorMission(e, *fresh, true);
            missions.Set(*e.ID, fresh);
            CompanyMissions.ForceNotify();
        }
    }
    // Needed even when no mission was added, because stars and times were changed inside the
    // mission objects, which the map's observers cannot see by themselves.
    CompanyMissions.ForceNotify();
    SetStarsBalance();
}

// Adds and updates parts but does not remove any; AlignWithProfile does the removal before calling
// this.
void UserProgress::ApplyPartsInfo(const std::vector<Backend::SubclassPartInfo>& parts) {
    for (auto& e : parts) {
        if (!e.ID) continue;
        auto& map = RoverParts.MutableValue();
        auto* p = map.Find(*e.ID);
        if (!p) {
            auto item = RoverPartsManager::Instance().GetPartByID(*e.ID);
            if (!item) {
                engine::log::Warningf("UserProgress.ApplyPartsInfo: part {} is not in the catalogue", *e.ID);
                continue;
            }
            // The catalogue's first level and amount are starting values, replaced at once by
            // those of the entry. Level is set last, so an observer of Level already sees the new
            // count and extra flag.
            p = &map.Set(*e.ID, std::make_shared<UserPart>(item, item->FirstLevel(), item->FirstAmount, false));
        }
        (*p)->Count.SetValue(e.count);
        (*p)->Extra.SetValue(e.extra);
        (*p)->Level.SetValue(e.level);
    }
}

void UserProgress::ApplyCardsInfo(const std::vector<Backend::SubclassCardInfo>& cards) {
    for (auto& e : cards) {
        if (!e.ID) continue;
        auto& map = PartCards.MutableValue();
        // Sets the saved total on the existing counter, so its observers stay attached; a
        // replacement object would leave them watching the old one.
        if (auto* c = map.Find(*e.ID)) (*c)->SetValue(e.count);
        else map.Set(*e.ID, std::make_shared<engine::rx::ReactiveProperty<int32_t>>(e.count));
    }
}

void UserProgress::AlignWithProfile(const Backend::Profile& profile) {
    // Missions: the same set as the profile (a reward may open another mission in the mirror).
    bool changed = false;
    {
        auto& missions = CompanyMissions.MutableValue();
        // The map is rebuilt in the profile's order. Known missions are moved over as they are,
        // without copying the entry's values, so an operation that changes those values must
        // mirror them itself, as FinishCompanyMission does.
        MissionMap kept;
        for (auto& e : Or(profile.company_missions)) {
            if (!e.ID || kept.Contains(*e.ID)) continue;
            if (auto* m = missions.Find(*e.ID)) {
                kept.Set(*e.ID, *m);
            } else if (auto fresh = MakeMission(*e.ID)) {
                MirrorMission(e, *fresh, true);
                kept.Set(*e.ID, fresh);
                changed = true;
            }
        }
        // Additions set the flag above; a different size reveals removals. With 3 missions
        // mirrored and 2 of them in the profile, 2 differs from 3 and observers are told.
        if (kept.size() != missions.size()) changed = true;
        missions = std::move(kept);
    }
    // Sent after the whole map is in place, so observers do not see it half built.
    if (changed) CompanyMissions.ForceNotify();

    // Parts and cards: the profile's entries and values.
    {
        auto& parts = RoverParts.MutableValue();
        std::vector<std::string> extra;
        // Finds the parts the profile no longer lists. Taking begin and end from separate Or calls
        // works because each returns a reference to the same list.
        for (auto& [id, p] : parts)
            if (!std::any_of(Or(profile.rover_parts).begin(), Or(profile.rover_parts).end(),
                             [&](const Backend::SubclassPartInfo& e) { return e.ID == id; }))
                extra.push_back(id);
        // The rest is copied into a new map in its old order, so nothing is erased while
        // iterating. The part objects are reused, so their observers stay attached.
        if (!extra.empty()) {
            PartMap kept;
            for (auto& [id, p] : parts)
                if (!Has(extra, id)) kept.Set(id, p);
            parts = std::move(kept);
        }
    }
    ApplyPartsInfo(Or(profile.rover_parts));
    ApplyCardsInfo(Or(profile.part_cards));
    // An unchanged list is not assigned again.
    if (Or(profile.available_pilot_skins) != AvailablePilotSkins.Value())
        AvailablePilotSkins.SetValue(Or(profile.available_pilot_skins));
    UpdateAvailablePartPacks(Or(profile.available_part_packs));
    // Follows the mission step, because the star balance is summed from the mirrored missions.
    SetStarsBalance();
}

namespace {

// Gives through this progress even when another one is the game's current player state.
// Ends the replay recording once the run is committed: the run stands whatever becomes of its
// replay, so a replay that cannot be written is logged and the finish or exit goes on.
void StopReplayAfterCommit(bool store) {
    if (!UserProgress::Hooks().stopReplayRecording) return;
    try {
        UserProgress::Hooks().stopReplayRecording(store);
    } catch (const std::exception& e) {
        engine::log::Errorf("UserProgress: the run's replay was not kept: {}", e.what());
    } catch (...) {
        engine::log::Error("UserProgress: the run's replay was not kept");
    }
}

// The destructor restores the previous state on the way out of an exception too, so a reward that
// raises cannot leave the wrong player state installed.
struct PlayerStateScope {
    IPlayerState* previous;
    explicit PlayerStateScope(IPlayerState& mine) : previous(CoreData::BasicUserProgress()) { CoreData::SetBasicUserProgress(&mine); }
    ~PlayerStateScope() { CoreData::SetBasicUserProgress(previous); }
};

}  // namespace

void UserProgress::ApplyProfileAndResponseReward(const ProfileAndRewardResponse& answer, bool updateBar) {
    {
        PlayerStateScope scope(*_state);
        // Rewards come before the profile on purpose. Giving them adds to the mirror, and aligning
        // then sets the saved totals: with 5 cards held, a reward of 3 makes 8, and the profile
        // sets the same 8. In the other order the reward would be added on top, giving 11.
        // Currency is corrected in a like manner by the caller's wallet.Apply.
        for (auto& reward : answer.profileAndRewardResponse.rewards) {
            CompositeResource bundle = CompositeResource::Parse(reward);
            bundle.Give(updateBar);
        }
    }
    // An answer without a profile leaves the mirror as the rewards made it.
    if (answer.profileAndRewardResponse.profile) AlignWithProfile(*answer.profileAndRewardResponse.profile);
}

// ---- race results ----------------------------------------------------------------------------

ProfileAndRewardResponse UserProgress::FinishCompanyMission(std::string_view missionID, const std::vector<int32_t>& curTimes,
                                                            const CurrencyItem& currency, engine::Vector2 realPosition,
                                                            engine::Vector2 curPosition,
                                                            const std::vector<std::string>& partpackages) {
    std::string id(missionID);
    // Raises before anything is recorded or saved when the mission has no progress entry.
    auto mission = GetProgressOrThrow(id, "FinishCompanyMission");
    if (Hooks().stopScreenRecord) Hooks().stopScreenRecord();

    // The replay is kept for a completed mission beaten faster than its best time.
    bool storeReplay = false;
    // Decided before the service call, since mirroring the answer replaces the best times. With
    // best times of 50 and 47, a last entry of 45 in curTimes keeps the replay, while 47 does not,
    // as the comparison is strict. Without a best time the limit is INT32_MAX.
    if (mission->IsCompleted) {
        int32_t best = mission->BestTimes.empty() ? INT32_MAX : *std::min_element(mission->BestTimes.begin(), mission->BestTimes.end());
        storeReplay = !curTimes.empty() && curTimes.back() < best;
    }
    // Runs parallel to partpackages: the health at an index belongs to the package at that index,
    // so an entry is added even when no health is known.
    std::vector<int32_t> healths;
    for (auto& p : partpackages) {
        std::optional<int32_t> h = Hooks().partHealth ? Hooks().partHealth(p) : std::nullopt;
        healths.push_back(h.value_or(0));  // a package that is not on the rover reports no health
    }

    // Must be taken before the service call, which changes the saved balances that the differences
    // are measured against.
    WalletSettlement wallet;
    ProfileAndRewardResponse answer;
    try {
        answer = LocalService::ProfileFinishCompanyMission(id, curTimes, {currency}, realPosition, curPosition, partpackages, healths);
    } catch (...) {
        // A failed finish still ends the recording, without keeping it, and then passes the error
        // on.
        if (Hooks().stopReplayRecording) Hooks().stopReplayRecording(false);
        throw;
    }
    StopReplayAfterCommit(storeReplay);

    // Set here because mirroring with withCompleted false leaves the flag of a known mission
    // alone.
    mission->IsCompleted = true;
    auto& profile = *answer.profileAndRewardResponse.profile;
    for (auto& e : Or(profile.company_missions)) {
        if (!e.ID) continue;
        auto& missions = CompanyMissions.MutableValue();
        // Known missions get their new stars and times in this loop; the alignment that follows
        // reuses the objects without updating them.
        if (auto* m = missions.Find(*e.ID)) MirrorMission(e, **m, false);
        else if (auto fresh = MakeMission(*e.ID)) {
            MirrorMission(e, *fresh, true);
            missions.Set(*e.ID, fresh);
        }
        CompanyMissions.ForceNotify();
    }
    ApplyProfileAndResponseReward(answer, false);
    wallet.Settled(currency);  // the race credited the run's coins when they were picked up
    // Comes last so that it overrides what giving the rewards did to the running wallet. Example
    // without other rewards: 100 saved, 25 coins picked up and 125 running gives 25 ahead; the
    // service saves 125, settling brings the difference to 0, and the result is 125 instead of
    // 150.
    wallet.Apply(false);
    return answer;
}

void UserProgress::ExitFromCompanyMission(std::string_view missionID, const std::vector<int32_t>& curTimes,
                                          const CurrencyItem& currency, engine::Vector2 curPosition, std::string_view exitType) {
    if (Hooks().stopScreenRecord) Hooks().stopScreenRecord();
    // An ignored run is not sent to the service, so no progress is saved and the wallet is left as
    // it is, but its recording must still be ended and dropped.
    if (IgnoredEndMission(currency.Price, curPosition)) {
        if (Hooks().stopReplayRecording) Hooks().stopReplayRecording(false);
        return;
    }
    std::string id(missionID);
    auto mission = GetProgressOrThrow(id, "ExitFromCompanyMission");
    // An unfinished mission keeps the replay of a run that went further than any before.
    bool storeReplay = !mission->IsCompleted && curPosition.x > mission->BestMileagePosition.x;

    // The replay choice above compares with the old best position, so it has to stay ahead of the
    // mirroring below.
    WalletSettlement wallet;
    try {
        LocalService::ProfileExitFromCompanyMission(id, curTimes, {currency}, curPosition, exitType);
    } catch (...) {
        // As in FinishCompanyMission, the recorder is not left running when the service raises.
        if (Hooks().stopReplayRecording) Hooks().stopReplayRecording(false);
        throw;
    }
    StopReplayAfterCommit(storeReplay);
    // The service call gives no profile here, so the saved entry is read back. If there is none,
    // the mirrored mission stays unchanged.
    if (auto* e = LocalService::TryGetMissionProgress(id)) {
        MirrorMission(*e, *mission, false);
        CompanyMissions.ForceNotify();
    }
    // The coins of the run are already in the running wallet, so they are taken off the difference
    // before it is applied.
    wallet.Settled(currency);
    wallet.Apply(false);
}

// ---- other operations ------------------------------------------------------------------------

std::shared_ptr<UserMission> UserProgress::GetProgressOrThrow(const std::string& id, const char* op) const {
    // The operation's name goes into the message, so the error shows which call met the missing
    // entry.
    auto* m = CompanyMissions.Value().Find(id);
    if (!m) throw Backend::ProfileKeyNotFound(std::string("UserProgress.") + op + ": mission " + id + " has no progress entry");
    return *m;
}

void UserProgress::SaveCompanyRoverConstruction(const std::vector<Backend::SubclassRoverModelElement>& construction) {
    // Compared by their whole texts: equal hashes of different constructions must not drop a change.
    if (GetGarageJSON(Garage_1) == GetGarageJSON(construction)) return;
    auto answer = LocalService::ProfileSaveRoverConstruction(construction);
    // Takes the construction from the answer and not from the argument, so the next comparison is
    // made against what was really saved.
    Garage_1 = Or(answer.Profile->garage_1);
}

void UserProgress::ChangePilotSkin(const std::map<SkinPartClothes, std::string>& pilotSkin) {
    // Holds just the slots to change; a slot missing from the map is not a request to clear it.
    std::vector<std::pair<SkinPartClothes, std::string>> change(pilotSkin.begin(), pilotSkin.end());
    auto answer = LocalService::ProfileChangePilotSkin(change);
    // The service keeps the slots the map leaves out; the mirror shows what is worn.
    PilotSkin.SetValue(SlotsOf(Or(answer.Profile->active_pilot_skin)));
}

void UserProgress::UpgradePart(std::string_view partId) {
    auto part = GetRoverPartProgressByID(partId);
    if (!part) return;
    // Looked up before the upgrade, because afterwards the part's level has moved on and level + 1
    // would name the wrong price. If the lookup raises, the price stays empty and the service call
    // decides whether the upgrade goes through.
    std::optional<CompositeResource> price;
    try {
        price = RoverPartsManager::Instance().GetLevelPrice(partId, part->Level.Value() + 1);
    } catch (const std::exception&) {
    }
    WalletSettlement wallet;
    LocalService::ProfileUpgradePart(partId);
    part->UpLevel();
    // UpLevel makes its own change first, then the saved count and level overwrite it, so the
    // mirror ends on the service's figures.
    if (auto* saved = LocalService::TryGetPartData(partId)) {
        // The saved copies follow the part-amount rule of the game config.
        part->Count.SetValue(saved->count);
        part->Level.SetValue(saved->level);
    }
    // Negative amounts mean a price the running wallet may already have paid. If it has, the
    // difference is cleared; if not, settling changes nothing and Apply alone brings the charge
    // over.
    if (price)
        for (auto& [type, amount] : price->CurrencyItems) wallet.Settled(CurrencyItem(-amount, type));
    wallet.Apply(true);
}

void UserProgress::UpgradePartExtra(std::string_view partId) {
    auto part = GetRoverPartProgressByID(partId);
    if (!part) return;
    std::optional<CurrencyItem> price;
    RoverPartValues values;
    if (RoverPartsManager::Instance().TryGetExtraProperties(partId, values)) price = values.Price;
    WalletSettlement wallet;
    LocalService::ProfileOpenExtraPartProp(partId);
    // The part is unlocked in the mirror only when the saved record says so.
    if (auto* saved = LocalService::TryGetPartData(partId); saved && saved->extra) part->UnlockExtra();
    if (price) wallet.Settled(CurrencyItem(-price->Price, price->CurrencyType));
    wallet.Apply(true);
}

void UserProgress::MakePartSeemed(std::string_view partId, const CurrencyItem& reward) {
    if (Has(SeemedParts.Value(), std::string(partId))) return;
    WalletSettlement wallet;
    auto answer = LocalService::ProfileGetSeemedPartReward(partId, reward);
    // Returns before the part is marked, so its reward can still be claimed once the part is
    // owned.
    if (answer.profileAndRewardResponse.rewards.empty()) return;  // not owned: nothing was given
    SeemedParts.MutableValue().emplace_back(partId);
    wallet.Apply(false);
}

void UserProgress::UseCheckpoint() { LocalService::ProfileUseCheckpoint(); }

void UserProgress::UseCheckpoint(const CurrencyItem& price) {
    WalletSettlement wallet;
    LocalService::ProfileUseCheckpoint(price);
    // Example with a price of 20 already taken by the caller: 100 saved and 80 running gives 20
    // behind. The service saves 80, settling -20 brings the difference to 0, and the result stays
    // 80. Without settling it would drop to 60, charging the price twice.
    wallet.Settled(CurrencyItem(-price.Price, price.CurrencyType));
    wallet.Apply(true);
}

void UserProgress::UseRefuel() { LocalService::ProfileUseRefuel(); }

void UserProgress::RefuseUnearnedStarRoadStage(int32_t stars, bool isPremRoad) const {
    // This test comes first so that asking again for an opened stage is not an error, even if the
    // other conditions no longer hold.
    if (IsStarResourceGiven(stars, isPremRoad)) return;  // answered as a repeat, nothing granted
    // A stage is reached at its exact count: with 12 stars collected, the stage at 12 passes and
    // the one at 15 raises.
    if (stars > CollectedStarsCount())
        throw Backend::ProfileError("UserProgress: the star-road stage at " + std::to_string(stars) + " stars is not reached (" +
                                    std::to_string(CollectedStarsCount()) + " stars collected)");
    if (isPremRoad && !HasStarPass())
        throw Backend::ProfileError("UserProgress: the premium star-road stage at " + std::to_string(stars) +
                                    " stars needs the star pass");
}

ProfileAndRewardResponse UserProgress::GetStarroadReward(int32_t stars) {
    RefuseUnearnedStarRoadStage(stars, false);
    WalletSettlement wallet;
    auto answer = LocalService::ProfileGetStarroadReward(stars);
    // The mirror's list is not updated until the next step, so a hit means the stage was opened
    // earlier. The answer is handed back, but its rewards are not given again and the wallet is
    // not touched.
    if (Has(OpenedStarsRewards.Value(), stars)) return answer;
    OpenedStarsRewards.MutableValue().push_back(stars);
    ApplyProfileAndResponseReward(answer, false);
    UpdateAvailablePartPacks(Or(answer.profileAndRewardResponse.profile->available_part_packs));
    wallet.Apply(false);
    return answer;
}

ProfileAndRewardResponse UserProgress::GetStarroadPremReward(int32_t stars) {
    // Checks the premium list and also asks for the star pass; from there on the steps are those
    // of GetStarroadReward, kept on a separate list so that one star count can be claimed once on
    // each road.
    RefuseUnearnedStarRoadStage(stars, true);
    WalletSettlement wallet;
    auto answer = LocalService::ProfileGetStarroadPremReward(stars);
    if (Has(OpenedStarsPremRewards.Value(), stars)) return answer;
    OpenedStarsPremRewards.MutableValue().push_back(stars);
    ApplyProfileAndResponseReward(answer, false);
    UpdateAvailablePartPacks(Or(answer.profileAndRewardResponse.profile->available_part_packs));
    wallet.Apply(false);
    return answer;
}

ProfileAndRewardResponse UserProgress::GetPartPacksReward(const std::vector<std::string>& packIds, bool free) {
    WalletSettlement wallet;
    auto answer = LocalService::ProfileGetPartPacksReward(packIds, free);
    // Both this and the wallet step ask for the bar to be updated, unlike the star-road rewards.
    ApplyProfileAndResponseReward(answer, true);
    wallet.Apply(true);
    return answer;
}

ProfileAndRewardResponse UserProgress::GetSpecialPartPacksReward(std::string_view packId) {
    // The service grants nothing for special packs, so nothing is charged for them either.
    engine::log::Warningf("UserProgress.GetSpecialPartPacksReward: special pack {} is not sold through the profile", packId);
    return LocalService::ProfileGetSpecialPartPacksReward(packId);
}

void UserProgress::ExchangeCurrency(std::string_view exchangeProductName) {
    WalletSettlement wallet;
    LocalService::ProfileExchangeCurrency(exchangeProductName);
    // Brings the two sides of the exchange over together. If the saved coins fall from 500 to 300
    // while 510 are running, the difference of 10 is kept and the result is 310.
    wallet.Apply(false);
}

void UserProgress::ChangeCompanyMission(std::string_view missionID, const std::function<void()>& callback) {
    std::string id(missionID);
    auto answer = LocalService::ProfileChangeCompanyMission(id);
    ActiveCompanyMissionID.SetValue(id);
    // Marks the mission as visited for IsMissionsNew and saves at once, so it no longer shows as
    // new after a restart.
    engine::Preferences::SetString("MissionVisited" + id, "");
    engine::Preferences::Save();
    SyncMissionProgress(Or(answer.Profile->company_missions));
    // Hints tied to the mission are opened on entering it; OpenHint skips those opened before, so
    // changing back and forth is harmless.
    if (auto* hints = ConstructorHintsManager::Instance().MissionsHints().Find(id))
        for (auto& hint : *hints)
            if (hint) OpenHint(hint->ID());
    Garage_1 = Or(answer.Profile->garage_1);
    // The saved choice has the last word; the requested id stands in when the profile names none.
    ActiveCompanyMissionID.SetValue(answer.Profile->company_mission_selected.value_or(id));
    // Called last, so the callback sees the new mission, progress, hints and garage.
    if (callback) callback();
}

void UserProgress::OpenHint(std::string_view hintId) {
    if (Has(OpenedHints.Value(), std::string(hintId))) return;
    // The service is asked first: if it raises, the hint is not listed as opened and the next call
    // tries again.
    LocalService::ProfileOpenHint(hintId);
    OpenedHints.MutableValue().emplace_back(hintId);
    // The list was extended in place, so its observers have to be told explicitly.
    OpenedHints.ForceNotify();
}

void UserProgress::ViewHint(std::string_view hintId) {
    // Viewed hints are tracked apart from opened ones; viewing a hint does not require it to be in
    // the opened list here.
    if (Has(ViewedHints.Value(), std::string(hintId))) return;
    LocalService::ProfileViewHint(hintId);
    ViewedHints.MutableValue().emplace_back(hintId);
    ViewedHints.ForceNotify();
}

void UserProgress::AddTutorialStep(int32_t step) {
    // A step is recorded once; repeats do not reach the service.
    if (Has(TutorialSteps.Value(), step)) return;
    LocalService::ProfileAddTutorialStep(step);
    TutorialSteps.MutableValue().push_back(step);
}

ProfileAndRewardResponse UserProgress::AdGetDoubleCurrencies(const std::vector<CurrencyItem>& currencies) {
    WalletSettlement wallet;
    auto answer = LocalService::ProfileAdGetDoubleCurrencies(currencies);
    // The rewards in the answer are not given here. The saved balances already hold the credit,
    // and applying the settlement carries it over to the running wallet.
    wallet.Apply(false);
    return answer;
}

ProfileAndRewardResponse UserProgress::GetByteDanceShareReward(const std::vector<CurrencyItem>& currencies) {
    WalletSettlement wallet;
    auto answer = LocalService::ProfileGetByteDanceShareReward(currencies);
    // Works like AdGetDoubleCurrencies, but asks for the currency bar to be updated.
    wallet.Apply(true);
    return answer;
}

void UserProgress::ChangeProfileName(std::string_view name) {
    PlayerName.SetValue(std::string(name));
    // The name is kept in the preferences, not in the service's profile; the constructor reads it
    // back under this same key.
    engine::Preferences::SetString("ProfileName", name);
    engine::Preferences::Save();
}

void UserProgress::MarkOfferAsShowed(std::string_view offerId) {
    // The first time shown is the one that counts: a repeat does not move it, so a period measured
    // from it is not extended.
    if (ShownOffers.Value().Contains(offerId)) return;
    int64_t now = Hooks().realUtcTime ? Hooks().realUtcTime() : DataHooks::RealUtcTime();
    ShownOffers.MutableValue().Set(std::string(offerId), now);
}

void UserProgress::UpdateAvailablePartPacks(const std::vector<Backend::SubclassPartPacks>& packs) {
    auto& map = AvailablePartPacks.MutableValue();
    // The list is replaced as a whole, so packs missing from the answer disappear.
    map.clear();
    for (auto& p : packs)
        if (p.ID) map.Set(*p.ID, p.complete_time);
    // Added last, so the speed pack is present with time 0 even when the profile omits it or lists
    // it with another time.
    map.Set(std::string(PartPacksManager::SPEED_PACK_ID), 0);
}

void UserProgress::UpdateAllInApps(const std::vector<std::string>& inapps) { AllInApps.SetValue(inapps); }

void UserProgress::UpdateADCounter(const Backend::Profile& answer) { ADCounter = answer.ad_counter; }

// ---- flows that the shop and the SDK start ----------------------------------------------------

ProfileAndRewardResponse UserProgress::BuyDailySalesProduct(const Backend::DailySaleItemState& state, int32_t& cardCount) {
    // The flows from here to RedeemGift share four steps: take the settlement, call the service,
    // give the rewards, apply the settlement last. None of them settles a price, so callers must
    // not take it from the running wallet beforehand: the difference would stay negative and the
    // price would be charged twice.
    WalletSettlement wallet;
    auto answer = LocalService::BuyDailySalesProduct(state, cardCount);
    ApplyProfileAndResponseReward(answer, false);
    wallet.Apply(false);
    return answer;
}

ProfileAndRewardResponse UserProgress::BuySportPack() {
    // Taken before the purchase so that Apply carries over both the price and the credits the
    // service saved.
    WalletSettlement wallet;
    auto answer = LocalService::BuySportPack();
    ApplyProfileAndResponseReward(answer, false);
    wallet.Apply(false);
    return answer;
}

ProfileAndRewardResponse UserProgress::ClaimAdSaleReward(const Backend::AdSaleState& state) {
    WalletSettlement wallet;
    auto answer = LocalService::ClaimAdSaleReward(state);
    ApplyProfileAndResponseReward(answer, false);
    // A currency reward counts once, because this replaces the running balance with the saved one
    // plus the earlier difference.
    wallet.Apply(false);
    return answer;
}

ProfileAndRewardResponse UserProgress::GetAgendaReward(int32_t agendaId) {
    WalletSettlement wallet;
    auto answer = LocalService::ProfileGetAgendaReward(agendaId);
    ApplyProfileAndResponseReward(answer, false);
    wallet.Apply(false);
    return answer;
}

ProfileAndRewardResponse UserProgress::GetAgendaGift(int32_t agendaRewardId) {
    WalletSettlement wallet;
    // If the service raises, the function ends here: no reward is given and the running wallet is
    // not touched.
    auto answer = LocalService::ProfileGetAgendaGift(agendaRewardId);
    ApplyProfileAndResponseReward(answer, false);
    wallet.Apply(false);
    return answer;
}

ProfileAndRewardResponse UserProgress::PayStarPass() {
    WalletSettlement wallet;
    // The pass itself is not mirrored; HasStarPass reads the flag from the service.
    auto answer = LocalService::PayStarPass();
    ApplyProfileAndResponseReward(answer, false);
    wallet.Apply(false);
    return answer;
}

ProfileAndRewardResponse UserProgress::ReceiveIAPCurrencyItem(CurrencyTypes type, int32_t count, Backend::ICurrencyChestConfig& config) {
    WalletSettlement wallet;
    // The chest config is handed through to the service; the mirror and running wallet are updated
    // after that call has returned.
    auto answer = LocalService::ReceiveIAPCurrencyItem(type, count, config);
    ApplyProfileAndResponseReward(answer, false);
    wallet.Apply(false);
    return answer;
}

ProfileAndRewardResponse UserProgress::RedeemGift(const CurrencyItem& currency) {
    WalletSettlement wallet;
    auto answer = LocalService::RedeemGift(currency);
    ApplyProfileAndResponseReward(answer, false);
    wallet.Apply(false);
    return answer;
}

// ---- cheat console -----------------------------------------------------------------------------

void UserProgress::SetCurrency(const CurrencyItem& item) {
    // Saved and running balances are set to the same amount, so no difference is carried over and
    // no settlement is needed.
    LocalService::SetCurrency(item);
    CurrencyManager::SetCurrency(item, true);
}

void UserProgress::SetMissionStar(const std::vector<std::pair<std::string, int32_t>>& stars) {
    // Goes through the common sync so that the star total and the observers of the mission map
    // follow the change.
    SyncMissionProgress(LocalService::SetMissionStar(stars));
}

void UserProgress::UnlockMissions(const std::vector<std::string>& missionIds) {
    // Missions new to the mirror are created by the sync, which is what unlocks them for the
    // queries above.
    SyncMissionProgress(LocalService::UnlockMissions(missionIds));
}

void UserProgress::UnlockPart(const std::vector<std::string>& partIds) {
    std::vector<Backend::SubclassPartInfo> parts;
    std::vector<Backend::SubclassCardInfo> cards;
    // The service fills both lists; each must be applied, since owned parts and card counts are
    // mirrored in separate maps.
    LocalService::UnlockParts(partIds, parts, cards);
    ApplyPartsInfo(parts);
    ApplyCardsInfo(cards);
}

// The count replaces the cards held and is not added to them, because ApplyCardsInfo sets totals.
void UserProgress::SetPartCard(std::string_view partId, int32_t count) { ApplyCardsInfo({LocalService::SetCardInfo(partId, count)}); }

void UserProgress::SetPartCards(const std::vector<std::pair<std::string, int32_t>>& cards) {
    ApplyCardsInfo(LocalService::SetCardInfos(cards));
}

void UserProgress::ApplyCurrency(const Backend::SubclassCurrency& walletEntry) {
    auto type = GameCurrency::CurrencyTypesExtension::ToCurrencyTypes(walletEntry.ID.value_or(""));
    // Changes the running wallet without writing to the service, so the entry should be one that
    // is already saved; otherwise the next settlement carries the gap along as a difference.
    CurrencyManager::SetCurrency(CurrencyItem(walletEntry.count, type), true);
}

}  // namespace Zelv::Data
