// The one-line text entry: what it takes of typed text, its focus by taps and keys, and what it tells.
#include "UiFixture.h"

#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/window/Input.h"

namespace uitest {
namespace {

// Drives one input field as a running game would: made-up SDL events pass through Input and the
// event system to the field, and the tests read back its text, its focus and what it reports when
// an edit ends. Tests of the text rules call the field directly, while the tap and key test goes
// through Frame. Each end of an edit adds the final text to `ended`, so its size counts finished
// edits. Input is static state, so it is reset before and after each test.
class InputFieldTest : public UiTest {
protected:
    InputField* field = nullptr;
    engine::ui::Text* shown = nullptr;
    std::vector<std::string> ended;
    void SetUp() override {
        UiTest::SetUp();
        Input::Reset();
        auto* canvas = Canvas();
        auto* o = Node(canvas, "Field", {0, 0}, {300, 60});
        Img(o);
        field = o->AddComponent<InputField>();
        shown = Node(o, "Text")->AddComponent<engine::ui::Text>();
        field->textComponent = shown;
        field->onEndEdit.Add([this](const std::string& t) { ended.push_back(t); });
        // A second target, centred 200 units above the field. UI y runs up and mouse y runs down,
        // so its centre is at mouse 640, 160 while the field's is at 640, 360.
        auto* other = Node(canvas, "Elsewhere", {0, 200}, {300, 60});
        Img(other);
    }
    void TearDown() override {
        Input::Reset();
        UiTest::TearDown();
    }
    // One frame of input: the SDL events, the event system, then the components.
    void Frame(std::vector<SDL_Event> events) {
        // The order matters: the new events must come after BeginFrame, the event system works on
        // what they left in Input, and the field updates last, once taps have had their effect on
        // focus.
        Input::BeginFrame();
        for (auto& e : events) Input::ProcessEvent(e);
        EventSystem::Instance().Process();
        field->Update();
    }
    static SDL_Event Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.x = x, e.button.y = y, e.button.button = SDL_BUTTON_LEFT;
        return e;
    }
    static SDL_Event Key(SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        return e;
    }
    static SDL_Event Typed(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // Text longer than SDL's fixed event buffer is cut, still ending in a zero.
        std::snprintf(e.text.text, sizeof(e.text.text), "%s", text);
        return e;
    }
};

TEST_F(InputFieldTest, TakesPrintableCharactersUpToItsLimit) {
    field->characterLimit = 5;
    struct Case {
        const char* what;
        std::string typed;
        std::string kept;
        // Counts characters, but broken UTF-8 byte by byte: U+0085 is two bytes and one refusal,
        // while c3, e0, 80 and af are four refusals.
        int refused;
    } cases[] = {
        {"plain letters", "abc", "abc", 0},
        {"control characters, DEL and C1 controls", "a\x01\x1b\x7f" "b\xc2\x85", "ab", 4},
        {"line breaks and tabs", "a\nb\r\tc", "abc", 3},
        {"invisible format characters", "a\xe2\x80\x8b\xe2\x80\xae\xef\xbb\xbf" "b", "ab", 3},
        {"broken and overlong UTF-8", "a\xc3\xe0\x80\xaf" "b", "ab", 4},
        {"other scripts count one a character", "Жд小ab", "Жд小ab", 0},
        {"cut at the limit", "abcdefg", "abcde", 2},
        {"an emoji is one character", "ab\xf0\x9f\x9a\x80", "ab\xf0\x9f\x9a\x80", 0},
    };
    for (const auto& c : cases) {
        field->SetText("");
        EXPECT_EQ(field->Type(c.typed), c.refused) << c.what;
        EXPECT_EQ(field->GetText(), c.kept) << c.what;
    }
    // The dropped control character uses up none of the limit, so five letters still fit.
    field->SetText("a\x02" "bcdefgh");
    EXPECT_EQ(field->GetText(), "abcde") << "a text set from outside keeps the same rules";
    field->characterFilter = [](char32_t c) { return c >= '0' && c <= '9'; };
    field->SetText("");
    EXPECT_EQ(field->Type("1a2"), 1);
    EXPECT_EQ(field->GetText(), "12");
}

TEST_F(InputFieldTest, BackspaceRemovesWholeCharacters) {
    field->SetText("a小");
    field->Backspace();
    EXPECT_EQ(field->GetText(), "a");
    field->Backspace();
    field->Backspace();  // nothing left: nothing happens
    EXPECT_EQ(field->GetText(), "");
}

TEST_F(InputFieldTest, TapFocusesTypingGoesInAndReturnOrATapElsewhereEnds) {
    Frame({Typed("x")});
    EXPECT_EQ(field->GetText(), "") << "text typed before a tap is not taken";
    Frame({Mouse(SDL_MOUSEBUTTONDOWN, 640, 360)});
    Frame({Mouse(SDL_MOUSEBUTTONUP, 640, 360)});
    ASSERT_TRUE(field->IsFocused());
    EXPECT_EQ(shown->text, "|") << "a caret while focused";
    EXPECT_FALSE(shown->richText) << "typed tags are shown, never read as markup";
    // Both events of one frame are taken in order, giving "Rika"; backspace then leaves "Rik",
    // which is reported without the caret.
    Frame({Typed("Ri"), Typed("ka")});
    Frame({Key(SDLK_BACKSPACE)});
    Frame({Mouse(SDL_MOUSEBUTTONDOWN, 640, 360)});  // a press on the field itself keeps the edit
    EXPECT_TRUE(field->IsFocused());
    Frame({Mouse(SDL_MOUSEBUTTONUP, 640, 360)});
    Frame({Key(SDLK_RETURN)});
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Rik"}));
    EXPECT_EQ(shown->text, "Rik");

    // Focusing again keeps the old text, so the new letter is added to "Rik". The press alone ends
    // this edit, before any release.
    field->ActivateInputField();
    Frame({Typed("a")});
    Frame({Mouse(SDL_MOUSEBUTTONDOWN, 640, 160)});  // on the other rect
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended.back(), "Rika");
    field->DeactivateInputField();
    EXPECT_EQ(ended.size(), 2u) << "an edit ends once";
}

TEST_F(InputFieldTest, OneFieldIsFocusedAtATimeAndDisablingEndsTheEdit) {
    // Nothing listens to this field, so `ended` counts the first one's edits: one when the second
    // takes the focus, another when the first is disabled.
    auto* second = Node(field->GetGameObject()->Parent(), "Second", {0, -200}, {300, 60})->AddComponent<InputField>();
    field->ActivateInputField();
    second->ActivateInputField();
    EXPECT_FALSE(field->IsFocused());
    EXPECT_TRUE(second->IsFocused());
    EXPECT_EQ(ended.size(), 1u);
    field->ActivateInputField();
    field->GetGameObject()->SetActive(false);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended.size(), 2u);
}

}  // namespace
}  // namespace uitest
