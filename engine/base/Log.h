#pragma once
// Logging for the whole program. Messages are written as given (many are part of the game's
// observable behaviour), through spdlog. Tests attach a LogCapture to read them back.
#include <fmt/format.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);

template <typename... A>
void Infof(fmt::format_string<A...> f, A&&... a) { Info(fmt::format(f, std::forward<A>(a)...)); }
template <typename... A>
void Warningf(fmt::format_string<A...> f, A&&... a) { Warning(fmt::format(f, std::forward<A>(a)...)); }
template <typename... A>
void Errorf(fmt::format_string<A...> f, A&&... a) { Error(fmt::format(f, std::forward<A>(a)...)); }

// Silences console output (tests that produce many lines); captures still see everything.
void SetConsoleEnabled(bool enabled);
// Also appends every line to this file (empty path: none).
void SetFile(const std::string& path);
}  // namespace log

// Records every line logged while it lives. Thread-safe; several captures may be alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts() const;
    bool Contains(std::string_view text) const;          // some line equals text
    bool ContainsSubstring(std::string_view part) const;  // some line contains part
    size_t Count(std::string_view text) const;
    void Clear();

    void Push(LogLevel level, std::string_view text);

private:
    mutable std::mutex _mutex;
    std::vector<LogLine> _lines;
};

}  // namespace engine
