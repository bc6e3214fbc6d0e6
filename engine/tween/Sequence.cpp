// The sequence timeline.
//
// Items (tweens and callbacks) are kept sorted by start time. A forward move walks the events
// between the old and the new time in time order: each item is reached once per pass (its start),
// and each running child is driven up to every event time and dropped from the running list when
// it ends, so callbacks and completions fire in the order they happen, even when one update covers
// many of them. Finding what to do next costs O(running children), not O(items).
#include "engine/base/Log.h"
#include "engine/tween/TweenInternal.h"

#include <algorithm>
#include <limits>

namespace engine::tween::detail {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
// A delta that covers more loops than this skips the middle ones without their callbacks.
constexpr int64_t kMaxLoopsPerMove = 1000;
}  // namespace

SequenceCore::~SequenceCore() {
    for (auto& it : _items)
        if (it.child) Destroy(it.child);
}

void SequenceCore::MarkChildrenDead() {
    for (auto& it : _items)
        if (it.child && it.child->active) MarkDead(it.child);
}

bool SequenceCore::CanInsert(const char* method) const {
    if (started || playedOnce || elapsed > 0) {
        log::Warningf("{}: the sequence has already started", method);
        return false;
    }
    if (parent) {
        log::Warningf("{}: the sequence is inside another sequence", method);
        return false;
    }
    return true;
}

void SequenceCore::InsertTween(double at, TweenCore* child) {
    RemoveFromList(child);
    child->parent = this;
    if (child->loops < 0) child->loops = 1;  // an endless step runs once
    const double pos = at + child->delay;    // a delay is a pause before the step
    child->delay = 0;
    child->elapsedDelay = 0;
    child->delayComplete = true;
    child->autoKill = false;
    child->isPlaying = false;
    lastInsertTime = pos;
    Item it;
    it.start = pos;
    it.end = pos + child->FullDuration();
    it.child = child;
    _items.push_back(std::move(it));
    duration = std::max(duration, _items.back().end);
}

void SequenceCore::InsertCallback(double at, Callback cb) {
    lastInsertTime = at;
    Item it;
    it.start = it.end = at;
    it.callback = std::move(cb);
    _items.push_back(std::move(it));
    duration = std::max(duration, at);
}

void SequenceCore::Shift(double by) {
    for (auto& it : _items) {
        it.start += by;
        it.end += by;
    }
    duration += by;
}

void SequenceCore::AppendInterval(double seconds) {
    lastInsertTime = duration;
    duration += seconds;
}

void SequenceCore::Startup() {
    std::stable_sort(_items.begin(), _items.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
}

double SequenceCore::LocalTime(int64_t loop, double pos) const {
    const double p = (loopType == LoopType::Yoyo && (loop & 1)) ? duration - pos : pos;
    if (ease.type == EaseType::Linear && !ease.curve && !ease.custom) return p;
    return ease.Evaluate(p / duration) * duration;
}

int64_t SequenceCore::Advance(double from, double to, bool callbacks, uint32_t epoch) {
    if (duration <= 0) {
        // Everything sits at time 0 and happens when the sequence completes.
        if (isComplete) return 0;
        _lastLocal = 0;
        if (!Forward(0, callbacks, epoch)) return -1;
        return callbacks ? 1 : 0;
    }
    int64_t toLoop;
    double toPos;
    LoopAt(to, toLoop, toPos);
    if (to < from) {
        if (toLoop != _loop) {
            if (!RewindChildren(epoch)) return -1;
            _loop = toLoop;
        }
        return RenderTimeline(LocalTime(toLoop, toPos), callbacks, epoch) ? 0 : -1;
    }
    while (_loop < toLoop) {
        if (!RenderTimeline(LocalTime(_loop, duration), callbacks, epoch)) return -1;
        if (callbacks && !Fire(onStepComplete, epoch)) return -1;
        ++_loop;
        if (loopType != LoopType::Yoyo && !RewindChildren(epoch)) return -1;
        const int64_t left = toLoop - _loop;
        if (left > kMaxLoopsPerMove) _loop += (left - 1) - (loopType == LoopType::Yoyo ? (left - 1) % 2 : 0);
    }
    if (!RenderTimeline(LocalTime(toLoop, toPos), callbacks, epoch)) return -1;
    const double full = FullDuration();
    if (callbacks && std::isfinite(full) && to >= full && !isComplete && !Fire(onStepComplete, epoch)) return -1;
    return 0;
}

bool SequenceCore::RenderTimeline(double local, bool callbacks, uint32_t epoch) {
    const double from = _lastLocal;
    _lastLocal = local;
    // Callbacks fire only when the timeline moves the way the loop plays (back in the backward half
    // of a yoyo). An ease that overshoots turns the timeline back for a moment: that moves the
    // children but fires nothing, and what was reached stays reached.
    const bool loopForward = !(loopType == LoopType::Yoyo && (_loop & 1));
    if (local > from || (local == from && callbacks)) return Forward(local, callbacks && loopForward, epoch);
    if (local < from) {
        if ((callbacks && loopForward) || DipDepth() > 0) return Dip(local, epoch);
        return Backward(from, local, callbacks, epoch);
    }
    return true;
}

bool SequenceCore::Dip(double to, uint32_t epoch) {
    struct Scope {
        Scope() { ++DipDepth(); }
        ~Scope() { --DipDepth(); }
    } scope;
    for (size_t i = _cursor; i-- > 0;) {
        Item& it = _items[i];
        if (!it.child || it.dead || !it.child->started) continue;
        TweenCore* c = it.child;
        const double local = std::clamp(to - it.start, 0.0, it.end - it.start);
        if (local != c->elapsed) {
            MoveTo(c, local, false);
            if (Aborted(epoch)) return false;
        }
    }
    RebuildRunning();
    return true;
}

bool SequenceCore::Forward(double to, bool callbacks, uint32_t epoch) {
    while (true) {
        const double nextStart = _cursor < _items.size() ? _items[_cursor].start : kInf;
        double nextEnd = kInf;
        for (size_t idx : _running) nextEnd = std::min(nextEnd, _items[idx].end);
        if (nextEnd <= nextStart) {
            // A running child ends before (or as) the next item starts.
            if (nextEnd > to) break;
            if (!DriveRunning(nextEnd, callbacks, epoch)) return false;
            // Whatever should have ended by now has: never loop on a child that did not.
            _running.erase(std::remove_if(_running.begin(), _running.end(),
                                          [&](size_t idx) { return _items[idx].end <= nextEnd; }),
                           _running.end());
            continue;
        }
        if (nextStart > to) break;
        if (!_running.empty() && !DriveRunning(nextStart, callbacks, epoch)) return false;
        Item& it = _items[_cursor++];
        if (it.dead) continue;
        if (!it.child) {
            if (callbacks && !Fire(it.callback, epoch)) return false;
            continue;
        }
        if (it.child->LinkDead()) {
            it.dead = true;
            MarkDead(it.child);
            continue;
        }
        it.child->isPlaying = true;
        _running.push_back(_cursor - 1);
    }
    return DriveRunning(to, callbacks, epoch);
}

bool SequenceCore::DriveRunning(double time, bool callbacks, uint32_t epoch) {
    for (size_t k = 0; k < _running.size();) {
        Item& it = _items[_running[k]];
        TweenCore* c = it.child;
        if (!it.dead && c->LinkDead()) {
            it.dead = true;
            MarkDead(c);
        }
        if (it.dead) {
            _running.erase(_running.begin() + std::ptrdiff_t(k));
            continue;
        }
        const double span = it.end - it.start;
        const double local = std::min(time - it.start, span);
        const bool needed = !c->started || local != c->elapsed || (callbacks && !c->playedOnce) ||
                            (local >= span && !c->isComplete);
        if (needed) {
            MoveTo(c, local, callbacks);
            if (Aborted(epoch)) return false;
        }
        if (c->isComplete || it.dead)
            _running.erase(_running.begin() + std::ptrdiff_t(k));
        else
            ++k;
    }
    return true;
}

bool SequenceCore::Backward(double from, double to, bool callbacks, uint32_t epoch) {
    for (size_t i = _cursor; i-- > 0;) {
        Item& it = _items[i];
        if (it.dead) continue;
        if (!it.child) {
            if (callbacks && it.start >= to && it.start < from && !Fire(it.callback, epoch)) return false;
            continue;
        }
        TweenCore* c = it.child;
        if (c->LinkDead()) {
            it.dead = true;
            MarkDead(c);
            continue;
        }
        if (!c->started) continue;
        const double local = std::clamp(to - it.start, 0.0, it.end - it.start);
        if (local != c->elapsed) {
            MoveTo(c, local, callbacks);
            if (Aborted(epoch)) return false;
        }
        if (!c->isComplete) c->completionAnnounced = false;
        c->isPlaying = local > 0 && !c->isComplete;
    }
    // Items after `to` count as not reached: moving forward again reaches them again. Those exactly
    // at `to` were just passed when playing back (a yoyo turning there fires them once), but not
    // after a jump (a rewound sequence fires its callbacks at 0 when it plays).
    auto at = callbacks ? std::upper_bound(_items.begin(), _items.end(), to,
                                           [](double t, const Item& it) { return t < it.start; })
                        : std::lower_bound(_items.begin(), _items.end(), to,
                                           [](const Item& it, double t) { return it.start < t; });
    _cursor = size_t(at - _items.begin());
    RebuildRunning();
    return true;
}

void SequenceCore::RebuildRunning() {
    _running.clear();
    for (size_t i = 0; i < _cursor; ++i) {
        const Item& it = _items[i];
        if (it.child && !it.dead && it.child->started && !it.child->isComplete) _running.push_back(i);
    }
}

bool SequenceCore::RewindChildren(uint32_t epoch) {
    // Latest first, so that where two steps animate the same value the earliest start value wins.
    for (size_t i = _items.size(); i-- > 0;) {
        Item& it = _items[i];
        if (!it.child || it.dead || !it.child->started) continue;
        TweenCore* c = it.child;
        if (c->LinkDead()) {
            it.dead = true;
            MarkDead(c);
            continue;
        }
        if (c->FullDuration() > 0) {
            MoveTo(c, 0, false);
            if (Aborted(epoch)) return false;
        }
        c->ResetForRestart();
        c->elapsed = 0;
        c->isComplete = false;
        c->completionAnnounced = false;
        c->playedOnce = false;
        c->isPlaying = false;
    }
    _cursor = 0;
    _running.clear();
    _lastLocal = 0;
    return true;
}

void SequenceCore::ResetForRestart() {
    RewindChildren(moveEpoch);
    _loop = 0;
}

}  // namespace engine::tween::detail
