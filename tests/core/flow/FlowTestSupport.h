#pragma once
// A clean world for each flow test: a fresh preference file in a temporary data folder, no objects
// or scenes, fresh stand-in services, empty catalogues and no profile.
#include "core/flow/FlowServices.h"
#include "core/flow/GameModeManager.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <ostream>
#include <string>
#include <vector>

namespace Zelv::GameModes {
inline void PrintTo(GameModeState s, std::ostream* os) { *os << engine::EnumToString(s); }
}  // namespace Zelv::GameModes

namespace flowtest {

// A time server on 127.0.0.1 answering "/Games/swift_gale_dasher/ntp.bin", and a pinned time zone.
enum class Answer { Ok, Status500, GarbageDate, NoDate, TooSlow };

// A time server: answers each request with the next scripted answer (the last one repeats).
class TimeServer {
public:
    explicit TimeServer(std::vector<Answer> script, int port = 0) : _script(std::move(script)) {
        _server.Get("/Games/swift_gale_dasher/ntp.bin", [this](const httplib::Request& req, httplib::Response& res) {
            Answer a;
            {
                std::lock_guard lock(_mutex);
                a = _script[std::min(_served, _script.size() - 1)];
                ++_served;
                queries.push_back(req.get_param_value("t"));
                cacheControl = req.get_header_value("Cache-Control");
            }
            switch (a) {
                case Answer::Ok: res.set_header("Date", "Thu, 18 Dec 2026 08:00:00 GMT"); break;
                case Answer::Status500:
                    res.status = 500;
                    res.set_header("Date", "Thu, 18 Dec 2026 08:00:00 GMT");
                    break;
                case Answer::GarbageDate: res.set_header("Date", "the day after tomorrow"); break;
                case Answer::NoDate: break;
                case Answer::TooSlow:
                    std::this_thread::sleep_for(std::chrono::milliseconds(700));
                    res.set_header("Date", "Thu, 18 Dec 2026 08:00:00 GMT");
                    break;
            }
            res.set_content("ntp", "application/octet-stream");
        });
        // One request a connection: the client's kept connection must not hold the server's stop.
        _server.set_keep_alive_max_count(1);
        _port = port ? (_server.bind_to_port("127.0.0.1", port) ? port : -1) : _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TimeServer() {
        _server.stop();
        _thread.join();
    }
    int Port() const { return _port; }
    size_t Served() {
        std::lock_guard lock(_mutex);
        return _served;
    }
    std::vector<std::string> queries;
    std::string cacheControl;

private:
    httplib::Server _server;
    std::vector<Answer> _script;
    size_t _served = 0;
    std::mutex _mutex;
    int _port = 0;
    std::thread _thread;
};

// Pins the process's time zone for one test.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* tz) {
        if (const char* old = std::getenv("TZ")) _old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (_old)
            setenv("TZ", _old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> _old;
};


// A loopback port that nothing listens on (taken from the system, then closed).
int ClosedLoopbackPort();

// The current state (NONE when there is no state machine yet); never creates one.
Zelv::GameModes::GameModeState CurrentState();

// Puts every class-wide piece of the game back to its start (objects, services, data, clocks).
void ResetWorld();

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Frames of dt until pred() holds (checked after each frame); false after maxFrames.
    // With realMillis > 0 each frame also waits that long (answers of the HTTP worker).
    bool RunUntil(const std::function<bool()>& pred, int maxFrames, double dt = 1.0 / 60.0, int realMillis = 0);
    static Zelv::GameModes::GameModeState State();
    static Zelv::Flow::StandIns& Stand() { return Zelv::Flow::StandInServices(); }
    // Runs 3 s of frames so that the flows under way (fades, delays) end: a flow left running at
    // the end of a test holds itself alive.
    void Settle();
    // The preference file closed and opened again, and the world reset: the next run of the game.
    void Restart();

    // Log lines that begin with "-= ", in order.
    std::vector<std::string> StateLog() const;

    std::filesystem::path dir;
    engine::LogCapture log;
};

}  // namespace flowtest
