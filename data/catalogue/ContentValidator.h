#pragma once
// Checks the game content as a whole: every item list, the game config and the config tables load;
// every id one of them names exists; every reward text reads the same in each grammar that reads
// it; no id carries another reward marker; every mission's track keeps the track rules; and which referenced templates, tracks and sprites are
// not in the content yet (reported, not a fault: later content adds them).
#include <string>
#include <string_view>
#include <vector>

namespace Brantle::Excel2Json::Export {
class AllTables;
}

namespace Zelv::Data {

struct ContentReport {
    std::vector<std::string> Errors;             // content faults
    std::vector<std::string> MissingReferences;  // "<kind>: <address>" of content not present yet
    bool Ok() const { return Errors.empty(); }
};

struct ContentValidator {
    // Loads the catalogues, the game config and the tables from the content folder and checks them.
    static ContentReport ValidateContent();
    // The checks over catalogues already filled (GameDataLoader) and tables already built.
    static void Check(const Brantle::Excel2Json::Export::AllTables& tables, ContentReport& report);
    // The stored indexes of every table against its rows.
    static void CheckTableIndexes(std::string_view tablesJson, ContentReport& report);
    // Whether an address resolves through the content catalogue or names a file under content/.
    static bool ReferenceExists(std::string_view address);
    // Faults of one mission's track template, given as its JSON text: every list of the track's
    // TrackObjectsController names objects of the track that carry the list's component, the
    // finish stands within TrackLengthTolerance of the mission's Length, and no two objects of the
    // track share a name. Each fault names the track and the rule it breaks.
    static constexpr float TrackLengthTolerance = 5;
    static std::vector<std::string> TrackFaults(std::string_view track, float missionLength, std::string_view templateText);
    // Faults of one reward-text name (a card, mission, skin or pack name as a text writes it).
    static std::vector<std::string> MarkerFaults(std::string_view name);
};

}  // namespace Zelv::Data
