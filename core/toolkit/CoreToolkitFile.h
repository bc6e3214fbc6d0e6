#pragma once
// Text files in the application's persistent data folder, the current Unix time, and the paths
// of the built-in text resources.
#include <cstdint>
#include <string>
#include <string_view>

namespace CoreToolkit {

// Paths are relative to the persistent data folder and must stay inside it: a path that is
// absolute or climbs out with ".." is refused (nothing is read, written or deleted).
class CoreToolkitFile {
public:
    // An existing file gets exactly `data`; a new file gets `data` followed by one line break.
    // False when the path is refused or the file cannot be written.
    static bool WriteToFile(const std::string& data, std::string_view filePath);
    // The whole text of an existing file through `data` (true); false when it does not exist.
    static bool LoadFile(std::string& data, std::string_view filePath);
    static void DeleteFile(std::string_view filePath);
};

class CoreToolkitTime {
public:
    // Milliseconds since 1970-01-01T00:00:00Z.
    static std::int64_t CurrentTimestamp();
};

}  // namespace CoreToolkit

namespace Zelv {

// Text resources, loaded by name from the built-in content (engine::content::LoadTextResource).
struct Paths {
    static constexpr const char* v13_dev_json = "Config/v13-dev";
    static constexpr const char* ChineseSimplified_json = "Config/ChineseSimplified";
    static constexpr const char* profile_json = "Config/profile";
    static constexpr const char* ad_block_shop_json = "Config/ad_block_shop";
    static constexpr const char* agendas_config_json = "Config/agendas_config";
    static constexpr const char* daily_deals_config_json = "Config/daily_deals_config";
    static constexpr const char* shop_config_json = "Config/shop_config";
    static constexpr const char* weekly_offer_config_json = "Config/weekly_offer_config";
    static constexpr const char* game_config_json = "Config/game_config";
};

}  // namespace Zelv
