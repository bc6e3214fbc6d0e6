/*
 * Holds the content and data folders and reads and writes whole files. Both folder paths sit
 * behind one mutex, and the data folder is worked out when it is first asked for. The file
 * functions do not use that lock; a write goes to a temporary file that takes the target's place
 * only once it is complete.
 */
#include "engine/base/Paths.h"

#include "engine/base/Log.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace engine::paths {
namespace {
std::mutex g_mutex;
std::filesystem::path g_content = ROVER_CONTENT_DIR;
std::filesystem::path g_data;

std::filesystem::path DefaultDataDir() {
    // A variable set to an empty string counts as unset; the temporary folder is the last resort.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "rover-garage-racer";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local/share/rover-garage-racer";
    return std::filesystem::temp_directory_path() / "rover-garage-racer";
}
}  // namespace

const std::filesystem::path& ContentDir() {
    std::lock_guard lock(g_mutex);
    return g_content;
}

void SetContentDir(const std::filesystem::path& dir) {
    std::lock_guard lock(g_mutex);
    g_content = dir;
}

const std::filesystem::path& DataDir() {
    std::lock_guard lock(g_mutex);
    // An empty path means not chosen yet, so SetDataDir with an empty path brings the default back
    // here.
    if (g_data.empty()) g_data = DefaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(g_data, ec);
    return g_data;
}

void SetDataDir(const std::filesystem::path& dir) {
    std::lock_guard lock(g_mutex);
    g_data = dir;
    std::error_code ec;
    std::filesystem::create_directories(g_data, ec);
}

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file passes: copying nothing marks only `ss` as failed, so the answer is "" and not
    // nullopt.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

bool WriteFileAtomic(const std::filesystem::path& file, const std::string& bytes) {
    auto tmp = file;
    // "save.json" becomes "save.json.tmp" in the same folder, which keeps the rename within one
    // directory.
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log::Errorf("Paths.WriteFileAtomic: cannot open {}", tmp.string());
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            log::Errorf("Paths.WriteFileAtomic: cannot write {}", tmp.string());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Flushed before the rename, so that the final name is not given to bytes still waiting to
    // reach the disk.
    bool ok = ::fsync(fd) == 0;
    // close() stands first in the && so that it runs even when fsync failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        log::Errorf("Paths.WriteFileAtomic: cannot replace {}", file.string());
        return false;
    }
    return true;
}

}  // namespace engine::paths
