/*
 * Compares catalogue items by sort position, converts purchase ids and price texts, and keeps
 * items in a map by id. Items enter through AddGameItem, which refuses null and duplicates;
 * GetGameItem reads them back, and GetAllItemsID lists their ids sorted.
 */
#include "data/catalogue/DataItems.h"

#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/CoreData.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

namespace Zelv::Data::DataItem {

namespace {
int32_t CompareSort(float mine, const IGameDataItem* other) {
    if (!other) return 1;
    float theirs = other->SortPosition();
    if (mine < theirs) return -1;
    if (mine > theirs) return 1;
    return 0;
}
}  // namespace

int32_t GameDataItem::CompareTo(const IGameDataItem* other) const { return CompareSort(SortPosition(), other); }

// Replaces the prefixes of the base class; with an empty name prefix LocalizationName returns the
// bare ID().
PurchaseDataItem::PurchaseDataItem() {
    _localizationPrefixName = "";
    _localizationPrefixDescription = "PURCHASE_SHORT_DESCR_";
    _localizationPrefixFullDescription = "PURCHASE_LONG_DESCR_";
}

std::string PurchaseDataItem::ID() const { return std::string(PuchaseIDPrefix) + BaseID(); }

// Undoes ID(), so a full id can be set back without doubling the prefix: PuchaseIDPrefix followed
// by "gems" is stored as "gems".
void PurchaseDataItem::SetID(std::string id) {
    if (id.rfind(BasePurchaseIDPrefix, 0) == 0) {
        // A full id as ID() produces it: drop the product prefix. A base-prefixed id shorter than
        // that prefix has nothing behind it.
        id = id.size() >= PuchaseIDPrefix.size() ? id.substr(PuchaseIDPrefix.size()) : std::string();
    }
    GameAssetDataItem::SetID(std::move(id));
}

std::string PurchaseDataItem::FormattedPrice() const {
    // _floatPrice starts at -1, so an item that never got a price takes this branch.
    if (_floatPrice <= 0.01f) return DataHooks::Localize("BUY");
    return _formattedPrice;
}

// For the text "$4.99", a _floatPrice of 4.99 and a sale of 2 the result is "$9.98".
std::string PurchaseDataItem::GetFalsePrice(int32_t sale) const {
    std::string price = FormattedPrice();
    price.erase(std::remove_if(price.begin(), price.end(), [](char c) { return c == ',' || c == '.'; }), price.end());
    std::string sign;
    int firstSignIndex = -1;
    for (size_t i = 0; i < price.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(price[i]))) {
            // Collected byte by byte in order, so a multi-byte sign such as € comes out whole,
            // along with a space before it.
            if (firstSignIndex < 0) firstSignIndex = static_cast<int>(i);
            sign += price[i];
        }
    }
    double value = static_cast<double>(_floatPrice) * sale;
    std::string number = fmt::format("{:.2f}", value);
    while (!number.empty() && number.back() == '0') number.pop_back();
    // The point stops the removal of zeros: 100.00 becomes "100." and then "100", while 9.50
    // becomes "9.5".
    if (!number.empty() && number.back() == '.') number.pop_back();
    // The sign follows the number when the text starts with a digit ("9 €", "19,99 €").
    if (firstSignIndex > 0) return number + sign;
    return sign + number;
}

void PurchaseDataItem::Buy(const std::function<void()>&) const { engine::log::Info("##qelto Buy"); }

}  // namespace Zelv::Data::DataItem

namespace Zelv::Data {

void ItemManager::AddGameItem(ItemPtr item) {
    if (!item) throw DataError("ItemManager.AddGameItem: null item");
    // The key is fixed here; a later SetID on the item does not move it in the map.
    std::string id = item->ID();
    if (GameDataItems.Contains(id)) throw DataError("ItemManager.AddGameItem: duplicate items (" + id + ")");
    GameDataItems.Insert(id, std::move(item));
}

ItemManager::ItemPtr ItemManager::GetGameItem(std::string_view id) const {
    if (auto* p = GameDataItems.Find(id)) return *p;
    throw KeyNotFoundError("ItemManager.GetGameItemByID: items not found (" + std::string(id) + ")");
}

std::vector<std::string> ItemManager::GetAllItemsID() const {
    // Sorts pointers to the entries, leaving the map itself in insertion order; positions 2, 1, 1
    // for a, b, c give b, c, a.
    std::vector<const std::pair<std::string, ItemPtr>*> order;
    order.reserve(GameDataItems.size());
    for (auto& e : GameDataItems) order.push_back(&e);
    std::stable_sort(order.begin(), order.end(),
                     [](auto* a, auto* b) { return a->second->SortPosition() < b->second->SortPosition(); });
    std::vector<std::string> ids;
    ids.reserve(order.size());
    for (auto* e : order) ids.push_back(e->first);
    return ids;
}

}  // namespace Zelv::Data
