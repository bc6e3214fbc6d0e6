/*
 * Turns a recorded run into stored text and back, refusing input that breaks a bound or the
 * expected shape. EncodeFile writes the JSON text and packs it; DecodeFile unpacks, parses with
 * FromJsonText and then checks the sample text with StreamReadable. The JSON helpers report a
 * wrong shape by throwing ShapeError, which FromJsonText turns into a reason and nullopt.
 * ParseStream and StreamReadable share WalkStream, so both accept exactly the same sample text.
 */
#include "race/replay/ReplayStream.h"

#include "core/toolkit/ZipBase64Utils.h"
#include "engine/base/EnumNames.h"
#include "engine/base/JsonDocument.h"
#include "engine/services/Codec.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <set>

namespace Zelv::ReplaySystem {

using Json = nlohmann::ordered_json;

// from_chars takes no leading space or plus sign and reports overflow; the end check refuses
// trailing characters. "-12" gives -12 and "12a" fails, though out then already holds 12, so
// callers must look at the result first.
bool ParseInt(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc{} && p == e;
}

namespace {

// A missing ID, name or position is written as null, while a missing flip is left out.
// PartFromJson reads both forms back as an absent value, so a part survives the round trip.
Json PartJson(const Backend::SubclassRoverModelElement& p) {
    Json j = Json::object();
    j["ID"] = p.ID ? Json(*p.ID) : Json(nullptr);
    j["name"] = p.name ? Json(*p.name) : Json(nullptr);
    if (p.position) j["position"] = Json{{"x", p.position->x}, {"y", p.position->y}};
    else j["position"] = nullptr;
    j["rotation"] = p.rotation;
    if (p.flip) j["flip"] = *p.flip;
    return j;
}

// Internal to the JSON reading: thrown by the helpers below and caught in FromJsonText, so callers
// see a reason text rather than an exception.
struct ShapeError {
    std::string what;
};

// Reads an integer field; a missing or null one counts as 0, so a caller that needs a real value
// must check for it, as FromJsonText does for FixedDeltaTime. Fractions such as 1.5 are refused
// rather than cut.
template <typename I>
I Int(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return 0;
    if (!it->is_number_integer()) throw ShapeError{std::string(key) + " is not an integer"};
    // Narrow types are read at 64 bits and compared first: 2147483648 for an int32_t is refused
    // instead of wrapping to -2147483648.
    if constexpr (sizeof(I) < sizeof(int64_t)) {
        const auto v = it->template get<int64_t>();
        if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max())
            throw ShapeError{std::string(key) + " is out of range"};
        return static_cast<I>(v);
    } else {
        // The JSON library keeps large positive integers as unsigned; 9223372036854775808 would
        // turn negative in an int64_t, so it is refused before the conversion.
        if (it->is_number_unsigned() && it->template get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
            throw ShapeError{std::string(key) + " is out of range"};
        return it->template get<int64_t>();
    }
}

std::string Text(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_string()) throw ShapeError{std::string(key) + " is not a string"};
    return it->get<std::string>();
}

// The result points into obj's document and is valid as long as that is. A missing or null list
// gives nullptr, which the callers treat as empty.
const Json* List(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw ShapeError{std::string(key) + " is not a list"};
    return &*it;
}

Backend::SubclassRoverModelElement PartFromJson(const Json& j) {
    if (!j.is_object()) throw ShapeError{"a rover entry is not an object"};
    Backend::SubclassRoverModelElement p;
    // Text alone would turn a missing ID into an empty string; the test keeps "absent" and "empty"
    // apart. The same holds for name.
    if (auto it = j.find("ID"); it != j.end() && !it->is_null()) p.ID = Text(j, "ID");
    if (auto it = j.find("name"); it != j.end() && !it->is_null()) p.name = Text(j, "name");
    if (auto it = j.find("position"); it != j.end() && !it->is_null()) {
        if (!it->is_object()) throw ShapeError{"a rover position is not an object"};
        p.position = Backend::SubclassPosition{Int<int32_t>(*it, "x"), Int<int32_t>(*it, "y")};
    }
    p.rotation = Int<int32_t>(j, "rotation");
    if (auto it = j.find("flip"); it != j.end() && !it->is_null()) {
        if (!it->is_boolean()) throw ShapeError{"flip is not a boolean"};
        p.flip = it->get<bool>();
    }
    return p;
}

}  // namespace

std::string ToJsonText(const ReplayStream& r) {
    Json j = Json::object();
    Json rover = Json::array();
    for (const auto& p : r.Rover) rover.push_back(PartJson(p));
    j["Rover"] = std::move(rover);
    j["FixedDeltaTime"] = r.FixedDeltaTime;
    j["Location"] = r.Location;
    j["Seed"] = r.Seed;
    j["Stream"] = r.Stream;
    j["PosX"] = r.PosX;
    j["PosY"] = r.PosY;
    Json skin = Json::object();
    // Slots are stored by their enum names, which FromJsonText looks up again, so renaming an enum
    // value makes older records unreadable.
    for (const auto& [slot, id] : r.PilotSkin) skin[engine::EnumToString(slot)] = id;
    j["PilotSkin"] = std::move(skin);
    Json cps = Json::array();
    for (const auto& c : r.Checkpoints)
        cps.push_back(Json{{"DelayRecordNum", c.DelayRecordNum}, {"PosX", c.PosX}, {"PosY", c.PosY}});
    j["Checkpoints"] = std::move(cps);
    // Invalid UTF-8 in a name becomes U+FFFD rather than an exception: the record always writes.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<ReplayStream> FromJsonText(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<ReplayStream> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::string why;
    // The count comes before the parse (a document nested too deep is refused by the parse), so
    // that a record of millions of small values is refused before any of them is built.
    if (engine::json::NestingWithin(text) && !engine::json::ValuesWithin(text, kMaxJsonValues)) return fail("it holds more than " + std::to_string(kMaxJsonValues) + " JSON values");
    Json j = engine::json::ParseDocument<Json>(text, &why);
    if (j.is_discarded()) return fail("it is not JSON (" + why + ")");
    if (!j.is_object()) return fail("it is not a JSON object");
    try {
        ReplayStream r;
        if (const Json* rover = List(j, "Rover"))
            for (const auto& e : *rover) r.Rover.push_back(PartFromJson(e));
        r.FixedDeltaTime = Int<int32_t>(j, "FixedDeltaTime");
        r.Location = Text(j, "Location");
        r.Seed = Int<int64_t>(j, "Seed");
        if (auto it = j.find("Stream"); it != j.end() && !it->is_null()) {
            if (!it->is_string()) throw ShapeError{"Stream is not a string"};
            // The moved-from field in j must not be read after this.
            r.Stream = std::move(it->get_ref<std::string&>());  // the sample text is the bulk: not copied
        }
        r.PosX = Int<int32_t>(j, "PosX");
        r.PosY = Int<int32_t>(j, "PosY");
        if (auto it = j.find("PilotSkin"); it != j.end() && !it->is_null()) {
            if (!it->is_object()) throw ShapeError{"PilotSkin is not an object"};
            for (const auto& [key, value] : it->items()) {
                auto slot = engine::EnumParse<Data::SkinPartClothes>(key);
                // One unknown slot refuses the whole record, not just that piece of the outfit.
                if (!slot) throw ShapeError{"PilotSkin has an unknown slot " + key};
                if (!value.is_string()) throw ShapeError{"PilotSkin." + key + " is not a string"};
                r.PilotSkin[*slot] = value.get<std::string>();
            }
        }
        if (const Json* cps = List(j, "Checkpoints"))
            for (const auto& c : *cps) {
                if (!c.is_object()) throw ShapeError{"a checkpoint is not an object"};
                Checkpoint cp{Int<int32_t>(c, "DelayRecordNum"), Int<int32_t>(c, "PosX"), Int<int32_t>(c, "PosY")};
                if (cp.DelayRecordNum < 0) throw ShapeError{"a checkpoint has a negative sample count"};
                r.Checkpoints.push_back(cp);
            }
        // The player divides elapsed time by this interval, so zero must not get through; a
        // missing field was read as 0 and ends here too.
        if (r.FixedDeltaTime <= 0) throw ShapeError{"FixedDeltaTime is not positive"};
        return r;
    } catch (const ShapeError& e) {
        return fail(e.what);
    }
}

namespace {

// Walks sample text, checking every piece; the records are built only into `out` when given.
bool WalkStream(std::string_view text, std::string* error, std::vector<ItemRecord>* out) {
    // Splits in three levels: items at "#", samples at "|", entries at ";". For "a=x1;y2;|x3;|#"
    // that is one item "a" with the samples {x1, y2} and {x3}. The first failure stops the walk,
    // and out may then hold the items before it.
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    std::set<std::string, std::less<>> names;
    size_t totalSamples = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('#', pos);
        // The closing "#" may be missing on the last item: the piece then runs to the end of the
        // text, and pos lands past it, which ends the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(pos, end - pos);
        pos = end + 1;
        if (piece.empty()) continue;
        // Splits at the first "=", so a name cannot contain one.
        const size_t eq = piece.find('=');
        if (eq == std::string_view::npos) return fail("an item record has no \"=\"");
        const std::string_view name = piece.substr(0, eq);
        if (name.empty()) return fail("an item record has no name");
        // Tested before the insert, so exactly kMaxStreamItems items pass and the next one fails.
        if (names.size() >= kMaxStreamItems) return fail("it records more than " + std::to_string(kMaxStreamItems) + " items");
        if (!names.emplace(name).second) return fail("the item " + std::string(name) + " is recorded twice");
        ItemRecord rec;
        if (out) rec.name = std::string(name);
        std::string_view body = piece.substr(eq + 1);
        size_t sp = 0;
        while (sp < body.size()) {
            size_t se = body.find('|', sp);
            if (se == std::string_view::npos) se = body.size();
            std::string_view sample = body.substr(sp, se - sp);
            sp = se + 1;
            if (sample.empty()) continue;
            // Counts over all items together, and only non-empty samples: an empty piece between
            // two "|" was skipped above and takes no place in the sequence.
            if (++totalSamples > kMaxStreamSamples) return fail("it holds more than " + std::to_string(kMaxStreamSamples) + " samples");
            Sample s;
            size_t entries = 0;
            size_t ep = 0;
            // The "<=" allows one last look at the end of the sample. For "x1;" the second pass
            // starts at 3, finds an empty entry there and breaks; an empty entry in the middle is
            // passed over.
            while (ep <= sample.size()) {
                size_t ee = sample.find(';', ep);
                if (ee == std::string_view::npos) ee = sample.size();
                std::string_view entry = sample.substr(ep, ee - ep);
                ep = ee + 1;
                if (entry.empty()) {
                    if (ee == sample.size()) break;
                    continue;
                }
                if (++entries > kMaxSampleEntries)
                    return fail("the item " + std::string(name) + " has a sample of more than " + std::to_string(kMaxSampleEntries) + " entries");
                // Entries starting with these two letters must hold an integer: "r90" passes,
                // "r9.5" fails. Other entries are kept as text for the shadow items to interpret.
                // The message quotes at most 40 characters of a bad entry.
                if (entry[0] == 'r' || entry[0] == 's') {
                    int64_t v = 0;
                    if (!ParseInt(entry.substr(1), v))
                        return fail("the item " + std::string(name) + " has an unreadable entry " + std::string(entry.substr(0, 40)));
                }
                if (out) s.emplace_back(entry);
            }
            if (out) rec.samples.push_back(std::move(s));
        }
        if (out) out->push_back(std::move(rec));
    }
    return true;
}

}  // namespace

std::optional<std::vector<ItemRecord>> ParseStream(std::string_view text, std::string* error) {
    std::vector<ItemRecord> out;
    // Items gathered before a failure are discarded, so a caller gets the complete list or none.
    if (!WalkStream(text, error, &out)) return std::nullopt;
    return out;
}

bool StreamReadable(std::string_view text, std::string* error) { return WalkStream(text, error, nullptr); }

std::string EncodeFile(const ReplayStream& record) { return Utils::ZipBase64Utils::ZipAndCodeString(ToJsonText(record)); }

// The checks run from cheap to costly: packed size, Base64, gzip, JSON, then sample text. Each
// failure passes its reason on through error.
std::optional<ReplayStream> DecodeFile(std::string_view fileText, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<ReplayStream> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (fileText.size() > kMaxPackedBytes) return fail("it is larger than " + std::to_string(kMaxPackedBytes) + " bytes");
    auto packed = engine::codec::Base64Decode(fileText);
    if (!packed) return fail("it is not Base64 (" + packed.error() + ")");
    // The limit is handed to the decompressor because a small packed text can unpack to a huge
    // one.
    auto json = engine::codec::GzipDecompress(*packed, kMaxRecordBytes);
    if (!json) return fail("it is not a gzip stream (" + json.error() + ")");
    std::string why;
    std::string text = Utils::SanitizeUtf8(*json);
    std::string().swap(*json);  // only one copy of the record text is held from here
    auto record = FromJsonText(text, &why);
    // The record owns its strings by now, so the JSON text is released before the sample check.
    std::string().swap(text);
    if (!record) return fail(why);
    // The JSON reader takes Stream as any string. Walking it here means that a later ParseStream
    // of the returned record will not fail on grammar or bounds.
    if (!StreamReadable(record->Stream, &why)) return fail("its sample text is unreadable: " + why);
    return record;
}

}  // namespace Zelv::ReplaySystem
