#pragma once
// Mixer groups with volumes in decibels, snapshots that move every group's volume with a transition
// time, and exposed parameters that pin a group's volume until they are cleared.
//
//   { "groups": [ { "name": "Master" }, { "name": "Music", "parent": "Master" }, ... ],
//     "snapshots": { "Default": { "Music": 0, "Effects": 0 }, "Pause": { "Effects": -12 } },
//     "exposed": { "MasterVolume": "Master" } }
//
// A group's gain is the product of its own and its ancestors' gains. A snapshot names the volume of
// the groups it lists; groups it does not list go back to 0 dB. The first snapshot listed is the
// starting one. Transitions are linear in decibels over the given real seconds (Update advances them).
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {

class AudioMixer {
public:
    static constexpr float MinDb = -80.f;  // silence

    // Builds a mixer from its description; nullopt with the reason in *error for a malformed one.
    static std::optional<AudioMixer> FromJson(const nlohmann::json& j, std::string* error = nullptr);

    // Adds a group under parent (empty: a root); returns its index, or -1 when the name is taken or the
    // parent is unknown.
    int AddGroup(std::string name, std::string_view parent = {});
    // The group's index, -1 when unknown.
    int FindGroup(std::string_view name) const;
    int GroupCount() const { return static_cast<int>(_groups.size()); }
    const std::string& GroupName(int group) const { return _groups.at(group).name; }

    // Volumes in dB by group name; unknown names are ignored.
    void AddSnapshot(std::string name, std::map<std::string, float> volumesDb);
    bool HasSnapshot(std::string_view name) const;
    // Moves every group towards the snapshot over `seconds` (0 or less: at once). False when unknown.
    bool TransitionToSnapshot(std::string_view name, float seconds);
    const std::string& CurrentSnapshot() const { return _currentSnapshot; }

    // Exposes a group's volume under a parameter name.
    void ExposeParameter(std::string name, std::string_view group);
    // Pins the exposed group's volume (dB). False for an unknown parameter.
    bool SetFloat(std::string_view name, float db);
    // Unpins it: the snapshot's value applies again. False for an unknown parameter.
    bool ClearFloat(std::string_view name);
    // The parameter's current value (the pinned one, or the snapshot's); nullopt when unknown.
    std::optional<float> GetFloat(std::string_view name) const;

    // Advances snapshot transitions by real seconds.
    void Update(double seconds);

    // The group's volume in dB (pin or snapshot), and its linear gain with its ancestors'.
    float GroupVolumeDb(int group) const;
    float GroupGain(int group) const;

    static float DbToGain(float db);

private:
    struct Group {
        std::string name;
        int parent = -1;
        float fromDb = 0, toDb = 0, currentDb = 0;
        std::optional<float> pinnedDb;
    };
    std::vector<Group> _groups;
    std::map<std::string, std::map<std::string, float>, std::less<>> _snapshots;
    std::map<std::string, int, std::less<>> _exposed;
    std::string _currentSnapshot;
    float _transitionLength = 0, _transitionElapsed = 0;
};

}  // namespace engine::audio
