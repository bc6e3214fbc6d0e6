/*
 * Appends the JSON text of numbers, keys and strings straight to the caller's string. Each of them
 * first calls Separate, which places commas, and Key sets _afterKey so that the value after it
 * gets none.
 */
#include "data/profile/JsonMap.h"

#include <charconv>

namespace Zelv::Backend::json_map {

void Writer::Int(int64_t v) {
    Separate();
    // Room for the longest int64_t, 20 characters with its sign, so to_chars cannot fail.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    _out.append(buf, res.ptr);
}

void Writer::Key(std::string_view k) {
    Separate();
    _out += '"';
    _out += k;  // keys are field names: plain ASCII
    _out += "\":";
    _afterKey = true;
}

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes there are not one.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    // Lead bytes C0 and C1 could only start overlong two-byte forms, so they are refused here.
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms: E0 80 80 decodes to 0, below 0x800, and is refused.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    // UTF-16 surrogates are not characters in UTF-8.
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

}  // namespace

void Writer::String(std::string_view s) {
    Separate();
    _out += '"';
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t n = Utf8SequenceLength(s, i);
            // Only one byte is skipped, so a valid character right after a broken one survives.
            if (n == 0) { _out += "\xEF\xBF\xBD"; ++i; }
            else { _out.append(s.data() + i, n); i += n; }
            continue;
        }
        switch (c) {
            case '"': _out += "\\\""; break;
            case '\\': _out += "\\\\"; break;
            case '\n': _out += "\\n"; break;
            case '\r': _out += "\\r"; break;
            case '\t': _out += "\\t"; break;
            case '\b': _out += "\\b"; break;
            case '\f': _out += "\\f"; break;
            default:
                if (c < 0x20) {
                    static const char* hex = "0123456789abcdef";
                    _out += "\\u00";
                    _out += hex[c >> 4];
                    _out += hex[c & 15];
                } else {
                    _out += static_cast<char>(c);
                }
        }
        ++i;
    }
    _out += '"';
}

}  // namespace Zelv::Backend::json_map
