/*
 * Records component hooks as strings in one shared list, so that a kernel test can compare the
 * order of calls with a literal list. Probe's overrides append to the list through Note, tests add
 * their own marks the same way, and the filters copy out a part of it. The fixture empties the
 * list around a test, after resetting the loop, because the reset itself makes live probes write
 * to it.
 */
#pragma once
// Shared fixture and probe components of the kernel tests.
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kt {

// Every hook a Probe sees, as "<id>.<Hook>".
inline std::vector<std::string>& Events() {
    // A static inside an inline function is one object for the whole program, so test files that
    // include this header share the list.
    static std::vector<std::string> events;
    return events;
}
inline void Note(std::string e) { Events().push_back(std::move(e)); }

// Events with a prefix only (e.g. one object's).
inline std::vector<std::string> EventsOf(const std::string& prefix) {
    // Matches at position 0 only. "B" would also pick up "B2.Awake"; pass "B." to get a single id.
    std::vector<std::string> out;
    for (auto& e : Events())
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

// Events without the given hook (e.g. "Start").
inline std::vector<std::string> EventsWithout(const std::string& hook) {
    // Compares the tail with "." + hook, so "Start" drops "A.Start". The length test comes first
    // because the unsigned subtraction would wrap on a shorter event.
    std::vector<std::string> out;
    for (auto& e : Events())
        if (e.size() < hook.size() + 1 || e.compare(e.size() - hook.size() - 1, std::string::npos, "." + hook) != 0) out.push_back(e);
    return out;
}

class Probe : public engine::Component {
public:
    Probe() = default;
    // The defaults differ: a probe made without arguments notes per-frame hooks, one made with an
    // id stays quiet about them unless asked.
    explicit Probe(std::string i, bool frames = false) : id(std::move(i)), perFrame(frames) {}
    std::string id = "probe";
    bool perFrame = true;  // note FixedUpdate/Update/LateUpdate too
    void Awake() override { Note(id + ".Awake"); }
    void OnEnable() override { Note(id + ".OnEnable"); }
    void Start() override { Note(id + ".Start"); }
    void FixedUpdate() override { if (perFrame) Note(id + ".FixedUpdate"); }
    void Update() override { if (perFrame) Note(id + ".Update"); }
    void LateUpdate() override { if (perFrame) Note(id + ".LateUpdate"); }
    void OnDisable() override { Note(id + ".OnDisable"); }
    void OnDestroy() override { Note(id + ".OnDestroy"); }
    void OnApplicationFocus(bool f) override { Note(id + (f ? ".Focus" : ".Blur")); }
    void OnApplicationPause(bool p) override { Note(id + (p ? ".Pause" : ".Resume")); }
    void OnApplicationQuit() override { Note(id + ".Quit"); }
};

inline Probe* AddProbe(engine::GameObject* go, std::string id, bool perFrame = false) {
    return go->AddComponent<Probe>(std::move(id), perFrame);
}

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset goes before the clear, as destroying leftover objects notes their OnDisable and
        // OnDestroy.
        engine::Loop::Reset();
        Events().clear();
    }
    void TearDown() override {
        engine::Loop::Reset();
        Events().clear();
    }
};

}  // namespace kt
