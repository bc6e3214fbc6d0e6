/*
 * Reads the sound table from JSON into three lists and answers clip lookups from them. A row found
 * by sound id names a list and a position in it, and the entry there is decoded from its WAV file
 * on first request and then kept. Loading has to come before lookups, since an unfilled table has
 * no rows. A table with gaps still loads, so lookups repeat the range checks that the load only
 * reports. Lookups also change state: they fill the clip cache and remember the last random pick.
 */
#include "race/audio/AudioClipsStorage.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/base/Paths.h"
#include "engine/content/Catalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace Zelv::Audio {

namespace {

std::mt19937& Rng() {
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}

// A number counts only if it is the value of a listed enum member, so an unknown integer gives
// nullopt instead of being cast to an id that does not exist. Text is matched by member name.
std::optional<AudioClipsEnum> ParseId(const nlohmann::json& j) {
    if (j.is_number_integer()) {
        const auto n = engine::numbers::IntegerOfJson<int>(j);
        if (!n) return std::nullopt;
        const int v = *n;
        for (const auto& e : engine::EnumValues<AudioClipsEnum>())
            if (static_cast<int>(e.first) == v) return e.first;
        return std::nullopt;
    }
    if (j.is_string()) return engine::EnumParse<AudioClipsEnum>(j.get<std::string>());
    return std::nullopt;
}

std::string IdText(AudioClipsEnum id) { return engine::EnumToString(id) + " (" + std::to_string(static_cast<int>(id)) + ")"; }

}  // namespace

// The flag is set before the work, so a failure is remembered too: later calls return the null
// clip without touching the disk or logging again. A slot built from a ready clip starts with the
// flag set and never looks for a file.
ClipPtr ClipSlot::Get() {
    if (_tried) return _clip;
    _tried = true;
    if (_name.empty()) return nullptr;
    auto file = AudioClipsStorage::ResolveClipFile(_name);
    if (!file) {
        engine::log::Error("AudioClipsStorage: no sound file for the clip \"" + _name + "\"");
        return nullptr;
    }
    std::string error;
    _clip = engine::audio::AudioClip::LoadWav(*file, _name, &error);
    if (!_clip) engine::log::Error("AudioClipsStorage: cannot read the clip \"" + _name + "\": " + error);
    return _clip;
}

// Draws again until the index differs from the last one. The count check ends the loop for a
// single entry, whose only index 0 would match forever. prevValue starts at 0, so with three
// entries the first call gives 1 or 2, and with two entries the results run 1, 0, 1, 0.
ClipPtr MultiValue::GetClip() {
    if (AudioList.empty()) return nullptr;
    const int count = static_cast<int>(AudioList.size());
    std::uniform_int_distribution<int> pick(0, count - 1);
    int draw = pick(Rng());
    while (count > 1 && draw == prevValue) draw = pick(Rng());
    prevValue = draw;
    return AudioList[draw].Get();
}

// Folders are tried in order and the first regular file wins, so the environment folder can
// override a sound found further down. The extension is added here, so table names must leave it
// out: "ui_click" looks for ui_click.wav.
std::optional<std::filesystem::path> AudioClipsStorage::ResolveClipFile(std::string_view name) {
    if (name.empty() || !engine::content::IsSafeRelativePath(name)) return std::nullopt;
    const std::string file = std::string(name) + ".wav";
    std::vector<std::filesystem::path> folders;
    if (const char* env = std::getenv("ROVER_SOUND_DIR"); env && *env) folders.emplace_back(env);
    folders.emplace_back(ROVER_SOUND_DIR);
    folders.push_back(engine::paths::ContentDir() / "sounds");
    for (const auto& folder : folders) {
        std::error_code ec;
        auto p = folder / file;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

// Everything is parsed into local lists and the members are replaced only after the last check, so
// a table refused halfway leaves the earlier one as it was. An absent section gives an empty list,
// not an error.
bool AudioClipsStorage::LoadFromJson(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    std::string why;
    nlohmann::json j = engine::json::ParseDocument(text, &why);
    if (j.is_discarded()) return fail("the sound table is not valid JSON (" + why + ")");
    if (!j.is_object()) return fail("the sound table is not a JSON object");
    std::vector<AudioEffect> keys;
    std::vector<ClipSlot> values;
    std::vector<MultiValue> multi;
    if (j.contains("_serializedKeys")) {
        if (!j["_serializedKeys"].is_array()) return fail("_serializedKeys must be a list");
        for (size_t i = 0; i < j["_serializedKeys"].size(); ++i) {
            const auto& row = j["_serializedKeys"][i];
            AudioEffect e;
            auto id = row.is_object() && row.contains("ClipID") ? ParseId(row["ClipID"]) : std::nullopt;
            if (!id) return fail("row " + std::to_string(i) + " of _serializedKeys has no known ClipID");
            e.ClipID = *id;
            if (row.contains("ListID")) {
                const auto& l = row["ListID"];
                std::optional<AudioListIDs> list;
                if (l.is_string()) list = engine::EnumParse<AudioListIDs>(l.get<std::string>());
                else if (const auto n = engine::numbers::IntegerOfJson<int>(l); l.is_number_integer() && n && (*n == 0 || *n == 1))
                    list = static_cast<AudioListIDs>(*n);
                if (!list) return fail("row " + std::to_string(i) + " (" + IdText(e.ClipID) + ") has an unknown ListID");
                e.ListID = *list;
            }
            const auto valueId = row.contains("ValueID") ? engine::numbers::IntegerOfJson<int>(row["ValueID"]) : std::optional<int>(0);
            // The JSON type is tested as well as the converted value, so 2.5 is refused whatever
            // the conversion makes of it. Whether the index lies inside its list is not checked
            // here.
            if (!valueId || (row.contains("ValueID") && !row["ValueID"].is_number_integer()))
                return fail("row " + std::to_string(i) + " (" + IdText(e.ClipID) + ") needs a whole ValueID");
            e.ValueID = *valueId;
            keys.push_back(e);
        }
    }
    // An entry that is not text becomes an empty slot instead of being dropped, because rows refer
    // to entries by position: in ["a", null, "b"] a ValueID of 2 must still reach "b".
    auto slot = [](const nlohmann::json& v) { return v.is_string() ? ClipSlot(v.get<std::string>()) : ClipSlot(); };
    if (j.contains("_serializedValues")) {
        if (!j["_serializedValues"].is_array()) return fail("_serializedValues must be a list");
        for (const auto& v : j["_serializedValues"]) values.push_back(slot(v));
    }
    if (j.contains("_serializedMultyValues")) {
        if (!j["_serializedMultyValues"].is_array()) return fail("_serializedMultyValues must be a list");
        // A malformed set is kept as an empty one, so the sets after it keep their numbers.
        for (const auto& m : j["_serializedMultyValues"]) {
            MultiValue mv;
            if (m.is_object() && m.contains("AudioList") && m["AudioList"].is_array())
                for (const auto& v : m["AudioList"]) mv.AudioList.push_back(slot(v));
            multi.push_back(std::move(mv));
        }
    }
    _serializedKeys = std::move(keys);
    _serializedValues = std::move(values);
    _serializedMultyValues = std::move(multi);
    return true;
}

bool AudioClipsStorage::LoadFromContent(std::string_view address) {
    auto text = engine::content::LoadAddressedText(address);
    std::string error;
    if (!text) error = "it cannot be read";
    if (text && !LoadFromJson(*text, &error)) text.reset();
    if (!text) {
        engine::log::Error("AudioClipsStorage: the sound table " + std::string(address) + " is not loaded: " + error);
        return false;
    }
    auto problems = Problems();
    if (!problems.empty()) {
        std::string all;
        for (const auto& p : problems) all += (all.empty() ? "" : "; ") + p;
        engine::log::Error("AudioClipsStorage: the sound table " + std::string(address) + " has gaps: " + all);
    }
    return true;
}

// The first matching row wins, so a later duplicate of an id is never used by a lookup.
const AudioEffect* AudioClipsStorage::FindRow(AudioClipsEnum id) const {
    for (const auto& row : _serializedKeys)
        if (row.ClipID == id) return &row;
    return nullptr;
}

ClipPtr AudioClipsStorage::GetClip(AudioClipsEnum id, int index) {
    const AudioEffect* row = FindRow(id);
    if (!row) {
        engine::log::Error("AudioClipsStorage.GetClip: the sound table has no row for " + IdText(id));
        return nullptr;
    }
    if (row->ListID == AudioListIDs::Single) {
        if (row->ValueID < 0 || row->ValueID >= static_cast<int>(_serializedValues.size())) {
            engine::log::Error("AudioClipsStorage.GetClip: the row of " + IdText(id) + " points outside the clip list");
            return nullptr;
        }
        return _serializedValues[row->ValueID].Get();
    }
    if (row->ValueID < 0 || row->ValueID >= static_cast<int>(_serializedMultyValues.size())) {
        engine::log::Error("AudioClipsStorage.GetClip: the row of " + IdText(id) + " points outside the alternative sets");
        return nullptr;
    }
    MultiValue& set = _serializedMultyValues[row->ValueID];
    // Only the random path updates prevValue. Other indexes are clamped: with three entries 7
    // gives the last and -5 the first. The empty test must come before the clamp, whose upper
    // bound would otherwise be -1, below its lower bound of 0.
    if (index == -1) return set.GetClip();
    if (set.AudioList.empty()) return nullptr;
    return set.AudioList[std::clamp(index, 0, static_cast<int>(set.AudioList.size()) - 1)].Get();
}

std::vector<AudioClipsEnum> AudioClipsStorage::MissingIds() const {
    std::vector<AudioClipsEnum> out;
    for (const auto& e : engine::EnumValues<AudioClipsEnum>())
        if (e.first != AudioClipsEnum::None && !FindRow(e.first)) out.push_back(e.first);
    return out;
}

// Checks ranges and file names but decodes nothing, so a damaged WAV file shows up only when its
// clip is first requested. Duplicate rows are checked too, although lookups skip them.
std::vector<std::string> AudioClipsStorage::Problems() const {
    std::vector<std::string> out;
    auto missing = MissingIds();
    if (!missing.empty()) {
        std::string ids;
        for (auto id : missing) ids += (ids.empty() ? "" : ", ") + IdText(id);
        out.push_back("no row for " + ids);
    }
    auto checkSlot = [&](const ClipSlot& s, const std::string& where) {
        if (s.Empty()) out.push_back(where + " has no clip");
        else if (!s.Name().empty() && !ResolveClipFile(s.Name())) out.push_back(where + ": no sound file for \"" + s.Name() + "\"");
    };
    for (const auto& row : _serializedKeys) {
        const std::string where = "the row of " + IdText(row.ClipID);
        if (row.ListID == AudioListIDs::Single) {
            if (row.ValueID < 0 || row.ValueID >= static_cast<int>(_serializedValues.size()))
                out.push_back(where + " points outside the clip list");
            else
                checkSlot(_serializedValues[row.ValueID], where);
        } else if (row.ValueID < 0 || row.ValueID >= static_cast<int>(_serializedMultyValues.size())) {
            out.push_back(where + " points outside the alternative sets");
        } else if (_serializedMultyValues[row.ValueID].AudioList.empty()) {
            out.push_back(where + " has an empty set of alternatives");
        } else {
            for (const auto& s : _serializedMultyValues[row.ValueID].AudioList) checkSlot(s, where);
        }
    }
    return out;
}

}  // namespace Zelv::Audio
