/*
 * Turns a chest's contents into forms the reward windows can show: a chest type from an id, one
 * list of items of mixed kinds, and a text dump. GetAllRewards reads the chest's separate lists
 * and returns copies, so the chest stays unchanged whether or not the items are merged.
 */
#include "rewards/RewardAdapters.h"

#include "engine/base/EnumNames.h"
#include "engine/base/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace Zelv::UI {

// The id is looked up once, on construction, and the adapter keeps the result.
SkinUIAdapter::SkinUIAdapter(std::string_view skinId) : _dataItem(Data::SkinsManager::Instance().GetGameItemByID(skinId)) {}

std::string SkinUIAdapter::ToString() const { return "Zelv.UI.SkinUIAdapter"; }

// Looks for an exact match in a fixed table. An unknown id is logged as an error and shown as a
// Medium chest, so a new chest id needs a row here.
ChestType ChestRewardUIAdapter::GetTypeFromID(std::string_view id) {
    static constexpr std::pair<std::string_view, UI::ChestType> table[] = {
        {SmallCrateID, UI::ChestType::Small},
        {NewFreeBasicPartPackID, UI::ChestType::Small},
        {NewBasicPartPackID, UI::ChestType::Small},
        {MediumCrateID, UI::ChestType::Medium},
        {BigCrateID, UI::ChestType::Big},
        {NewLocationIcePartPackID, UI::ChestType::Big},
        {NewLocationCavePartPackID, UI::ChestType::Big},
        {NewLocationSandPartPackID, UI::ChestType::Big},
        {LocationCardPackChestID, UI::ChestType::LocationCardPack},
        {LocationCardPackChestID_1, UI::ChestType::LocationCardPack},
        {LocationCardPackChestID_2, UI::ChestType::LocationCardPack},
        {NoChest, UI::ChestType::AsIs},
        {NewStarterPartPackID, UI::ChestType::AsIs},
        {SporterPartPackID, UI::ChestType::AsIs},
    };
    for (const auto& [known, type] : table)
        if (known == id) return type;
    engine::log::Error("Unhandled chest id as " + std::string(id) + ". Using Medium Chest as Fallback");
    return UI::ChestType::Medium;
}

// Both modes return currencies, skins, locations and then parts. Squashing merges currencies of
// one type and parts with one ID; skins and locations are copied as they are, repeats included.
std::vector<RewardUIItem> ChestRewardUIAdapter::GetAllRewards(bool isSquashed) const {
    std::vector<RewardUIItem> out;
    if (!isSquashed) {
        for (const auto& c : CurrencyRewards) out.emplace_back(c);
        for (const auto& s : SkinsInfo) out.emplace_back(s);
        for (const auto& l : LocationInfo) out.emplace_back(l);
        for (const auto& p : PartRewards) out.emplace_back(p);
        return out;
    }
    // Groups stay in the order in which each type first appears. For one currency, 50 with 100
    // before and 30 with 150 before become 80 with 100 before.
    std::vector<CurrencyUIAdapter> currencies;
    for (const auto& c : CurrencyRewards) {
        auto same = std::find_if(currencies.begin(), currencies.end(), [&](const CurrencyUIAdapter& g) {
            return g.CurrencyData.CurrencyType == c.CurrencyData.CurrencyType;
        });
        if (same == currencies.end()) {
            // Starts from a fresh adapter and sets just these fields; others keep their defaults
            // instead of being copied from the first entry.
            CurrencyUIAdapter g;
            g.CurrencyData = GameCurrency::CurrencyItem(c.CurrencyData.Price, c.CurrencyData.CurrencyType);
            g.ValueBeforeAdding = c.ValueBeforeAdding;
            currencies.push_back(g);
        } else {
            same->CurrencyData.Price += c.CurrencyData.Price;
            // The smallest value is kept so that the merged reward counts from the balance before
            // the first gain, whichever entry comes first.
            same->ValueBeforeAdding = std::min(same->ValueBeforeAdding, c.ValueBeforeAdding);
        }
    }
    std::vector<PartCardUIAdapter> parts;
    for (const auto& p : PartRewards) {
        // Parts merge by ID, with added and extra amounts summed separately: 3 added with 10
        // before and 2 added with 13 before give 5 added with 10 before.
        auto same = std::find_if(parts.begin(), parts.end(), [&](const PartCardUIAdapter& g) { return g.ID == p.ID; });
        if (same == parts.end()) {
            PartCardUIAdapter g;
            g.ID = p.ID;
            g.AddedValue = p.AddedValue;
            g.ExtraValue = p.ExtraValue;
            g.ValueBeforeAdding = p.ValueBeforeAdding;
            parts.push_back(std::move(g));
        } else {
            same->AddedValue += p.AddedValue;
            same->ExtraValue += p.ExtraValue;
            same->ValueBeforeAdding = std::min(same->ValueBeforeAdding, p.ValueBeforeAdding);
        }
    }
    // The merged entries are local and can be moved out; skins and locations belong to the chest
    // and are copied.
    for (auto& c : currencies) out.emplace_back(std::move(c));
    for (const auto& s : SkinsInfo) out.emplace_back(s);
    for (const auto& l : LocationInfo) out.emplace_back(l);
    for (auto& p : parts) out.emplace_back(std::move(p));
    return out;
}

// Writes one line per entry from the unmerged lists, so a part that came twice appears twice. The
// headings are written even when a list is empty.
std::string ChestRewardUIAdapter::ToString() const {
    std::string s = "Parts: \n";
    for (const auto& p : PartRewards) s += fmt::format("{0} add:{1} before:{2} ext:{3}\n", p.ID, p.AddedValue, p.ValueBeforeAdding, p.ExtraValue);
    s += "Currencies: \n";
    for (const auto& c : CurrencyRewards)
        s += fmt::format("{0} add:{1} before:{2}\n", engine::EnumToString(c.CurrencyData.CurrencyType), c.CurrencyData.Price,
                         c.ValueBeforeAdding);
    s += "Skins: \n";
    for (const auto& k : SkinsInfo) {
        // A skin's text is a fixed type name, so these lines tell how many skins there are, not
        // which.
        s += k.ToString();
        s += '\n';
    }
    return s;
}

}  // namespace Zelv::UI
