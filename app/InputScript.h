#pragma once
// A script of input for headless runs and tests: pointer and key events pushed into SDL's queue,
// so they take the same way through the frame loop as a player's, waits on game states, and
// screenshots. One step a line ('#' starts a comment):
//
//   wait N                  N frames pass (0 to 100000000)
//   wait-state STATE [N]    until the game state is STATE, or one of A|B|C (at most N frames, default 1800;
//                           fails after)
//   down X Y | move X Y | up X Y    the left mouse button at window pixels (y down; -100000 to 100000)
//   drag X1 Y1 X2 Y2 [N]    press, N moves a frame apart (default 12, at most 10000), release
//   tap X Y                 press and release a frame apart
//   key-down KEY | key-up KEY | key KEY    a key by SDL name ("Right", "Escape", "Return", "D")
//   text WORDS              types the rest of the line as text ('#' included)
//   shot FILE               a screenshot of the next drawn frame (takes no frame of its own)
//   clock S                 the offers' clock (daily deals, ad offers) moves S seconds ahead (takes no frame)
//   pack NAME               the part pack NAME bought (its price paid) and shown in the reward window
//   quit                    ends the run (exit code 0 unless a step failed)
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rover_app {

class InputScript {
public:
    // The script of the file, or an error naming the line.
    static std::unique_ptr<InputScript> Load(const std::string& file, std::string& error);
    ~InputScript();

    // Runs the steps due before this frame; false once the script has ended.
    bool BeforeFrame();
    // A screenshot the script asks of this frame ("" when none).
    std::string ScreenshotRequest();
    // What the clock step moves (set by the executable).
    static inline std::function<void(long seconds)> AdvanceClock;
    // Buys and opens a part pack for the step `pack`: "" when it opened, else why not. Set by the program.
    static inline std::function<std::string(const std::string& pack)> OpenPack;

    // Set when a step failed (with its line).
    const std::optional<std::string>& Failure() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    InputScript();
};

}  // namespace rover_app
