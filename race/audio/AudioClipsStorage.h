#pragma once
// The sound table: one row per sound id, pointing into the list of single clips or into the list of
// alternative sets. Clips are named; a name is a WAV file in the generated sound folder (or under
// content/sounds/), decoded on first use and kept.
//
//   { "_serializedKeys": [ { "ClipID": "BaseClick", "ListID": "Single", "ValueID": 0 }, ... ],
//     "_serializedValues": [ "ui_click", null, ... ],
//     "_serializedMultyValues": [ { "AudioList": [ "card_a", "card_b" ] }, ... ] }
//
// Load checks the table as a whole and logs one error naming every sound id without a row, every row
// that points outside its list and every clip whose file is missing; a lookup that still meets such a
// hole logs and answers no clip, so a gap in the table silences one sound and stops nothing.
#include "race/audio/AudioTypes.h"
#include "engine/audio/AudioClip.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelv::Audio {

using engine::audio::ClipPtr;

struct AudioEffect {
    AudioClipsEnum ClipID = AudioClipsEnum::None;
    AudioListIDs ListID = AudioListIDs::Single;
    int ValueID = 0;
};

// A named clip of the table, decoded on first use.
class ClipSlot {
public:
    ClipSlot() = default;
    explicit ClipSlot(std::string name) : _name(std::move(name)) {}
    explicit ClipSlot(ClipPtr clip) : _name(clip ? clip->Name() : std::string()), _clip(std::move(clip)), _tried(true) {}
    const std::string& Name() const { return _name; }
    bool Empty() const { return _name.empty() && !_clip; }
    // The clip (nullptr for an empty slot or a file that cannot be read, logged once).
    ClipPtr Get();

private:
    std::string _name;
    ClipPtr _clip;
    bool _tried = false;
};

class MultiValue {
public:
    std::vector<ClipSlot> AudioList;
    int prevValue = 0;
    // A random alternative, never the one returned last time while there are two or more.
    ClipPtr GetClip();
};

class AudioClipsStorage {
public:
    // The content address of the game's table.
    static constexpr const char* Address = "Assets/GameData/AAResources/Audio/AudioClipsStorage.asset";

    // Parses a table; false (with the reason in *error) when it is not a table at all. A table with
    // gaps loads; Problems() names them.
    bool LoadFromJson(std::string_view text, std::string* error = nullptr);
    // Loads the game's table by its address; logs and keeps an empty table when it cannot be read.
    bool LoadFromContent(std::string_view address = Address);

    // The clip of an id: Single rows ignore index; Multi rows take index clamped into the list, or a
    // random alternative for -1. nullptr (logged) for an id without a row or a row that points nowhere.
    ClipPtr GetClip(AudioClipsEnum id, int index);

    // Every gap: ids without a row, rows out of their list, clip names whose file is missing.
    std::vector<std::string> Problems() const;
    // Sound ids (other than None) that have no row.
    std::vector<AudioClipsEnum> MissingIds() const;

    std::vector<AudioEffect>& AudioKeys() { return _serializedKeys; }
    std::vector<ClipSlot>& AudioValues() { return _serializedValues; }
    std::vector<MultiValue>& AudioMultiValues() { return _serializedMultyValues; }

    // Where clip names are looked for: the generated folder (ROVER_SOUND_DIR, or the environment
    // variable of that name), then content/sounds/.
    static std::optional<std::filesystem::path> ResolveClipFile(std::string_view name);

private:
    const AudioEffect* FindRow(AudioClipsEnum id) const;
    std::vector<AudioEffect> _serializedKeys;
    std::vector<ClipSlot> _serializedValues;
    std::vector<MultiValue> _serializedMultyValues;
};

}  // namespace Zelv::Audio
