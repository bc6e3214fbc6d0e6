/*
 * Each file operation turns a relative path into one under the data folder and stops when that
 * comes back empty. Reading and writing report failure as false, deleting reports nothing, and a
 * refused path is logged.
 */
#include "core/toolkit/CoreToolkitFile.h"

#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/content/Catalogue.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace CoreToolkit {

namespace {

// The file under the data folder, or empty when the path would leave it.
std::filesystem::path Resolve(std::string_view filePath, const char* caller) {
    // The empty path is the refusal signal, so callers must test it before touching the disk.
    if (!engine::content::IsSafeRelativePath(filePath)) {
        engine::log::Error(std::string("CoreToolkitFile.") + caller + ": refused path " + std::string(filePath));
        return {};
    }
    return engine::paths::DataDir() / std::filesystem::path(std::string(filePath));
}

}  // namespace

bool CoreToolkitFile::WriteToFile(const std::string& data, std::string_view filePath) {
    const auto file = Resolve(filePath, "WriteToFile");
    if (file.empty()) return false;
    std::error_code ec;
    // Tested before the write, which itself creates the file: saving "abc" twice to a new path
    // stores "abc" plus a line break first, then plain "abc".
    const bool exists = std::filesystem::is_regular_file(file, ec);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    return engine::paths::WriteFileAtomic(file, exists ? data : data + "\n");
}

bool CoreToolkitFile::LoadFile(std::string& data, std::string_view filePath) {
    const auto file = Resolve(filePath, "LoadFile");
    if (file.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    auto text = engine::paths::ReadFile(file);
    if (!text) return false;
    // Assigned only after a successful read, so on false the caller's string keeps its text.
    data = std::move(*text);
    return true;
}

void CoreToolkitFile::DeleteFile(std::string_view filePath) {
    const auto file = Resolve(filePath, "DeleteFile");
    if (file.empty()) return;
    std::error_code ec;
    // Folders are left alone, and the error_code overloads keep file system errors from throwing.
    if (std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
}

std::int64_t CoreToolkitTime::CurrentTimestamp() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace CoreToolkit
