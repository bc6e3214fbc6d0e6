#pragma once
// The bundle of things a reward gives or a price asks: currencies, part cards, missions, pilot
// skins, part packs, a card count and a star count. Built from a profile-service Reward record or
// from a reward text of the game config.
#include "data/catalogue/Currency.h"
#include "data/catalogue/OrderedMap.h"
#include "data/catalogue/RewardRecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Constants of the reward-text grammar.
struct CompositeResourceTokens {
    static constexpr std::string_view SplitResources = ";";
    static constexpr std::string_view SplitTokens = " ";
    static constexpr std::string_view SplitRange = "-";
    static constexpr std::string_view Resources = "r_";
    static constexpr std::string_view PartCards = "c_";
    static constexpr std::string_view PartCardsOver = "co_";
    static constexpr std::string_view Cards = "cards";
    static constexpr std::string_view Stars = "stars";
    static constexpr std::string_view Mission = "m_";
    static constexpr std::string_view PilotSkin = "ps_";
    static constexpr std::string_view PartPack = "pp_";
    static constexpr std::string_view LV = "lvl_";
};

class ICompositeResourceHandler {
public:
    virtual ~ICompositeResourceHandler() = default;
    virtual void HandleCurrencyItems(Zelv::GameCurrency::CurrencyTypes currencyTypes, int32_t min, int32_t max) = 0;
    virtual void HandleRoverPartCards(const std::string& roverPartCards, int32_t min, int32_t max) = 0;
    virtual void HandleRoverPartCardsOver(const std::string& roverPartCards, int32_t min, int32_t max) = 0;
    virtual void HandleMission(const std::string& mission) = 0;
    virtual void HandlePilotSkin(const std::string& pilotSkin) = 0;
    virtual void HandlePartPack(const std::string& partPack) = 0;
    virtual void HandleCards(int32_t count) = 0;
    virtual void HandleStars(int32_t count) = 0;
};

class CompositeResource {
public:
    using CurrencyMap = Zelv::Data::OrderedMap<Zelv::GameCurrency::CurrencyTypes, int32_t>;
    using CardMap = Zelv::Data::OrderedMap<std::string, int32_t>;
    using IdSet = Zelv::Data::OrderedSet<std::string>;
    using LogFail = std::function<void(const std::string&)>;

    CompositeResource() = default;
    CompositeResource(std::string id, CurrencyMap currencyItems, CardMap roverPartCards, CardMap roverPartCardsOver,
                      IdSet missions, IdSet pilotSkins, IdSet partPacks, int32_t cards, int32_t stars);

    // "asis" when the id is empty.
    std::string ID() const { return id.empty() ? std::string("asis") : id; }

    std::string id;
    CurrencyMap CurrencyItems;
    CardMap RoverPartCards;
    CardMap RoverPartCardsOver;
    IdSet Missions;
    IdSet PilotSkins;
    IdSet PartPacks;
    int32_t Cards = 0;
    int32_t Stars = 0;
    bool Given = false;

    // A profile-service record. `logFail` is not used on this path (kept for symmetry).
    static CompositeResource Parse(const Zelv::Backend::Reward& reward, const LogFail& logFail = {});
    // A reward text ("r_coins 100;c_terra_wheel_basic 5"). Problems of an entry go to `logFail`
    // (default: the warning log) and drop the entry. An id that names nothing in the catalogues
    // raises DataError; an amount that is not a whole number raises FormatError.
    static CompositeResource Parse(std::string_view s, const LogFail& logFail = {});

    std::optional<Zelv::GameCurrency::CurrencyItem> FirstCurrency() const;
    int32_t ResourceAmount() const;
    bool IsOnlyCurrency() const;
    bool IsEmpty() const;
    // Location ids of the missions (missions no location lists are left out).
    IdSet Locations() const;
    bool IsLocation() const { return !Locations().empty(); }
    // Location id of the first mission; raises DataError when there is none.
    std::string Location() const;

    friend CompositeResource operator+(const CompositeResource& r1, const CompositeResource& r2);
    friend CompositeResource operator*(const CompositeResource& baseReward, int32_t multiplier);
    // Contents only: the id and Given do not take part.
    bool Equals(const CompositeResource& other) const;
    friend bool operator==(const CompositeResource& a, const CompositeResource& b) { return a.Equals(b); }
    friend bool operator!=(const CompositeResource& a, const CompositeResource& b) { return !a.Equals(b); }
    size_t GetHashCode() const;

    CompositeResource Clone() const;
    CompositeResource ExtractResources() const;
    void ClearResources();

    // Gives the bundle to the player once (in-memory state through the player state and wallet).
    // A second call raises DataError "CompositeResource <text> has already given".
    void Give(bool updateBar);
    void Handle(ICompositeResourceHandler& handler) const;
    std::string ToString() const;

    static CardMap MergeDictionaries(const CardMap& a, const CardMap& b);
    static CurrencyMap MergeDictionaries(const CurrencyMap& a, const CurrencyMap& b);
    static IdSet MergeHashSets(const IdSet& a, const IdSet& b);
};

class CompositeResourceSaveToString {
public:
    class GRStringHandler : public ICompositeResourceHandler {
    public:
        std::string b;
        std::string tokenEnd = " ";
        bool printedFirstToken = false;

        void HandleCurrencyItems(Zelv::GameCurrency::CurrencyTypes currencyTypes, int32_t min, int32_t max) override;
        void HandleRoverPartCards(const std::string& roverPartCards, int32_t min, int32_t max) override;
        void HandleRoverPartCardsOver(const std::string& roverPartCards, int32_t min, int32_t max) override;
        void HandleMission(const std::string& mission) override;
        void HandlePilotSkin(const std::string& pilotSkin) override;
        void HandlePartPack(const std::string& partPack) override;
        void HandleCards(int32_t count) override;
        void HandleStars(int32_t count) override;

    private:
        void AppendRewardSplitter();
        void AppendRange(int32_t min, int32_t max);
    };

    static std::string SaveToString(const CompositeResource& resource);
};
