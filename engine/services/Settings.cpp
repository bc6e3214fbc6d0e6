/*
 * Keeps the game's configuration as one JSON object whose keys, types, defaults and ranges come
 * from a fixed table. Loading fills in the defaults, then applies the base file and after it the
 * optional override, so the later file wins key by key. Values from files and from Set pass
 * through ApplyValue, which checks them and leaves the former value in place when it refuses one.
 * Getters copy values out under _mutex, which the helpers ApplyFile, ApplyValue and Find expect
 * their caller to hold. Developer passwords are checked by hashing them with the stored salt and
 * comparing digests.
 */
#include "engine/services/Settings.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/base/Sha256.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace engine {
namespace {

using Json = Settings::Json;

// Selects the check in ApplyValue and the wording in KindText. A new kind needs a case in both:
// without one in ApplyValue its values are refused with no log line.
enum class Kind { Text, Host, Url, Int, Bool, SdkMode, Secrets };

struct KeyRule {
    std::string_view key;
    Kind kind;
    Json (*makeDefault)();
    // Used for Kind::Int alone, both ends included. A rule that gives no range takes that of
    // int32_t. max must not be negative, because ApplyValue casts it to uint64_t.
    int64_t min = std::numeric_limits<int32_t>::min();
    int64_t max = std::numeric_limits<int32_t>::max();
};

Json Empty() { return ""; }
Json Desktop() { return "desktop"; }
Json False() { return false; }
Json True() { return true; }
Json Object() { return Json::object(); }

// The full list of accepted keys: ApplyValue refuses any other. The vector is static and const, so
// the pointers RuleOf hands out stay valid.
const std::vector<KeyRule>& Schema() {
    static const std::vector<KeyRule> rules = {
        {"timeServerHost", Kind::Host, Empty},
        {"fileServerHost", Kind::Host, Empty},
        {"contentServer", Kind::Url, Empty},
        {"sdkMode", Kind::SdkMode, Desktop},
        {"sdkScript", Kind::Text, Empty},
        {"channelValue", Kind::Int, [] { return Json(1000); }},
        {"logMode", Kind::Bool, False},
        {"isMiniGame", Kind::Bool, False},
        {"giftCodeMaxCrystals", Kind::Int, [] { return Json(10000); }, 0, 1000000},
        {"payConfirmOnScreen", Kind::Bool, False},
        {"advertsCompleteAtOnce", Kind::Bool, True},
        {"httpTimeoutSeconds", Kind::Int, [] { return Json(10); }, 1, 300},
        {"chatInviteUrl", Kind::Url, Empty},
        {"forumUrl", Kind::Url, Empty},
        {"privacyPolicyUrl", Kind::Url, Empty},
        {"developerConsoleSecrets", Kind::Secrets, Object},
    };
    return rules;
}

const KeyRule* RuleOf(std::string_view key) {
    for (const auto& s : Schema())
        if (s.key == key) return &s;
    return nullptr;
}

// The cast matters: std::isalnum is undefined for the negative values a plain char can hold, such
// as bytes of UTF-8 text.
bool IsHostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }

// host, host:port, [v6], [v6]:port
bool ValidHost(std::string_view s) {
    if (s.empty()) return false;
    std::string_view host = s, port;
    if (s.front() == '[') {
        const auto close = s.find(']');
        // close < 2 refuses "[]", where the bracket closes at index 1 with no address inside.
        if (close == std::string_view::npos || close < 2) return false;
        for (char c : s.substr(1, close - 1))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':') return false;
        // "[::1]:443" leaves ":443" here and so port "443". "[::1]x" and "[::1]:" are refused.
        const auto rest = s.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return false;
        port = rest.empty() ? std::string_view{} : rest.substr(1);
        if (!rest.empty() && port.empty()) return false;
    } else {
        // Splits at the first colon, so an IPv6 address without brackets fails: "fe80::1" gives
        // host "fe80" and port ":1", which the digit test below refuses.
        const auto colon = s.find(':');
        if (colon != std::string_view::npos) {
            host = s.substr(0, colon);
            port = s.substr(colon + 1);
            if (port.empty()) return false;
        }
        if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostChar) || host.front() == '-' || host.front() == '.') return false;
    }
    if (!port.empty()) {
        // At most five digits, so std::stoi sees 99999 at worst and cannot overflow; the range
        // test then refuses 0 and anything above 65535.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
        const int p = std::stoi(std::string(port));
        if (p < 1 || p > 65535) return false;
    }
    return true;
}

// Strips the port. The bracket form is handled first because its address has colons of its own:
// "[::1]:80" gives "[::1]", "localhost:80" gives "localhost".
std::string_view HostName(std::string_view hostPort) {
    if (!hostPort.empty() && hostPort.front() == '[') return hostPort.substr(0, hostPort.find(']') + 1);
    return hostPort.substr(0, hostPort.find(':'));
}

// Empty counts as valid and means that no address is set. The scheme must be written in lower
// case.
bool ValidUrl(std::string_view s) {
    if (s.empty()) return true;
    // Refuses spaces, control characters and the listed delimiters. Bytes from 0x80 up pass;
    // without the cast they could be negative and fall under the 0x20 test.
    for (char c : s)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\') return false;
    bool https = false;
    if (s.substr(0, 8) == "https://") https = true;
    else if (s.substr(0, 7) != "http://") return false;
    const auto rest = s.substr(https ? 8 : 7);
    const auto end = rest.find_first_of("/?#");
    const auto hostPort = rest.substr(0, end);
    if (hostPort.find('@') != std::string_view::npos || !ValidHost(hostPort)) return false;
    if (!https) {
        const auto h = HostName(hostPort);
        if (h != "127.0.0.1" && h != "localhost" && h != "[::1]") return false;
    }
    return true;
}

bool IsHex64(const Json& j) {
    if (!j.is_string()) return false;
    const auto& s = j.get_ref<const std::string&>();
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A checked copy of one secret entry, or nullopt.
std::optional<Json> CheckSecret(const Json& e) {
    // The order of tests matters: operator[] on a const object requires the key to exist, so
    // contains() has to come first.
    if (!e.is_object() || !e.contains("salt") || !e["salt"].is_string() || e["salt"].get_ref<const std::string&>().empty()) return std::nullopt;
    Json out = Json::object();
    out["salt"] = e["salt"];
    // An entry that has this member is judged by it alone: if it is malformed the whole entry is
    // refused, even when a good "sha256" stands beside it.
    if (e.contains("pbkdf2_sha256")) {
        if (!IsHex64(e["pbkdf2_sha256"]) || !e.contains("iterations") || !e["iterations"].is_number_integer()) return std::nullopt;
        // An unsigned number too large for int64_t turns negative here, so the lower bound refuses
        // it.
        const auto n = e["iterations"].get<int64_t>();
        if (n < 1 || n > 10000000) return std::nullopt;
        out["iterations"] = n;
        // Stored in lower case, so the digest may be written in either case in the file although
        // it is later compared as text.
        out["pbkdf2_sha256"] = Lower(e["pbkdf2_sha256"].get<std::string>());
        return out;
    }
    if (e.contains("sha256") && IsHex64(e["sha256"])) {
        out["sha256"] = Lower(e["sha256"].get<std::string>());
        return out;
    }
    return std::nullopt;
}

std::string KindText(const KeyRule& s) {
    switch (s.kind) {
        case Kind::Text: return "a text";
        case Kind::Host: return "a host name with an optional port";
        case Kind::Url: return "an https URL (http only for a loopback host)";
        case Kind::Int: return fmt::format("an integer from {} to {}", s.min, s.max);
        case Kind::Bool: return "true or false";
        case Kind::SdkMode: return "\"desktop\" or \"off\"";
        case Kind::Secrets: return "an object of salted hashes";
    }
    return "?";
}

}  // namespace

Settings::Settings() { ResetToDefaults(); }

Settings& Settings::Instance() {
    // Built and loaded once, on first use, before any caller gets the reference. The object is
    // never deleted, so it remains usable while other statics are destroyed at exit.
    static Settings* s = [] {
        auto* p = new Settings();
        p->Load();
        return p;
    }();
    return *s;
}

void Settings::ResetToDefaults() {
    std::lock_guard lock(_mutex);
    _values = Json::object();
    // Gives every key of the schema a value, so Find returns null only for keys outside it.
    for (const auto& s : Schema()) _values[std::string(s.key)] = s.makeDefault();
    _files.clear();
}

void Settings::Load() { LoadFiles(paths::ContentDir() / "settings.json", paths::DataDir() / "settings.json"); }

void Settings::LoadFiles(const std::filesystem::path& base, const std::optional<std::filesystem::path>& userOverride) {
    // Called before the lock below because it locks _mutex itself.
    ResetToDefaults();
    std::lock_guard lock(_mutex);
    ApplyFile(base, true);
    if (userOverride) ApplyFile(*userOverride, false);
}

void Settings::ApplyFile(const std::filesystem::path& file, bool required) {
    std::error_code ec;
    // The ec overload does not throw; a lookup that fails answers false and is treated as a
    // missing file. A missing override is normal and is not logged.
    if (!std::filesystem::exists(file, ec)) {
        if (required) log::Warningf("Settings.Load: {} not found; using the defaults", file.string());
        return;
    }
    auto text = paths::ReadFile(file);
    if (!text) {
        log::Errorf("Settings.Load: cannot read {}; its values are not used", file.string());
        return;
    }
    std::string why;
    const Json doc = json::ParseDocument<Json>(*text, &why);
    if (doc.is_discarded()) {
        log::Errorf("Settings.Load: {} is not valid JSON ({}); its values are not used", file.string(), why);
        return;
    }
    if (!doc.is_object()) {
        log::Errorf("Settings.Load: {} must hold a JSON object; its values are not used", file.string());
        return;
    }
    const std::string source = file.string();
    // Each key stands alone: a refused one keeps its default or the base file's value, and the
    // others still apply. The file is listed as loaded even then.
    for (auto it = doc.begin(); it != doc.end(); ++it) ApplyValue(it.key(), it.value(), source);
    _files.push_back(file);
}

bool Settings::ApplyValue(std::string_view key, const Json& value, std::string_view source) {
    const KeyRule* rule = RuleOf(key);
    if (!rule) {
        log::Warningf("Settings.Load: unknown key \"{}\" in {}", key, source);
        return false;
    }
    auto refuse = [&] {
        log::Warningf("Settings.Load: \"{}\" in {} must be {}; ignored", key, source, KindText(*rule));
        return false;
    };
    // Refers into _values, so each case must finish its checks before assigning; a refusal then
    // leaves the old value untouched.
    Json& slot = _values[std::string(key)];
    switch (rule->kind) {
        case Kind::Text:
            if (!value.is_string()) return refuse();
            slot = value;
            return true;
        case Kind::Host:
            if (!value.is_string()) return refuse();
            // Empty means no server is set. It is let through here because ValidHost refuses it.
            if (!value.get_ref<const std::string&>().empty() && !ValidHost(value.get_ref<const std::string&>())) return refuse();
            slot = value;
            return true;
        case Kind::Url:
            if (!value.is_string() || !ValidUrl(value.get_ref<const std::string&>())) return refuse();
            slot = value;
            return true;
        case Kind::Int: {
            if (!value.is_number_integer()) return refuse();
            // Unsigned values are compared as uint64_t first. Cast straight to int64_t,
            // 18446744073709551615 would become -1 and pass for "channelValue", whose minimum is
            // negative.
            const bool fits = value.is_number_unsigned()
                                  ? value.get<uint64_t>() <= static_cast<uint64_t>(rule->max) && static_cast<int64_t>(value.get<uint64_t>()) >= rule->min
                                  : (value.get<int64_t>() >= rule->min && value.get<int64_t>() <= rule->max);
            if (!fits) return refuse();
            slot = value.get<int64_t>();
            return true;
        }
        case Kind::Bool:
            if (!value.is_boolean()) return refuse();
            slot = value;
            return true;
        case Kind::SdkMode:
            if (!value.is_string() || (value != "desktop" && value != "off")) return refuse();
            slot = value;
            return true;
        case Kind::Secrets: {
            if (!value.is_object()) return refuse();
            // Merged by name: a later file replaces or adds single secrets.
            for (auto it = value.begin(); it != value.end(); ++it) {
                // A bad entry is skipped without failing the whole value, so the result is true
                // even if none was stored. Merging cannot remove a secret: an empty object changes
                // nothing.
                auto checked = CheckSecret(it.value());
                if (!checked) {
                    log::Warningf("Settings.Load: developer secret \"{}\" in {} is not a salted hash; ignored", it.key(), source);
                    continue;
                }
                slot[it.key()] = std::move(*checked);
            }
            return true;
        }
    }
    return false;
}

// Same checks as for a file. The value is held in memory only and lasts until the next reset or
// load; secrets are merged, not replaced.
bool Settings::Set(std::string_view key, const Json& value) {
    std::lock_guard lock(_mutex);
    return ApplyValue(key, value, "(set)");
}

// The pointer leads into _values, so it may be used only while the caller still holds _mutex.
const Settings::Json* Settings::Find(std::string_view key) const {
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : &*it;
}

// Serves all kinds stored as strings, including hosts, URLs and "sdkMode". An unknown key or
// another type logs a warning and gives an empty string; GetInt and GetBool likewise fall back to
// 0 and false.
std::string Settings::GetString(std::string_view key) const {
    std::lock_guard lock(_mutex);
    const Json* j = Find(key);
    if (!j || !j->is_string()) {
        log::Warningf("Settings.Get: \"{}\" is not a text setting", key);
        return {};
    }
    return j->get<std::string>();
}

int64_t Settings::GetInt(std::string_view key) const {
    std::lock_guard lock(_mutex);
    const Json* j = Find(key);
    if (!j || !j->is_number_integer()) {
        log::Warningf("Settings.Get: \"{}\" is not an integer setting", key);
        return 0;
    }
    return j->get<int64_t>();
}

bool Settings::GetBool(std::string_view key) const {
    std::lock_guard lock(_mutex);
    const Json* j = Find(key);
    if (!j || !j->is_boolean()) {
        log::Warningf("Settings.Get: \"{}\" is not a boolean setting", key);
        return false;
    }
    return j->get<bool>();
}

bool Settings::HasDeveloperSecret(std::string_view name) const {
    std::lock_guard lock(_mutex);
    const Json* s = Find("developerConsoleSecrets");
    return s && s->is_object() && s->contains(name);
}

bool Settings::CheckDeveloperSecret(std::string_view name, std::string_view password) const {
    Json entry;
    {
        // The entry is copied so that hashing runs after the lock is released. With up to
        // 10,000,000 iterations it would otherwise hold up every other reader.
        std::lock_guard lock(_mutex);
        const Json* s = Find("developerConsoleSecrets");
        if (!s || !s->is_object()) return false;
        auto it = s->find(name);
        if (it == s->end()) return false;
        entry = *it;
    }
    return CheckSecretEntry(entry, password);
}

// Checks the shape again because an entry passed in directly need not have gone through
// CheckSecret.
bool Settings::CheckSecretEntry(const Json& entry, std::string_view password) {
    if (!entry.is_object() || !entry.contains("salt") || !entry["salt"].is_string()) return false;
    const std::string salt = entry["salt"].get<std::string>();
    if (entry.contains("pbkdf2_sha256")) {
        if (!entry["pbkdf2_sha256"].is_string() || !entry.contains("iterations") || !entry["iterations"].is_number_integer()) return false;
        const int64_t n = entry["iterations"].get<int64_t>();
        if (n < 1 || n > 10'000'000) return false;
        // The cast loses nothing, since n is at most 10,000,000 by now.
        return crypto::ConstantTimeEquals(crypto::ToHex(crypto::Pbkdf2Sha256(password, salt, static_cast<uint32_t>(n))),
                                          entry["pbkdf2_sha256"].get<std::string>());
    }
    if (!entry.contains("sha256") || !entry["sha256"].is_string()) return false;
    // Salt first, then password: a "sha256" digest made in the other order will not match.
    std::string salted = salt;
    salted.append(password);
    return crypto::ConstantTimeEquals(crypto::ToHex(crypto::Sha256Of(salted)), entry["sha256"].get<std::string>());
}

std::string Settings::DeveloperSecretDigest(std::string_view name) const {
    std::lock_guard lock(_mutex);
    const Json* s = Find("developerConsoleSecrets");
    if (!s || !s->is_object()) return {};
    auto it = s->find(name);
    if (it == s->end() || !it->is_object()) return {};
    // Same preference as CheckSecretEntry: the PBKDF2 digest comes first.
    for (const char* key : {"pbkdf2_sha256", "sha256"})
        if (it->contains(key) && (*it)[key].is_string()) return (*it)[key].get<std::string>();
    return {};
}

// Only builds the entry, storing nothing. For ApplyValue to accept it later, the salt must not be
// empty and iterations must lie between 1 and 10,000,000.
Settings::Json Settings::MakeDeveloperSecret(std::string_view password, std::string_view salt, uint32_t iterations) {
    Json e = Json::object();
    e["salt"] = std::string(salt);
    e["iterations"] = iterations;
    e["pbkdf2_sha256"] = crypto::ToHex(crypto::Pbkdf2Sha256(password, salt, iterations));
    return e;
}

// In the order applied, base before override, listing only files that were read and held a JSON
// object.
std::vector<std::filesystem::path> Settings::LoadedFiles() const {
    std::lock_guard lock(_mutex);
    return _files;
}

}  // namespace engine
