/*
 * Exercises the device services: a persistent id, the clipboard, opening web addresses, vibration,
 * reachability and screen sleep. Much of what they depend on belongs to the whole process, namely
 * the data folder, SDL's video subsystem, the URL hook and the reachability override. Small guard
 * classes set up the first two and undo them on scope exit, while the tests reset the hook and the
 * override by hand. The order inside a test matters, because the clipboard and screen sleep behave
 * differently before and after video is up.
 */
#include "engine/services/Device.h"

#include "engine/base/Log.h"
#include "engine/base/Paths.h"

#include "TestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace device = engine::device;
using testsupport::TempDir;

namespace {

// Brings SDL's video subsystem up for one test (offscreen driver: no display needed).
class ScopedVideo {
public:
    // The last argument 0 keeps a driver already chosen in the environment. The variable has to be
    // set before SDL starts video, which is when SDL reads it.
    ScopedVideo() {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~ScopedVideo() {
        // SDL counts the starts of a subsystem, so only a successful start may be paired with a
        // quit.
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Tests check this before they use video, since a constructor that fails to start SDL reports
    // it only here.
    bool ok = false;
};

// Sets the data folder for one scope. The destructor sets an empty path rather than the earlier
// one, so these guards must follow one another and not nest.
class ScopedDataDir {
public:
    explicit ScopedDataDir(const std::filesystem::path& p) { engine::paths::SetDataDir(p); }
    ~ScopedDataDir() { engine::paths::SetDataDir({}); }
};

}  // namespace

TEST(Device, DeviceIdIsMadeOnceAndKeptInTheDataFolder) {
    TempDir a, b;
    std::string idA;
    {
        ScopedDataDir d(a.path());
        idA = device::DeviceId();
        EXPECT_EQ(idA.size(), 32u);
        EXPECT_EQ(idA.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(device::DeviceId(), idA);
        // The file holds the 32 digits and a line end, which is not part of the id.
        EXPECT_EQ(testsupport::ReadAll(a / "device_id"), idA + "\n");
    }
    {
        ScopedDataDir d(b.path());
        EXPECT_NE(device::DeviceId(), idA);  // another data folder, another device
    }
    {
        ScopedDataDir d(a.path());
        // The folder was b in between, so an id merely remembered from the last call would fail
        // here.
        EXPECT_EQ(device::DeviceId(), idA);  // read back from the file
    }
    // A damaged file gets a new id, logged, and the new id is kept.
    for (const char* damage : {"", "not hex at all, not hex at all!!", "ABCDEF0123456789ABCDEF0123456789", "abc"}) {
        SCOPED_TRACE(damage);
        // The four damaged contents fail for different reasons: empty, 32 characters that are not
        // hex, capital letters, and too short. Declared before the guard, the folder outlives the
        // setting that points to it.
        TempDir c;
        testsupport::WriteFile(c / "device_id", damage);
        ScopedDataDir d(c.path());
        engine::LogCapture log;
        const std::string id = device::DeviceId();
        EXPECT_EQ(id.size(), 32u);
        EXPECT_TRUE(log.ContainsSubstring("Device.DeviceId: "));
        EXPECT_EQ(testsupport::ReadAll(c / "device_id"), id + "\n");
    }
}

TEST(Device, ClipboardUsesSdlWhenVideoIsUpAndAProcessValueOtherwise) {
    // The first half needs video to be down, so a test that left it running would make this one
    // stop here.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    device::SetClipboardText("ID:0123");
    EXPECT_EQ(device::GetClipboardText(), "ID:0123");
    // The explicit length of 8 keeps the zero byte inside the string; the clipboard text ends at
    // that byte.
    device::SetClipboardText(std::string("cut\0here", 8));
    EXPECT_EQ(device::GetClipboardText(), "cut");

    ScopedVideo video;
    ASSERT_TRUE(video.ok) << SDL_GetError();
    device::SetClipboardText("复制成功");
    // SDL hands over a copy that the caller must release with SDL_free.
    char* raw = SDL_GetClipboardText();
    EXPECT_STREQ(raw, "复制成功");
    SDL_free(raw);
    // Set without going through the device functions, so GetClipboardText must ask SDL and not
    // return its own last value.
    SDL_SetClipboardText("from elsewhere");
    EXPECT_EQ(device::GetClipboardText(), "from elsewhere");
}

TEST(Device, OnlyWebAddressesAreOpened) {
    std::vector<std::string> opened;
    // The hook holds a reference to the local list, so it must be removed before this function
    // returns.
    device::SetOpenUrlHook([&](const std::string& u) { opened.push_back(u); });
    // Accepted are http and https in either case with a host after the slashes; a blank, a line
    // break or a zero byte refuses the text. The length 22 is the 20 characters up to the last
    // slash plus the zero byte and the x.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://example.org/privacy", true},
        {"http://example.org", true},
        {"HTTPS://Example.org/Chat?x=1#y", true},
        {"http://127.0.0.1:8080/", true},
        {"ftp://example.org/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"example.org", false},
        {"", false},
        {"https://", false},
        {"https:///path", false},
        {"http://:80/", false},
        {"https://example.org/a b", false},
        {"https://example.org/\nrm -rf", false},
        {std::string("https://example.org/\0x", 22), false},
        {"--help", false},
    };
    for (const auto& [url, ok] : cases) {
        SCOPED_TRACE(url);
        engine::LogCapture log;
        // The list is shared by all rounds, so it is emptied before each call is judged.
        opened.clear();
        EXPECT_EQ(device::OpenUrl(url), ok);
        if (ok) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], url);
        } else {
            EXPECT_TRUE(opened.empty());
            EXPECT_TRUE(log.ContainsSubstring("Device.OpenUrl: refused"));
        }
    }
    device::SetOpenUrlHook(nullptr);
}

TEST(Device, VibrationReachabilityAndScreenSleep) {
    engine::LogCapture log;
    device::Vibrate("LightImpact");
    EXPECT_TRUE(log.Contains("Device.Vibrate: LightImpact"));
    EXPECT_FALSE(device::HasVibrator());

    // Detection yields one of two values; the carrier value is reached below through the override.
    const auto detected = device::InternetReachability();
    EXPECT_TRUE(detected == device::NetworkReachability::NotReachable || detected == device::NetworkReachability::ReachableViaLocalAreaNetwork);
    for (auto v : {device::NetworkReachability::NotReachable, device::NetworkReachability::ReachableViaCarrierDataNetwork}) {
        device::SetInternetReachability(v);
        EXPECT_EQ(device::InternetReachability(), v);
    }
    // nullopt removes the override, and detection answers again.
    device::SetInternetReachability(std::nullopt);
    EXPECT_EQ(device::InternetReachability(), detected);
    EXPECT_EQ(engine::EnumName(device::NetworkReachability::ReachableViaLocalAreaNetwork), "ReachableViaLocalAreaNetwork");

    // Asked before video is up: remembered and applied once it is.
    device::SetScreenNeverSleeps(true);
    EXPECT_TRUE(device::ScreenNeverSleeps());
    ScopedVideo video;
    ASSERT_TRUE(video.ok) << SDL_GetError();
    // SDL may start with the screen saver already off, so it is switched on first to make the
    // effect of ApplyScreenSleep visible.
    SDL_EnableScreenSaver();
    device::ApplyScreenSleep();
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);
    // With video up the setter takes effect at once, without another ApplyScreenSleep.
    device::SetScreenNeverSleeps(false);
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE);
    device::SetScreenNeverSleeps(true);
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);
}
