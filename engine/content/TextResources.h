#pragma once
// Text resources by path, as the game names them ("Config/profile", "TableTool/allInOne"):
// the file content/<path>.json, content/<path>.txt or content/<path>, the first that exists.
#include <optional>
#include <string>
#include <string_view>

namespace engine::content {

std::optional<std::string> LoadTextResource(std::string_view path);

}  // namespace engine::content
