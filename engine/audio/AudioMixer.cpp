/*
 * Builds a mixer from JSON and turns its groups, snapshots and pins into linear gains. Groups sit
 * in a vector and refer to parents by index; snapshots and exposed parameters are looked up by
 * name. A transition stores start and target decibels in each group, Update moves the current
 * value between them, and the gain functions read that value unless a pin overrides it.
 */
#include "engine/audio/AudioMixer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine::audio {

// Anything at or below MinDb becomes exactly 0, so -80 dB is true silence and not 0.0001. Above
// it, -20 dB gives 10^(-20/20) = 0.1.
float AudioMixer::DbToGain(float db) { return db <= MinDb ? 0.f : std::pow(10.f, db / 20.f); }

std::optional<AudioMixer> AudioMixer::FromJson(const nlohmann::json& j, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<AudioMixer> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!j.is_object() || !j.contains("groups") || !j["groups"].is_array()) return fail("a mixer needs a \"groups\" list");
    AudioMixer mixer;
    // Groups are added in list order, so a parent has to be listed before its children. Snapshots
    // and exposed parameters are read afterwards because they check their group names against this
    // list.
    for (const auto& g : j["groups"]) {
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) return fail("every group needs a \"name\"");
        if (g.contains("parent") && !g["parent"].is_string()) return fail("group \"" + g["name"].get<std::string>() + "\": \"parent\" is not a name");
        std::string parent = g.value("parent", std::string());
        if (mixer.AddGroup(g["name"].get<std::string>(), parent) < 0)
            return fail("group \"" + g["name"].get<std::string>() + "\" is repeated or its parent is unknown");
    }
    if (j.contains("snapshots")) {
        if (!j["snapshots"].is_object()) return fail("\"snapshots\" must be an object");
        std::string first;
        for (const auto& [name, volumes] : j["snapshots"].items()) {
            if (!volumes.is_object()) return fail("snapshot \"" + name + "\" must map groups to decibels");
            std::map<std::string, float> v;
            for (const auto& [group, db] : volumes.items()) {
                if (!db.is_number() || !std::isfinite(db.get<double>()) || std::fabs(db.get<double>()) > 1000)
                    return fail("snapshot \"" + name + "\": the volume of \"" + group + "\" is not a number of decibels from -1000 to 1000");
                if (mixer.FindGroup(group) < 0) return fail("snapshot \"" + name + "\" names the unknown group \"" + group + "\"");
                v[group] = db.get<float>();
            }
            mixer.AddSnapshot(name, std::move(v));
            if (first.empty()) first = name;
        }
        // json objects keep keys sorted; an explicit "start" names the first snapshot.
        if (j.contains("start") && !j["start"].is_string()) return fail("\"start\" is not a snapshot name");
        // An empty start name skips the transition and leaves the groups at 0 dB. Otherwise the
        // zero length applies the volumes at once, so the returned mixer is ready without an
        // Update.
        std::string start = j.value("start", first);
        if (!start.empty() && !mixer.TransitionToSnapshot(start, 0)) return fail("unknown start snapshot \"" + start + "\"");
    }
    if (j.contains("exposed")) {
        if (!j["exposed"].is_object()) return fail("\"exposed\" must map parameter names to groups");
        for (const auto& [name, group] : j["exposed"].items()) {
            if (!group.is_string() || mixer.FindGroup(group.get<std::string>()) < 0)
                return fail("exposed parameter \"" + name + "\" names no known group");
            mixer.ExposeParameter(name, group.get<std::string>());
        }
    }
    return mixer;
}

int AudioMixer::AddGroup(std::string name, std::string_view parent) {
    if (name.empty() || FindGroup(name) >= 0) return -1;
    int p = -1;
    // The parent is looked up before the new group is appended, so its index is always smaller
    // than the child's. That rules out cycles and lets GroupGain's walk end at a root.
    if (!parent.empty()) {
        p = FindGroup(parent);
        if (p < 0) return -1;
    }
    _groups.push_back(Group{std::move(name), p});
    return static_cast<int>(_groups.size()) - 1;
}

int AudioMixer::FindGroup(std::string_view name) const {
    for (size_t i = 0; i < _groups.size(); ++i)
        if (_groups[i].name == name) return static_cast<int>(i);
    return -1;
}

void AudioMixer::AddSnapshot(std::string name, std::map<std::string, float> volumesDb) {
    // An existing snapshot of the same name is replaced. A transition already under way keeps its
    // targets, which were copied into the groups.
    _snapshots[std::move(name)] = std::move(volumesDb);
}

bool AudioMixer::HasSnapshot(std::string_view name) const { return _snapshots.find(name) != _snapshots.end(); }

bool AudioMixer::TransitionToSnapshot(std::string_view name, float seconds) {
    auto it = _snapshots.find(name);
    if (it == _snapshots.end()) return false;
    for (auto& g : _groups) {
        auto v = it->second.find(g.name);
        // Starting from the current value lets a new transition interrupt a running one without a
        // jump in volume.
        g.fromDb = g.currentDb;
        g.toDb = v == it->second.end() ? 0.f : v->second;
    }
    _currentSnapshot = it->first;
    _transitionLength = std::max(0.f, seconds);
    _transitionElapsed = 0;
    // With no length to wait for, Update(0) takes t as 1 and the targets hold immediately.
    if (_transitionLength <= 0) Update(0);
    return true;
}

void AudioMixer::ExposeParameter(std::string name, std::string_view group) {
    int g = FindGroup(group);
    // The index stays valid because groups are only ever appended. An unknown group is ignored.
    if (g >= 0) _exposed[std::move(name)] = g;
}

bool AudioMixer::SetFloat(std::string_view name, float db) {
    auto it = _exposed.find(name);
    if (it == _exposed.end()) return false;
    // The pin lies over the transition, which keeps running underneath; ClearFloat therefore
    // uncovers the value reached by then. Parameters exposing the same group share one pin.
    _groups[it->second].pinnedDb = db;
    return true;
}

bool AudioMixer::ClearFloat(std::string_view name) {
    auto it = _exposed.find(name);
    if (it == _exposed.end()) return false;
    _groups[it->second].pinnedDb.reset();
    return true;
}

std::optional<float> AudioMixer::GetFloat(std::string_view name) const {
    auto it = _exposed.find(name);
    if (it == _exposed.end()) return std::nullopt;
    return GroupVolumeDb(it->second);
}

void AudioMixer::Update(double seconds) {
    _transitionElapsed += static_cast<float>(std::max(0.0, seconds));
    // Capping t at 1 holds the target once time has run out. From 0 to -12 dB over 2 seconds, 0.5
    // seconds gives t = 0.25 and -3 dB.
    const float t = _transitionLength <= 0 ? 1.f : std::min(1.f, _transitionElapsed / _transitionLength);
    for (auto& g : _groups) g.currentDb = g.fromDb + (g.toDb - g.fromDb) * t;
}

float AudioMixer::GroupVolumeDb(int group) const {
    const Group& g = _groups.at(group);
    return g.pinnedDb ? *g.pinnedDb : g.currentDb;
}

float AudioMixer::GroupGain(int group) const {
    float gain = 1;
    // An index outside the list, such as -1, skips the loop and gives gain 1. A -20 dB group under
    // a -20 dB parent gives 0.1 * 0.1 = 0.01, and one silent ancestor silences everything below
    // it.
    for (int g = group; g >= 0 && g < GroupCount(); g = _groups[g].parent) gain *= DbToGain(GroupVolumeDb(g));
    return gain;
}

}  // namespace engine::audio
