#pragma once
// Private to the tween engine's .cpp files.
#include "engine/tween/TweenCore.h"

#include <vector>

namespace engine::tween::detail {

// Moves a tween to full position `target` (clamped), running its callbacks when `callbacks` is set,
// and handles completion (and the auto-kill). Returns false when the tween was killed or moved again
// by a callback.
bool MoveTo(TweenCore* t, double target, bool callbacks);
// Kills a tween: handles go dead, it leaves its update list, OnKill fires when fireOnKill is set, and
// it is destroyed once no update or callback is running.
void Kill(TweenCore* t, bool fireOnKill);
// Rewinds to the start without callbacks and forgets that it ever played (Restart, Rewind).
void RewindToStart(TweenCore* t);
// Frees the slot of a dead tween (and of its children) and deletes it.
void Destroy(TweenCore* t);
void MarkDead(TweenCore* t);
void RemoveFromList(TweenCore* t);

// Non-zero while a sequence's timeline is turned back by its ease (nested sequences moved then
// keep what they have reached, as their parent does).
int& DipDepth();

// Counts the calls into the engine in progress; storage is tidied when the outermost one ends.
struct Busy {
    Busy();
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

class SequenceCore final : public TweenCore {
public:
    ~SequenceCore() override;

    void Startup() override;
    int64_t Advance(double from, double to, bool callbacks, uint32_t epoch) override;
    void ResetForRestart() override;
    bool IsSequence() const override { return true; }
    void MarkChildrenDead();

    bool CanInsert(const char* method) const;
    void InsertTween(double at, TweenCore* child);
    void InsertCallback(double at, Callback cb);
    void Shift(double by);
    void AppendInterval(double seconds);

    double lastInsertTime = 0;

private:
    struct Item {
        double start = 0;
        double end = 0;
        TweenCore* child = nullptr;  // none: a callback
        Callback callback;
        bool dead = false;  // the child's link died
    };

    double LocalTime(int64_t loop, double pos) const;
    bool RenderTimeline(double local, bool callbacks, uint32_t epoch);
    bool Forward(double to, bool callbacks, uint32_t epoch);
    bool Backward(double from, double to, bool callbacks, uint32_t epoch);
    bool Dip(double to, uint32_t epoch);
    bool DriveRunning(double time, bool callbacks, uint32_t epoch);
    bool RewindChildren(uint32_t epoch);
    void RebuildRunning();

    std::vector<Item> _items;
    size_t _cursor = 0;            // items [0, _cursor) have been reached in this pass
    std::vector<size_t> _running;  // reached children that have not ended
    int64_t _loop = 0;             // the loop the children show
    double _lastLocal = 0;         // the timeline time the children show
};

}  // namespace engine::tween::detail
