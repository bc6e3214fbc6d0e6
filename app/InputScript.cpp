/*
 * Turns a text file of input steps into SDL events, frame by frame. Load parses and checks the
 * whole file up front, so a misspelt step or a bad number is reported before anything is played.
 * BeforeFrame is then called once before a frame: it first finishes what an earlier step left
 * pending (a release, a drag, a wait), then takes further steps until one of them uses up the
 * frame. A screenshot name waits in the shared state until ScreenshotRequest collects it, so that
 * call belongs between BeforeFrame and the drawing of the frame.
 */
#include "InputScript.h"

#include "core/flow/GameModeManager.h"
#include "engine/base/EnumNames.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

namespace rover_app {

namespace {

struct Step {
    int line = 0;
    std::string op;
    std::vector<std::string> args;
    std::vector<int> nums;  // the whole-number values, read at load (0 for the others)
};

// Bounds of the numbers a step takes: window pixels either way, frames, and the moves of a drag.
constexpr long kMaxPixel = 100000;
// Also bounds the seconds of a clock step. All these limits fit an int, which the cast in Load
// relies on.
constexpr long kMaxFrames = 100000000;
constexpr long kMaxDragMoves = 10000;

// Both ends are allowed values.
struct Range {
    long lo, hi;
};

// The range of the value at `index` of a step, or nullopt when that value is not a number.
std::optional<Range> RangeOf(const std::string& op, size_t index) {
    if (op == "wait") return Range{0, kMaxFrames};
    if (op == "wait-state") return index == 1 ? std::optional(Range{0, kMaxFrames}) : std::nullopt;
    if (op == "down" || op == "move" || op == "up" || op == "tap") return Range{-kMaxPixel, kMaxPixel};
    // The first four values are coordinates and may be negative; the fifth is the number of moves,
    // at least 1 because BeforeFrame divides by it.
    if (op == "drag") return index < 4 ? Range{-kMaxPixel, kMaxPixel} : Range{1, kMaxDragMoves};
    if (op == "clock") return Range{0, kMaxFrames};
    return std::nullopt;
}

// Motion is reported with the left button held, so the moves of a drag read as dragging. SDL
// copies the event into its queue, so a local one will do.
void PushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.x = x, e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
    }
    SDL_PushEvent(&e);
}

// Typed text as the keyboard's text events (each holds at most 31 bytes, split at a character).
void PushText(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        // One byte of the event's buffer is kept for the closing zero, which the zeroed event
        // supplies. Forty ASCII letters go out as 31 and 9 bytes; eleven characters of three bytes
        // each go out as 30 and 3, because the cut moves back to the start of a character.
        size_t n = std::min<size_t>(text.size() - at, sizeof(SDL_TextInputEvent::text) - 1);
        while (n > 0 && at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) --n;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::memcpy(e.text.text, text.data() + at, n);
        SDL_PushEvent(&e);
        at += n;
    }
}

void PushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    // The scancode follows from the current keyboard layout, so code that reads either the key or
    // the scancode sees the same press.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

// Gives nullopt while no game mode manager exists, which a wait-state step counts as not reached
// yet.
std::optional<Zelv::GameModes::GameModeState> CurrentState() {
    auto* modes = engine::FindObjectOfType<Zelv::GameModes::GameModeManager>();
    if (!modes) return std::nullopt;
    return modes->State();
}

}  // namespace

struct InputScript::Impl {
    std::vector<Step> steps;
    // Index of the step to take next; it equals the number of steps once the script is played out.
    size_t next = 0;
    int waitFrames = 0;
    // Frames the current wait-state has spent without success; back to 0 when it succeeds, so the
    // next one starts afresh.
    int stateWaited = 0;
    std::string shot;
    std::optional<std::string> failure;
    // A drag in progress: from, to, moves done and moves in all.
    struct Drag {
        int x1, y1, x2, y2, done, steps;
    };
    std::optional<Drag> drag;
    std::optional<std::pair<int, int>> release;     // a tap's release, next frame
    std::optional<SDL_Keycode> keyRelease;          // a key's release, next frame

    // Only records and logs the failure: the caller still has to return false. From then on
    // BeforeFrame returns false at once.
    void Fail(const Step& s, const std::string& why) {
        failure = "input script line " + std::to_string(s.line) + ": " + why;
        engine::log::Error(*failure);
    }
};

InputScript::InputScript() : _impl(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
InputScript::~InputScript() = default;

// Stops at the first bad line with a null result and the reason in error; on success error is left
// untouched.
std::unique_ptr<InputScript> InputScript::Load(const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the input script " + file;
        return nullptr;
    }
    // The constructor is private, so make_unique could not call it.
    std::unique_ptr<InputScript> script(new InputScript());
    std::string text;
    int line = 0;
    static const std::vector<std::pair<std::string, int>> arity{
        {"wait", 1}, {"wait-state", 1}, {"down", 2}, {"move", 2}, {"up", 2}, {"drag", 4}, {"tap", 2},
        {"key-down", 1}, {"key-up", 1}, {"key", 1}, {"text", 1}, {"shot", 1}, {"pack", 1}, {"clock", 1}, {"quit", 0}};
    while (std::getline(in, text)) {
        ++line;
        // "text" types the rest of its line as it stands ('#' included).
        if (auto first = text.find_first_not_of(" \t"); first != std::string::npos && text.compare(first, 5, "text ") == 0) {
            std::string typed = text.substr(first + 5);
            while (!typed.empty() && (typed.back() == '\r' || typed.back() == ' ')) typed.pop_back();
            if (!typed.empty()) {
                script->_impl->steps.push_back(Step{line, "text", {typed}, {0}});
                continue;
            }
        }
        // The cut is made even in the middle of a word, so a value of any step parsed below cannot
        // contain '#'.
        if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        Step s{line, {}, {}};
        // Blank and comment lines give no step but were counted above, so reported line numbers
        // match the file.
        if (!(words >> s.op)) continue;
        for (std::string w; words >> w;) s.args.push_back(w);
        auto it = std::find_if(arity.begin(), arity.end(), [&](auto& a) { return a.first == s.op; });
        if (it == arity.end()) {
            error = file + ":" + std::to_string(line) + ": unknown step '" + s.op + "'";
            return nullptr;
        }
        // The table holds minimum counts, which lets wait-state and drag take their optional last
        // value.
        if (int(s.args.size()) < it->second) {
            error = file + ":" + std::to_string(line) + ": '" + s.op + "' needs " + std::to_string(it->second) + " values";
            return nullptr;
        }
        s.nums.assign(s.args.size(), 0);
        for (size_t i = 0; i < s.args.size(); ++i) {
            const auto range = RangeOf(s.op, i);
            if (!range) continue;
            char* end = nullptr;
            // strtol sets errno on overflow but does not clear it on success, so an old ERANGE
            // would reject a good number.
            errno = 0;
            const long v = std::strtol(s.args[i].c_str(), &end, 10);
            // Anything left after the digits is refused: "12px" stops at the 'p'.
            if (!end || *end || s.args[i].empty()) {
                error = file + ":" + std::to_string(line) + ": '" + s.args[i] + "' is not a whole number";
                return nullptr;
            }
            if (errno == ERANGE || v < range->lo || v > range->hi) {
                error = file + ":" + std::to_string(line) + ": '" + s.args[i] + "' is outside " + std::to_string(range->lo) + ".." +
                        std::to_string(range->hi);
                return nullptr;
            }
            s.nums[i] = int(v);
        }
        if (s.op == "wait-state") {
            std::istringstream names(s.args[0]);
            for (std::string n; std::getline(names, n, '|');)
                if (!engine::EnumParse<Zelv::GameModes::GameModeState>(n)) {
                    error = file + ":" + std::to_string(line) + ": unknown game state '" + n + "'";
                    return nullptr;
                }
        }
        // The prefix covers key, key-down and key-up alike.
        if (s.op.starts_with("key") && SDL_GetKeyFromName(s.args[0].c_str()) == SDLK_UNKNOWN) {
            error = file + ":" + std::to_string(line) + ": unknown key '" + s.args[0] + "'";
            return nullptr;
        }
        script->_impl->steps.push_back(std::move(s));
    }
    return script;
}

bool InputScript::BeforeFrame() {
    auto& m = *_impl;
    if (m.failure) return false;
    // The steps that leave something pending return straight away, and no new step starts until it
    // is done, so a release, a drag and a wait never overlap.
    if (m.release) {
        PushMouse(SDL_MOUSEBUTTONUP, m.release->first, m.release->second);
        m.release.reset();
        return true;
    }
    if (m.keyRelease) {
        PushKey(SDL_KEYUP, *m.keyRelease);
        m.keyRelease.reset();
        return true;
    }
    if (m.drag) {
        auto& d = *m.drag;
        if (d.done < d.steps) {
            ++d.done;
            // Worked out from the start point and not from the previous move, so truncation does
            // not add up: 0 to 10 in three moves gives 3, 6 and 10, and the last move lands
            // exactly on the target.
            const auto along = [&](int a, int b) { return a + int(int64_t(b - a) * d.done / d.steps); };
            PushMouse(SDL_MOUSEMOTION, along(d.x1, d.x2), along(d.y1, d.y2));
        } else {
            PushMouse(SDL_MOUSEBUTTONUP, d.x2, d.y2);
            m.drag.reset();
        }
        return true;
    }
    if (m.waitFrames > 0) {
        --m.waitFrames;
        return true;
    }
    while (m.next < m.steps.size()) {
        const Step& s = m.steps[m.next];
        auto num = [&](size_t i) { return s.nums[i]; };
        // Handled before the step index advances, because an unmet wait-state must be looked at
        // again next frame. A state already reached takes no frame.
        if (s.op == "wait-state") {
            bool reached = false;
            std::istringstream names(s.args[0]);
            for (std::string n; std::getline(names, n, '|');)
                reached = reached || (CurrentState() && CurrentState() == engine::EnumParse<Zelv::GameModes::GameModeState>(n));
            if (reached) {
                m.stateWaited = 0;
                ++m.next;
                continue;
            }
            // With a limit of 2, two frames pass and the third miss fails. At 60 frames a second
            // the default is 30 seconds.
            const int limit = s.args.size() > 1 ? num(1) : 1800;
            if (++m.stateWaited > limit) {
                m.Fail(s, "the game state did not become " + s.args[0] + " (it is " +
                              (CurrentState() ? std::string(engine::EnumName(*CurrentState())) : std::string("none")) + ")");
                return false;
            }
            return true;
        }
        ++m.next;
        if (s.op == "wait") {
            // The frame about to run is the first of the wait: "wait 3" leaves 2 here.
            m.waitFrames = num(0) - 1;
            return true;
        }
        if (s.op == "down" || s.op == "move" || s.op == "up") {
            PushMouse(s.op == "down" ? SDL_MOUSEBUTTONDOWN : s.op == "move" ? SDL_MOUSEMOTION : SDL_MOUSEBUTTONUP, num(0), num(1));
            return true;
        }
        if (s.op == "tap") {
            PushMouse(SDL_MOUSEBUTTONDOWN, num(0), num(1));
            m.release = {num(0), num(1)};
            return true;
        }
        if (s.op == "drag") {
            PushMouse(SDL_MOUSEBUTTONDOWN, num(0), num(1));
            // The press takes this frame, the moves one each and the release another, so the
            // default drag lasts 14 frames.
            m.drag = Impl::Drag{num(0), num(1), num(2), num(3), 0, s.args.size() > 4 ? std::max(1, num(4)) : 12};
            return true;
        }
        if (s.op.starts_with("key")) {
            const SDL_Keycode key = SDL_GetKeyFromName(s.args[0].c_str());
            if (s.op == "key-up") PushKey(SDL_KEYUP, key);
            else PushKey(SDL_KEYDOWN, key);
            // Only the plain key step releases by itself, on the next frame; key-down holds until
            // the script sends key-up.
            if (s.op == "key") m.keyRelease = key;
            return true;
        }
        if (s.op == "text") {
            PushText(s.args[0]);
            return true;
        }
        if (s.op == "shot") {
            // Only looks: the steps after it still act in this frame, so a run plays the same with
            // or without its screenshots.
            m.shot = s.args[0];
            continue;
        }
        if (s.op == "clock") {
            // With no handler set the step does nothing, unlike pack, which fails without one.
            if (AdvanceClock) AdvanceClock(num(0));
            continue;
        }
        if (s.op == "pack") {
            const std::string why = OpenPack ? OpenPack(s.args[0]) : std::string("nothing opens part packs");
            if (!why.empty()) {
                m.Fail(s, "the part pack " + s.args[0] + " did not open: " + why);
                return false;
            }
            return true;
        }
        if (s.op == "quit") {
            // Skips the steps that remain, so later calls find nothing to do. No failure is set.
            m.next = m.steps.size();
            break;
        }
    }
    return !m.shot.empty();  // a screenshot asked last is still drawn
}

// Taking the name also clears it, so a shot is handed out once and BeforeFrame can end a script
// whose last step was a shot.
std::string InputScript::ScreenshotRequest() { return std::exchange(_impl->shot, std::string()); }

const std::optional<std::string>& InputScript::Failure() const { return _impl->failure; }

}  // namespace rover_app
