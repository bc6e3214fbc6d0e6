#pragma once
// Text from outside the program (a save, a settings file, a content file or its downloaded copy,
// a replay, a server's answer) becomes a JSON document through ParseDocument, and only through it.
// The nesting of arrays and objects is measured on the text before anything is built: a document
// nested deeper than kMaxNesting levels is refused as damaged, so that no later copy, comparison,
// dump or walk of it recurses until the stack runs out.
//
//   std::string why;
//   auto doc = engine::json::ParseDocument(text, &why);          // nlohmann::json
//   auto ord = engine::json::ParseDocument<nlohmann::ordered_json>(text, &why);
//   if (doc.is_discarded()) log::Errorf("X.Load: {}: {}", file, why);
//
// `why` then holds the parser's reason, or "nested deeper than 256 levels" (TooDeepText()).
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace engine::json {

// Far above what any of the game's own documents use (under 20 levels).
inline constexpr int kMaxNesting = 256;

// True when no array or object in `text` lies more than `limit` levels deep. Brackets inside
// strings do not count; a text that is not JSON may pass (the parser refuses it then).
bool NestingWithin(std::string_view text, int limit = kMaxNesting);

// True when `text` holds at most `limit` commas and openings outside strings (a document has at
// least one of them per value after its first), so a count of values is bounded before parsing.
bool ValuesWithin(std::string_view text, size_t limit);

// The reason a document was refused for its nesting.
std::string TooDeepText(int limit = kMaxNesting);

// The document of `text`, or a discarded value (is_discarded()) with the reason in `why`.
template <class J = nlohmann::json>
J ParseDocument(std::string_view text, std::string* why = nullptr) {
    if (!NestingWithin(text)) {
        if (why) *why = TooDeepText();
        return J(J::value_t::discarded);
    }
    try {
        return J::parse(text.begin(), text.end());
    } catch (const typename J::exception& e) {
        if (why) *why = e.what();
        return J(J::value_t::discarded);
    }
}

}  // namespace engine::json
