#pragma once
// A cpp-httplib server on 127.0.0.1 and a free port, run on its own thread for one test.
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testing_http {

class LoopbackServer {
public:
    httplib::Server server;

    // One answer a connection: the client's kept-alive connections would hold Stop() back.
    LoopbackServer() { server.set_keep_alive_max_count(1); }
    ~LoopbackServer() { Stop(); }

    void Start() {
        _port = server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { server.listen_after_bind(); });
        for (int i = 0; i < 500 && !server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void Stop() {
        Release();
        if (_thread.joinable()) {
            server.stop();
            _thread.join();
        }
    }
    int Port() const { return _port; }
    std::string Url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

    // Handlers that hold an answer back wait here until Release() (or the time limit).
    bool WaitForRelease(std::chrono::milliseconds limit) {
        std::unique_lock lock(_mutex);
        return _cv.wait_for(lock, limit, [this] { return _released; });
    }
    void Release() {
        {
            std::lock_guard lock(_mutex);
            _released = true;
        }
        _cv.notify_all();
    }

private:
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _released = false;
};

// A port on 127.0.0.1 that nothing listens on (bound, then closed).
inline int UnusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

}  // namespace testing_http
