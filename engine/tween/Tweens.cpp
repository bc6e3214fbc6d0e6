/*
 * Creates tweens, keeps them in one shared Manager, and moves them when the clocks are updated. A
 * handle holds an index and a generation; its calls resolve that pair to a living core and do
 * nothing, or return zero or false, when it has died. Update walks one clock's list, uses up the
 * delay and passes the new position to MoveTo, which renders it, fires callbacks and handles
 * completion. Since callbacks may kill or move tweens midway, killed ones leave a null gap in
 * their list and wait in the graveyard. Both are tidied by Flush once the outermost Busy ends, so
 * code that uses a core after a callback must hold a Busy.
 */
#include "engine/tween/Tweens.h"

#include "engine/base/Log.h"
#include "engine/tween/TweenInternal.h"

#include <algorithm>
#include <utility>
#include <cmath>

namespace engine::tween {

namespace detail {

namespace {

// One list per UpdateKind, indexed by casting the kind to int; a new kind needs this raised as
// well.
constexpr int kListCount = 3;

// The state shared by all handles and sequences. The slots table finds tweens for handles, while
// the lists decide which tweens Update visits.
struct Manager {
    std::vector<TweenCore*> slots;  // every living tween (top-level and in sequences) by index
    std::vector<uint32_t> freeSlots;
    uint32_t nextGeneration = 1;  // never reset: a stale handle can never match a new tween
    std::vector<TweenCore*> lists[kListCount];
    // Set when a list contains null gaps, so Flush compacts just the lists that need it.
    bool listDirty[kListCount] = {};
    // Depth of nested Busy objects. While it is above zero no tween is destroyed and no list
    // position changes.
    int busy = 0;
    int dipDepth = 0;
    std::vector<TweenCore*> graveyard;  // killed top-level tweens waiting to be destroyed
    uint32_t seedCounter = 0;
};

// A function-local static, so the state is built on first use, whichever source file makes that
// first call.
Manager& M() {
    static Manager m;
    return m;
}

// Records the list and position in the tween, which lets RemoveFromList find its entry without a
// search.
void AddToList(TweenCore* t) {
    auto& m = M();
    const int k = static_cast<int>(t->updateKind);
    t->listKind = k;
    t->listPos = m.lists[k].size();
    m.lists[k].push_back(t);
}

// Closes the gaps while keeping the update order, and rewrites listPos for what moves. For example
// [A, null, C] becomes [A, C], and C's listPos goes from 2 to 1.
void CompactList(int k) {
    auto& m = M();
    auto& list = m.lists[k];
    size_t keep = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        TweenCore* t = list[i];
        if (!t) continue;
        t->listPos = keep;
        list[keep++] = t;
    }
    list.resize(keep);
    m.listDirty[k] = false;
}

// Destroys killed tweens and closes the gaps in the update lists. Only when nothing is running.
void Flush() {
    // Raising busy keeps a Busy created inside a destructor from entering Flush again. Tweens
    // killed meanwhile land in the emptied graveyard, so the loop repeats until a round adds none.
    auto& m = M();
    ++m.busy;  // destroying callbacks may call back into the engine
    do {
        auto dead = std::move(m.graveyard);
        m.graveyard.clear();
        for (TweenCore* t : dead) Destroy(t);
    } while (!m.graveyard.empty());
    for (int k = 0; k < kListCount; ++k)
        if (m.listDirty[k]) CompactList(k);
    --m.busy;
}

// Generation 0 marks a dead tween and is refused at once. The generation comparison matters
// because a freed slot is reused: an old handle may point at an index that now holds another
// tween.
TweenCore* Resolve(uint32_t index, uint32_t generation) {
    auto& m = M();
    if (generation == 0 || index >= m.slots.size()) return nullptr;
    TweenCore* t = m.slots[index];
    return (t && t->generation == generation && t->active) ? t : nullptr;
}

// A control call on a tween whose owner died kills it (silently) instead.
bool Usable(TweenCore* t) {
    // A tween inside a sequence is moved by that sequence, so direct control calls on it are
    // refused here.
    if (!t || t->parent) return false;
    if (t->LinkDead()) {
        Kill(t, false);
        return false;
    }
    return true;
}

// Runs a copy, so a callback that replaces or clears its own slot does not destroy the function
// while it is still running.
void FireOnce(const Callback& cb) {
    if (cb) {
        Callback keep = cb;
        (*keep)();
    }
}

}  // namespace

int& DipDepth() { return M().dipDepth; }

Busy::Busy() { ++M().busy; }
// Leaving the outermost call is the one moment when nobody holds a raw core pointer or a list
// index, so the tidying happens here.
Busy::~Busy() {
    if (--M().busy == 0) Flush();
}

// Leaves a null gap instead of erasing, because an Update further up the stack may be walking this
// list by index. A listKind of -1 means the tween is in no list, which makes a second call
// harmless.
void RemoveFromList(TweenCore* t) {
    if (t->listKind < 0) return;
    auto& m = M();
    m.lists[t->listKind][t->listPos] = nullptr;
    m.listDirty[t->listKind] = true;
    t->listKind = -1;
}

// Clearing the generation makes existing handles fail in Resolve at once, although the slot stays
// occupied until Destroy.
void MarkDead(TweenCore* t) {
    t->active = false;
    t->isPlaying = false;
    t->generation = 0;
    if (t->IsSequence()) static_cast<SequenceCore*>(t)->MarkChildrenDead();
}

// The tween is marked dead before OnKill runs, so the callback sees an inactive handle and a
// nested Kill returns early. Without an outer Busy, the one here flushes on return and t is
// already deleted; callers that still read t must hold their own. A child is not put in the
// graveyard, as its sequence frees it.
void Kill(TweenCore* t, bool fireOnKill) {
    if (!t->active) return;
    Busy busy;
    MarkDead(t);
    RemoveFromList(t);
    if (fireOnKill) FireOnce(t->onKill);
    if (!t->parent) M().graveyard.push_back(t);
}

void Destroy(TweenCore* t) {
    auto& m = M();
    if (t->index < m.slots.size() && m.slots[t->index] == t) {
        m.slots[t->index] = nullptr;
        m.freeSlots.push_back(t->index);
    }
    delete t;
}

// Renders the position and returns how many times OnStepComplete is due, or -1 when rendering got
// the tween killed or moved again. With 1 s loops, going from 0.9 to 2.1 gives 2 steps; moving
// backwards gives none.
int64_t TweenCore::Advance(double from, double to, bool callbacks, uint32_t epoch) {
    int64_t loop;
    double pos;
    LoopAt(to, loop, pos);
    Render(loop, pos);
    if (Aborted(epoch)) return -1;
    if (!callbacks) return 0;
    // A tween without length has no loops to count, so it reports one step on arrival. isComplete
    // still holds the state from before this move, as MoveTo updates it after Advance.
    if (duration <= 0) return isComplete ? 0 : 1;
    return to > from ? LoopsDone(to) - LoopsDone(from) : 0;
}

// The order is fixed: start, OnStart, render, OnUpdate, step callbacks, completion, kill. Each
// move takes a new epoch, and after each point where user code can run the epoch is checked, so an
// outer move stops once a nested one has taken over.
bool MoveTo(TweenCore* t, double target, bool callbacks) {
    Busy busy;
    const uint32_t epoch = ++t->moveEpoch;
    if (!t->started) {
        // Set before Startup so that a move made from within it does not start the tween a second
        // time.
        t->started = true;
        t->Startup();
        if (t->Aborted(epoch)) return false;
    }
    if (callbacks && !t->playedOnce) {
        t->playedOnce = true;
        if (!t->Fire(t->onStart, epoch)) return false;
    }
    const double full = t->FullDuration();
    // Written as a negated comparison so that NaN becomes 0 along with negative values.
    if (!(target > 0)) target = 0;
    if (target > full) target = full;
    // Snaps to the end when rounding in the summed deltas leaves the position a hair short;
    // otherwise completion would wait for one more update.
    if (std::isfinite(full) && target > full - kTimeEpsilon) target = full;
    const double from = t->elapsed;
    // Stored before rendering, so callbacks that read Elapsed see the new position and a nested
    // move starts from it.
    t->elapsed = target;

    const int64_t steps = t->Advance(from, target, callbacks, epoch);
    if (steps < 0 || t->Aborted(epoch)) return false;
    if (callbacks && !t->Fire(t->onUpdate, epoch)) return false;
    if (callbacks)
        for (int64_t i = 0; i < steps; ++i)
            if (!t->Fire(t->onStepComplete, epoch)) return false;

    // With endless loops the full duration is infinite, so this stays false and the tween does not
    // complete.
    const bool atEnd = std::isfinite(full) && target >= full;
    if (!atEnd) {
        t->isComplete = false;
        return true;
    }
    if (t->isComplete) return true;
    t->isComplete = true;
    const bool wasPlaying = t->isPlaying;
    // Cleared before OnComplete, which therefore sees a stopped tween. If that callback moves the
    // tween again, Fire reports it and the auto-kill below is skipped.
    t->isPlaying = false;
    if (callbacks && !t->completionAnnounced) {
        t->completionAnnounced = true;
        if (!t->Fire(t->onComplete, epoch)) return false;
    }
    // OnKill fires here even when the move was made without callbacks. A child is left alive,
    // because its sequence may need to show it again.
    if (!t->parent && t->autoKill) {
        Kill(t, true);
        return false;
    }
    // A tween that stays alive at its end pauses there.
    if (callbacks && wasPlaying && !t->Fire(t->onPause, epoch)) return false;
    return true;
}

void RewindToStart(TweenCore* t) {
    if (t->started) {
        // A zero-length tween must not go through MoveTo: position 0 is also its end, so the move
        // would complete it and could auto-kill it.
        if (t->FullDuration() > 0) {
            MoveTo(t, 0, false);
            // Moving to 0 runs the tween's setter, and that user code may kill the tween.
            if (!t->active) return;
        }
        t->ResetForRestart();
    }
    t->elapsed = 0;
    t->isComplete = false;
    t->completionAnnounced = false;
    t->playedOnce = false;
}

}  // namespace detail

using detail::Busy;
using detail::M;
using detail::TweenCore;

// ---- handles ----------------------------------------------------------------------------------------

TweenCore* TweenHandle::Core() const { return detail::Resolve(_index, _generation); }

bool TweenHandle::IsActive() const { return Core() != nullptr; }
bool TweenHandle::IsPlaying() const {
    auto* t = Core();
    return t && t->isPlaying;
}
bool TweenHandle::IsComplete() const {
    auto* t = Core();
    return t && t->isComplete;
}
bool TweenHandle::IsInSequence() const {
    auto* t = Core();
    return t && t->parent;
}
// With loops it is the total time played; without, the position inside the current loop.
double TweenHandle::Elapsed(bool includeLoops) const {
    auto* t = Core();
    if (!t) return 0;
    if (includeLoops) return t->elapsed;
    int64_t loop;
    double pos;
    t->LoopAt(t->elapsed, loop, pos);
    return pos;
}
double TweenHandle::Duration(bool includeLoops) const {
    auto* t = Core();
    if (!t) return 0;
    return includeLoops ? t->FullDuration() : t->duration;
}
double TweenHandle::ElapsedPercentage(bool includeLoops) const {
    auto* t = Core();
    if (!t) return 0;
    const double d = Duration(includeLoops);
    // Without a length there is nothing to divide by, so completion alone decides between 0 and 1.
    // An endless tween reports 0 when loops are included.
    if (!(d > 0)) return t->isComplete ? 1 : 0;
    if (!std::isfinite(d)) return 0;
    return Elapsed(includeLoops) / d;
}
double TweenHandle::Delay() const {
    auto* t = Core();
    return t ? t->delay : 0;
}
int TweenHandle::Loops() const {
    auto* t = Core();
    return t ? t->loops : 0;
}
int64_t TweenHandle::CompletedLoops() const {
    auto* t = Core();
    return t ? t->LoopsDone(t->elapsed) : 0;
}

void TweenHandle::Kill(bool complete) const {
    Busy busy;
    auto* t = Core();
    if (!detail::Usable(t)) return;
    if (complete) {
        DoComplete(true);
        // Completing may have auto-killed the tween, so the handle is resolved again; OnKill then
        // has already fired. An endless tween is not moved by DoComplete and is simply killed
        // below.
        t = Core();
        if (!t) return;
    }
    detail::Kill(t, true);
}

void TweenHandle::DoSetDelay(double seconds) const {
    auto* t = Core();
    if (!t || t->parent) return;
    t->delay = std::max(0.0, seconds);
    // Once the tween has played, the new value is stored but the wait is not started again.
    if (!t->playedOnce) {
        t->elapsedDelay = 0;
        t->delayComplete = t->delay <= 0;
    }
}

void TweenHandle::DoSetLoops(int loops, LoopType type) const {
    auto* t = Core();
    if (!t || t->parent) return;
    // Any negative count becomes -1, meaning endless, and 0 becomes 1.
    t->loops = loops < 0 ? -1 : std::max(1, loops);
    t->loopType = type;
}

void TweenHandle::DoSetEase(Ease ease) const {
    if (auto* t = Core()) t->ease = std::move(ease);
}

void TweenHandle::DoSetAutoKill(bool autoKill) const {
    auto* t = Core();
    if (t && !t->parent) t->autoKill = autoKill;
}

void TweenHandle::DoSetUpdate(UpdateKind kind) const {
    auto* t = Core();
    if (!t || t->parent || t->updateKind == kind) return;
    // updateKind has to change between these two calls, since AddToList picks the list from it.
    // The tween joins the end of the new list.
    detail::RemoveFromList(t);
    t->updateKind = kind;
    detail::AddToList(t);
}

void TweenHandle::DoSetTimeScale(double scale) const {
    auto* t = Core();
    if (t) t->timeScale = scale > 0 ? scale : 0;
}

void TweenHandle::DoSetRelative(bool relative) const {
    auto* t = Core();
    // Ignored after the start, when the end value may already have been worked out.
    if (t && !t->started) t->relative = relative;
}

void TweenHandle::DoSetLink(LifeWatch watch) const {
    if (auto* t = Core()) {
        t->link = std::move(watch);
        t->hasLink = true;
    }
}

void TweenHandle::DoSetTarget(const void* target) const {
    if (auto* t = Core()) t->target = target;
}

void TweenHandle::DoSetId(int id) const {
    if (auto* t = Core()) t->id = id;
}

void TweenHandle::DoSetCallback(detail::Callback TweenCore::*slot, std::function<void()> f) const {
    if (auto* t = Core()) t->*slot = detail::MakeCallback(std::move(f));
}

void TweenHandle::DoPlay() const {
    Busy busy;
    auto* t = Core();
    // A completed tween does not play again through this call; it first has to be moved back by a
    // restart, rewind or goto.
    if (!detail::Usable(t) || t->isPlaying || t->isComplete) return;
    t->isPlaying = true;
    detail::FireOnce(t->onPlay);
}

void TweenHandle::DoPause() const {
    Busy busy;
    auto* t = Core();
    if (!detail::Usable(t) || !t->isPlaying) return;
    t->isPlaying = false;
    detail::FireOnce(t->onPause);
}

void TweenHandle::DoRestart(bool includeDelay) const {
    Busy busy;
    auto* t = Core();
    if (!detail::Usable(t)) return;
    const bool wasPlaying = t->isPlaying;
    detail::RewindToStart(t);
    // The Busy above keeps t readable here even if rewinding killed it.
    if (!t->active) return;
    t->elapsedDelay = 0;
    t->delayComplete = !includeDelay || t->delay <= 0;
    t->isPlaying = true;
    if (!wasPlaying) detail::FireOnce(t->onPlay);
}

void TweenHandle::DoRewind(bool includeDelay) const {
    Busy busy;
    auto* t = Core();
    if (!detail::Usable(t)) return;
    const bool wasPlaying = t->isPlaying;
    detail::RewindToStart(t);
    if (!t->active) return;
    if (includeDelay) {
        t->elapsedDelay = 0;
        t->delayComplete = t->delay <= 0;
    }
    t->isPlaying = false;
    detail::FireOnce(t->onRewind);
    // OnRewind may have killed the tween, so active is checked before OnPause follows.
    if (t->active && wasPlaying) detail::FireOnce(t->onPause);
}

void TweenHandle::DoGoto(double position, bool andPlay) const {
    Busy busy;
    auto* t = Core();
    if (!detail::Usable(t)) return;
    const bool wasPlaying = t->isPlaying;
    t->delayComplete = true;
    t->elapsedDelay = t->delay;
    // MoveTo also returns false when the setter moved the tween again; then it is still alive and
    // the play state below still applies. Going to the end of an auto-kill tween ends here.
    if (!detail::MoveTo(t, position, false) && !t->active) return;
    if (!t->isComplete) t->completionAnnounced = false;  // arriving at the end again is news
    t->isPlaying = andPlay && !t->isComplete;
    if (wasPlaying && !t->isPlaying) detail::FireOnce(t->onPause);
    if (!wasPlaying && t->isPlaying) detail::FireOnce(t->onPlay);
}

void TweenHandle::DoComplete(bool withCallbacks) const {
    Busy busy;
    auto* t = Core();
    if (!detail::Usable(t) || t->isComplete) return;
    const double full = t->FullDuration();
    if (!std::isfinite(full)) return;  // endless loops have no end
    t->delayComplete = true;
    t->elapsedDelay = t->delay;
    detail::MoveTo(t, full, withCallbacks);
}

// ---- sequences ----------------------------------------------------------------------------------------

namespace {

detail::SequenceCore* AsSequence(TweenCore* t) { return t && t->IsSequence() ? static_cast<detail::SequenceCore*>(t) : nullptr; }

// Whether `child` may be added to `seq`; logs why not.
bool ValidChild(detail::SequenceCore* seq, TweenCore* child, const char* method) {
    if (!child) {
        log::Warningf("{}: the tween is not active", method);
        return false;
    }
    if (child == seq) {
        log::Warningf("{}: a sequence cannot contain itself", method);
        return false;
    }
    if (child->parent) {
        log::Warningf("{}: the tween is already in a sequence", method);
        return false;
    }
    if (child->started || child->playedOnce || child->elapsed > 0) {
        log::Warningf("{}: the tween has already started", method);
        return false;
    }
    return true;
}

// The sequence and the child of an insertion once every check has passed (refusals logged as
// `method`); nulls when it is refused.
std::pair<detail::SequenceCore*, TweenCore*> ForInsert(TweenCore* self, TweenCore* child, const char* method) {
    auto* s = AsSequence(self);
    // A dead handle, or one that is not a sequence, is refused silently as s is null; the
    // remaining checks can log.
    if (!s || !s->CanInsert(method) || !ValidChild(s, child, method)) return {nullptr, nullptr};
    return {s, child};
}

}  // namespace

const Sequence& Sequence::Insert(double at, const TweenHandle& h) const {
    Busy busy;
    auto [s, c] = ForInsert(Core(), h.Core(), "Sequence.Insert");
    if (!s) return *this;
    s->InsertTween(std::max(0.0, at), c);
    return *this;
}

const Sequence& Sequence::Append(const TweenHandle& h) const {
    Busy busy;
    auto [s, c] = ForInsert(Core(), h.Core(), "Sequence.Append");
    if (!s) return *this;
    // The sequence's current duration is its end, so the child starts when the earlier content is
    // over.
    s->InsertTween(s->duration, c);
    return *this;
}

const Sequence& Sequence::Join(const TweenHandle& h) const {
    Busy busy;
    auto [s, c] = ForInsert(Core(), h.Core(), "Sequence.Join");
    if (!s) return *this;
    // Starts at lastInsertTime instead of at the end, so it runs alongside an earlier entry. After
    // Prepend or PrependInterval that time is 0.
    s->InsertTween(s->lastInsertTime, c);
    return *this;
}

const Sequence& Sequence::Prepend(const TweenHandle& h) const {
    Busy busy;
    auto [s, c] = ForInsert(Core(), h.Core(), "Sequence.Prepend");
    if (!s) return *this;
    // An endless child would shift everything behind it by an infinite time, so it is cut to one
    // loop.
    if (c->loops < 0) c->loops = 1;
    // Room is made before inserting: a child with delay 0.5 and full duration 2 pushes the
    // existing items back by 2.5.
    s->Shift(c->delay + c->FullDuration());
    s->InsertTween(0, c);
    s->lastInsertTime = 0;
    return *this;
}

const Sequence& Sequence::AppendInterval(double seconds) const {
    auto* s = AsSequence(Core());
    if (s && s->CanInsert("Sequence.AppendInterval")) s->AppendInterval(std::max(0.0, seconds));
    return *this;
}

const Sequence& Sequence::PrependInterval(double seconds) const {
    auto* s = AsSequence(Core());
    if (s && s->CanInsert("Sequence.PrependInterval")) {
        s->Shift(std::max(0.0, seconds));
        s->lastInsertTime = 0;
    }
    return *this;
}

const Sequence& Sequence::AppendCallback(std::function<void()> f) const {
    auto* s = AsSequence(Core());
    if (s && s->CanInsert("Sequence.AppendCallback")) s->InsertCallback(s->duration, detail::MakeCallback(std::move(f)));
    return *this;
}

const Sequence& Sequence::InsertCallback(double at, std::function<void()> f) const {
    auto* s = AsSequence(Core());
    if (s && s->CanInsert("Sequence.InsertCallback"))
        s->InsertCallback(std::max(0.0, at), detail::MakeCallback(std::move(f)));
    return *this;
}

// ---- the engine ---------------------------------------------------------------------------------------

TweenHandle Tweens::Register(TweenCore* t) {
    // Hands the core to the engine, which deletes it after it is killed. The current defaults
    // overwrite autoKill, isPlaying and updateKind, so a factory that wants other values must set
    // them after this call.
    auto& m = M();
    uint32_t index;
    if (!m.freeSlots.empty()) {
        index = m.freeSlots.back();
        m.freeSlots.pop_back();
        m.slots[index] = t;
    } else {
        index = static_cast<uint32_t>(m.slots.size());
        m.slots.push_back(t);
    }
    // The counter may wrap around to 0, which Resolve treats as dead, so that value is skipped.
    if (m.nextGeneration == 0) m.nextGeneration = 1;
    t->index = index;
    t->generation = m.nextGeneration++;
    t->autoKill = defaultAutoKill;
    t->isPlaying = defaultAutoPlay;
    t->updateKind = defaultUpdateKind;
    detail::AddToList(t);
    return TweenHandle(index, t->generation);
}

// Unsigned multiplication wraps, and the odd factor gives different counter values different
// seeds. The first call after a Reset yields the same seed each time.
uint32_t Tweens::NextSeed() { return (++M().seedCounter) * 2654435761u; }

TweenOf<float> Tweens::Value(float from, float to, double duration, std::function<void(float)> onValue) {
    auto* t = new detail::Tweener<float>();
    t->startValue = from;
    // The start is given here and there is no getter to read it from.
    t->startSet = true;
    t->endValue = to;
    t->duration = duration;
    if (onValue) t->setter = [f = std::move(onValue)](const float& v) { f(v); };
    return TweenOf<float>(Register(t));
}

Tween Tweens::DelayedCall(double delay, std::function<void()> callback, UpdateKind kind) {
    auto* t = new detail::EmptyTweener();
    // The wait is stored as the duration, not as the delay, so Elapsed and Duration report it, and
    // reaching the end fires the callback.
    t->duration = std::max(0.0, delay);
    t->ease = Ease(EaseType::Linear);
    t->onComplete = detail::MakeCallback(std::move(callback));
    Tween h(Register(t));
    h.SetUpdate(kind);
    return h;
}

Sequence Tweens::NewSequence() {
    auto* s = new detail::SequenceCore();
    s->ease = Ease(EaseType::Linear);
    return Sequence(Register(s));
}

void Tweens::Update(UpdateKind kind, double delta) {
    Busy busy;
    // The reference stays valid while callbacks create tweens, since the vector object itself does
    // not move. Elements are read by index because its storage may.
    auto& list = M().lists[static_cast<int>(kind)];
    if (!(delta > 0)) delta = 0;
    // Taking the size first leaves out tweens added during this pass; they move at the next
    // update.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        TweenCore* t = list[i];
        if (!t) continue;
        // Checked before isPlaying, so a paused tween whose owner died is removed too.
        if (t->LinkDead()) {
            detail::Kill(t, false);
            continue;
        }
        if (!t->isPlaying) continue;
        double dt = delta * t->timeScale * timeScale;
        if (!(dt > 0)) dt = 0;
        if (!t->delayComplete) {
            t->elapsedDelay += dt;
            if (t->elapsedDelay < t->delay - detail::kTimeEpsilon) continue;
            // Time left over from the delay goes into the tween: with a delay of 0.5, 0.4 already
            // waited and a step of 0.2, it moves by 0.1.
            dt = std::max(0.0, t->elapsedDelay - t->delay);
            t->elapsedDelay = t->delay;
            t->delayComplete = true;
        }
        // A zero delta still makes the move, so OnUpdate fires and a tween without length
        // completes.
        detail::MoveTo(t, t->elapsed + dt, true);
    }
}

void Tweens::UpdateAll(double scaledDelta, double unscaledDelta) {
    Update(UpdateKind::Scaled, scaledDelta);
    Update(UpdateKind::Unscaled, unscaledDelta);
}

void Tweens::UpdateFixed(double fixedDelta) { Update(UpdateKind::Fixed, fixedDelta); }

// Returns handles instead of walking the lists directly, so callers can kill or complete tweens
// whose callbacks affect others. They check IsActive for each one, as an earlier callback may have
// killed it.
std::vector<Tween> Tweens::Collect(const void* target, bool anyTarget) {
    std::vector<Tween> out;
    for (auto& list : M().lists)
        for (TweenCore* t : list)
            if (t && t->active && (anyTarget || t->target == target)) out.push_back(Tween(TweenHandle(t->index, t->generation)));
    return out;
}

int Tweens::Kill(const void* target, bool complete) {
    Busy busy;
    int n = 0;
    for (auto& t : Collect(target, false))
        if (t.IsActive()) {
            t.Kill(complete);
            ++n;
        }
    return n;
}

int Tweens::KillAll(bool complete) {
    Busy busy;
    int n = 0;
    for (auto& t : Collect(nullptr, true))
        if (t.IsActive()) {
            t.Kill(complete);
            ++n;
        }
    return n;
}

int Tweens::Complete(const void* target, bool withCallbacks) {
    Busy busy;
    int n = 0;
    for (auto& t : Collect(target, false))
        if (t.IsActive() && !t.IsComplete()) {
            t.Complete(withCallbacks);
            ++n;
        }
    return n;
}

bool Tweens::IsTweening(const void* target) {
    for (auto& list : M().lists)
        for (TweenCore* t : list)
            if (t && t->active && t->target == target && t->isPlaying) return true;
    return false;
}

int Tweens::ActiveCount() {
    int n = 0;
    for (auto& list : M().lists)
        for (TweenCore* t : list)
            if (t && t->active) ++n;
    return n;
}

int Tweens::PlayingCount() {
    int n = 0;
    for (auto& list : M().lists)
        for (TweenCore* t : list)
            if (t && t->active && t->isPlaying) ++n;
    return n;
}

void Tweens::Reset() {
    {
        // The inner scope ends this Busy before the storage is cleared, so the killed tweens are
        // destroyed first when Reset is the outermost call.
        Busy busy;
        for (auto& list : M().lists)
            for (TweenCore* t : list)
                if (t) detail::Kill(t, false);
    }
    auto& m = M();
    // Called from within a callback, Reset leaves the lists and slots in place, because the
    // running Update still indexes them; the outermost Busy tidies them later.
    if (m.busy == 0) {
        for (auto& list : m.lists) list.clear();
        for (bool& d : m.listDirty) d = false;
        // Every tween was top-level or inside one; whatever is left in the table is unreachable.
        m.slots.clear();
        m.freeSlots.clear();
    }
    m.seedCounter = 0;
    timeScale = 1;
    defaultAutoPlay = true;
    defaultAutoKill = true;
    defaultUpdateKind = UpdateKind::Scaled;
    DefaultEase() = Ease(EaseType::OutQuad);
}

}  // namespace engine::tween
