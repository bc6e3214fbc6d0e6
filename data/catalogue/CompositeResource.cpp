/*
 * Builds, combines, compares and pays out bundles of rewards. Both Parse overloads fill the same
 * ordered maps and sets, one from a service record, the other from config text whose ids are
 * translated through the catalogue managers, so parsing a non-empty text needs those catalogues.
 * The operators and merge helpers make new bundles and leave their operands unchanged. Give writes
 * into the player progress and is allowed once per object, guarded by Given. Handle walks the
 * contents in a fixed order, and ToString is built on it through GRStringHandler.
 */
#include "data/catalogue/CompositeResource.h"

#include "data/catalogue/CoreData.h"
#include "data/catalogue/DataErrors.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/PartPacksManager.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/catalogue/SkinsManager.h"
#include "data/catalogue/TextSplit.h"
#include "engine/base/Log.h"

#include <cctype>
#include <charconv>
#include <functional>

using Zelv::Data::DataError;
using Zelv::Data::FormatError;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyTypes;

namespace {

using Zelv::Data::Text::Split;
using Zelv::Data::Text::Trim;



// Compares byte by byte, so it suits the ASCII tokens and enum names it is used for. The cast to
// unsigned char is needed because std::tolower is undefined for negative char values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A whole decimal int32 (leading sign allowed), else FormatError.
int32_t ParseInt32(std::string_view s) {
    std::string_view digits = s;
    // std::from_chars accepts a minus sign but not a plus sign, so a leading plus is removed by
    // hand.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int32_t v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // The end pointer check refuses trailing text: "12x" parses as 12 but stops before the x. A
    // value beyond int32, such as 3000000000, is refused through ec.
    if (digits.empty() || ec != std::errc{} || ptr != digits.data() + digits.size())
        throw FormatError("Input string was not in a correct format: \"" + std::string(s) + "\"");
    return v;
}

// A substring test: the token may stand anywhere in the name, not just at its start.
bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

}  // namespace

CompositeResource::CompositeResource(std::string id_, CurrencyMap currencyItems, CardMap roverPartCards,
                                     CardMap roverPartCardsOver, IdSet missions, IdSet pilotSkins, IdSet partPacks,
                                     int32_t cards, int32_t stars)
    : id(std::move(id_)),
      CurrencyItems(std::move(currencyItems)),
      RoverPartCards(std::move(roverPartCards)),
      RoverPartCardsOver(std::move(roverPartCardsOver)),
      Missions(std::move(missions)),
      PilotSkins(std::move(pilotSkins)),
      PartPacks(std::move(partPacks)),
      Cards(cards),
      Stars(stars) {}

CompositeResource CompositeResource::Parse(const Zelv::Backend::Reward& reward, const LogFail&) {
    // True only for a list that is present and empty; an absent list does not count.
    auto emptyList = [](const auto& list) { return list.has_value() && list->empty(); };
    // A record with zero counts and all six lists present but empty gives a default bundle. Its ID
    // is not copied, so ID() then answers "asis".
    if (reward.cards == 0 && reward.stars == 0 && emptyList(reward.currencies) && emptyList(reward.missions) &&
        emptyList(reward.part_cards) && emptyList(reward.pilot_skins) && emptyList(reward.part_cards_over) &&
        emptyList(reward.part_packs))
        return CompositeResource();

    CompositeResource r;
    r.id = reward.ID.value_or("");
    if (reward.currencies)
        for (auto& c : *reward.currencies) {
            if (!c.ID) continue;
            // A currency name that matches no CurrencyTypes member is skipped without a message;
            // letter case does not matter.
            if (auto type = engine::TableOf<CurrencyTypes>().ParseIgnoreCase(*c.ID)) r.CurrencyItems.Set(*type, c.count);
        }
    if (reward.part_cards)
        for (auto& c : *reward.part_cards)
            if (c.ID) r.RoverPartCards.Set(*c.ID, c.count);
    if (reward.part_cards_over)
        for (auto& c : *reward.part_cards_over)
            if (c.ID) r.RoverPartCardsOver.Set(*c.ID, c.count);
    if (reward.missions)
        for (auto& m : *reward.missions) r.Missions.Add(m);
    if (reward.pilot_skins)
        for (auto& s : *reward.pilot_skins) r.PilotSkins.Add(s);
    if (reward.part_packs)
        for (auto& p : *reward.part_packs) r.PartPacks.Add(p);
    r.Cards = reward.cards;
    r.Stars = reward.stars;
    return r;
}

CompositeResource CompositeResource::Parse(std::string_view s, const LogFail& logFailIn) {
    CompositeResource r;
    // Empty text returns before any catalogue is touched.
    if (s.empty()) return r;
    LogFail logFail = logFailIn ? logFailIn : LogFail([](const std::string& m) { engine::log::Warning(m); });

    auto& parts = Zelv::Data::RoverPartsManager::Instance();
    // The amount rule of cards and currencies: one whole number, no range.
    auto amountOf = [&](const std::vector<std::string_view>& pieces, const std::string& name) -> std::optional<int32_t> {
        // Returning nullopt makes the callers below store nothing for this entry, while parsing
        // goes on with the next one.
        if (pieces.size() < 2) {
            logFail("Missing reward amount value for " + name);
            return std::nullopt;
        }
        auto amount = pieces[1];
        // A range such as "5-10" splits into two pieces and is reported to logFail. Text that
        // passes this test but is no whole number raises FormatError in ParseInt32 and ends the
        // whole parse.
        if (Split(amount, '-', true).size() != 1) {
            logFail("Invalid reward amount (" + std::string(amount) + ") value for " + name);
            return std::nullopt;
        }
        return ParseInt32(amount);
    };

    for (auto rawEntry : Split(s, ';', true)) {
        auto entry = Trim(rawEntry);
        auto pieces = Split(entry, ' ', true);
        // One piece is allowed because missions, skins and part packs carry no amount. Entries
        // with three or more pieces are skipped without a message.
        if (pieces.empty() || pieces.size() > 2) continue;
        std::string name(pieces[0]);

        if (Contains(name, CompositeResourceTokens::PartCards)) {
            // The id is resolved before the amount is looked at, so a name the catalogue rejects
            // is noticed even when the amount is missing.
            std::string partId = parts.PickupCardToPart(name);
            if (auto n = amountOf(pieces, name)) r.RoverPartCards.Set(partId, *n);
        }
        // "co_" does not contain "c_", so this prefix alone does not trigger the plain card branch
        // above.
        if (Contains(name, CompositeResourceTokens::PartCardsOver)) {
            // Cuts the three characters of "co_" and puts the part prefix in front:
            // "co_terra_wheel_basic" becomes the prefix followed by "terra_wheel_basic". The
            // result is checked against the catalogue because it is assembled here, not looked up.
            std::string derived = std::string(Zelv::Data::RoverPartsManager::PrefixRoverPart) + (name.size() > 3 ? name.substr(3) : "");
            if (!parts.Contains(derived))
                throw DataError("Failed to convert configId id to RoverPart id: configId " + name + ", id " + derived);
            if (auto n = amountOf(pieces, name)) r.RoverPartCardsOver.Set(derived, *n);
        }
        if (Contains(name, CompositeResourceTokens::Mission))
            r.Missions.Add(Zelv::Data::GameMissionsManager::Instance().PickupConfMissionToMission(name));
        if (Contains(name, CompositeResourceTokens::PilotSkin))
            r.PilotSkins.Add(Zelv::Data::SkinsManager::Instance().PickupConfSkinToSkin(name));
        if (Contains(name, CompositeResourceTokens::PartPack))
            r.PartPacks.Add(Zelv::Data::PartPacksManager::Instance().PickupConfPartPackToPartPack(name));

        bool currencyMatched = false;
        for (auto& [type, member] : engine::EnumValues<CurrencyTypes>()) {
            // The name must be exactly "r_" plus a member name, ignoring case. For "r_coins" the
            // length is 7, which fits a five-letter member, and the remainder "coins" is then
            // compared.
            if (name.size() == member.size() + 2 && EqualsIgnoreCase(name.substr(0, 2), CompositeResourceTokens::Resources) &&
                EqualsIgnoreCase(std::string_view(name).substr(2), member)) {
                // Set before the amount is read, so an entry with a known currency but a refused
                // amount also skips the card and star checks.
                currencyMatched = true;
                if (auto n = amountOf(pieces, name)) r.CurrencyItems.Set(type, *n);
            }
        }
        if (currencyMatched) continue;

        // The whole name must match here. Unlike amountOf there is no range test, so "cards 5-10"
        // raises FormatError instead of going to logFail.
        if (EqualsIgnoreCase(name, CompositeResourceTokens::Cards)) {
            if (pieces.size() < 2)
                logFail("Missing reward amount value for " + name);
            else
                r.Cards = ParseInt32(pieces[1]);
        }
        if (EqualsIgnoreCase(name, CompositeResourceTokens::Stars)) {
            if (pieces.size() < 2)
                logFail("Missing reward amount value for " + name);
            else
                r.Stars = ParseInt32(pieces[1]);
        }
    }
    return r;
}

// Takes the front entry even if its amount is 0, whereas ResourceAmount passes over zero amounts.
std::optional<CurrencyItem> CompositeResource::FirstCurrency() const {
    if (CurrencyItems.empty()) return std::nullopt;
    auto& [type, amount] = CurrencyItems.front();
    return CurrencyItem(amount, type);
}

int32_t CompositeResource::ResourceAmount() const {
    for (auto& [type, amount] : CurrencyItems)
        if (amount != 0) return amount;
    return 0;
}

namespace {
// Entries with amount 0 count as absent here, so a map of zeros is treated like an empty one.
bool AllZero(const CompositeResource::CardMap& m) {
    for (auto& [k, v] : m)
        if (v != 0) return false;
    return true;
}
}  // namespace

// Needs at least one non-zero currency, so an empty bundle answers false.
bool CompositeResource::IsOnlyCurrency() const {
    bool someCurrency = false;
    for (auto& [type, amount] : CurrencyItems)
        if (amount != 0) someCurrency = true;
    return someCurrency && AllZero(RoverPartCards) && AllZero(RoverPartCardsOver) && Missions.empty() &&
           PilotSkins.empty() && PartPacks.empty() && Cards == 0 && Stars == 0;
}

bool CompositeResource::IsEmpty() const {
    for (auto& [type, amount] : CurrencyItems)
        if (amount != 0) return false;
    return AllZero(RoverPartCards) && AllZero(RoverPartCardsOver) && Missions.empty() && PilotSkins.empty() &&
           PartPacks.empty() && Cards == 0 && Stars == 0;
}

CompositeResource::IdSet CompositeResource::Locations() const {
    IdSet out;
    auto& locations = Zelv::Data::GameLocationsManager::Instance();
    for (auto& m : Missions)
        if (auto loc = locations.GetLocationByMissionID(m)) out.Add(loc->ID());
    return out;
}

// Looks at the first mission only. No mission, or one that no location lists, raises DataError,
// whereas Locations() simply leaves such missions out.
std::string CompositeResource::Location() const {
    if (Missions.empty()) throw DataError("CompositeResource.Location: the bundle holds no mission");
    auto loc = Zelv::Data::GameLocationsManager::Instance().GetLocationByMissionID(Missions.front());
    if (!loc) throw DataError("CompositeResource.Location: no location lists mission " + Missions.front());
    return loc->ID();
}

// Adds amounts key by key, relying on operator[] to start a new key at 0: {a: 5} and {a: 3, b: 2}
// give {a: 8, b: 2}.
CompositeResource::CardMap CompositeResource::MergeDictionaries(const CardMap& a, const CardMap& b) {
    CardMap out = a;
    for (auto& [k, v] : b) out[k] += v;
    return out;
}
CompositeResource::CurrencyMap CompositeResource::MergeDictionaries(const CurrencyMap& a, const CurrencyMap& b) {
    CurrencyMap out = a;
    for (auto& [k, v] : b) out[k] += v;
    return out;
}
CompositeResource::IdSet CompositeResource::MergeHashSets(const IdSet& a, const IdSet& b) {
    IdSet out = a;
    for (auto& k : b) out.Add(k);
    return out;
}

// The sum gets an empty id, since neither operand's id would describe it, and starts with Given
// false even if an operand was already given.
CompositeResource operator+(const CompositeResource& r1, const CompositeResource& r2) {
    return CompositeResource("", CompositeResource::MergeDictionaries(r1.CurrencyItems, r2.CurrencyItems),
                             CompositeResource::MergeDictionaries(r1.RoverPartCards, r2.RoverPartCards),
                             CompositeResource::MergeDictionaries(r1.RoverPartCardsOver, r2.RoverPartCardsOver),
                             CompositeResource::MergeHashSets(r1.Missions, r2.Missions),
                             CompositeResource::MergeHashSets(r1.PilotSkins, r2.PilotSkins),
                             CompositeResource::MergeHashSets(r1.PartPacks, r2.PartPacks), r1.Cards + r2.Cards,
                             r1.Stars + r2.Stars);
}

CompositeResource operator*(const CompositeResource& base, int32_t multiplier) {
    // Returns a bundle without entries instead of entries with amount 0. Equals tells the two
    // apart, so this keeps a product by 0 equal to a default bundle.
    if (multiplier == 0) return CompositeResource();
    // Only amounts scale. Missions, pilot skins, part packs and the id are not carried over, even
    // when the multiplier is 1.
    CompositeResource r;
    for (auto& [k, v] : base.CurrencyItems) r.CurrencyItems.Set(k, v * multiplier);
    for (auto& [k, v] : base.RoverPartCards) r.RoverPartCards.Set(k, v * multiplier);
    for (auto& [k, v] : base.RoverPartCardsOver) r.RoverPartCardsOver.Set(k, v * multiplier);
    r.Cards = base.Cards * multiplier;
    r.Stars = base.Stars * multiplier;
    return r;
}

namespace {
// Ignores entry order. With equal sizes, finding each key of a in b with the same value is enough.
// A key with amount 0 differs from a missing key, so two bundles can both be IsEmpty and yet not
// be equal.
template <class M>
bool DictionaryEqual(const M& a, const M& b) {
    if (a.size() != b.size()) return false;
    for (auto& [k, v] : a) {
        auto* o = b.Find(k);
        if (!o || *o != v) return false;
    }
    return true;
}
}  // namespace

bool CompositeResource::Equals(const CompositeResource& o) const {
    return DictionaryEqual(CurrencyItems, o.CurrencyItems) && DictionaryEqual(RoverPartCards, o.RoverPartCards) &&
           DictionaryEqual(RoverPartCardsOver, o.RoverPartCardsOver) && Missions.SetEquals(o.Missions) &&
           PilotSkins.SetEquals(o.PilotSkins) && PartPacks.SetEquals(o.PartPacks) && Cards == o.Cards &&
           Stars == o.Stars;
}

// Uses only sums and set sizes, which do not depend on entry order, so bundles that are Equal hash
// alike. Different bundles may collide: {a: 2, b: 3} and {a: 5} both contribute 5. A new field in
// Equals can be left out here, but a field that Equals ignores must not be added.
size_t CompositeResource::GetHashCode() const {
    auto sum = [](const auto& m) {
        int64_t s = 0;
        for (auto& [k, v] : m) s += v;
        return s;
    };
    int64_t values[] = {sum(CurrencyItems),
                        sum(RoverPartCards),
                        sum(RoverPartCardsOver),
                        static_cast<int64_t>(Missions.size()),
                        static_cast<int64_t>(PilotSkins.size()),
                        static_cast<int64_t>(PartPacks.size()),
                        Cards,
                        Stars};
    size_t h = 17;
    for (auto v : values) h = h * 31 + std::hash<int64_t>{}(v);
    return h;
}

// Adding an empty bundle copies the contents but drops the id and resets Given. Use
// ExtractResources to keep the id.
CompositeResource CompositeResource::Clone() const { return *this + CompositeResource(); }

CompositeResource CompositeResource::ExtractResources() const {
    // Passes ID(), not id, so a bundle with an empty id yields a copy whose id is literally
    // "asis". The copy starts with Given false.
    CompositeResource r(ID(), CurrencyItems, RoverPartCards, RoverPartCardsOver, Missions, PilotSkins, PartPacks, Cards,
                        Stars);
    return r;
}

// Given is left as it is, so clearing a bundle that was given does not allow a second Give.
void CompositeResource::ClearResources() {
    id.clear();
    CurrencyItems.clear();
    RoverPartCards.clear();
    RoverPartCardsOver.clear();
    Missions.clear();
    PilotSkins.clear();
    PartPacks.clear();
    Cards = 0;
    Stars = 0;
}

void CompositeResource::Give(bool updateBar) {
    if (Given) throw DataError("CompositeResource <" + ToString() + "> has already given");
    // Set before anything is added, so if a later step throws, a repeated call cannot add the
    // first items twice.
    Given = true;
    auto* player = Zelv::Data::CoreData::BasicUserProgress();
    if (!player) throw DataError("CompositeResource.Give: there is no player progress");

    for (auto& [type, amount] : CurrencyItems) player->AddCurrency(type, amount, updateBar);

    auto& parts = Zelv::Data::RoverPartsManager::Instance();
    for (auto& [partId, n] : RoverPartCards) {
        // The cards go in whatever the amount, while ownership below is granted only for a
        // positive count.
        player->AddPartCards(partId, n);
        // A part becomes owned through cards it actually receives, as in the saved profile.
        if (n > 0 && !player->IsRoverPartOwn(partId)) {
            auto part = parts.GetGameItemByID(partId);
            player->AddOwnedPart(partId, part->FirstLevel(), part->FirstAmount);
        }
    }

    // The missions the bundle opens get their progress entries, as the profile service gives them.
    for (auto& missionId : Missions)
        if (!player->IsMissionUnlocked(missionId)) player->AddMissionProgress(missionId);
    // Called once after the loop, not per mission, and also when every mission was already
    // unlocked.
    if (!Missions.empty()) player->PublishMissions();

    for (auto& skin : PilotSkins)
        if (!player->HasPilotSkin(skin)) player->AddPilotSkin(skin);
}

// Amounts of 0 are not reported. A bundle holds exact amounts, so min and max are passed as the
// same number. The order of the calls fixes the order of the text from ToString.
void CompositeResource::Handle(ICompositeResourceHandler& handler) const {
    for (auto& [type, amount] : CurrencyItems)
        if (amount != 0) handler.HandleCurrencyItems(type, amount, amount);
    for (auto& [id_, n] : RoverPartCards)
        if (n != 0) handler.HandleRoverPartCards(id_, n, n);
    for (auto& [id_, n] : RoverPartCardsOver)
        if (n != 0) handler.HandleRoverPartCardsOver(id_, n, n);
    for (auto& m : Missions) handler.HandleMission(m);
    for (auto& s : PilotSkins) handler.HandlePilotSkin(s);
    for (auto& p : PartPacks) handler.HandlePartPack(p);
    if (Cards != 0) handler.HandleCards(Cards);
    if (Stars != 0) handler.HandleStars(Stars);
}

std::string CompositeResource::ToString() const { return CompositeResourceSaveToString::SaveToString(*this); }

// ---- debug text

void CompositeResourceSaveToString::GRStringHandler::AppendRewardSplitter() {
    // Writes the separator before each entry but the first, so the text neither starts nor ends
    // with ";".
    if (printedFirstToken) b += CompositeResourceTokens::SplitResources;
    printedFirstToken = true;
}
void CompositeResourceSaveToString::GRStringHandler::AppendRange(int32_t min, int32_t max) {
    b += tokenEnd;
    b += std::to_string(min);
    // Equal bounds print as one number: 5 and 5 give "5", while 5 and 10 give "5-10".
    if (max != min) {
        b += '-';
        b += std::to_string(max);
    }
}
void CompositeResourceSaveToString::GRStringHandler::HandleCurrencyItems(CurrencyTypes type, int32_t min, int32_t max) {
    AppendRewardSplitter();
    // Writes the bare member name without the "r_" that Parse requires, so this text is for
    // reading and not for parsing back.
    b += engine::EnumToString(type);
    AppendRange(min, max);
}
void CompositeResourceSaveToString::GRStringHandler::HandleRoverPartCards(const std::string& part, int32_t min, int32_t max) {
    AppendRewardSplitter();
    b += part;
    AppendRange(min, max);
}
void CompositeResourceSaveToString::GRStringHandler::HandleRoverPartCardsOver(const std::string& part, int32_t min,
                                                                               int32_t max) {
    AppendRewardSplitter();
    b += part;
    AppendRange(min, max);
}
void CompositeResourceSaveToString::GRStringHandler::HandleMission(const std::string& mission) {
    AppendRewardSplitter();
    // Entries without an amount still end with tokenEnd. A bundle with 5 cards of part P and
    // mission M therefore prints as "P 5;M " with a trailing space.
    b += mission + tokenEnd;
}
void CompositeResourceSaveToString::GRStringHandler::HandlePilotSkin(const std::string& skin) {
    AppendRewardSplitter();
    b += skin + tokenEnd;
}
void CompositeResourceSaveToString::GRStringHandler::HandlePartPack(const std::string& pack) {
    AppendRewardSplitter();
    b += pack + tokenEnd;
}
void CompositeResourceSaveToString::GRStringHandler::HandleCards(int32_t count) {
    AppendRewardSplitter();
    b += std::string(CompositeResourceTokens::Cards) + tokenEnd + std::to_string(count);
}
void CompositeResourceSaveToString::GRStringHandler::HandleStars(int32_t count) {
    AppendRewardSplitter();
    b += std::string(CompositeResourceTokens::Stars) + tokenEnd + std::to_string(count);
}

std::string CompositeResourceSaveToString::SaveToString(const CompositeResource& resource) {
    // The handler keeps its text and first-entry flag between calls, so each text needs a fresh
    // one.
    GRStringHandler h;
    resource.Handle(h);
    return h.b;
}
