/*
 * Takes UTF-8 text from the keyboard or from code and keeps a checked one-line text. Each
 * character is decoded, tested against IsPrintable and the filter, and encoded again before it
 * reaches _text. Focus is kept in two places, g_focused for the whole program and _focused in the
 * field, and activating or deactivating changes both. While focused, Update passes the frame's
 * input to Type and Backspace and then decides whether the edit is over; Show brings the text
 * components up to date.
 */
#include "engine/ui/InputField.h"

#include "engine/window/Input.h"

#include <SDL2/SDL_keyboard.h>

namespace engine::ui {

namespace {

InputField* g_focused = nullptr;

// One character from UTF-8 at `at` (advanced past it); U+FFFD's stand-in 0xFFFFFFFF for a broken
// sequence (one byte consumed).
constexpr char32_t kBroken = 0xFFFFFFFF;

// The lead byte gives the length, its low bits start the value and each following byte adds six
// bits: E2 82 AC gives 2, then 0x82, then 0x20AC. `at` must be below the size on entry, as s[at]
// is read unchecked. Every path advances it, so the loops over a text come to an end.
char32_t Decode(std::string_view s, size_t& at) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    if (b0 < 0x80) return ++at, b0;
    int len = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (len == 0 || at + len > s.size()) return ++at, kBroken;
    char32_t c = b0 & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[at + i]);
        if ((b & 0xC0) != 0x80) return ++at, kBroken;
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms and values past U+10FFFF are broken too.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))) return ++at, kBroken;
    at += len;
    return c;
}

}  // namespace

void InputField::DeclareFields(Fields<InputField>& f) {
    f.Include<Selectable>()
        .Add("textComponent", &InputField::textComponent)
        .Add("placeholder", &InputField::placeholder)
        .Add("characterLimit", &InputField::characterLimit);
}

bool InputField::IsPrintable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;             // control characters
    if (c == 0x2028 || c == 0x2029) return false;                        // line and paragraph separators
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||  // zero widths, direction marks
        (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || c == 0x00AD)      // invisible operators, BOM, soft hyphen
        return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;                        // surrogates
    // The mask catches the last two code points of each plane, such as 0xFFFE, 0xFFFF and 0x1FFFE.
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;  // non-characters
    if (c >= 0xFFF9 && c <= 0xFFFB) return false;                        // interlinear annotation
    return c <= 0x10FFFF;
}

std::string InputField::Encode(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)), out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

size_t InputField::CharacterCount(std::string_view text) {
    size_t n = 0;
    for (size_t at = 0; at < text.size(); ++n) Decode(text, at);
    return n;
}

bool InputField::Allowed(char32_t c) const {
    return c != kBroken && IsPrintable(c) && (!characterFilter || characterFilter(c));
}

std::string InputField::Sanitize(std::string_view text, int limit, const std::function<bool(char32_t)>& filter) {
    std::string out;
    size_t count = 0;
    for (size_t at = 0; at < text.size();) {
        const char32_t c = Decode(text, at);
        if (c == kBroken || !IsPrintable(c) || (filter && !filter(c))) continue;
        // Tested after the filter, so dropped characters use up none of the limit: with limit 2, a
        // tab followed by abc gives ab.
        if (limit > 0 && count >= size_t(limit)) break;
        out += Encode(c);
        ++count;
    }
    return out;
}

void InputField::SetText(std::string_view text) {
    _text = Sanitize(text, characterLimit, characterFilter);
    Show();
}

int InputField::Type(std::string_view typed) {
    int refused = 0;
    size_t count = CharacterCount(_text);
    const std::string before = _text;
    for (size_t at = 0; at < typed.size();) {
        const char32_t c = Decode(typed, at);
        if (!Allowed(c) || (characterLimit > 0 && count >= size_t(characterLimit))) {
            ++refused;
            continue;
        }
        _text += Encode(c);
        ++count;
    }
    // Input that was refused as a whole leaves the text as it was, and listeners then hear
    // nothing.
    if (_text != before) {
        Show();
        onValueChanged.Invoke(_text);
    }
    return refused;
}

void InputField::Backspace() {
    if (_text.empty()) return;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte, so a character goes as a
    // whole: for C3 A9 the cut lands on C3 and both bytes are removed.
    size_t cut = _text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(_text[cut]) & 0xC0) == 0x80) --cut;
    _text.resize(cut);
    Show();
    onValueChanged.Invoke(_text);
}

void InputField::ActivateInputField() {
    if (_focused || !IsInteractable()) return;
    if (g_focused && g_focused != this) g_focused->DeactivateInputField();
    g_focused = this;
    _focused = true;
    // Text input may already be on (desktop windows start with it); only what was turned on here
    // is turned off again.
    _startedTextInput = !SDL_IsTextInputActive();
    if (_startedTextInput) Input::StartTextInput();
    Show();
}

void InputField::DeactivateInputField() {
    if (!_focused) return;
    // The focus state is reset before onEndEdit runs, so a listener that deactivates the field
    // again returns at once, and one that reactivates it is not turned away as already focused.
    _focused = false;
    if (g_focused == this) g_focused = nullptr;
    if (_startedTextInput) Input::StopTextInput();
    _startedTextInput = false;
    Show();
    onEndEdit.Invoke(_text);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::Update() {
    Selectable::Update();
    if (!_focused) return;
    // Typed text goes in before the end keys are looked at, so characters arriving in the same
    // frame as Return are still part of what onEndEdit gets.
    if (!Input::TextTyped().empty()) Type(Input::TextTyped());
    if (Input::GetKeyDown(SDLK_BACKSPACE)) Backspace();
    bool end = Input::GetKeyDown(SDLK_RETURN) || Input::GetKeyDown(SDLK_KP_ENTER) || Input::GetKeyDown(SDLK_ESCAPE);
    // A press that went down this frame somewhere else ends the edit (the event system has handed
    // out this frame's presses before components update).
    for (const PointerEvent& e : Input::PointerEvents())
        if (e.phase == PointerPhase::Down && !_pointerDown) end = true;
    if (end) DeactivateInputField();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

// Lets go of the focus and the text input without Show or onEndEdit, so destruction touches
// neither the linked components nor a listener.
void InputField::OnDestroy() {
    if (g_focused == this) g_focused = nullptr;
    if (_focused && _startedTextInput) Input::StopTextInput();
    _focused = false;
}

void InputField::Show() {
    if (auto* t = textComponent.Get()) {
        t->richText = false;
        // The caret is added to the shown string only; _text, and with it GetText and the signals,
        // stays without it.
        t->SetText(_focused ? _text + "|" : _text);
    }
    if (auto* p = placeholder.Get()) p->GetGameObject()->SetActive(_text.empty() && !_focused);
}

}  // namespace engine::ui
