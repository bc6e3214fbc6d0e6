#pragma once
// Typed preference keys over the device's key-value preferences (engine::Preferences).
//
// Four families name their keys by enumeration members: the key text is "{0}_{1}" formatted with
// the family's prefix ("#key_" + stored type name + "_") and the member name, so it has two
// underscores before the member: BoolPlayerPref's CheatMode is stored under "#key_Boolean__CheatMode".
//
//   if (BoolPlayerPref::Get(BoolPrefKey::HasPay)) ...
//   IntPlayerPref::Set(IntPrefKey::total_pay_time, n + 1, true);
//
// PlayerPrefTools wraps the raw store and builds the per-mission and per-agenda keys;
// PlayerPrefsHelper stores values as JSON text. Main thread; only the creation of each family's
// instance is locked.
#include "engine/base/EnumNames.h"
#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/services/Json.h"
#include "engine/services/Preferences.h"

#include <map>
#include <string>
#include <string_view>

namespace Brantle {

#define BRANTLE_BOOL_PREF_KEY(X) \
    X(CheatMode, 0) X(AgendaWindowShowDone, 1) X(PayStarPass, 2) X(HasPay, 3) X(ByteDanceShared, 4) X(ShowRateMe, 5)
ROVER_NAMED_ENUM(BoolPrefKey, int, BRANTLE_BOOL_PREF_KEY)

#define BRANTLE_INT_PREF_KEY(X) X(total_pay_amount, 0) X(total_pay_time, 1) X(total_reward_time, 2)
ROVER_NAMED_ENUM(IntPrefKey, int, BRANTLE_INT_PREF_KEY)

#define BRANTLE_STRING_PREF_KEY(X) \
    X(agenda_save_data, 0) X(daily_sales_save_data, 1) X(ad_sales_save_data, 2) X(max_changed_mission_id, 3)
ROVER_NAMED_ENUM(StringPrefKey, int, BRANTLE_STRING_PREF_KEY)

// No float keys yet.
enum class FloatPrefKey : int {};
inline const ::engine::EnumTable<FloatPrefKey>& EnumTableOf(FloatPrefKey) {
    static const ::engine::EnumTable<FloatPrefKey> table{};
    return table;
}

// The generic base of a family: TEnum names the keys, TValue is the stored type, TSubClass is
// the deriving class (one instance per family, made on first use).
template <typename TEnum, typename TValue, typename TSubClass>
class PrefBinding {
public:
    virtual ~PrefBinding() = default;

    // The stored value, or the key's default when absent.
    static TValue Get(TEnum key) { return Instance()._Get(key); }
    // Stores the value; flushes the store when `save`.
    static void Set(TEnum key, const TValue& value, bool save) { Instance()._Set(key, value, save); }
    static bool HasKey(TEnum key) { return Instance()._HasKey(key); }
    static void Delete(TEnum key, bool save) { Instance()._Delete(key, save); }
    static TValue GetDefault(TEnum key) { return Instance().GetDefaultValue(key); }
    static std::string GetKeyName(TEnum key) { return Instance().KeyName(key); }

    TValue _Get(TEnum key) { return HowToGet(KeyName(key), GetDefaultValue(key)); }
    void _Set(TEnum key, const TValue& value, bool save) {
        HowToSet(KeyName(key), value);
        if (save) engine::Preferences::Save();
    }
    bool _HasKey(TEnum key) { return engine::Preferences::HasKey(KeyName(key)); }
    void _Delete(TEnum key, bool save) {
        engine::Preferences::DeleteKey(KeyName(key));
        if (save) engine::Preferences::Save();
    }
    TValue GetDefaultValue(TEnum key) {
        auto it = OverrideValuesDictionary.find(key);
        return it != OverrideValuesDictionary.end() ? it->second : DefaultValue();
    }
    // Sets an override default for one key.
    void AddDefault(TEnum enumValue, const TValue& value) { OverrideValuesDictionary[enumValue] = value; }

    std::string KeyName(TEnum key) {
        // "{0}_{1}" with the prefix (which already ends in "_") and the member's name.
        return Prefix() + "_" + engine::EnumToString(key);
    }

    static TSubClass& Instance() {
        // Made once, thread-safely, on first use.
        static TSubClass* const instance = [] {
            auto* p = new TSubClass();
            static_cast<PrefBinding*>(p)->AddDefaultValues();
            return p;
        }();
        return *instance;
    }

protected:
    virtual TValue DefaultValue() const = 0;
    virtual TValue HowToGet(const std::string& keyName, const TValue& defaultValue) = 0;
    virtual void HowToSet(const std::string& keyName, const TValue& value) = 0;
    // The stored type's name in the prefix ("Boolean", "Int32", "Single", "String").
    virtual std::string_view TypeName() const = 0;
    virtual const std::string& Prefix() {
        if (_prefix.empty()) _prefix = "#key_" + std::string(TypeName()) + "_";
        return _prefix;
    }
    virtual void AddDefaultValues() {}

    std::map<TEnum, TValue> OverrideValuesDictionary;

private:
    std::string _prefix;
};

// Flags stored as the integer 1 or 0; reads true only for exactly 1.
class BoolPlayerPref : public PrefBinding<BoolPrefKey, bool, BoolPlayerPref> {
protected:
    bool DefaultValue() const override { return false; }
    bool HowToGet(const std::string& keyName, const bool& defaultValue) override {
        return engine::Preferences::GetInt(keyName, defaultValue ? 1 : 0) == 1;
    }
    void HowToSet(const std::string& keyName, const bool& value) override {
        engine::Preferences::SetInt(keyName, value ? 1 : 0);
    }
    std::string_view TypeName() const override { return "Boolean"; }
    friend class PrefBinding<BoolPrefKey, bool, BoolPlayerPref>;
};

class IntPlayerPref : public PrefBinding<IntPrefKey, int, IntPlayerPref> {
protected:
    int DefaultValue() const override { return 0; }
    int HowToGet(const std::string& keyName, const int& defaultValue) override {
        return engine::Preferences::GetInt(keyName, defaultValue);
    }
    void HowToSet(const std::string& keyName, const int& value) override { engine::Preferences::SetInt(keyName, value); }
    std::string_view TypeName() const override { return "Int32"; }
    friend class PrefBinding<IntPrefKey, int, IntPlayerPref>;
};

class FloatPlayerPref : public PrefBinding<FloatPrefKey, float, FloatPlayerPref> {
protected:
    float DefaultValue() const override { return 0.f; }
    float HowToGet(const std::string& keyName, const float& defaultValue) override {
        return engine::Preferences::GetFloat(keyName, defaultValue);
    }
    void HowToSet(const std::string& keyName, const float& value) override {
        engine::Preferences::SetFloat(keyName, value);
    }
    std::string_view TypeName() const override { return "Single"; }
    friend class PrefBinding<FloatPrefKey, float, FloatPlayerPref>;
};

class StringPlayerPref : public PrefBinding<StringPrefKey, std::string, StringPlayerPref> {
protected:
    std::string DefaultValue() const override { return {}; }
    std::string HowToGet(const std::string& keyName, const std::string& defaultValue) override {
        return engine::Preferences::GetString(keyName, defaultValue);
    }
    void HowToSet(const std::string& keyName, const std::string& value) override {
        engine::Preferences::SetString(keyName, value);
    }
    std::string_view TypeName() const override { return "String"; }
    friend class PrefBinding<StringPrefKey, std::string, StringPlayerPref>;
};

// The raw store and the keyed per-mission and per-agenda flags.
class PlayerPrefTools {
public:
    // When the store lacks the key, first writes `defaultValue` as 1 or 0 under it; then whether
    // the stored integer is 1.
    static bool GetBool(std::string_view key, bool defaultValue);
    static void SetBool(std::string_view key, bool value);
    static int GetInt(std::string_view key, int defaultValue);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    static void SetString(std::string_view key, std::string_view value);
    static void Save();

    // "##mission_first_reward_get_done" + mission id.
    static std::string Key_MissionFirstRewardGetDone(std::string_view missionId);
    // Reads through GetBool with default false, so reading an absent flag writes 0.
    static bool MissionFirstWinRewardGetDone(std::string_view missionId);
    static void SetMissionFirstWinRewardGetDone(std::string_view missionId, bool isTrue, bool save);

    // "##mission_three_star_reward_get_done" + mission id.
    static std::string Key_MissionThreeStarRewardGetDone(std::string_view missionId);
    static bool MissionThreeStarRewardGetDone(std::string_view missionId);
    static void SetMissionThreeStarRewardGetDone(std::string_view missionId, bool isTrue, bool save);

    // "##agenda_complete_{0}" with the agenda id: how many times that agenda has been completed.
    static std::string Key_AgendaComplete(int agendaId);
    static int GetAgendaCompleteTimes(int agendaId);
    static void CompleteAgenda(int agendaId, bool save);
};

// Values stored as JSON text.
class PlayerPrefsHelper {
public:
    static bool HasPlayerPrefs(std::string_view id) { return engine::Preferences::HasKey(id); }

    // Stores the JSON text of `data` under `id` and flushes the store.
    template <typename T>
    static void SetPlayerPrefs(std::string_view id, const T& data) {
        engine::Preferences::SetString(id, engine::json::ToText(data));
        engine::Preferences::Save();
    }

    // The value stored under `id`; `fallbackValue` when absent, empty or JSON null. A text that
    // is not JSON, or JSON of another shape than T (a value of the wrong kind or out of range),
    // logs "{0} caused error. Reseting to default value = {1}", is kept aside under
    // `id` + CorruptSuffix, and is replaced by the fallback (stored as JSON); the fallback is answered.
    template <typename T>
    static T GetPlayerPrefs(std::string_view id, const T& fallbackValue) {
        const std::string text = engine::Preferences::GetString(id, "");
        if (text.empty()) return fallbackValue;
        std::string problem;
        const engine::json::Json doc = engine::json::ParseDocument<engine::json::Json>(text, &problem);
        if (!doc.is_discarded()) {
            if (doc.is_null()) return fallbackValue;
            engine::json::ReadOptions options;
            options.document = id;
            T out{};
            const auto read = engine::json::Read(doc, out, options);
            if (read.ok()) return out;
            problem = "the stored value of " + std::string(id) + " does not fit its record";
        }
        const std::string fallbackText = engine::json::ToText(fallbackValue);
        engine::log::Error(problem + " caused error. Reseting to default value = " + fallbackText);
        engine::Preferences::SetString(std::string(id) + CorruptSuffix, text);
        engine::Preferences::DeleteKey(id);
        SetPlayerPrefs(id, fallbackValue);
        return fallbackValue;
    }

    static constexpr const char* CorruptSuffix = ".corrupt";
};

}  // namespace Brantle

namespace Zelv::Presets {

// Names of the plain preference keys.
struct PrefsPresets {
    static constexpr const char* IsFirstLaunch = "IsFirstLaunch";
    static constexpr const char* IsFirstSession = "IsFirstSession";
    static constexpr const char* Progress = "progress";
    static constexpr const char* IsStartOfferShown = "StartOfferShown";
    static constexpr const char* StarterPackFirstViewTime = "StarterPackFirstViewTime";
    static constexpr const char* ABTestingOfferVariant = "ABTestingOfferVariant";
    static constexpr const char* ABTestingOfferEnableVariant = "ABTestingOfferEnableVariant";
    static constexpr const char* IsMusicMute = "MusicMute";
    static constexpr const char* IsEffectsMute = "EffectsMute";
    static constexpr const char* IsVibrationActive = "IsVibrationActive";
    static constexpr const char* IsReplaysOn = "IsReplaysOn";
    static constexpr const char* LocalizationHash = "LocalizationHash";
    static constexpr const char* GameConfigHash = "GameConfigHash";
    static constexpr const char* ChestConfigHash = "ChestConfigHash";
    static constexpr const char* PrefLanguage = "PrefLanguage";
    static constexpr const char* GameConfigJson = "GameConfigJson";
    static constexpr const char* ChestConfigJson = "ChestConfigJson";
    static constexpr const char* InstallDataTime = "InstallDataTime";
    static constexpr const char* GDPRAccepted = "GDPRAccepted";
    static constexpr const char* FirstDeliveryComplete = "FirstDeliveryComplete";
    static constexpr const char* SecondMissionFirstFail = "SecondMissionFirstFail";
    static constexpr const char* LegacyOffersStatuses = "OffersStatuses";
    static constexpr const char* OfferStatusField_OLD = "OfferStatus";
    static constexpr const char* OfferStatusField = "OfferStatusField";
    static constexpr const char* ProfileName = "ProfileName";
    static constexpr const char* RateMeLastTimestamp = "RateMeLastTimestamp";
    static constexpr const char* RateMeAccepted = "RateMeAgreed";
    static constexpr const char* RateMeStars = "RateMeStars";
    static constexpr const char* hw2020_NextResetTime = "hw2020_NextResetTime";
    static constexpr const char* hw2020_FarmCollectedCoinsPosition = "hw2020_FarmCollectedCoinsPosition";
    static constexpr const char* hw2020_IsBannerWasOpen = "hw2020_IsBannerWasOpen";
    static constexpr const char* hw2020_IsShopNotificationShow = "hw2020_IsShopNotificationShow";
    static constexpr const char* xmas2020_NextResetTime = "xmas2020_NextResetTime";
    static constexpr const char* xmas2020_FarmCollectedCoinsPosition = "xmas2020_FarmCollectedCoinsPosition";
    static constexpr const char* xmas2020_IsBannerWasOpen = "xmas2020_IsBannerWasOpen";
    static constexpr const char* xmas2020_IsShopNotificationShowed = "xmas2020_IsShopNotificationShowed";
    static constexpr const char* ShopLastTimeOpened = "ShopLastTimeOpened";
    static constexpr const char* OfferProposalLastTimeOpened = "OfferProposalLastTimeOpened";
    static constexpr const char* NextInterstitialTime = "NextInterstitialTime";
    static constexpr const char* MissionVisited = "MissionVisited";
    static constexpr const char* IsShownPartsList = "IsShownPartsList";
    static constexpr const char* NotifiedOffers = "NotifiedOffers";
    static constexpr const char* LastSeenAgendas = "LastActiveAgendas";
    static constexpr const char* StarPassAnimationIsPlayed = "StarPassAnimationIsPlayed";
};

}  // namespace Zelv::Presets
