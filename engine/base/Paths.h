#pragma once
// Where content is read from and where the player's data is written.
#include <filesystem>
#include <optional>
#include <string>

namespace engine::paths {

// The content folder (`content/` of the source tree unless set, e.g. by the executable).
const std::filesystem::path& ContentDir();
void SetContentDir(const std::filesystem::path& dir);

// The persistent data folder: $XDG_DATA_HOME/rover-garage-racer, else ~/.local/share/rover-garage-racer,
// unless set (--data-dir, tests). Created on first use.
const std::filesystem::path& DataDir();
void SetDataDir(const std::filesystem::path& dir);

// Reads a whole file; nullopt when it is missing or unreadable.
std::optional<std::string> ReadFile(const std::filesystem::path& file);
// Writes a whole file atomically (temporary file in the same folder, flushed, then renamed).
bool WriteFileAtomic(const std::filesystem::path& file, const std::string& bytes);

}  // namespace engine::paths
