/*
 * Expands placeholders such as {0,8:F2} in a text, using typed arguments. TryFormatComposite scans
 * the text once, parses each placeholder and asks the argument for its text, which
 * FormatArg::ToString routes by stored type to the integer or real formatter. A number format that
 * is not understood falls back to the plain text of the value, whereas a malformed placeholder
 * makes the whole call return nullopt. The helpers share no state.
 */
#include "core/toolkit/CompositeFormat.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace CoreToolkit {

namespace {

// Shortest round-trip digits and decimal exponent of a finite non-zero value (sign dropped).
template <typename F>
void ShortestDigits(F value, std::string& digits, int& exponent) {
    char buf[64];
    // Without a precision argument to_chars writes the fewest digits that read back to the same F,
    // so a float must not be widened first. 1500 becomes 1.5e+03, giving digits 15 and exponent 3.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
    auto e = s.find('e');
    std::string_view mant = s.substr(0, e);
    exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    digits.clear();
    for (char c : mant)
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// Exponents from -4 up to scientificFrom - 1 are written in positional form, the others with an E.
// For a limit of 7, 1234567 stays as it is, 10000000 becomes 1E+07 and 0.00001 becomes 1E-05.
template <typename F>
std::string ShortestText(F value, int scientificFrom) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    std::string out;
    // signbit also sees the sign of negative zero, which comes out as -0.
    if (std::signbit(value)) out += '-';
    if (value == 0) return out + "0";
    std::string digits;
    int exp = 0;
    ShortestDigits(value, digits, exp);
    if (exp > -5 && exp < scientificFrom) {
        if (exp >= 0) {
            // The integer part has exp + 1 digits. 1500 has digits 15 and needs 4, so two zeros
            // are appended; 12.5 has digits 125 and needs 2, so the point goes after 12.
            const size_t intLen = static_cast<size_t>(exp) + 1;
            if (digits.size() <= intLen) {
                out += digits;
                out.append(intLen - digits.size(), '0');
            } else {
                out += digits.substr(0, intLen);
                out += '.';
                out += digits.substr(intLen);
            }
        } else {
            out += "0.";
            // For 0.05 the exponent is -2, so one zero stands between the point and the digit 5.
            out.append(static_cast<size_t>(-exp - 1), '0');
            out += digits;
        }
        return out;
    }
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'E';
    out += exp < 0 ? '-' : '+';
    const int a = std::abs(exp);
    // The exponent has at least two digits; three-digit ones are written in full.
    if (a < 10) out += '0';
    out += std::to_string(a);
    return out;
}

std::string GroupThousands(const std::string& intDigits, char separator) {
    std::string out;
    const size_t n = intDigits.size();
    for (size_t i = 0; i < n; ++i) {
        out += intDigits[i];
        // A separator follows a digit when a multiple of three digits remains, and none follows
        // the last: 1234567 becomes 1,234,567.
        const size_t left = n - i - 1;
        if (left > 0 && left % 3 == 0) out += separator;
    }
    return out;
}

// Fixed-point text with `decimals` digits and optional "," groups.
std::string FixedText(double v, int decimals, bool group) {
    std::string s = fmt::format("{:.{}f}", std::fabs(v), decimals);
    // The sign is decided on the rounded text, so -0.004 with two decimals gives 0.00 and not
    // -0.00.
    std::string sign = (v < 0 && s.find_first_not_of("0.") != std::string::npos) ? "-" : "";
    if (!group) return sign + s;
    auto dot = s.find('.');
    std::string intPart = s.substr(0, dot);
    std::string rest = dot == std::string::npos ? "" : s.substr(dot);
    return sign + GroupThousands(intPart, ',') + rest;
}

// An empty text succeeds and leaves precision at the caller's default. Otherwise the whole text
// must be a number from 0 to 99; on failure precision is untouched and callers return the plain
// text.
bool ParsePrecision(std::string_view formatText, int& precision) {
    if (formatText.empty()) return true;
    int p = 0;
    auto r = std::from_chars(formatText.data(), formatText.data() + formatText.size(), p);
    if (r.ec != std::errc() || r.ptr != formatText.data() + formatText.size() || p < 0 || p > 99) return false;
    precision = p;
    return true;
}

// Custom patterns of '0', '#', '.' and ','.
std::optional<std::string> CustomNumeric(double v, std::string_view pattern) {
    if (pattern.find_first_not_of("0#.,") != std::string_view::npos) return std::nullopt;
    auto dot = pattern.find('.');
    std::string_view intPat = pattern.substr(0, dot);
    std::string_view decPat = dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
    int minInt = 0;
    for (char c : intPat)
        if (c == '0') ++minInt;
    int minDec = 0, maxDec = 0;
    for (char c : decPat) {
        if (c == '0') ++minDec, ++maxDec;
        else if (c == '#') ++maxDec;
    }
    // A comma asks for grouping only with a digit placeholder on both sides of it: #,##0 groups,
    // while 0, does not.
    const bool group = intPat.find(',') != std::string_view::npos &&
                       intPat.find_first_of("0#") < intPat.find(',') &&
                       intPat.find_last_of("0#") > intPat.find(',');
    // Rounding uses the longest fraction the pattern allows, then zeros beyond the required digits
    // are removed: 1.5 under 0.0# goes from 1.50 to 1.5.
    std::string s = fmt::format("{:.{}f}", std::fabs(v), maxDec);
    auto sdot = s.find('.');
    std::string intPart = s.substr(0, sdot);
    std::string decPart = sdot == std::string::npos ? "" : s.substr(sdot + 1);
    while (static_cast<int>(decPart.size()) > minDec && !decPart.empty() && decPart.back() == '0') decPart.pop_back();
    // Leading zeros beyond the pattern's minimum are dropped ("#.##" of 0.5 is ".5").
    size_t firstNonZero = intPart.find_first_not_of('0');
    intPart = firstNonZero == std::string::npos ? "" : intPart.substr(firstNonZero);
    // Padding comes before grouping so that added zeros are grouped too: 12 under 0,000 becomes
    // 0012 and then 0,012.
    if (static_cast<int>(intPart.size()) < minInt) intPart.insert(0, static_cast<size_t>(minInt) - intPart.size(), '0');
    if (group) intPart = GroupThousands(intPart, ',');
    std::string out = intPart;
    if (!decPart.empty()) out += "." + decPart;
    // A zero under # has lost all its digits by now and is still shown as 0.
    if (out.empty()) out = "0";
    const bool nonZero = out.find_first_of("123456789") != std::string::npos;
    if (v < 0 && nonZero) out.insert(0, "-");
    return out;
}

// Only one of v and u carries the value, chosen by isUnsigned; the caller passes 0 for the other.
std::string IntegerText(long long v, bool isUnsigned, unsigned long long u, std::string_view format) {
    const std::string plain = isUnsigned ? std::to_string(u) : std::to_string(v);
    if (format.empty()) return plain;
    const char kind = format[0];
    int precision = -1;
    if (kind == 'D' || kind == 'd') {
        if (!ParsePrecision(format.substr(1), precision)) return plain;
        const bool neg = !isUnsigned && v < 0;
        // The magnitude is negated as unsigned, because the lowest long long has no positive
        // counterpart in its own type. The precision counts digits without the sign: -42 under D5
        // gives -00042.
        const unsigned long long mag =
            isUnsigned ? u : (neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
        std::string digits = std::to_string(mag);
        if (precision > 0 && static_cast<int>(digits.size()) < precision)
            digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        return (neg ? "-" : "") + digits;
    }
    if (kind == 'X' || kind == 'x') {
        if (!ParsePrecision(format.substr(1), precision)) return plain;
        // A negative value shows its full 64-bit pattern, so -1 gives sixteen F digits; the
        // precision only pads, as in 00FF for 255 under X4.
        const unsigned long long bits = isUnsigned ? u : static_cast<unsigned long long>(v);
        std::string hex = kind == 'X' ? fmt::format("{:X}", bits) : fmt::format("{:x}", bits);
        if (precision > 0 && static_cast<int>(hex.size()) < precision)
            hex.insert(0, static_cast<size_t>(precision) - hex.size(), '0');
        return hex;
    }
    const double d = isUnsigned ? static_cast<double>(u) : static_cast<double>(v);
    if (kind == 'F' || kind == 'f' || kind == 'N' || kind == 'n') {
        precision = 2;
        if (!ParsePrecision(format.substr(1), precision)) return plain;
        return FixedText(d, precision, kind == 'N' || kind == 'n');
    }
    if (auto c = CustomNumeric(d, format)) return *c;
    return plain;
}

// plain is made by the caller from the original type, since a float such as 0.1 widened to double
// would print extra digits. Formats meant for integers, such as D2, also end in plain here.
std::string RealText(double d, const std::string& plain, std::string_view format) {
    if (format.empty()) return plain;
    const char kind = format[0];
    int precision = 2;
    if (kind == 'F' || kind == 'f' || kind == 'N' || kind == 'n') {
        if (!ParsePrecision(format.substr(1), precision)) return plain;
        return FixedText(d, precision, kind == 'N' || kind == 'n');
    }
    if (auto c = CustomNumeric(d, format)) return *c;
    return plain;
}

}  // namespace

std::string FloatToText(float value) { return ShortestText(value, 7); }
std::string DoubleToText(double value) { return ShortestText(value, 15); }

std::string FormatArg::ToString(std::string_view format) const {
    struct Visitor {
        std::string_view format;
        // Booleans and strings ignore the format text, so {0:N2} on a string inserts it unchanged.
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(long long v) const { return IntegerText(v, false, 0, format); }
        std::string operator()(unsigned long long v) const { return IntegerText(0, true, v, format); }
        std::string operator()(float v) const { return RealText(v, FloatToText(v), format); }
        std::string operator()(double v) const { return RealText(v, DoubleToText(v), format); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{format}, _value);
}

// Failure gives no partial text. Arguments may be used repeatedly, in any order or not at all, but
// an index without an argument fails.
std::optional<std::string> TryFormatComposite(std::string_view f, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(f.size() + 16);
    const size_t n = f.size();
    size_t i = 0;
    auto skipSpaces = [&](size_t& j) {
        while (j < n && f[j] == ' ') ++j;
    };
    while (i < n) {
        const char c = f[i];
        // A closing brace outside a placeholder must be doubled. {{0}} therefore yields the
        // literal text {0}, and a single one fails.
        if (c == '}') {
            if (i + 1 < n && f[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            return std::nullopt;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && f[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        size_t j = i + 1;
        size_t index = 0;
        const size_t digitsStart = j;
        while (j < n && f[j] >= '0' && f[j] <= '9') {
            index = index * 10 + static_cast<size_t>(f[j] - '0');
            // The limit is tested at each digit, which keeps the next multiplication from
            // overflowing on a long run of digits.
            if (index > 1000000) return std::nullopt;
            ++j;
        }
        // The index must follow the brace directly, so {} and { 0} fail, while spaces after the
        // index are accepted.
        if (j == digitsStart) return std::nullopt;
        skipSpaces(j);
        long alignment = 0;
        if (j < n && f[j] == ',') {
            ++j;
            skipSpaces(j);
            bool negative = false;
            if (j < n && f[j] == '-') {
                negative = true;
                ++j;
            }
            const size_t alignStart = j;
            while (j < n && f[j] >= '0' && f[j] <= '9') {
                alignment = alignment * 10 + (f[j] - '0');
                // This bounds the padding one placeholder can request as well as the arithmetic.
                if (alignment > 100000) return std::nullopt;
                ++j;
            }
            if (j == alignStart) return std::nullopt;
            if (negative) alignment = -alignment;
            skipSpaces(j);
        }
        std::string_view formatText;
        if (j < n && f[j] == ':') {
            const size_t formatStart = ++j;
            // The format runs to the first closing brace, so it cannot contain braces itself. An
            // empty one, as in {0:}, acts like none.
            while (j < n && f[j] != '}') {
                if (f[j] == '{') return std::nullopt;
                ++j;
            }
            formatText = f.substr(formatStart, j - formatStart);
        }
        if (j >= n || f[j] != '}') return std::nullopt;
        if (index >= args.size()) return std::nullopt;
        std::string text = args[index].ToString(formatText);
        // The width is a minimum in bytes, and longer text is not cut. A positive alignment pads
        // on the left, a negative one on the right: 7 under {0,-4} is followed by three spaces.
        const size_t width = static_cast<size_t>(std::labs(alignment));
        if (text.size() < width) {
            if (alignment > 0) text.insert(0, width - text.size(), ' ');
            else text.append(width - text.size(), ' ');
        }
        out += text;
        i = j + 1;
    }
    return out;
}

}  // namespace CoreToolkit
