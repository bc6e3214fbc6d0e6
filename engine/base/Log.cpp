/*
 * Sends each log line to a stderr console, an optional file and the live captures. The level
 * functions all go through Emit, which does the whole delivery under the registry lock, so lines
 * keep one order in every target. A capture enters itself in the registry when built, leaves it
 * when destroyed, and guards its lines with a lock of its own. Where both locks are needed, the
 * registry's is taken first.
 */
#include "engine/base/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

namespace engine {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<LogCapture*> captures;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    bool consoleEnabled = true;

    Registry() {
        console = std::make_shared<spdlog::logger>("game", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        console->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        console->set_level(spdlog::level::info);
    }
};

// Built on first use, so logging also works from the constructors of other static objects.
Registry& Reg() {
    static Registry r;
    return r;
}

void Emit(LogLevel level, std::string_view text) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    auto lvl = level == LogLevel::Info ? spdlog::level::info
             : level == LogLevel::Warning ? spdlog::level::warn
                                          : spdlog::level::err;
    // The text is an argument of "{}", so braces inside a message are printed and not read as
    // format fields.
    if (r.consoleEnabled) r.console->log(lvl, "{}", text);
    if (r.file) r.file->log(lvl, "{}", text);
    // The registry lock is still held, so a capture on another thread cannot finish its destructor
    // while its pointer is in use here.
    for (auto* c : r.captures) c->Push(level, text);
}

}  // namespace

namespace log {
void Info(std::string_view text) { Emit(LogLevel::Info, text); }
void Warning(std::string_view text) { Emit(LogLevel::Warning, text); }
void Error(std::string_view text) { Emit(LogLevel::Error, text); }

void SetConsoleEnabled(bool enabled) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    r.consoleEnabled = enabled;
}

void SetFile(const std::string& path) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    // The old logger goes before the path is tested, so an empty path or a failed open leaves no
    // file log.
    r.file.reset();
    if (path.empty()) return;
    try {
        r.file = std::make_shared<spdlog::logger>("game_file", std::make_shared<spdlog::sinks::basic_file_sink_mt>(path));
        r.file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        // Emit uses no level below info, so each line is flushed as it is written.
        r.file->flush_on(spdlog::level::info);
    } catch (const spdlog::spdlog_ex& e) {
        // Writes to the console logger directly: Error() would lock the same non-recursive mutex
        // again in Emit.
        if (r.consoleEnabled) r.console->error("log: cannot open log file {}: {}", path, e.what());
    }
}
}  // namespace log

LogCapture::LogCapture() {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    r.captures.push_back(this);
}

LogCapture::~LogCapture() {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    r.captures.erase(std::remove(r.captures.begin(), r.captures.end(), this), r.captures.end());
}

void LogCapture::Push(LogLevel level, std::string_view text) {
    std::lock_guard lock(_mutex);
    _lines.push_back({level, std::string(text)});
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}

std::vector<std::string> LogCapture::Texts() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    out.reserve(_lines.size());
    for (auto& l : _lines) out.push_back(l.text);
    return out;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::ContainsSubstring(std::string_view part) const {
    std::lock_guard lock(_mutex);
    return std::any_of(_lines.begin(), _lines.end(), [&](const LogLine& l) { return l.text.find(part) != std::string::npos; });
}

size_t LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(_mutex);
    return static_cast<size_t>(std::count_if(_lines.begin(), _lines.end(), [&](const LogLine& l) { return l.text == text; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(_mutex);
    _lines.clear();
}

}  // namespace engine
