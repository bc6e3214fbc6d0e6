/*
 * Looks a text resource up under the content directory, trying .json, then .txt, then the path as
 * given.
 */
#include "engine/content/TextResources.h"

#include "engine/base/Paths.h"

#include <filesystem>

namespace engine::content {

std::optional<std::string> LoadTextResource(std::string_view path) {
    // Turns away names that merely contain two dots too, such as "a..b".
    if (path.empty() || path.find("..") != std::string_view::npos || path.front() == '/') return std::nullopt;
    const auto base = paths::ContentDir() / std::string(path);
    for (const char* ext : {".json", ".txt", ""}) {
        auto file = base;
        file += ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return paths::ReadFile(file);
    }
    return std::nullopt;
}

}  // namespace engine::content
