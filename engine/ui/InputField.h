#pragma once
// A one-line text entry. A tap focuses it and turns the keyboard's text input on; while focused the
// text typed each frame (Input::TextTyped) is taken character by character: only printable
// characters the filter allows, up to `characterLimit` characters; Backspace removes the last
// character. Return, Escape or a press anywhere outside it ends the edit: onEndEdit gets the text.
// At most one field is focused at a time. The text is shown without rich-text tags, with a caret
// while focused; the placeholder shows while the text is empty.
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine::ui {

class InputField : public Selectable, public IPointerClickHandler {
public:
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    int characterLimit = 0;  // characters (not bytes); 0: no limit
    // Which printable characters may be typed; unset: all of them.
    std::function<bool(char32_t)> characterFilter;
    Signal<const std::string&> onValueChanged;
    Signal<const std::string&> onEndEdit;

    static void DeclareFields(Fields<InputField>& f);

    const std::string& GetText() const { return _text; }
    // Sets the text as it stands after the rules (unprintable or filtered characters dropped, cut at
    // the limit); tells no one.
    void SetText(std::string_view text);
    bool IsFocused() const { return _focused; }
    void ActivateInputField();
    // Ends the edit; onEndEdit runs when the field was focused.
    void DeactivateInputField();
    // Takes typed UTF-8 text as if it arrived from the keyboard; returns how many characters were
    // refused (unprintable, filtered, past the limit or broken UTF-8).
    int Type(std::string_view typed);
    void Backspace();

    // Not a control character, separator of lines or paragraphs, invisible format character,
    // surrogate or non-character.
    static bool IsPrintable(char32_t c);
    // `text` as a field would take it: printable characters the filter allows, at most `limit` of
    // them (0: any number).
    static std::string Sanitize(std::string_view text, int limit, const std::function<bool(char32_t)>& filter = {});
    // UTF-8 of one character.
    static std::string Encode(char32_t c);
    // Characters in `text` (a broken sequence counts as one).
    static size_t CharacterCount(std::string_view text);

    void OnPointerClick(PointerEventData& e) override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Show();
    bool Allowed(char32_t c) const;
    std::string _text;
    bool _focused = false;
    bool _startedTextInput = false;
};

}  // namespace engine::ui
