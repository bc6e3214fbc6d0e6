#pragma once
// Interpolation of one float over a duration of game time (scaled seconds, so a paused game holds
// it). Creating a lerp starts it:
//
//   auto lerp = CoreToolkit::CoreToolkitLerp::Create(0.f, 10.f, 2.f);
//   lerp->OnLerpUpdate.Add([](CoreToolkitLerp& l) { widget->SetAlpha(l.Value()); });
//   lerp->OnLerpEnd.Add([](CoreToolkitLerp&) { ... });
//
// Each frame the lerp manager advances every running lerp once: progress = clamp((now - start) /
// time, 0, 1), value = from + (to - from) × progress, the update callbacks run, and when progress
// is 1 the end callbacks run and the lerp is removed. Stop() removes it without end callbacks.
// The manager holds running lerps, so a caller need not keep its handle.
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Singleton.h"

#include <memory>
#include <vector>

namespace CoreToolkit {

class CoreToolkitLerp : public std::enable_shared_from_this<CoreToolkitLerp> {
public:
    using OnLerpUpdateDelegate = std::function<void(CoreToolkitLerp&)>;

    // Makes the lerp, records the current game time as its start and registers it with the lerp
    // manager (creating the manager on first use). A time of 0 or less ends at `to` in the first step.
    static std::shared_ptr<CoreToolkitLerp> Create(float from, float to, float time);

    // Drops every end callback and removes the lerp from the manager: no end callback runs.
    void Stop();

    float Progress() const { return _progress; }
    float Value() const { return _value; }
    // True until the lerp has ended or been stopped.
    bool Running() const { return _running; }

    float From, To;
    float Time;  // seconds of game time

    HandlerList<CoreToolkitLerp&> OnLerpUpdate;
    HandlerList<CoreToolkitLerp&> OnLerpEnd;

    // One step (the manager calls it).
    void Advance();

    CoreToolkitLerp(float from, float to, float time);

private:
    friend class CoreToolkitLerpManager;
    float _progress = 0;
    float _value;
    double _startTime;
    bool _running = true;
};

class CoreToolkitLerpManager : public MBSingletonDD<CoreToolkitLerpManager> {
public:
    void AddLerpTask(std::shared_ptr<CoreToolkitLerp> lerp);
    // Removes the first occurrence.
    void RemoveLerpTask(const CoreToolkitLerp* lerp);
    std::size_t Count() const;

    // The per-frame step: every running lerp once, in order of creation; lerps created during
    // the walk are advanced in the same walk, and one that ends never makes another be skipped.
    void Step();

protected:
    void Update() override { Step(); }

private:
    std::vector<std::shared_ptr<CoreToolkitLerp>> _tasksList;  // removed entries are empty until compacted
    int _walking = 0;
};

}  // namespace CoreToolkit
