/*
 * Gives each flow test its own temporary folder, preference file and freshly reset world, and runs
 * the game by stepping frames from the test thread. The world is reset while the preferences are
 * open, both at the start and at the end of a test. A restart goes through the same reset but
 * keeps the preference file, so what was saved there can be read by the next run.
 */
#include "FlowTestSupport.h"

#include "core/flow/Boot.h"
#include "core/flow/GameManager.h"
#include "core/flow/NTP.h"
#include "core/toolkit/EventCenter.h"
#include "core/toolkit/SceneCommands.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/profile/LocalService.h"
#include "data/profile/UserProgress.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Paths.h"
#include "engine/content/Assets.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/services/Preferences.h"
#include "engine/services/Settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace flowtest {

void ResetWorld() { Zelv::Flow::ResetWorld(); }

void FlowTest::SetUp() {
    static std::atomic<int> counter{0};
    engine::log::SetConsoleEnabled(false);
    // The process id keeps test programs running side by side apart, and the counter does so for
    // the tests within one process.
    dir = std::filesystem::temp_directory_path() /
          ("core-flow-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have left its folder behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::paths::SetDataDir(dir);
    engine::Preferences::Open(dir / "prefs.db");
    ResetWorld();
    log.Clear();
}

void FlowTest::TearDown() {
    ResetWorld();
    engine::Preferences::Close();
    std::error_code ec;
    // The overload with an error code doesn't throw, so a failed clean-up can't fail the test.
    std::filesystem::remove_all(dir, ec);
}

// The predicate never holds, so all 180 frames of 1/60 s are run and the false result is ignored.
void FlowTest::Settle() { RunUntil([] { return false; }, 180); }

void FlowTest::Restart() {
    ResetWorld();
    engine::Preferences::Close();
    engine::Preferences::Open(dir / "prefs.db");
    log.Clear();
}

bool FlowTest::RunUntil(const std::function<bool()>& pred, int maxFrames, double dt, int realMillis) {
    for (int i = 0; i < maxFrames; ++i) {
        // Waits before the frame, so that an answer arriving meanwhile can be handled in it.
        if (realMillis > 0) std::this_thread::sleep_for(std::chrono::milliseconds(realMillis));
        engine::Loop::Frame(dt);
        if (pred()) return true;
    }
    return false;
}

Zelv::GameModes::GameModeState FlowTest::State() { return CurrentState(); }

int ClosedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname then reads which it was. A failure at
    // any step leaves -1.
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

Zelv::GameModes::GameModeState CurrentState() {
    // Returns from within the loop, so the first machine found decides.
    for (auto* m : engine::FindObjectsOfType<Zelv::GameModes::GameModeManager>()) return m->State();
    return Zelv::GameModes::GameModeState::NONE;
}

std::vector<std::string> FlowTest::StateLog() const {
    std::vector<std::string> out;
    for (auto& t : log.Texts())
        if (t.rfind("-= ", 0) == 0) out.push_back(t);
    return out;
}

}  // namespace flowtest
