/*
 * Converts between Unix seconds, calendar fields, 100-nanosecond ticks and text. UTC conversion is
 * plain integer arithmetic on days, while local time goes through the C library and follows the TZ
 * setting. Exact date formats are read by Cursor, which must match a pattern to the letter;
 * ParseLenient splits text into tokens and works out their roles. ParseHttpDate chooses between
 * these parsers. The current time comes from NowUnixMillis, whose process-wide override also
 * reaches the other methods that ask for the present.
 */
#include "engine/services/DateTime.h"

#include <fmt/format.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <ctime>
#include <vector>

namespace engine::datetime {
namespace {

// Kept apart from the value so that any number of milliseconds, zero and negatives included, can
// serve as an override.
std::atomic<bool> g_overridden{false};
std::atomic<int64_t> g_overrideMillis{0};

// Sunday is index 0, as in tm_wday and in the weekday that CivilFromUnix computes.
constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kDaysLong[7] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kMonthsLong[12] = {"january", "february", "march",     "april",   "may",      "june",
                                         "july",    "august",   "september", "october", "november", "december"};

// One tick is 100 nanoseconds.
constexpr int64_t kTicksPerMilli = 10000;
// Milliseconds from 0001-01-01 to 1970-01-01: 719162 days of 86400000 each.
constexpr int64_t kUnixEpochMillisFromYear1 = 62135596800000LL;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Counts years from March, so the leap day comes last and January and February belong to the
    // year before.
    y -= m <= 2;
    // Division rounds towards zero; taking off 399 makes it round down for negative years, which
    // keeps yoe in 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day within the March-based year. The 153 / 5 term reproduces month lengths of 31 and 30:
    // March starts at 0 and April at (153 + 2) / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 itself, era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The reverse of DaysFromCivil, with the time of day split off first.
CivilTime CivilFromUnix(int64_t s) {
    int64_t days = s / 86400;
    int64_t rem = s % 86400;
    // Makes the division round down: second -1 becomes day -1 with 86399 seconds, that is
    // 1969-12-31 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
    // era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March = 0; 10 and 11 are January and February, which belong to the next
    // calendar year.
    const int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>(rem / 60 % 60);
    t.second = static_cast<int>(rem % 60);
    // Day 0 was a Thursday (4). The second branch avoids a negative remainder: day -4 gives 0,
    // Sunday, and day -5 gives 0 + 6, Saturday.
    t.weekday = static_cast<int>(days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6);
    return t;
}

CivilTime FromTm(const std::tm& tm) {
    CivilTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.weekday = tm.tm_wday;
    return t;
}

// Answers false when the C library cannot express the time; callers then fall back to UTC.
bool LocalTm(int64_t unixSeconds, std::tm& out) {
    ::tzset();  // follow a change of TZ
    const std::time_t tt = static_cast<std::time_t>(unixSeconds);
    return ::localtime_r(&tt, &out) != nullptr;
}

// The casts to unsigned char matter, because tolower is undefined for negative char values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The gate for parsed dates. It turns down second 60 and does not look at weekday.
bool ValidCivil(const CivilTime& t) {
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) &&
           t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

// Reads a fixed pattern left to right; any mismatch fails the whole parse.
class Cursor {
public:
    // Keeps a view, so the text has to outlive the cursor.
    explicit Cursor(std::string_view s) : _s(s) {}
    bool AtEnd() const { return _i == _s.size(); }
    // Moves on only after a full match, which lets callers try alternatives from the same
    // position.
    bool Literal(std::string_view lit, bool ignoreCase = false) {
        if (_s.size() - _i < lit.size()) return false;
        const auto part = _s.substr(_i, lit.size());
        if (ignoreCase ? !EqualsIgnoreCase(part, lit) : part != lit) return false;
        _i += lit.size();
        return true;
    }
    // Exactly n digits.
    bool Digits(int n, int& out) {
        // A failed read leaves both the position and out untouched.
        if (_s.size() - _i < static_cast<size_t>(n)) return false;
        int v = 0;
        for (int k = 0; k < n; ++k) {
            const char c = _s[_i + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        _i += n;
        out = v;
        return true;
    }
    // One of three-letter names; answers its index.
    bool Name(const char* const* names, int count, int& out) {
        // Literal does not advance on a mismatch, so each name is tried at the same place. It
        // works for long names as well.
        for (int k = 0; k < count; ++k)
            if (Literal(names[k], true)) {
                out = k;
                return true;
            }
        return false;
    }

private:
    std::string_view _s;
    size_t _i = 0;
};

// "ddd, dd MMM yyyy HH:mm:ss " — the part both exact forms share. The day name must be one of the
// seven but need not agree with the date: the date is complete without it, and a server's clock
// is worth more than its calendar arithmetic.
bool ParseRfcPrefix(Cursor& c, CivilTime& t) {
    // Needed to step over the day name; its value is dropped. The space after the seconds is left
    // for the caller to read.
    int wday = 0;
    if (!c.Name(kDays, 7, wday) || !c.Literal(", ")) return false;
    if (!c.Digits(2, t.day) || !c.Literal(" ")) return false;
    int mon = 0;
    if (!c.Name(kMonths, 12, mon) || !c.Literal(" ")) return false;
    t.month = mon + 1;
    if (!c.Digits(4, t.year) || !c.Literal(" ")) return false;
    if (!c.Digits(2, t.hour) || !c.Literal(":") || !c.Digits(2, t.minute) || !c.Literal(":") || !c.Digits(2, t.second)) return false;
    return ValidCivil(t);
}

// ---- lenient parsing ----

struct Token {
    // text points into the parsed string, which must outlive the tokens.
    enum Kind { Number, Word, Symbol } kind;
    std::string_view text;
    int64_t value = 0;  // numbers
};

// Splits text into digit runs, letter runs and single symbols, dropping white space: "18-Dec-26"
// gives 18, -, Dec, -, 26. A character outside these sets clears ok and ends the scan.
std::vector<Token> Tokenize(std::string_view s, bool& ok) {
    std::vector<Token> out;
    ok = true;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (std::isdigit(c)) {
            size_t j = i;
            int64_t v = 0;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
                // Stops adding after 12 digits so the value cannot overflow, while text keeps the
                // true length, by which ParseLenient tells years from days.
                if (j - i < 12) v = v * 10 + (s[j] - '0');
                ++j;
            }
            out.push_back({Token::Number, s.substr(i, j - i), v});
            i = j;
        } else if (std::isalpha(c)) {
            size_t j = i;
            while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
            out.push_back({Token::Word, s.substr(i, j - i), 0});
            i = j;
        } else if (c == '-' || c == '/' || c == ':' || c == ',' || c == '.' || c == '+') {
            out.push_back({Token::Symbol, s.substr(i, 1), 0});
            ++i;
        } else {
            ok = false;
            return out;
        }
    }
    return out;
}

// Accepts short and long names and "sept"; answers 1..12, or 0 for any other word.
int MonthFromWord(std::string_view w) {
    for (int m = 0; m < 12; ++m) {
        if (EqualsIgnoreCase(w, kMonths[m]) || EqualsIgnoreCase(w, kMonthsLong[m])) return m + 1;
        if (m == 8 && EqualsIgnoreCase(w, "sept")) return 9;
    }
    return 0;
}

bool IsDayWord(std::string_view w) {
    for (int d = 0; d < 7; ++d)
        if (EqualsIgnoreCase(w, kDays[d]) || EqualsIgnoreCase(w, kDaysLong[d])) return true;
    return false;
}

// One or two digits get a century: 26 becomes 2026 and 94 becomes 1994. Longer forms are taken
// literally, so "0094" is the year 94.
int FullYear(const Token& t) {
    if (t.text.size() <= 2) return static_cast<int>(t.value < 50 ? 2000 + t.value : 1900 + t.value);
    return static_cast<int>(t.value);
}

}  // namespace

int64_t NowUnixMillis() {
    if (g_overridden.load()) return g_overrideMillis.load();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Rounds down before 1970 as well: -1 ms gives second -1, not 0.
int64_t NowUnix() {
    const int64_t ms = NowUnixMillis();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void SetNowOverrideMillis(std::optional<int64_t> unixMillis) {
    // The value goes in before the flag, so a reader that sees the flag newly set does not pick up
    // an older value. An empty argument returns to the system clock.
    if (unixMillis) g_overrideMillis.store(*unixMillis);
    g_overridden.store(unixMillis.has_value());
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A length of 0 for a bad month makes any day of it invalid.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kLen[month - 1];
}

CivilTime ToUtc(int64_t unixSeconds) { return CivilFromUnix(unixSeconds); }

// Falls back to UTC fields when the local conversion fails; LocalOffsetSeconds answers 0 in the
// same case, so the two agree.
CivilTime ToLocal(int64_t unixSeconds) {
    std::tm tm{};
    if (!LocalTm(unixSeconds, tm)) return CivilFromUnix(unixSeconds);
    return FromTm(tm);
}

// Accepts fields outside their usual range and carries them over; weekday is ignored.
int64_t FromUtc(const CivilTime& t) {
    int64_t y = t.year;
    int64_t m0 = t.month - 1;
    // Months roll into years in both directions: month 14 is February of the next year, and month
    // 0 is December of the year before.
    y += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    m0 = ((m0 % 12) + 12) % 12;
    // Days count from the first of the month, so day 32 or day 0 runs into the neighbouring month.
    const int64_t days = DaysFromCivil(y, static_cast<int>(m0 + 1), 1) + (t.day - 1);
    return days * 86400 + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + t.second;
}

int64_t FromLocal(const CivilTime& t) {
    ::tzset();
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // Lets the C library decide whether daylight saving time applies at that moment.
    tm.tm_isdst = -1;
    // mktime also carries over fields outside their range, and its -1 for failure is passed on as
    // it is.
    return static_cast<int64_t>(::mktime(&tm));
}

int64_t LocalOffsetSeconds(int64_t unixSeconds) {
    std::tm tm{};
    if (!LocalTm(unixSeconds, tm)) return 0;
    return tm.tm_gmtoff;
}

// Seconds since the moment a default CivilTime stands for in local time; FromLocalEpochSeconds
// adds the same amount back.
int64_t LocalEpochSeconds(int64_t unixSeconds) { return unixSeconds - FromLocal(CivilTime{}); }

int64_t FromLocalEpochSeconds(int64_t localEpochSeconds) { return localEpochSeconds + FromLocal(CivilTime{}); }

int64_t TicksFromUnixMillis(int64_t unixMillis) { return (unixMillis + kUnixEpochMillisFromYear1) * kTicksPerMilli; }

// Rounds down, so negative ticks that are no whole millisecond go to the earlier one.
int64_t UnixMillisFromTicks(int64_t ticks) {
    int64_t ms = ticks / kTicksPerMilli;
    if (ticks % kTicksPerMilli < 0) --ms;
    return ms - kUnixEpochMillisFromYear1;
}

// Shifts the whole seconds to local time and adds the milliseconds back. The clock is read twice,
// but s cancels out, so a second passing in between does no harm unless the zone offset changes
// there.
int64_t LocalTicksNow() {
    const int64_t ms = NowUnixMillis();
    const int64_t s = NowUnix();
    return TicksFromUnixMillis(FromUtc(ToLocal(s)) * 1000 + (ms - s * 1000));
}

// The text must end right after GMT; surrounding blanks fail the parse.
std::optional<int64_t> ParseRfc1123(std::string_view text) {
    Cursor c(text);
    CivilTime t;
    if (!ParseRfcPrefix(c, t) || !c.Literal(" GMT", true) || !c.AtEnd()) return std::nullopt;
    return FromUtc(t);
}

std::optional<int64_t> ParseRfc850(std::string_view text) {
    Cursor c(text);
    CivilTime t;
    int wday = 0, mon = 0, yy = 0;
    if (!c.Name(kDaysLong, 7, wday) || !c.Literal(", ")) return std::nullopt;
    if (!c.Digits(2, t.day) || !c.Literal("-") || !c.Name(kMonths, 12, mon) || !c.Literal("-") || !c.Digits(2, yy) || !c.Literal(" "))
        return std::nullopt;
    if (!c.Digits(2, t.hour) || !c.Literal(":") || !c.Digits(2, t.minute) || !c.Literal(":") || !c.Digits(2, t.second)) return std::nullopt;
    if (!c.Literal(" GMT", true) || !c.AtEnd()) return std::nullopt;
    const int now = ToUtc(NowUnix()).year;
    // Places the two-digit year in the current century, then steps back if that is more than 50
    // years ahead: when now is 2026, 94 gives 2094 and so 1994, while 30 stays 2030.
    t.year = now - now % 100 + yy;
    if (t.year > now + 50) t.year -= 100;
    t.month = mon + 1;
    if (!ValidCivil(t)) return std::nullopt;
    return FromUtc(t);
}

std::optional<int64_t> ParseAsctime(std::string_view text) {
    Cursor c(text);
    CivilTime t;
    int wday = 0, mon = 0;
    if (!c.Name(kDays, 7, wday) || !c.Literal(" ") || !c.Name(kMonths, 12, mon) || !c.Literal(" ")) return std::nullopt;
    // The day is two characters wide, padded with a blank: a second space means one digit follows,
    // as in "Nov  6".
    if (c.Literal(" ") ? !c.Digits(1, t.day) : !c.Digits(2, t.day)) return std::nullopt;
    if (!c.Literal(" ") || !c.Digits(2, t.hour) || !c.Literal(":") || !c.Digits(2, t.minute) || !c.Literal(":") || !c.Digits(2, t.second))
        return std::nullopt;
    if (!c.Literal(" ") || !c.Digits(4, t.year) || !c.AtEnd()) return std::nullopt;
    t.month = mon + 1;
    if (!ValidCivil(t)) return std::nullopt;
    return FromUtc(t);
}

std::optional<int64_t> ParseWithOffset(std::string_view text) {
    Cursor c(text);
    CivilTime t;
    if (!ParseRfcPrefix(c, t) || !c.Literal(" ")) return std::nullopt;
    int sign = 0;
    if (c.Literal("+")) sign = 1;
    else if (c.Literal("-")) sign = -1;
    else return std::nullopt;
    int hh = 0, mm = 0;
    if (!c.Digits(2, hh)) return std::nullopt;
    if (!c.AtEnd()) {
        // The colon is optional, so +0530 and +05:30 both pass, and minutes may be missing
        // altogether.
        c.Literal(":");
        if (!c.Digits(2, mm) || !c.AtEnd()) return std::nullopt;
    }
    if (hh > 14 || mm > 59) return std::nullopt;
    // Zones east of UTC are ahead of it, so their offset is subtracted: 10:00 +0200 is 08:00 UTC.
    return FromUtc(t) - sign * (int64_t{hh} * 3600 + int64_t{mm} * 60);
}

// Walks the tokens once, looking ahead to recognise times, numeric dates and zone offsets, and
// sets other numbers aside for a date with a month word. Repeated or leftover parts that have no
// clear role fail the parse.
std::optional<int64_t> ParseLenient(std::string_view text) {
    bool ok = true;
    const auto tok = Tokenize(text, ok);
    if (!ok || tok.empty()) return std::nullopt;

    CivilTime t;
    bool haveDate = false, haveTime = false;
    int month = 0;                    // from a month word
    std::vector<const Token*> loose;  // numbers not yet placed (day and year beside a month word)
    std::optional<int64_t> offset;    // seconds east of UTC
    int ampm = 0;                     // 1 = AM, 2 = PM

    // These check the bounds themselves, so looking past the last token simply answers no.
    auto sym = [&](size_t i, char ch) { return i < tok.size() && tok[i].kind == Token::Symbol && tok[i].text[0] == ch; };
    auto num = [&](size_t i) { return i < tok.size() && tok[i].kind == Token::Number; };
    auto dateSep = [&](size_t i) -> char { return sym(i, '-') ? '-' : sym(i, '/') ? '/' : 0; };

    for (size_t i = 0; i < tok.size(); ++i) {
        const Token& k = tok[i];
        if (k.kind == Token::Word) {
            if (int m = MonthFromWord(k.text)) {
                if (month) return std::nullopt;
                month = m;
                // "18-Dec-26": the year joined to the month word by '-'
                if (!loose.empty() && sym(i + 1, '-') && num(i + 2)) {
                    // Taken here because after a time of day the "-26" would otherwise be read as
                    // a zone offset.
                    loose.push_back(&tok[i + 2]);
                    i += 2;
                }
            } else if (EqualsIgnoreCase(k.text, "gmt") || EqualsIgnoreCase(k.text, "utc") || EqualsIgnoreCase(k.text, "ut") ||
                       EqualsIgnoreCase(k.text, "z")) {
                // A numeric offset read earlier stays, and one that follows replaces this zero:
                // "10:00 GMT+02:00" ends up two hours east.
                if (!offset) offset = 0;
            } else if (EqualsIgnoreCase(k.text, "am")) {
                ampm = 1;
            } else if (EqualsIgnoreCase(k.text, "pm")) {
                ampm = 2;
            } else if (EqualsIgnoreCase(k.text, "t") && haveDate && !haveTime) {
                // the ISO date/time separator
            } else if (!IsDayWord(k.text)) {
                return std::nullopt;  // a word we do not know
            }
            continue;
        }
        if (k.kind == Token::Symbol) {
            const char ch = k.text[0];
            // A sign starts an offset only once a time has been read; before that '-' is a date
            // separator.
            if ((ch == '+' || ch == '-') && haveTime && num(i + 1)) {
                // zone offset: +hh, +hhmm, +hh:mm
                const Token& h = tok[i + 1];
                int64_t hh = 0, mm = 0;
                // Four digits are split as hhmm: 0530 gives 5 and 30.
                if (h.text.size() == 4) {
                    hh = h.value / 100;
                    mm = h.value % 100;
                    i += 1;
                } else if (h.text.size() <= 2) {
                    hh = h.value;
                    i += 1;
                    if (sym(i + 1, ':') && num(i + 2)) {
                        mm = tok[i + 2].value;
                        i += 2;
                    }
                } else {
                    return std::nullopt;
                }
                if (hh > 14 || mm > 59) return std::nullopt;
                offset = (ch == '+' ? 1 : -1) * (hh * 3600 + mm * 60);
                continue;
            }
            // Other separators carry no meaning by themselves; a stray ':' or '+' fails.
            if (ch == ',' || ch == '.' || ch == '-' || ch == '/') continue;
            return std::nullopt;
        }
        // a number: a time, a numeric date, or a day or year beside a month word
        if (sym(i + 1, ':') && num(i + 2)) {
            if (haveTime) return std::nullopt;
            t.hour = static_cast<int>(k.value);
            t.minute = static_cast<int>(tok[i + 2].value);
            i += 2;
            if (sym(i + 1, ':') && num(i + 2)) {
                t.second = static_cast<int>(tok[i + 2].value);
                i += 2;
                if (sym(i + 1, '.') && num(i + 2)) i += 2;  // fraction dropped
            }
            haveTime = true;
            continue;
        }
        const char sep = dateSep(i + 1);
        // Both separators must be the same, so "2026-12/18" is not taken as a numeric date.
        if (!haveDate && sep && num(i + 2) && dateSep(i + 3) == sep && num(i + 4)) {
            const Token& a = k;
            const Token& b = tok[i + 2];
            const Token& c = tok[i + 4];
            // A four-digit first number is the year; otherwise the separator settles the order of
            // day and month.
            if (a.text.size() == 4) {  // yyyy-MM-dd, yyyy/MM/dd
                t.year = static_cast<int>(a.value);
                t.month = static_cast<int>(b.value);
                t.day = static_cast<int>(c.value);
            } else if (sep == '/') {  // MM/dd/yyyy, the invariant order
                t.month = static_cast<int>(a.value);
                t.day = static_cast<int>(b.value);
                t.year = FullYear(c);
            } else {  // dd-MM-yyyy
                t.day = static_cast<int>(a.value);
                t.month = static_cast<int>(b.value);
                t.year = FullYear(c);
            }
            haveDate = true;
            i += 4;
            continue;
        }
        loose.push_back(&k);
    }

    if (!haveDate) {
        // A month word with day and year numbers, in either order ("18 Dec 2026", "Dec 18 2026").
        if (!month || loose.size() != 2) return std::nullopt;
        const Token* dayTok = loose[0];
        const Token* yearTok = loose[1];
        // The number with more than two digits is the year. If both are short the first is the
        // day, so "18 Dec 26" means the 18th.
        if (dayTok->text.size() > 2) std::swap(dayTok, yearTok);
        if (dayTok->text.size() > 2) return std::nullopt;
        t.day = static_cast<int>(dayTok->value);
        t.month = month;
        t.year = FullYear(*yearTok);
    } else if (!loose.empty() || month) {
        // With a complete numeric date, a further number or a month word would be contradictory.
        return std::nullopt;
    }
    if (ampm) {
        if (!haveTime || t.hour < 1 || t.hour > 12) return std::nullopt;
        // 12 AM is hour 0 and 12 PM stays 12; 1 PM becomes 13.
        if (ampm == 1 && t.hour == 12) t.hour = 0;
        if (ampm == 2 && t.hour != 12) t.hour += 12;
    }
    if (!ValidCivil(t)) return std::nullopt;
    // A text that names no zone is taken as local time.
    if (offset) return FromUtc(t) - *offset;
    return FromLocal(t);
}

// Sorts by the zone mark: "+0" leads to the offset form, GMT to the two exact GMT forms, and
// anything else to asctime and then the lenient parser. The first two routes do not fall back to
// lenient parsing.
std::optional<int64_t> ParseHttpDate(std::string_view text) {
    if (text.find("+0") != std::string_view::npos) {
        std::string s(text);
        // Removes each GMT, so "08:49:37 GMT+0000" becomes "08:49:37 +0000", which ParseWithOffset
        // can read.
        for (size_t p; (p = s.find("GMT")) != std::string::npos;) s.erase(p, 3);
        return ParseWithOffset(s);
    }
    // The upper-case copy serves the search alone; the parsers get the original text.
    std::string upper(text);
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (upper.find("GMT") != std::string::npos) {
        if (auto t = ParseRfc1123(text)) return t;
        return ParseRfc850(text);
    }
    if (auto t = ParseAsctime(text)) return t;
    return ParseLenient(text);
}

// The day name is computed from the date, so the two agree.
std::string FormatRfc1123(int64_t unixSeconds) {
    const CivilTime t = ToUtc(unixSeconds);
    return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", kDays[t.weekday], t.day, kMonths[t.month - 1], t.year, t.hour, t.minute,
                       t.second);
}

std::string FormatIso8601Utc(int64_t unixSeconds) {
    const CivilTime t = ToUtc(unixSeconds);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string FormatIso8601Local(int64_t unixSeconds) {
    const CivilTime t = ToLocal(unixSeconds);
    const int64_t off = LocalOffsetSeconds(unixSeconds);
    // Splitting the magnitude keeps the sign in one place: -12600 seconds prints as -03:30.
    const int64_t a = off < 0 ? -off : off;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second, off < 0 ? '-' : '+',
                       a / 3600, a / 60 % 60);
}

// Prints the fields as they are, without checking their ranges.
std::string FormatCivil(const CivilTime& t) {
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string FormatLocal(int64_t unixSeconds) { return FormatCivil(ToLocal(unixSeconds)); }

// Carries no zone, so the text by itself does not fix a moment in time.
std::string FormatCompactLocal(int64_t unixSeconds) {
    const CivilTime t = ToLocal(unixSeconds);
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace engine::datetime
