/*
 * Runs coroutines in steps, keeping one pooled RoutineState for each started routine. A co_await
 * records what the routine waits for and queues an entry in the frame, fixed or end-of-frame list,
 * or among the waiters of another routine. The Run functions go through those lists and resume
 * what is due; a routine that ends is released and its waiters are woken. Lists and handles refer
 * to routines by slot and generation, not by pointer, so an entry for an ended routine simply
 * resolves to nothing. Stopping a routine that is executing is put off until it next suspends.
 */
#include "engine/kernel/Routine.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/KernelInternal.h"

#include <exception>
#include <memory>
#include <vector>

namespace engine::detail {

// A routine's slot and the generation it had, to tell a reused slot from the routine meant.
struct RoutineEntry {
    uint32_t slot;
    uint32_t generation;
};
// Never a valid pool index, so Get() turns it into null through its bounds check. It also marks
// list entries to be removed.
constexpr uint32_t kDeadRoutineSlot = UINT32_MAX;

// Lives in the pool for good and is reused; only the coroutine frame behind handle is created and
// destroyed per routine.
struct RoutineState {
    Routine::Handle handle;
    Component* owner = nullptr;
    RoutineState* prev = nullptr;  // in the owner's list
    RoutineState* next = nullptr;
    uint32_t slot = 0;
    uint32_t generation = 1;
    bool inUse = false;
    bool running = false;
    bool stopRequested = false;
    WaitKind wait = WaitKind::None;
    int64_t frame = 0;
    double until = 0;
    std::function<bool()> predicate;
    RoutineEntry nestedChild{kDeadRoutineSlot, 0};  // a routine run by co_await Routine, stopped with this one
    std::vector<RoutineEntry> waiters;       // routines waiting for this one to end

    // The constructor of RoutineHandle is private and this struct is its friend, so handles are
    // made here.
    static RoutineHandle HandleOf(const RoutineState* s) { return RoutineHandle(s->slot, s->generation); }
    static RoutineState*& Head(Component* c) { return c->_routines; }
};

namespace {

struct Scheduler {
    // Held by pointer so that a RoutineState stays where it is when the pool grows, as can happen
    // while a routine is running.
    std::vector<std::unique_ptr<RoutineState>> pool;
    std::vector<uint32_t> freeSlots;
    std::vector<RoutineEntry> frameList;
    std::vector<RoutineEntry> fixedPending, fixedCurrent;
    std::vector<RoutineEntry> endPending, endCurrent;
};

Scheduler& S() {
    static Scheduler s;
    return s;
}

// Null for a routine that has ended, even when its slot is in use again: the generation then
// differs.
RoutineState* Get(RoutineEntry e) {
    auto& s = S();
    if (e.slot >= s.pool.size()) return nullptr;
    RoutineState* st = s.pool[e.slot].get();
    return st->inUse && st->generation == e.generation ? st : nullptr;
}

RoutineEntry EntryOf(const RoutineState* s) { return {s->slot, s->generation}; }

void Link(RoutineState* s, Component* owner) {
    s->owner = owner;
    RoutineState*& head = RoutineState::Head(owner);
    s->prev = nullptr;
    s->next = head;
    if (head) head->prev = s;
    head = s;
}

void Unlink(RoutineState* s) {
    if (!s->owner) return;
    RoutineState*& head = RoutineState::Head(s->owner);
    if (s->prev) s->prev->next = s->next; else head = s->next;
    if (s->next) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->owner = nullptr;
}

RoutineState* Create(Routine::Handle h, Component* owner) {
    auto& sch = S();
    RoutineState* s;
    if (!sch.freeSlots.empty()) {
        // The slot number and generation stay as Release() left them, already one past those of
        // the previous routine.
        s = sch.pool[sch.freeSlots.back()].get();
        sch.freeSlots.pop_back();
    } else {
        sch.pool.push_back(std::make_unique<RoutineState>());
        s = sch.pool.back().get();
        s->slot = static_cast<uint32_t>(sch.pool.size() - 1);
    }
    s->handle = h;
    s->inUse = true;
    s->running = false;
    s->stopRequested = false;
    s->wait = WaitKind::None;
    s->nestedChild = {kDeadRoutineSlot, 0};
    // Lets Suspend() and the awaiters get from a coroutine handle to its scheduling state.
    h.promise().state = s;
    Link(s, owner);
    return s;
}

// Frees the slot (handles test absent from here on) and the coroutine frame.
void Release(RoutineState* s) {
    Unlink(s);
    Routine::Handle h = s->handle;
    s->handle = {};
    s->inUse = false;
    s->predicate = nullptr;
    s->wait = WaitKind::None;
    // Makes all earlier handles and list entries for this slot stale. Zero is skipped on
    // wrap-around because it marks an empty handle.
    if (++s->generation == 0) s->generation = 1;
    S().freeSlots.push_back(s->slot);
    if (h) h.destroy();  // locals of the routine are destroyed here; they may start or stop others
}

bool Resume(RoutineState* s);
void Stop(RoutineState* s);

void StopNested(RoutineState* s) {
    if (RoutineState* child = Get(s->nestedChild)) {
        s->nestedChild = {kDeadRoutineSlot, 0};
        Stop(child);
    }
}

void Finish(RoutineState* s, bool completed) {
    // Taken out first, because Release() makes the slot reusable and a new routine there must not
    // inherit them.
    std::vector<RoutineEntry> waiters = std::move(s->waiters);
    s->waiters.clear();
    Release(s);
    for (RoutineEntry w : waiters) {
        RoutineState* ws = Get(w);
        if (!ws || ws->wait != WaitKind::Routine) continue;
        // After a normal end the waiter goes on at once, inside this call. After a stop it is
        // queued as Ready for the routine stage, so that stopping a routine does not run others in
        // the middle of the caller.
        if (completed && !ws->running && !ws->stopRequested) {
            Resume(ws);
        } else {
            ws->wait = WaitKind::Ready;
            ws->frame = Time::frameCount;
            S().frameList.push_back(EntryOf(ws));
        }
    }
}

// Runs the routine up to its next wait or its end. True when it ended (and was freed).
bool Resume(RoutineState* s) {
    s->wait = WaitKind::None;
    s->predicate = nullptr;
    // While this is set, Stop() must not destroy the frame, since its code is on the call stack.
    s->running = true;
    s->handle.resume();
    s->running = false;
    // An exception ends up here too: unhandled_exception() logs it and the coroutine reaches its
    // final suspend, so waiters see a normal end.
    if (s->handle.done()) {
        Finish(s, true);
        return true;
    }
    if (s->stopRequested) {
        StopNested(s);
        Finish(s, false);
        return true;
    }
    return false;
}

void Stop(RoutineState* s) {
    // The child goes first, so it cannot end later and try to wake a parent that is being stopped.
    StopNested(s);
    if (s->running) {
        s->stopRequested = true;  // freed when it next waits
        // Leaves the owner's list at once. The cleared owner also keeps the routine from starting
        // a nested one before it is freed.
        Unlink(s);
        return;
    }
    Finish(s, false);
}

bool Due(RoutineState* s) {
    if (s->wait == WaitKind::Ready) return true;
    // Keeps a wait from ending in the frame it began. WaitForSeconds(0) is already due by time,
    // but passes only in the next frame.
    if (Time::frameCount <= s->frame) return false;
    switch (s->wait) {
        case WaitKind::Frame: return true;
        // The small margin absorbs rounding in the summed time. A wait of 0.5 begun at 2.0 is due
        // in the first later frame whose time is about 2.5 or more.
        case WaitKind::Seconds: return Time::time >= s->until - 1e-9;
        case WaitKind::Realtime: return Time::realtimeSinceStartup >= s->until - 1e-9;
        case WaitKind::Until:
        case WaitKind::While: {
            bool value = true;
            Guarded(s->owner, s->wait == WaitKind::Until ? "WaitUntil" : "WaitWhile", [&] { value = s->predicate(); });
            return s->wait == WaitKind::Until ? value : !value;
        }
        default: return false;
    }
}

void RunSwapped(std::vector<RoutineEntry>& pending, std::vector<RoutineEntry>& current, WaitKind kind) {
    if (pending.empty()) return;
    // A routine that waits again for the same stage is added to pending, so it runs the next time
    // and not again in this pass.
    current.swap(pending);
    for (RoutineEntry e : current) {
        RoutineState* s = Get(e);
        if (s && s->wait == kind && !s->running) Resume(s);
    }
    current.clear();
}

}  // namespace

void Suspend(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> predicate) {
    RoutineState* s = h.promise().state;
    auto& sch = S();
    // The wait is set before the entry is queued; the Run functions compare it to drop entries
    // that no longer apply.
    s->wait = kind;
    s->frame = Time::frameCount;
    switch (kind) {
        case WaitKind::Seconds: s->until = Time::time + seconds; break;
        case WaitKind::Realtime: s->until = Time::realtimeSinceStartup + seconds; break;
        case WaitKind::Until:
        case WaitKind::While: s->predicate = std::move(predicate); break;
        default: break;
    }
    if (kind == WaitKind::EndOfFrame)
        sch.endPending.push_back(EntryOf(s));
    else if (kind == WaitKind::Fixed)
        sch.fixedPending.push_back(EntryOf(s));
    else
        sch.frameList.push_back(EntryOf(s));
}

void RunFixedRoutines() {
    auto& sch = S();
    RunSwapped(sch.fixedPending, sch.fixedCurrent, WaitKind::Fixed);
}

void RunEndOfFrameRoutines() {
    auto& sch = S();
    RunSwapped(sch.endPending, sch.endCurrent, WaitKind::EndOfFrame);
}

void RunFrameRoutines() {
    auto& list = S().frameList;
    // Entries added during the pass lie beyond n and wait for the next stage. Indexing, not
    // iterators, is needed because a resumed routine can make the list reallocate.
    const size_t n = list.size();
    bool dead = false;
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry e = list[i];
        RoutineState* s = Get(e);
        bool frameWait = s && s->wait != WaitKind::None && s->wait != WaitKind::Routine && s->wait != WaitKind::EndOfFrame &&
                         s->wait != WaitKind::Fixed;
        if (!frameWait || s->running) {
            // Only marked here: erasing now would shift the entries still to be visited.
            list[i].slot = kDeadRoutineSlot, dead = true;
            continue;
        }
        if (!Due(s)) continue;
        // Marked before resuming, as the routine adds a fresh entry at its next wait and would
        // otherwise be listed twice.
        list[i].slot = kDeadRoutineSlot, dead = true;
        // Due() may have run a predicate that stopped it.
        if (Get(e) == s && s->wait != WaitKind::None) Resume(s);
    }
    if (dead) std::erase_if(S().frameList, [](const RoutineEntry& e) { return e.slot == kDeadRoutineSlot; });
}

void StopRoutinesOf(Component* c) {
    if (!RoutineState::Head(c)) return;
    // Copied first, since stopping one routine changes the linked list and can end others; Get()
    // skips those that are gone by their turn.
    std::vector<RoutineEntry> all;
    for (RoutineState* s = RoutineState::Head(c); s; s = s->next) all.push_back(EntryOf(s));
    for (RoutineEntry e : all)
        if (RoutineState* s = Get(e)) Stop(s);
}

void ResetRoutines() {
    auto& sch = S();
    for (auto& p : sch.pool)
        if (p->inUse && !p->running) {
            // Create() does not clear the waiters, so a later routine in this slot would inherit
            // them. Going through Release() and not Finish() means nobody is woken.
            p->waiters.clear();
            Release(p.get());
        }
    sch.frameList.clear();
    sch.fixedPending.clear();
    sch.endPending.clear();
}

}  // namespace engine::detail

namespace engine {

using detail::RoutineState;

void Routine::promise_type::unhandled_exception() noexcept {
    const char* what = "unknown exception";
    std::string text;
    try {
        // Rethrows the current exception to find its type. The message is copied into text, which
        // outlives the handler, so what stays valid for the log call.
        throw;
    } catch (const std::exception& e) {
        text = e.what();
        what = text.c_str();
    } catch (...) {
    }
    detail::LogHookException(state ? state->owner : nullptr, "Routine", what);
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        // A Routine still holding a handle was never started, so it owns the frame and has to free
        // it.
        if (_h) _h.destroy();
        _h = o._h;
        o._h = {};
    }
    return *this;
}

Routine::~Routine() {
    if (_h) _h.destroy();
}

bool Routine::await_suspend(Handle awaiting) {
    RoutineState* parent = awaiting.promise().state;
    if (parent->stopRequested || !parent->owner) return true;  // stopped: freed with this routine, child unstarted
    RoutineState* child = detail::Create(Release(), parent->owner);
    parent->nestedChild = detail::EntryOf(child);
    // Runs the child up to its first wait right away. The parent is added to the waiters only
    // afterwards, so a child that ends in this step does not try to resume a parent that is still
    // suspending.
    bool ended = detail::Resume(child);
    if (ended) {
        parent->nestedChild = {detail::kDeadRoutineSlot, 0};
        // Returning false resumes the parent without a trip through the scheduler, so a child that
        // never waits costs no frame.
        return parent->stopRequested;  // a stopped parent waits to be freed; else it goes on at once
    }
    child->waiters.push_back(detail::EntryOf(parent));
    parent->wait = detail::WaitKind::Routine;
    return true;
}

bool RoutineHandle::IsRunning() const { return _generation != 0 && detail::Get({_slot, _generation}) != nullptr; }

bool RoutineHandle::await_suspend(Routine::Handle awaiting) const {
    RoutineState* target = detail::Get({_slot, _generation});
    RoutineState* parent = awaiting.promise().state;
    if (!target) return false;
    // Waiting for itself would never end, so it logs and lets the routine carry on.
    if (target == parent) {
        log::Error("Routine.Wait: a routine cannot wait for itself");
        return false;
    }
    target->waiters.push_back(detail::EntryOf(parent));
    parent->wait = detail::WaitKind::Routine;
    return true;
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!routine.Valid()) return {};
    // On this path the parameter still owns the frame, and its destructor frees it.
    if (!_live) {
        log::Errorf("Component.StartRoutine: {} on \"{}\" is not active and enabled; the routine was not started",
                    _type ? _type->Name() : std::string("Component"), _gameObject ? _gameObject->Path() : std::string());
        return {};
    }
    RoutineState* s = detail::Create(routine.Release(), this);
    // Taken before the first step: the routine may end in it and its slot be reused, and the
    // handle must then test as ended.
    RoutineHandle handle = RoutineState::HandleOf(s);
    detail::Resume(s);
    return handle;
}

void Component::StopRoutine(RoutineHandle handle) {
    RoutineState* s = detail::Get({handle._slot, handle._generation});
    if (!s) return;
    if (s->owner != this) {
        log::Warningf("Component.StopRoutine: the routine belongs to another component (on \"{}\")",
                      _gameObject ? _gameObject->Path() : std::string());
        return;
    }
    detail::Stop(s);
}

void Component::StopAllRoutines() { detail::StopRoutinesOf(this); }

}  // namespace engine
