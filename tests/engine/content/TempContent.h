#pragma once
// A throw-away content folder and data folder for one test; the real folders come back after.
#include "engine/base/Paths.h"
#include "engine/content/Assets.h"
#include "engine/content/Catalogue.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_content {

class TempContent {
public:
    TempContent() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rover-content-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        content = root / "content";
        data = root / "data";
        std::filesystem::create_directories(content / "catalogue");
        engine::paths::SetContentDir(content);
        engine::paths::SetDataDir(data);
        engine::content::ResetAssets();
    }
    ~TempContent() {
        engine::content::ResetAssets();
        engine::paths::SetContentDir(ROVER_CONTENT_DIR);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    // Writes a file under content/ (or anywhere under the root with `base`).
    void Write(const std::string& relative, const std::string& text) const { WriteAt(content / relative, text); }
    static void WriteAt(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Writes a catalogue part and reloads the catalogue.
    bool Catalogue(const std::string& name, const std::string& json) const {
        Write("catalogue/" + name, json);
        return engine::content::Catalogue::Instance().Reload();
    }

    std::filesystem::path root, content, data;
};

}  // namespace testing_content
