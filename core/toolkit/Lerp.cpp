/*
 * Moves floats along with the game clock and reports each step through callbacks. Create registers
 * a lerp with the manager, whose Step calls Advance on each entry; Advance computes the value from
 * elapsed time and unregisters the lerp at the end. Callbacks may add or remove lerps during a
 * walk, so removal then only empties a slot.
 */
#include "core/toolkit/Lerp.h"

#include "engine/base/Time.h"

#include <algorithm>

namespace CoreToolkit {

CoreToolkitLerp::CoreToolkitLerp(float from, float to, float time)
    : From(from), To(to), Time(time), _value(from), _startTime(engine::Time::time) {}

std::shared_ptr<CoreToolkitLerp> CoreToolkitLerp::Create(float from, float to, float time) {
    auto lerp = std::make_shared<CoreToolkitLerp>(from, to, time);
    // Without a manager the lerp is still returned, but nothing steps it until someone calls
    // Advance.
    if (CoreToolkitLerpManager* manager = CoreToolkitLerpManager::Instance()) manager->AddLerpTask(lerp);
    return lerp;
}

void CoreToolkitLerp::Stop() {
    OnLerpEnd.Clear();
    // When called from an update callback, this makes Advance skip its end branch.
    _running = false;
    if (CoreToolkitLerpManager* manager = CoreToolkitLerpManager::Instance()) manager->RemoveLerpTask(this);
}

void CoreToolkitLerp::Advance() {
    // A callback may drop the last other reference, so the lerp holds itself until the step is
    // over. It must therefore be owned by a shared_ptr.
    auto keep = shared_from_this();
    if (Time > 0) {
        // Started at 10 with Time 2, a step at 11 gives 0.5, and a late one at 13 is clamped from
        // 1.5 to exactly 1, which the end test relies on.
        const double p = (engine::Time::time - _startTime) / static_cast<double>(Time);
        _progress = static_cast<float>(std::clamp(p, 0.0, 1.0));
    } else {
        _progress = 1.f;
    }
    _value = From + (To - From) * _progress;
    OnLerpUpdate.Invoke(*this);
    if (_running && _progress == 1.f) {
        _running = false;
        OnLerpEnd.Invoke(*this);
        if (CoreToolkitLerpManager* manager = CoreToolkitLerpManager::Instance()) manager->RemoveLerpTask(this);
    }
}

void CoreToolkitLerpManager::AddLerpTask(std::shared_ptr<CoreToolkitLerp> lerp) {
    if (lerp) _tasksList.push_back(std::move(lerp));
}

void CoreToolkitLerpManager::RemoveLerpTask(const CoreToolkitLerp* lerp) {
    for (auto& task : _tasksList) {
        if (task.get() == lerp) {
            task.reset();  // compacted after the walk, so the walk skips nothing
            break;
        }
    }
    // Erasing during a walk would shift later entries under Step's index, so Step compacts
    // afterwards.
    if (_walking == 0)
        _tasksList.erase(std::remove(_tasksList.begin(), _tasksList.end(), nullptr), _tasksList.end());
}

std::size_t CoreToolkitLerpManager::Count() const {
    return static_cast<std::size_t>(std::count_if(_tasksList.begin(), _tasksList.end(), [](auto& t) { return t != nullptr; }));
}

void CoreToolkitLerpManager::Step() {
    ++_walking;
    for (size_t i = 0; i < _tasksList.size(); ++i) {
        // The pointer is copied because a callback that adds a lerp can reallocate the list.
        std::shared_ptr<CoreToolkitLerp> lerp = _tasksList[i];
        if (lerp) lerp->Advance();
    }
    --_walking;
    if (_walking == 0)
        _tasksList.erase(std::remove(_tasksList.begin(), _tasksList.end(), nullptr), _tasksList.end());
}

}  // namespace CoreToolkit
