// Packed texts (Base64 of gzip), data-folder files and the clock.
#include "core/toolkit/CoreToolkitFile.h"
#include "core/toolkit/ZipBase64Utils.h"

#include "engine/base/Log.h"
#include "engine/base/Paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

using Zelv::Utils::ZipBase64Error;
using Zelv::Utils::ZipBase64Utils;

TEST(ZipBase64Utils, RoundTripKeepsTheTextAndStartsWithTheGzipMagic) {
    // The samples cover the empty text, a single byte, JSON quoting, multi-byte characters, and a
    // long repetitive run that ends in a multi-byte character.
    const std::string texts[] = {
        "", "a", "{\"Rover\":[{\"ID\":\"wheel_1\",\"position\":{\"x\":150,\"y\":-20}}]}",
        "驾驶员倒下 — 任务 5 失败", std::string(100000, 'x') + "尾",
    };
    for (const auto& t : texts) {
        const std::string packed = ZipBase64Utils::ZipAndCodeString(t);
        // A gzip stream using deflate starts with the bytes 1F 8B 08. Three bytes fill exactly
        // four Base64 characters, so this prefix does not depend on the text.
        EXPECT_EQ(packed.rfind("H4sI", 0), 0u) << "packed form of a " << t.size() << "-byte text";
        // The packed form is one unbroken line, padded to whole groups of four characters.
        EXPECT_EQ(packed.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(packed.size() % 4, 0u);
        EXPECT_EQ(ZipBase64Utils::DecodeAndUnzipString(packed), t);
    }
}

TEST(ZipBase64Utils, CorruptInputFailsCleanly) {
    const std::string good = ZipBase64Utils::ZipAndCodeString("the replay record");
    std::string flipped = good;
    // The choice between A and B guarantees that the character really changes while it stays
    // inside the Base64 alphabet, so the decoding step alone cannot catch it.
    flipped[good.size() / 2] = flipped[good.size() / 2] == 'A' ? 'B' : 'A';  // damages the deflate data or checksum
    // The cut of `good` is rounded down to a multiple of four so that it remains well-formed
    // Base64 and fails as gzip: a length of 60 would give 60 / 2 / 4 * 4 = 28.
    const std::string bad[] = {
        "not base64 at all!",          // outside the alphabet
        "SGVsbG8=",                    // valid Base64 of "Hello", not gzip
        good.substr(0, good.size() / 2 / 4 * 4),  // truncated stream
        flipped,
        "====",
    };
    for (const auto& b : bad) {
        EXPECT_THROW(ZipBase64Utils::DecodeAndUnzipString(b), ZipBase64Error) << b;
        std::string reason;
        // The Try form has to reject the same inputs as the throwing one, with an empty optional
        // and a reason for the caller.
        EXPECT_FALSE(ZipBase64Utils::TryDecodeAndUnzipString(b, &reason).has_value()) << b;
        EXPECT_FALSE(reason.empty());
    }
}

TEST(ZipBase64Utils, BytesThatAreNotUtf8DecodeAsReplacementCharacters) {
    // FF cannot occur in UTF-8. It becomes U+FFFD, which is EF BF BD in UTF-8, and the text on
    // both sides is kept.
    EXPECT_EQ(Zelv::Utils::SanitizeUtf8("ok\xFFok"), "ok\xEF\xBF\xBDok");
    // E4 announces three bytes but only one continuation byte follows; the two belong together and
    // give one replacement.
    EXPECT_EQ(Zelv::Utils::SanitizeUtf8("\xE4\xB8"), "\xEF\xBF\xBD") << "a truncated sequence is one replacement";
    // C0 cannot start a sequence, which leaves AF as a stray continuation byte, so each gets its
    // own replacement.
    EXPECT_EQ(Zelv::Utils::SanitizeUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD") << "overlong form";
    EXPECT_EQ(Zelv::Utils::SanitizeUtf8("任务"), "任务");
    const std::string packed = ZipBase64Utils::ZipAndCodeString("a\xFE");
    // The round trip is exact for valid UTF-8 only: the single byte FE comes back as three bytes.
    EXPECT_EQ(ZipBase64Utils::DecodeAndUnzipString(packed), "a\xEF\xBF\xBD");
}

// The data folder is a process-wide setting, so a test works in a temporary one and the previous
// path is put back afterwards.
class CoreToolkitFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        _saved = engine::paths::DataDir();
        _dir = std::filesystem::temp_directory_path() / ("core_toolkit_files_" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left; the tests depend on
        // files being absent at first.
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        engine::paths::SetDataDir(_dir);
    }
    void TearDown() override {
        engine::paths::SetDataDir(_saved);
        std::filesystem::remove_all(_dir);
    }
    std::filesystem::path _dir, _saved;
};

TEST_F(CoreToolkitFileTest, NewFileGetsALineBreakExistingFileExactlyTheText) {
    using CoreToolkit::CoreToolkitFile;
    std::string data;
    EXPECT_FALSE(CoreToolkitFile::LoadFile(data, "LocalReplay_l1_m1"));
    ASSERT_TRUE(CoreToolkitFile::WriteToFile("first", "LocalReplay_l1_m1"));
    ASSERT_TRUE(CoreToolkitFile::LoadFile(data, "LocalReplay_l1_m1"));
    EXPECT_EQ(data, "first\n");
    // A second write replaces the content instead of adding to it, and this time without the line
    // break that the creating write appended.
    ASSERT_TRUE(CoreToolkitFile::WriteToFile("second", "LocalReplay_l1_m1"));
    ASSERT_TRUE(CoreToolkitFile::LoadFile(data, "LocalReplay_l1_m1"));
    EXPECT_EQ(data, "second");
    CoreToolkitFile::DeleteFile("LocalReplay_l1_m1");
    EXPECT_FALSE(CoreToolkitFile::LoadFile(data, "LocalReplay_l1_m1"));
    CoreToolkitFile::DeleteFile("LocalReplay_l1_m1");  // absent: nothing happens
}

TEST_F(CoreToolkitFileTest, PathsLeavingTheDataFolderAreRefused) {
    using CoreToolkit::CoreToolkitFile;
    // The capture has to exist before the refused calls, or their log messages would be missed.
    engine::LogCapture logs;
    const auto outside = _dir.parent_path() / ("core_toolkit_outside_" + std::to_string(::getpid()));
    // Both forms name the same file beside the data folder, once by climbing out with ".." and
    // once as an absolute path.
    for (const std::string& p : {std::string("../core_toolkit_outside_") + std::to_string(::getpid()), outside.string()}) {
        EXPECT_FALSE(CoreToolkitFile::WriteToFile("x", p)) << p;
        std::string data;
        EXPECT_FALSE(CoreToolkitFile::LoadFile(data, p)) << p;
    }
    // A refusal must come before the file is opened, so that not even an empty one is left
    // outside.
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(logs.ContainsSubstring("CoreToolkitFile.WriteToFile: refused path"));
}

TEST(CoreToolkitTime, CurrentTimestampIsUnixMilliseconds) {
    using namespace std::chrono;
    const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const auto t = CoreToolkit::CoreToolkitTime::CurrentTimestamp();
    const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The value is bracketed by two clock readings; the bounds are inclusive because all three can
    // fall in the same millisecond.
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
}
