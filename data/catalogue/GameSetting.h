#pragma once
// Fixed rules of the game, the reward-text readers of the profile service (mission rewards and
// star-road rewards), the part-amount rule and small conversions.
#include "data/catalogue/CatalogueEnums.h"
#include "data/catalogue/Currency.h"
#include "data/catalogue/GameConfig.h"
#include "data/catalogue/OrderedMap.h"
#include "data/catalogue/RewardRecords.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelv::Data {

#define ZELV_APP_CHANNEL(X)                                                                         \
    X(Zuv, 1) X(Google, 2) X(IOSInland, 3) X(IOSOverseas, 4) X(ByteDanceMiniGame, 5) X(Test, 6)      \
    X(WeChat, 7) X(ByteDanceMiniGameIOS, 8) X(OppoMini, 9)
ROVER_NAMED_ENUM(AppChannel, int32_t, ZELV_APP_CHANNEL)

struct GameSetting {
    struct CardProb {
        RarityType Rarity = RarityType::Common;
        float MinProb = 0;
        float MaxProb = 0;
        int32_t MinCount = 0;
        int32_t MaxCount = 0;
        // Uniform from MinCount to MaxCount inclusive (DataHooks::RandomRange).
        int32_t RandomCount() const;
    };

    static constexpr AppChannel CHANNEL = AppChannel::Zuv;
    static const std::map<AppChannel, bool>& IapSetting();
    static void SetIAPIsOn(bool isOn);
    static bool IAPIsOn();

    // Cheat mode: the typed bool preference CheatMode (Brantle::BoolPlayerPref). SetCheatStore
    // replaces that store (tests, tools); Reset goes back to the preference.
    static bool IsCheat();
    static void SetIsCheat(bool value);
    static void SetCheatStore(std::function<bool()> read, std::function<void(bool)> write);
    static int AddCheatModeChangedHandler(std::function<void()> handler);
    static void RemoveCheatModeChangedHandler(int id);
    static void NoticeOnCheatModeChanged();

    static const OrderedMap<RarityType, GameCurrency::CurrencyItem>& SeemPartReward();
    static const GameCurrency::CurrencyItem& GetSeemPartReward(RarityType rarity);
    static const std::vector<CardProb>& CardProbs();
    // The first entry of the rarity; DataError "未找到稀有度配置:<rarity>" when there is none.
    static const CardProb& GetCardProb(RarityType rarity);

    static constexpr int32_t AGENDA_COUNT_EVERY_WEEK = 15;
    static constexpr int32_t AGENDA_RESET_TIME = 604800;
    static constexpr std::string_view AGENDA_OPEN_MISSION = "l1_m5";
    // The short test periods of the desktop editor build, when it is switched on.
    static void SetDesktopEditor(bool on);
    static int32_t AGENDA_CLEAR_MODIFY_TIME();
    static int32_t DAILY_SALE_RESET_TIME();
    static int32_t AD_SALE_RESET_TIME();

    static std::string& IOSExchangeUsersUrl();  // deployment setting; not read
    static bool& IsExchangedIOSUser();

    static const GameCurrency::CurrencyItem& SportPackCost();
    static const std::vector<std::string>& SportPackParts();
    static const std::map<RarityType, int32_t>& SportPackCardsAfterUnlocked();

    static constexpr int32_t BYTE_DANCE_SHARE_COIN = 30;
    static std::string& BYTE_DANCE_SHARE_TITLE();
    static std::string& BYTE_DANCE_SHARE_TOPICS();
    static std::string& BYTE_DANCE_IAP_CONFIG_URL();  // deployment setting; not read
    static constexpr bool HintValid = true;
    static constexpr bool ReplayValid = true;
    static constexpr bool IsMiniGame = false;

    static bool CanExchange();
    // Cards the sport pack gives for an owned part of this part's rarity; 0 for an unknown part.
    static int32_t GetSportPackPartCardCountAfterUnlock(std::string_view partId);
    static bool SportPackAllClear();
    // The card of one sport pack; nullopt when no sport-pack part can take another card.
    static std::optional<Backend::SubclassCardInfo> RandomSportPackReward();

    static void Reset();  // tests: overrides, cheat store and handlers back to their defaults
};

struct APIExtension {
    // Mission reward texts: ";"-separated "r_coins N" / "r_crystals N" / "r_keycards N" pieces, in text
    // order, not merged. Other pieces are skipped; an amount that is not an integer raises FormatError.
    static std::vector<GameCurrency::CurrencyItem> StringToCurrencies(std::string_view content);
    static std::vector<Backend::SubclassCurrency> StringToSubclassCurrency(std::string_view content);
    static std::vector<Backend::SubclassCurrency> GetFirstWinReward(const Backend::SubMissionsConfig& config);
    static std::vector<Backend::SubclassCurrency> GetThreeStarReward(const Backend::SubMissionsConfig& config);
    // Copies of a part at level `lv`: its config Amount plus every amount-table entry of a level <= lv.
    // KeyNotFoundError for a part the config does not list.
    static int32_t CalculatePartAmount(const Backend::SubGameConfig& config, std::string_view partId, int32_t lv);
    static Backend::SubclassPosition ToSubclassPosition(int32_t x, int32_t y) { return Backend::SubclassPosition{x, y}; }
};

// The star-road reward format: "-"-separated tokens classified by their start (r_, c_, co_, m_, ps_,
// pp_, cards). The profile service reads star-road claims and extra-property prices with it.
Backend::Reward PaseToRewards(std::string_view text);

struct DateTimeExtension {
    // Whole seconds from 1970-01-01 00:00:00 taken in the device's local time zone to `dateTime`:
    // the Unix time plus the device's offset from UTC at the epoch.
    static double TotalSeconds(std::chrono::system_clock::time_point dateTime);
    static double TotalSecondsOfUnixTime(int64_t unixSeconds);
};

}  // namespace Zelv::Data
