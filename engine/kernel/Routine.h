#pragma once
// Routines: frame-stepped C++20 coroutines owned by a component.
//
//   engine::Routine Blink(Lamp* self) {            // or a member function returning Routine
//       for (;;) {
//           co_await engine::WaitForSeconds(0.5);  // scaled time
//           co_await engine::NextFrame{};          // (co_yield nullptr does the same)
//           co_await engine::WaitUntil([&] { return self->on; });
//           co_await Other();                      // runs a nested routine and waits for its end
//       }
//   }
//   auto h = component->StartRoutine(Blink(this));  // runs at once up to the first wait
//   co_await h;                                     // (inside another routine) waits for it to end
//   component->StopRoutine(h);
//
// When each wait ends (see Loop.h for the stages):
//   NextFrame, WaitForSeconds, WaitForSecondsRealtime, WaitUntil, WaitWhile: in the routine stage after
//     Update, never in the frame the wait began (WaitForSeconds(0) is one frame);
//   WaitForEndOfFrame: at the end of the current frame (the next one when already there);
//   WaitForFixedUpdate: after FixedUpdate of the next fixed step (none while the time scale is 0);
//   a nested routine or a handle: as soon as that routine ends (a stopped one: in the next routine stage).
// Routines stop when their owner is disabled, deactivated or destroyed. Every frame is freed by the
// scheduler; a Routine that was never started frees its frame itself. A lambda used as a routine must
// not capture anything (its captures end with the lambda, before the routine does): pass parameters.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace engine {

class Component;
struct NextFrame;

namespace detail {
struct RoutineState;
}

class Routine {
public:
    struct promise_type {
        detail::RoutineState* state = nullptr;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
        NextFrame yield_value(std::nullptr_t) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : _h(o._h) { o._h = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(_h); }
    Handle Release() { auto h = _h; _h = {}; return h; }

    // co_await routine: runs it as a nested routine of the awaiting routine's owner.
    bool await_ready() const noexcept { return !_h; }
    bool await_suspend(Handle awaiting);
    void await_resume() const noexcept {}

private:
    explicit Routine(Handle h) : _h(h) {}
    Handle _h;
};

// A weak handle to a started routine. Empty when the start failed.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

    // co_await handle: waits until that routine has ended.
    bool await_ready() const noexcept { return !IsRunning(); }
    bool await_suspend(Routine::Handle awaiting) const;
    void await_resume() const noexcept {}

private:
    friend struct detail::RoutineState;
    friend class Component;
    RoutineHandle(uint32_t slot, uint32_t generation) : _slot(slot), _generation(generation) {}
    uint32_t _slot = 0;
    uint32_t _generation = 0;  // 0: empty
};

namespace detail {
enum class WaitKind : uint8_t { None, Frame, Seconds, Realtime, Until, While, EndOfFrame, Fixed, Routine, Ready };
void Suspend(Routine::Handle h, WaitKind kind, double seconds = 0, std::function<bool()> predicate = {});
}  // namespace detail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::Suspend(h, detail::WaitKind::Frame); }
    void await_resume() const noexcept {}
};

struct WaitForSeconds {
    double seconds;
    explicit WaitForSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::Suspend(h, detail::WaitKind::Seconds, seconds); }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    double seconds;
    explicit WaitForSecondsRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::Suspend(h, detail::WaitKind::Realtime, seconds); }
    void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::Suspend(h, detail::WaitKind::EndOfFrame); }
    void await_resume() const noexcept {}
};

struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::Suspend(h, detail::WaitKind::Fixed); }
    void await_resume() const noexcept {}
};

// Resumes in the first routine stage (from the next frame on) where the predicate is true.
struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::Suspend(h, detail::WaitKind::Until, 0, std::move(predicate)); }
    void await_resume() const noexcept {}
};

// Resumes in the first routine stage (from the next frame on) where the predicate is false.
struct WaitWhile {
    std::function<bool()> predicate;
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::Suspend(h, detail::WaitKind::While, 0, std::move(predicate)); }
    void await_resume() const noexcept {}
};

inline NextFrame Routine::promise_type::yield_value(std::nullptr_t) noexcept { return {}; }

}  // namespace engine
