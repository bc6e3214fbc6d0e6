#pragma once
// The game's settings: content/settings.json, with the player's own settings.json in the data
// folder merged over it key by key. Every key has a type and a safe default, so a missing or
// broken file never stops the game:
//   - a file that is not JSON (or not an object) is an error naming the file; its values are not used;
//   - an unknown key is a warning naming the key and the file;
//   - a value of the wrong type or outside its range is a warning, and the value before it stays.
// Values are never logged (the developer secrets are salted hashes, and even those stay out of logs).
//
// Keys (type, default):
//   timeServerHost        host[:port]  ""         network time; empty = the device clock
//   fileServerHost        host[:port]  ""         developer password files; empty = none fetched
//   contentServer         URL          ""         remote content; empty = all content is local
//   sdkMode               "desktop" | "off"       publisher SDK back-end
//   sdkScript             text         ""         desktop SDK outcome script (a file); empty = defaults
//   channelValue          integer      1000       channel value the desktop SDK reports
//   logMode               boolean      false      SDK log lines
//   isMiniGame            boolean      false
//   giftCodeMaxCrystals   0..1000000   10000      most crystals one redeemed code may credit
//   payConfirmOnScreen    boolean      false      desktop SDK asks to approve each payment on screen
//   advertsCompleteAtOnce boolean      true       desktop SDK finishes a rewarded video without showing one
//   httpTimeoutSeconds    1..300       10
//   chatInviteUrl, forumUrl, privacyPolicyUrl   URL  ""   (empty: the button does nothing)
//   developerConsoleSecrets  object of name -> salted hash:
//       {"salt": "<text>", "sha256": "<hex of SHA-256(salt + password)>"}  or
//       {"salt": "<text>", "iterations": N, "pbkdf2_sha256": "<hex of PBKDF2-HMAC-SHA256(password, salt, N)>"}
// URLs are https (http only for a loopback host: 127.0.0.1, localhost, [::1]).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Settings {
public:
    using Json = nlohmann::ordered_json;

    // Loaded on first use from ContentDir()/settings.json and DataDir()/settings.json.
    static Settings& Instance();

    void Load();
    // Defaults, then `base`, then `userOverride` (a missing override file is fine).
    void LoadFiles(const std::filesystem::path& base, const std::optional<std::filesystem::path>& userOverride);
    void ResetToDefaults();
    // Sets one value with the checks a file gets (tests and developer tools). False when refused.
    bool Set(std::string_view key, const Json& value);

    std::string TimeServerHost() const { return GetString("timeServerHost"); }
    std::string FileServerHost() const { return GetString("fileServerHost"); }
    std::string ContentServer() const { return GetString("contentServer"); }
    std::string SdkMode() const { return GetString("sdkMode"); }
    std::string SdkScript() const { return GetString("sdkScript"); }
    int ChannelValue() const { return static_cast<int>(GetInt("channelValue")); }
    bool LogMode() const { return GetBool("logMode"); }
    bool IsMiniGame() const { return GetBool("isMiniGame"); }
    int GiftCodeMaxCrystals() const { return static_cast<int>(GetInt("giftCodeMaxCrystals")); }
    bool PayConfirmOnScreen() const { return GetBool("payConfirmOnScreen"); }
    bool AdvertsCompleteAtOnce() const { return GetBool("advertsCompleteAtOnce"); }
    int HttpTimeoutSeconds() const { return static_cast<int>(GetInt("httpTimeoutSeconds")); }
    std::string ChatInviteUrl() const { return GetString("chatInviteUrl"); }
    std::string ForumUrl() const { return GetString("forumUrl"); }
    std::string PrivacyPolicyUrl() const { return GetString("privacyPolicyUrl"); }

    // By key; an unknown key or another type logs "Settings.Get: ..." and answers the empty value.
    std::string GetString(std::string_view key) const;
    int64_t GetInt(std::string_view key) const;
    bool GetBool(std::string_view key) const;

    bool HasDeveloperSecret(std::string_view name) const;
    // Whether `password` matches the salted hash stored under `name` (false when there is none).
    bool CheckDeveloperSecret(std::string_view name, std::string_view password) const;
    // Whether `password` matches one salted-hash entry of the form above (false for any other shape).
    static bool CheckSecretEntry(const Json& entry, std::string_view password);
    // The stored hash of the entry `name` (its hex digest), for a check that a remembered login was
    // made against the same secret; empty when there is none.
    std::string DeveloperSecretDigest(std::string_view name) const;
    // The settings entry for a password (PBKDF2 form), for authoring the file.
    static Json MakeDeveloperSecret(std::string_view password, std::string_view salt, uint32_t iterations = 100000);

    // The files whose values are in use, in merge order.
    std::vector<std::filesystem::path> LoadedFiles() const;

private:
    Settings();
    void ApplyFile(const std::filesystem::path& file, bool required);
    bool ApplyValue(std::string_view key, const Json& value, std::string_view source);
    const Json* Find(std::string_view key) const;

    mutable std::mutex _mutex;
    Json _values;
    std::vector<std::filesystem::path> _files;
};

}  // namespace engine
