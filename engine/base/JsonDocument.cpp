/*
 * Measures the nesting and size of JSON text by scanning its characters, without parsing it. Both
 * checks share one walk that stops as soon as a limit is passed.
 */
#include "engine/base/JsonDocument.h"

namespace engine::json {

namespace {

// Calls `visit` with every bracket and comma outside strings, until it returns false.
template <class Visit>
bool WalkStructure(std::string_view text, Visit visit) {
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if ((c == '[' || c == '{' || c == ']' || c == '}' || c == ',') && !visit(c)) return false;
    }
    return true;
}

}  // namespace

bool NestingWithin(std::string_view text, int limit) {
    int depth = 0;
    return WalkStructure(text, [&](char c) {
        // With limit 2, the third open bracket makes depth 3 and ends the walk.
        if (c == '[' || c == '{') return ++depth <= limit;
        if ((c == ']' || c == '}') && depth > 0) --depth;
        return true;
    });
}

bool ValuesWithin(std::string_view text, size_t limit) {
    size_t count = 0;
    // Openers and commas approximate the values: [1,2,3] counts 1 + 2 = 3.
    return WalkStructure(text, [&](char c) { return (c != ',' && c != '[' && c != '{') || ++count <= limit; });
}

std::string TooDeepText(int limit) { return "nested deeper than " + std::to_string(limit) + " levels"; }

}  // namespace engine::json
