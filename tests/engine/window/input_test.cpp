// Input through the real event pump: synthetic SDL events pushed, one frame run, the frame's input read.
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/window/Display.h"
#include "engine/window/EventPump.h"
#include "engine/window/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Feeds synthetic SDL events through the real event pump and checks the input state and
// application events that come out. SetUp opens a window, installs the pump and empties the event
// queue. A test then pushes events with the helpers, calls Loop::Frame to have them handled, and
// reads the result from Input, EventPump or Loop. Those three keep static state shared by the
// tests, so they are reset on both sides of each one. Nothing pushed can be seen in the results
// until a frame has run.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Loop::Reset();
        EventPump::Reset();
        Input::Reset();
        display = Display::Open(DisplayOptions{});
        ASSERT_NE(display, nullptr);
        EventPump::Install();
        Loop::Frame(1.0 / 60);  // takes the window's own start-up events
        // Drops whatever is still queued after that frame, so a test's first frame is not mixed
        // with events from opening the window.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        EventPump::Reset();
        Input::Reset();
        display.reset();
        Loop::Reset();
    }
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error, so a filtered event fails too. The assertion leaves this helper but does not
    // stop the calling test.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // A which of 0 stands for a real mouse here. SDL_TOUCH_MOUSEID marks the mouse events SDL
    // makes up from touches.
    void Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so the position has to be written to the member that belongs to
        // the event type.
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = display->WindowId(), e.motion.which = which, e.motion.x = x, e.motion.y = y;
        } else {
            e.button.windowID = display->WindowId(), e.button.which = which, e.button.button = button, e.button.x = x, e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        Push(e);
    }
    // Finger positions are fractions of the window: in the 1280x720 window 0.5, 0.5 is the point
    // 640,360.
    void Finger(Uint32 type, SDL_FingerID finger, float nx, float ny) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1, e.tfinger.fingerId = finger, e.tfinger.x = nx, e.tfinger.y = ny;
        e.tfinger.windowID = display->WindowId();
        Push(e);
    }
    // Just the keycode is filled in and the scancode stays zero, so these tests cover lookup by
    // keycode.
    void Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key, e.key.repeat = repeat ? 1 : 0;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        Push(e);
    }
    void Window(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        e.window.windowID = display->WindowId();
        Push(e);
    }
    // Turns events into one line that can be compared whole, order included: "-1m down 100,50; "
    // is pointer -1, from the mouse, pressed at 100,50. Touches are marked t, and coordinates lose
    // their fraction.
    static std::string Describe(const std::vector<PointerEvent>& events) {
        std::string s;
        for (auto& e : events) {
            const char* phase = e.phase == PointerPhase::Down ? "down" : e.phase == PointerPhase::Move ? "move"
                              : e.phase == PointerPhase::Up   ? "up"
                                                              : "cancel";
            s += std::to_string(e.id) + (e.source == PointerSource::Mouse ? "m " : "t ") + phase + " " +
                 std::to_string(static_cast<int>(e.x)) + "," + std::to_string(static_cast<int>(e.y)) + "; ";
        }
        return s;
    }
    std::unique_ptr<Display> display;
};

TEST_F(InputTest, MouseAndTouchArriveAsOneStreamOfPointers) {
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 50);
    Finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f);
    Mouse(SDL_MOUSEMOTION, 110, 55);
    Mouse(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_TOUCH_MOUSEID);  // the same finger echoed as a mouse: ignored
    Mouse(SDL_MOUSEMOTION, 310, 310, SDL_TOUCH_MOUSEID);
    Finger(SDL_FINGERMOTION, 77, 0.25f, 0.5f);
    Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, 0, SDL_BUTTON_RIGHT);  // only the left button is a pointer
    Loop::Frame(1.0 / 60);
    int64_t frame = Time::frameCount;
    // Seven events went in and four come out, in the order pushed. The mouse has id -1, and the
    // finger has id 0 although SDL calls it 77. Its move to 0.25 of 1280 gives 320.
    EXPECT_EQ(Describe(Input::PointerEvents()), "-1m down 100,50; 0t down 640,360; -1m move 110,55; 0t move 320,360; ");
    for (auto& e : Input::PointerEvents()) EXPECT_EQ(e.frame, frame);
    ASSERT_EQ(Input::Pointers().size(), 2u);
    const Pointer* touch = Input::FindPointer(0);
    ASSERT_NE(touch, nullptr);
    // The press position stays at 640 while x follows the finger to 320.
    EXPECT_EQ(touch->downX, 640);
    EXPECT_EQ(touch->x, 320);

    Loop::Frame(1.0 / 60);
    EXPECT_TRUE(Input::PointerEvents().empty()) << "events last one frame";
    EXPECT_EQ(Input::Pointers().size(), 2u) << "pointers stay down";

    Finger(SDL_FINGERUP, 77, 0.25f, 0.75f);
    Mouse(SDL_MOUSEBUTTONUP, 120, 60);
    Mouse(SDL_MOUSEBUTTONUP, 120, 60, SDL_TOUCH_MOUSEID);
    Loop::Frame(1.0 / 60);
    // The finger was lifted first, so its event comes first, at 0.75 of 720, which is 540. The
    // echoed release adds nothing.
    EXPECT_EQ(Describe(Input::PointerEvents()), "0t up 320,540; -1m up 120,60; ");
    EXPECT_TRUE(Input::Pointers().empty());
    // A button release carries a position too, so this is 120 although the last real mouse motion
    // said 110.
    EXPECT_EQ(Input::MousePosition().x, 120);
}

// Finger 1000 takes id 0 and 2000 takes 1. Lifting 1000 frees 0, which 3000 then takes, so 4000
// finds 0 and 1 in use and gets 2.
TEST_F(InputTest, FingersTakeTheSmallestFreeIdAndATapWithinAFrameIsKept) {
    Finger(SDL_FINGERDOWN, 1000, 0.1f, 0.1f);
    // SDL echoes the first finger as mouse events; they must not add a mouse pointer.
    Mouse(SDL_MOUSEBUTTONDOWN, 128, 72, SDL_TOUCH_MOUSEID);
    Mouse(SDL_MOUSEMOTION, 130, 72, SDL_TOUCH_MOUSEID);
    Finger(SDL_FINGERDOWN, 2000, 0.2f, 0.2f);
    Finger(SDL_FINGERUP, 1000, 0.1f, 0.1f);
    Mouse(SDL_MOUSEBUTTONUP, 130, 72, SDL_TOUCH_MOUSEID);
    Finger(SDL_FINGERDOWN, 3000, 0.3f, 0.3f);  // reuses id 0
    Finger(SDL_FINGERDOWN, 4000, 0.4f, 0.4f);  // tapped and lifted in the same frame
    Finger(SDL_FINGERUP, 4000, 0.4f, 0.4f);
    Loop::Frame(1.0 / 60);
    EXPECT_EQ(Describe(Input::PointerEvents()),
              "0t down 128,72; 1t down 256,144; 0t up 128,72; 0t down 384,216; 2t down 512,288; 2t up 512,288; ");
    // The tap by finger 4000 shows in the events but not here, because this list holds what is
    // still down when the frame ends: 3000 as id 0 and 2000 as id 1.
    ASSERT_EQ(Input::Pointers().size(), 2u);
    EXPECT_NE(Input::FindPointer(0), nullptr);
    EXPECT_NE(Input::FindPointer(1), nullptr);
}

TEST_F(InputTest, WithMultiTouchOffOnlyOnePointerIsDownAtATime) {
    Input::SetMultiTouchEnabled(false);
    Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    Finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f);  // ignored, and so are its move and up
    Finger(SDL_FINGERMOTION, 2, 0.2f, 0.2f);
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);      // ignored while the finger is down
    Finger(SDL_FINGERUP, 2, 0.2f, 0.2f);
    Finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
    Finger(SDL_FINGERDOWN, 3, 0.75f, 0.5f);  // the only pointer now: taken
    Loop::Frame(1.0 / 60);
    // Three of the seven events survive. A pointer that was refused at its press stays refused for
    // its move and release, even if the screen becomes free later. Finger 3 gets id 0 again, at
    // 0.75 of 1280, which is 960.
    EXPECT_EQ(Describe(Input::PointerEvents()), "0t down 640,360; 0t up 640,360; 0t down 960,360; ");
    EXPECT_FALSE(Input::MultiTouchEnabled());
}

TEST_F(InputTest, KeysAreHeldAcrossFramesAndEscapeIsTheBackKey) {
    Key(SDL_KEYDOWN, SDLK_SPACE);
    Key(SDL_KEYDOWN, SDLK_a);
    Key(SDL_KEYUP, SDLK_a);  // pressed and released within the frame
    Loop::Frame(1.0 / 60);
    // GetKeyDown and GetKeyUp report changes within the frame, while GetKey reports the state at
    // its end. The quick press of a therefore sets both changes and still leaves the key not held.
    EXPECT_TRUE(Input::GetKeyDown(SDLK_SPACE));
    EXPECT_TRUE(Input::GetKey(SDLK_SPACE));
    EXPECT_TRUE(Input::GetKeyDown(SDLK_a));
    EXPECT_TRUE(Input::GetKeyUp(SDLK_a));
    EXPECT_FALSE(Input::GetKey(SDLK_a));
    EXPECT_FALSE(Input::BackKeyPressed());

    Key(SDL_KEYDOWN, SDLK_SPACE, true);  // auto-repeat is not a new press
    Key(SDL_KEYDOWN, SDLK_ESCAPE);
    Loop::Frame(1.0 / 60);
    // The key is still held from the last frame, but the repeat event must not count as a second
    // press.
    EXPECT_FALSE(Input::GetKeyDown(SDLK_SPACE));
    EXPECT_TRUE(Input::GetKey(SDLK_SPACE));
    EXPECT_TRUE(Input::BackKeyPressed());

    Key(SDL_KEYUP, SDLK_SPACE);
    Loop::Frame(1.0 / 60);
    EXPECT_FALSE(Input::BackKeyPressed()) << "only in the frame it was pressed";
    EXPECT_TRUE(Input::GetKeyUp(SDLK_SPACE));
    EXPECT_FALSE(Input::GetKey(SDLK_SPACE));
}

// Writes the application callbacks to a list owned by the test. log must be set before the first
// event arrives, because both callbacks write through it unchecked.
struct AppEventRecorder : Component {
    std::vector<std::string>* log = nullptr;
    void OnApplicationFocus(bool f) override { log->push_back(f ? "focus" : "blur"); }
    void OnApplicationPause(bool p) override { log->push_back(p ? "pause" : "resume"); }
};

TEST_F(InputTest, FocusAndMinimiseReachComponentsOnceEach) {
    std::vector<std::string> log;
    GameObject::Create("listener")->AddComponent<AppEventRecorder>()->log = &log;
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);  // repeated: reported once
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Loop::Frame(1.0 / 60);
    // Losing focus and being minimised are separate states with separate callbacks, so three
    // window events give two entries.
    EXPECT_EQ(log, (std::vector<std::string>{"blur", "pause"}));
    EXPECT_FALSE(EventPump::Focused());
    EXPECT_TRUE(EventPump::Paused());

    // Restoring ends the pause. The shown event after it changes nothing, as the application is no
    // longer paused.
    Window(SDL_WINDOWEVENT_RESTORED);
    Window(SDL_WINDOWEVENT_SHOWN);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_Event bg{};
    bg.type = SDL_APP_DIDENTERBACKGROUND;
    Push(bg);
    bg.type = SDL_APP_DIDENTERFOREGROUND;
    Push(bg);
    Loop::Frame(1.0 / 60);
    // The background and foreground pair adds its own pause and resume and leaves the focus alone,
    // so the five events add four entries.
    EXPECT_EQ(log, (std::vector<std::string>{"blur", "pause", "resume", "focus", "pause", "resume"}));
    EXPECT_FALSE(Loop::QuitRequested());
}

TEST_F(InputTest, LosingFocusLetsGoOfHeldKeysAndPointers) {
    Key(SDL_KEYDOWN, SDLK_RIGHT);
    Mouse(SDL_MOUSEBUTTONDOWN, 40, 40);
    Loop::Frame(1.0 / 60);
    ASSERT_TRUE(Input::GetKey(SDLK_RIGHT));
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Loop::Frame(1.0 / 60);
    EXPECT_FALSE(Input::GetKey(SDLK_RIGHT)) << "its key-up may never come";
    // The key is let go through the normal key-up path, so code that waits for a release still
    // gets one.
    EXPECT_TRUE(Input::GetKeyUp(SDLK_RIGHT));
    // The pointer ends with a cancel at its last position, not an up, so a press cut short can be
    // told from a finished click.
    EXPECT_EQ(Describe(Input::PointerEvents()), "-1m cancel 40,40; ");
    EXPECT_TRUE(Input::Pointers().empty());
    Mouse(SDL_MOUSEBUTTONUP, 40, 40);  // the late release is not a second end
    Loop::Frame(1.0 / 60);
    EXPECT_TRUE(Input::PointerEvents().empty());
}

TEST_F(InputTest, ClosingTheWindowOrAQuitSignalRequestsQuit) {
    for (bool closeWindow : {true, false}) {
        SCOPED_TRACE(closeWindow ? "window close" : "quit event");
        // Clears the quit request left by the window close pass, so the quit event is judged
        // alone. SetUp does not run again between the passes.
        Loop::Reset();
        ASSERT_FALSE(Loop::QuitRequested());
        if (closeWindow) {
            Window(SDL_WINDOWEVENT_CLOSE);
        } else {
            SDL_Event q{};
            q.type = SDL_QUIT;
            Push(q);
        }
        Loop::Frame(1.0 / 60);
        EXPECT_TRUE(Loop::QuitRequested());
    }
}

}  // namespace
