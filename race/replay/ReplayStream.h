#pragma once
// The recorded run of a mission: the rover it was driven with, where it was built, the pilot's
// outfit, the sampled poses of every part as text, and the restarts at checkpoints.
//
// The stored form is the JSON text of the record (keys in the order of the fields below), packed as
// Base64 of its gzip. Reading takes nothing on trust: a record comes back only when the text
// unpacks within a bound, is JSON of the right shape, and its sample text follows the grammar.
//
// Sample text: for every item, "<name>=" then its samples, each followed by "|", then "#".
// A sample is a list of "<key><value>;" entries; numbers are decimal integers.
#include "data/catalogue/CatalogueEnums.h"
#include "data/profile/Profile.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zelv::ReplaySystem {

struct Checkpoint {
    int32_t DelayRecordNum = 0;  // samples taken before the restart
    int32_t PosX = 0;            // construction grid position at the restart, hundredths
    int32_t PosY = 0;
    bool operator==(const Checkpoint&) const = default;
};

struct ReplayStream {
    std::vector<Backend::SubclassRoverModelElement> Rover;
    int32_t FixedDeltaTime = 0;  // milliseconds between two samples
    std::string Location;        // mission id
    int64_t Seed = 0;
    std::string Stream;
    int32_t PosX = 0;  // construction grid position when the recording started, hundredths
    int32_t PosY = 0;
    std::map<Data::SkinPartClothes, std::string> PilotSkin;
    std::vector<Checkpoint> Checkpoints;
    bool operator==(const ReplayStream&) const = default;
};

// One sample: its entries in written order, each split into the key letters and the value text.
using Sample = std::vector<std::string>;  // the raw entries ("x1234", "0w9000", ...)
struct ItemRecord {
    std::string name;
    std::vector<Sample> samples;
};

// The JSON text (no indentation).
std::string ToJsonText(const ReplayStream& record);
// Reads a record from JSON text; nullopt with the reason in `error` when it is not JSON, holds more
// than kMaxJsonValues values or does not have the shape of a record.
std::optional<ReplayStream> FromJsonText(std::string_view text, std::string* error = nullptr);

// Bounds of a record, far above any run the recorder writes (a sample every 0.2 s): the JSON
// values of the record, the items, the samples of all items together and the entries of a sample.
inline constexpr size_t kMaxJsonValues = size_t{1} << 16;
inline constexpr size_t kMaxStreamItems = 1024;
inline constexpr size_t kMaxStreamSamples = size_t{1} << 19;
inline constexpr size_t kMaxSampleEntries = 256;

// Splits sample text into item records; nullopt with the reason when a piece has no "=", an item
// name is empty or repeated, an "r"/"s" entry does not hold an integer, or a bound above is passed.
std::optional<std::vector<ItemRecord>> ParseStream(std::string_view text, std::string* error = nullptr);
// The same checks without building the records.
bool StreamReadable(std::string_view text, std::string* error = nullptr);

// The stored file text and back. Decoding is bounded: a packed text above kMaxPackedBytes, or one
// that unpacks above kMaxRecordBytes, is refused.
inline constexpr size_t kMaxPackedBytes = size_t{8} << 20;
inline constexpr size_t kMaxRecordBytes = size_t{16} << 20;
std::string EncodeFile(const ReplayStream& record);
std::optional<ReplayStream> DecodeFile(std::string_view fileText, std::string* error = nullptr);

// Integer parse of a whole text (optional leading minus); false when it is not one.
bool ParseInt(std::string_view text, int64_t& out);

}  // namespace Zelv::ReplaySystem
