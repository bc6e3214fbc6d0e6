#pragma once
// The common contract of catalogue items and the item manager base.
#include "data/catalogue/Currency.h"
#include "data/catalogue/OrderedMap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zelv::Backend {
struct SubGameConfig;
}

class CompositeResource;

namespace Zelv::Data::DataItem {

class IGameDataItem {
public:
    virtual ~IGameDataItem() = default;
    virtual std::string ID() const = 0;
    virtual void SetID(std::string id) = 0;
    virtual int32_t InVersion() const = 0;
    virtual void SetInVersion(int32_t v) = 0;
    virtual bool IsViewed() const = 0;
    virtual void SetIsViewed(bool v) = 0;
    virtual float SortPosition() const = 0;
    virtual void SetSortPosition(float v) = 0;
    virtual std::string LocalizationName() const = 0;
    virtual std::string LocalizationCodeAnnotation() const = 0;
    virtual std::string LocalizationCodeFullAnnotation() const = 0;
    // 1 when `other` is null; otherwise the comparison of the sort positions (-1, 0, 1).
    virtual int32_t CompareTo(const IGameDataItem* other) const = 0;
};

// Base of items built in code (part packs).
class GameDataItem : public IGameDataItem {
public:
    std::string _localizationPrefixName = "ITEM_NAME_";
    std::string _localizationPrefixDescription = "ITEM_SHORT_DESCR_";
    std::string _localizationPrefixFullDescription = "ITEM_LONG_DESCR_";

    std::string ID() const override { return _id; }
    void SetID(std::string id) override { _id = std::move(id); }
    int32_t InVersion() const override { return _inVersion; }
    void SetInVersion(int32_t v) override { _inVersion = v; }
    bool IsViewed() const override { return _isViewed; }
    void SetIsViewed(bool v) override { _isViewed = v; }
    float SortPosition() const override { return _sortPosition; }
    void SetSortPosition(float v) override { _sortPosition = v; }
    std::string LocalizationName() const override { return _localizationPrefixName + ID(); }
    std::string LocalizationCodeAnnotation() const override { return _localizationPrefixDescription + ID(); }
    std::string LocalizationCodeFullAnnotation() const override { return _localizationPrefixFullDescription + ID(); }
    int32_t CompareTo(const IGameDataItem* other) const override;

protected:
    const std::string& StoredID() const { return _id; }

private:
    std::string _id;
    int32_t _inVersion = 0;
    bool _isViewed = false;
    float _sortPosition = 0;
};

// Base of every authored item (the entries of the item lists): the same item fields, plus what an
// item list sets.
class GameAssetDataItem : public GameDataItem {
public:
    // The stored id, without any override.
    const std::string& BaseID() const { return GameDataItem::StoredID(); }
    int32_t FirstLevel() const { return _firstLevel; }
    void SetFirstLevel(int32_t v) { _firstLevel = v; }
    void SetItemDirty() {}
    void ForceSetDirty() {}

private:
    int32_t _firstLevel = 0;
};

class GameChestDateItem : public GameAssetDataItem {};

// An in-app product described as an asset. No catalogue of the game fills these.
class PurchaseDataItem : public GameAssetDataItem {
public:
    static constexpr std::string_view BasePurchaseIDPrefix = "com.quellbar.qmv7.";
    static constexpr std::string_view PuchaseIDPrefix = "com.quellbar.qmv7.fake.";

    PurchaseDataItem();

    bool AvailToPurchase = false;
    int32_t _typeOfProduct = 0;
    std::string _title;
    std::string _description;
    std::string _formattedPrice;
    float _floatPrice = -1;
    std::string _currencyCode;
    std::string _icon;
    std::shared_ptr<CompositeResource> _gameResourceCached;
    std::string _labelTag;
    std::vector<std::string> _additionalTags;

    // The stored id behind the product prefix.
    std::string ID() const override;
    // A full id (with the base prefix) is stored without its first 23 characters; anything else as is.
    void SetID(std::string id) override;

    // The localised BUY text while there is no real price, else the store's price text.
    std::string FormattedPrice() const;
    bool HasFalsePrice() const { return _floatPrice <= 0.01f; }
    // The price multiplied by `sale`, with the currency sign of FormattedPrice kept on its side.
    std::string GetFalsePrice(int32_t sale) const;
    // Only logs "##qelto Buy"; real-money purchases go through the SDK facade.
    void Buy(const std::function<void()>& onComplete) const;
};

// A plain record of a currency exchange offer.
struct CurrencyExchangeDataItem {
    std::string _localizationPrefixName;
    std::string _localizationPrefixDescription = "EXCHANGE_SHORT_DESCR_";
    std::string _localizationPrefixFullDescription = "EXCHANGE_LONG_DESCR_";
    std::string ID;
    ::Zelv::GameCurrency::CurrencyItem GameCurrency;  // what the player gets
    ::Zelv::GameCurrency::CurrencyItem BuyCurrency;   // what the player pays
    std::string Title;
    std::string Icon;
    float SortPosition = 0;

    std::string LocalizationName() const { return _localizationPrefixName + ID; }
    std::string LocalizationCodeAnnotation() const { return _localizationPrefixDescription + ID; }
    std::string LocalizationCodeFullAnnotation() const { return _localizationPrefixFullDescription + ID; }
};

// An item list: the authored items of one kind, in list order.
template <class T>
struct DataItemCollection {
    std::vector<std::string> Folder;  // authoring folders; not read at run time
    std::vector<std::shared_ptr<T>> Items;
};

}  // namespace Zelv::Data::DataItem

namespace Zelv::Data {

class IConfigurableByServer {
public:
    virtual ~IConfigurableByServer() = default;
    virtual void ApplyGameConfig(const Backend::SubGameConfig& config) = 0;
};

// A catalogue: items by id, in the order they were added.
class ItemManager : public IConfigurableByServer {
public:
    using ItemPtr = std::shared_ptr<DataItem::IGameDataItem>;

    // Adds under the item's ID; raises DataError "ItemManager.AddGameItem: duplicate items (<id>)".
    virtual void AddGameItem(ItemPtr item);
    // Raises KeyNotFoundError "ItemManager.GetGameItemByID: items not found (<id>)".
    virtual ItemPtr GetGameItem(std::string_view id) const;
    // Ids in insertion order, stably sorted by ascending SortPosition.
    virtual std::vector<std::string> GetAllItemsID() const;
    void ApplyGameConfig(const Backend::SubGameConfig&) override {}
    void Clear() { GameDataItems.clear(); }

    // The item as kind T; an item of another kind is a DataError.
    template <class T>
    std::shared_ptr<T> GetGameItemByID(std::string_view id) const {
        auto item = std::dynamic_pointer_cast<T>(GetGameItem(id));
        if (!item) throw DataError("ItemManager.GetGameItemByID: item (" + std::string(id) + ") is of another kind");
        return item;
    }
    // The item as kind T, or nullptr when absent (or of another kind).
    template <class T>
    std::shared_ptr<T> FindItem(std::string_view id) const {
        auto* p = GameDataItems.Find(id);
        return p ? std::dynamic_pointer_cast<T>(*p) : nullptr;
    }
    bool Contains(std::string_view id) const { return GameDataItems.Contains(id); }
    size_t Count() const { return GameDataItems.size(); }

    OrderedMap<std::string, ItemPtr> GameDataItems;
};

}  // namespace Zelv::Data
