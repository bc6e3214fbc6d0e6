/*
 * Checks how the process-wide settings are built from defaults, a shipped JSON file and an
 * optional user file, where a later layer replaces only the values it names validly. Most tests
 * write small files, load them with LoadFiles and compare both the getters and the captured log,
 * because refused values and broken files show up as log lines and leave the earlier value
 * standing. Developer secrets take the same path, but are held as salted hashes and can only be
 * checked against a password.
 */
#include "engine/services/Settings.h"

#include "engine/base/Log.h"
#include "engine/base/Sha256.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using engine::Settings;
using testsupport::TempDir;
using Json = Settings::Json;

namespace {

// Settings is a process-wide object; each test starts from the defaults and leaves them behind.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Settings::Instance().ResetToDefaults(); }
    void TearDown() override { Settings::Instance().ResetToDefaults(); }
    Settings& S() { return Settings::Instance(); }
    TempDir dir;
};

}  // namespace

TEST_F(SettingsTest, TheShippedFileLoadsCleanlyWithSafeValues) {
    engine::LogCapture log;
    // No test code has created the second path, so this loads the shipped file over the defaults
    // with no user file; hence one loaded file below.
    S().LoadFiles(std::filesystem::path(ROVER_CONTENT_DIR) / "settings.json", dir / "settings.json");
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Texts().front();
    EXPECT_EQ(S().LoadedFiles().size(), 1u);
    EXPECT_EQ(S().TimeServerHost(), "");  // the device clock
    EXPECT_EQ(S().FileServerHost(), "");
    EXPECT_EQ(S().ContentServer(), "");   // all content local
    EXPECT_EQ(S().SdkMode(), "desktop");
    EXPECT_EQ(S().GiftCodeMaxCrystals(), 10000);
    EXPECT_FALSE(S().PayConfirmOnScreen());
    EXPECT_TRUE(S().AdvertsCompleteAtOnce());
    EXPECT_EQ(S().ChannelValue(), 1000);
    EXPECT_EQ(S().HttpTimeoutSeconds(), 10);
    // Both developer secrets are present, as salted hashes only.
    EXPECT_TRUE(S().HasDeveloperSecret("password"));
    EXPECT_TRUE(S().HasDeveloperSecret("password_admin"));
    // An empty password must fail even where an entry of that name exists.
    EXPECT_FALSE(S().CheckDeveloperSecret("password", ""));
    const Json file = Json::parse(testsupport::ReadAll(std::filesystem::path(ROVER_CONTENT_DIR) / "settings.json"));
    for (auto& [name, entry] : file["developerConsoleSecrets"].items()) {
        SCOPED_TRACE(name);
        // Exactly three fields, so an extra one, such as a password in clear, would be caught. The
        // 64 characters checked below are the 32 bytes of a SHA-256 result in hex.
        EXPECT_EQ(entry.size(), 3u);
        EXPECT_GE(entry["iterations"].get<int>(), 100000);
        EXPECT_EQ(entry["pbkdf2_sha256"].get<std::string>().size(), 64u);
    }
}

TEST_F(SettingsTest, TheUserFileIsMergedOverTheShippedOne) {
    // The sha256 form is one hash over the salt directly followed by the password: "s1" and
    // "first" are hashed as "s1first".
    testsupport::WriteFile(dir / "base.json", R"({"timeServerHost":"time.example.org","giftCodeMaxCrystals":500,"logMode":true,
        "developerConsoleSecrets":{"password":{"salt":"s1","sha256":")" +
                                                  engine::crypto::ToHex(engine::crypto::Sha256Of("s1first")) + R"("}}})");
    // The first argument is the password, as the check with "second" below confirms. The two
    // secrets thus use different hash forms, and both must be accepted.
    const Json admin = Settings::MakeDeveloperSecret("second", "s2", 10);
    testsupport::WriteFile(dir / "user.json",
                           R"({"giftCodeMaxCrystals":800,"timeServerHost":"127.0.0.1:8080","developerConsoleSecrets":{"password_admin":)" +
                               admin.dump() + "}}");
    engine::LogCapture log;
    S().LoadFiles(dir / "base.json", dir / "user.json");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(S().TimeServerHost(), "127.0.0.1:8080");
    // The shipped file says 500 and the user file 800, so the later file wins; keys that the user
    // file leaves out keep their earlier value.
    EXPECT_EQ(S().GiftCodeMaxCrystals(), 800);
    EXPECT_TRUE(S().LogMode());                 // from the shipped file
    EXPECT_EQ(S().SdkMode(), "desktop");        // from the defaults
    EXPECT_TRUE(S().CheckDeveloperSecret("password", "first"));   // secrets merge by name
    EXPECT_TRUE(S().CheckDeveloperSecret("password_admin", "second"));
    EXPECT_EQ(S().LoadedFiles().size(), 2u);

    // No user file: nothing said. Loading again starts from the defaults.
    log.Clear();
    S().LoadFiles(dir / "base.json", dir / "missing.json");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(S().TimeServerHost(), "time.example.org");
    // This secret came from the user file of the first load. Its absence shows that loading again
    // clears the secrets too, instead of merging into what was there.
    EXPECT_FALSE(S().HasDeveloperSecret("password_admin"));
}

TEST_F(SettingsTest, BadValuesAreNamedAndTheValueBeforeThemStays) {
    struct Case {
        const char* key;
        Json value;
        bool accepted;
    };
    // Good and bad values of a key stand together to mark the border between them. "host:99999"
    // fails because ports end at 65535, "10" and 1.5 because a whole number is needed, and 1 is
    // not taken for true.
    const std::vector<Case> cases = {
        {"sdkMode", "android", false},
        {"sdkMode", "off", true},
        {"giftCodeMaxCrystals", -1, false},
        {"giftCodeMaxCrystals", 2000000, false},
        {"giftCodeMaxCrystals", "10", false},
        {"giftCodeMaxCrystals", 1.5, false},
        {"giftCodeMaxCrystals", 0, true},
        {"httpTimeoutSeconds", 0, false},
        {"timeServerHost", "https://time.example.org/", false},
        {"timeServerHost", "a b", false},
        {"timeServerHost", "host:99999", false},
        {"timeServerHost", "host:", false},
        {"timeServerHost", "-host", false},
        {"timeServerHost", "files.example.org:443", true},
        {"timeServerHost", "[::1]:8080", true},
        {"contentServer", "http://cdn.example.org/content", false},  // plain http only on loopback
        {"contentServer", "ftp://cdn.example.org", false},
        {"contentServer", "https://user@cdn.example.org", false},
        {"contentServer", "https://cdn.example.org/a b", false},
        {"contentServer", "https://cdn.example.org/content", true},
        {"contentServer", "http://127.0.0.1:8080/content", true},
        {"privacyPolicyUrl", "javascript:alert(1)", false},
        {"payConfirmOnScreen", 1, false},
        {"payConfirmOnScreen", true, true},
        {"logMode", nullptr, false},
        {"sdkScript", 3, false},
        {"developerConsoleSecrets", "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        S().ResetToDefaults();
        engine::LogCapture log;
        // The document holds one key only, so whatever is logged belongs to the value under test.
        Json doc = Json::object();
        doc[c.key] = c.value;
        testsupport::WriteFile(dir / "s.json", doc.dump());
        S().LoadFiles(dir / "s.json", std::nullopt);
        if (c.accepted) {
            EXPECT_TRUE(log.Lines().empty()) << log.Texts().front();
        } else {
            // Key and file must both be named. The match stops at "must be", as the requirement
            // after it differs from key to key.
            EXPECT_TRUE(log.ContainsSubstring("Settings.Load: \"" + std::string(c.key) + "\" in " + (dir / "s.json").string() + " must be"))
                << (log.Texts().empty() ? "(no log)" : log.Texts().front());
            // The refused value is never echoed into the log.
            if (c.value.is_string() && c.value.get<std::string>().size() > 3) {
                // Strings of three characters or fewer, such as "10" or "a b", are left out
                // because they could turn up in the message by chance.
                EXPECT_FALSE(log.ContainsSubstring(c.value.get<std::string>()));
            }
        }
    }
    // The value before a refused one stays: the defaults here.
    testsupport::WriteFile(dir / "s.json", R"({"giftCodeMaxCrystals":123})");
    testsupport::WriteFile(dir / "u.json", R"({"giftCodeMaxCrystals":-5,"sdkMode":"android"})");
    S().LoadFiles(dir / "s.json", dir / "u.json");
    // -5 is refused, so the 123 of the first file remains and not the default of 10000. sdkMode
    // gets no valid value from either file and keeps its default.
    EXPECT_EQ(S().GiftCodeMaxCrystals(), 123);
    EXPECT_EQ(S().SdkMode(), "desktop");
}

TEST_F(SettingsTest, BrokenFilesAndUnknownKeysAreNamed) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
        // True expects the level Error and false a Warning: a file that cannot be used is an
        // error, a key nobody knows is not.
        bool error;
    };
    // In the deep case the brackets balance, so the text is well-formed and is refused for its
    // depth alone; the parser has to stop before the nesting exhausts the stack.
    const std::vector<Case> cases = {
        {"malformed", R"({"timeServerHost": )", "is not valid JSON", true},
        {"not an object", "[1,2,3]", "must hold a JSON object", true},
        {"empty", "", "is not valid JSON", true},
        {"nested 200000 deep", R"({"forumUrl": )" + std::string(200000, '[') + std::string(200000, ']') + "}",
         "is not valid JSON (nested deeper than", true},
        {"unknown key", R"({"timeServerHots":"x"})", "unknown key \"timeServerHots\" in ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(dir / "user.json", c.text);
        // 2037 differs from the default of 1000, so the check below can tell the shipped file's
        // value from a fall back to defaults.
        testsupport::WriteFile(dir / "base.json", R"({"channelValue":2037})");
        engine::LogCapture log;
        S().LoadFiles(dir / "base.json", dir / "user.json");
        // Exactly one line, so a single fault is not reported twice. The assertion is fatal
        // because the checks below index the first line.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, c.error ? engine::LogLevel::Error : engine::LogLevel::Warning);
        EXPECT_NE(log.Lines()[0].text.find("Settings.Load: "), std::string::npos);
        EXPECT_NE(log.Lines()[0].text.find((dir / "user.json").string()), std::string::npos) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find(c.expected), std::string::npos) << log.Lines()[0].text;
        EXPECT_EQ(S().ChannelValue(), 2037);  // the shipped file still holds
        EXPECT_EQ(S().SdkMode(), "desktop");
    }
    // A missing shipped file: defaults, with a warning.
    engine::LogCapture log;
    S().LoadFiles(dir / "nowhere.json", std::nullopt);
    EXPECT_TRUE(log.ContainsSubstring("Settings.Load: " + (dir / "nowhere.json").string() + " not found"));
    EXPECT_EQ(S().ChannelValue(), 1000);
}

TEST_F(SettingsTest, DeveloperSecretsAreCheckedAgainstSaltedHashesOnly) {
    // Two entries are well formed, one of each hash form, and four are broken in different ways:
    // not an object, no salt, a hash that is too short and a round count of zero.
    const Json entries = {
        {"password", Settings::MakeDeveloperSecret("Tr0ub4dor&3", "salt-a", 50)},
        {"password_admin", {{"salt", "salt-b"}, {"sha256", engine::crypto::ToHex(engine::crypto::Sha256Of("salt-bcorrect horse"))}}},
        {"plain", "hunter2"},
        {"no_salt", {{"sha256", std::string(64, 'a')}}},
        {"short_hash", {{"salt", "x"}, {"sha256", "abcd"}}},
        {"zero_rounds", {{"salt", "x"}, {"iterations", 0}, {"pbkdf2_sha256", std::string(64, 'a')}}},
    };
    engine::LogCapture log;
    // Set answers true although four of the six entries are refused: bad entries are dropped one
    // by one and the good ones beside them are kept.
    EXPECT_TRUE(S().Set("developerConsoleSecrets", entries));
    for (const char* bad : {"plain", "no_salt", "short_hash", "zero_rounds"}) {
        EXPECT_TRUE(log.ContainsSubstring(std::string("developer secret \"") + bad + "\"")) << bad;
        EXPECT_FALSE(S().HasDeveloperSecret(bad));
    }
    // The log names the entry "plain" but must not repeat its value, which is a password in clear.
    EXPECT_FALSE(log.ContainsSubstring("hunter2"));

    struct Case {
        const char* name;
        const char* password;
        bool ok;
    };
    // The near misses differ by the case of one letter or by a trailing space, so the password is
    // neither trimmed nor case-folded. "plain" fails even with its own text, because that entry
    // was dropped.
    const std::vector<Case> cases = {
        {"password", "Tr0ub4dor&3", true},   {"password", "tr0ub4dor&3", false}, {"password", "Tr0ub4dor&3 ", false},
        {"password", "", false},             {"password_admin", "correct horse", true},
        {"password_admin", "Correct horse", false}, {"missing", "Tr0ub4dor&3", false}, {"plain", "hunter2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        EXPECT_EQ(S().CheckDeveloperSecret(c.name, c.password), c.ok);
    }
    // Upper-case hex in a file is accepted.
    Json upper = entries["password_admin"];
    std::string hex = upper["sha256"];
    // toupper is undefined for negative char values, hence the step through unsigned char; the
    // digits in the hash stay as they are.
    for (auto& ch : hex) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    upper["sha256"] = hex;
    EXPECT_TRUE(S().Set("developerConsoleSecrets", Json{{"password_admin", upper}}));
    EXPECT_TRUE(S().CheckDeveloperSecret("password_admin", "correct horse"));
}

TEST_F(SettingsTest, LookupsByKey) {
    engine::LogCapture log;
    EXPECT_EQ(S().GetInt("channelValue"), 1000);
    EXPECT_TRUE(S().GetBool("advertsCompleteAtOnce"));
    EXPECT_EQ(S().GetString("sdkMode"), "desktop");
    EXPECT_TRUE(log.Lines().empty());
    // A key of another type and an unknown key are treated alike: the answer is the empty value of
    // the type asked for ("", 0 or false), and one line is logged. These three calls give the
    // three lines counted below.
    EXPECT_EQ(S().GetString("channelValue"), "");
    EXPECT_EQ(S().GetInt("nope"), 0);
    EXPECT_FALSE(S().GetBool("sdkMode"));
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_TRUE(log.ContainsSubstring("Settings.Get: \"nope\""));
    // Set by key and the named getters work on the same values, so the change is visible through
    // TimeServerHost() at once.
    EXPECT_TRUE(S().Set("timeServerHost", "127.0.0.1:5000"));
    EXPECT_EQ(S().TimeServerHost(), "127.0.0.1:5000");
    EXPECT_FALSE(S().Set("unknownThing", 1));
}
