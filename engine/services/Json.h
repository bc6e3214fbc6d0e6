#pragma once
// JSON for plain records, over nlohmann `ordered_json` (objects keep their member order).
//
// A record lists its public fields once, by name, next to its declaration (same namespace):
//
//   struct Mission { std::string id; int stars = 0; std::optional<std::vector<int>> best_times; };
//   ROVER_JSON_FIELDS(Mission, id, stars, best_times)
//
// or, when a JSON key differs from the member name, writes the hook by hand:
//
//   inline constexpr auto RoverJsonFields(const Mission*) {
//       return std::make_tuple(engine::json::Field("ID", &Mission::id), engine::json::Field("stars", &Mission::stars));
//   }
//
// or lists them in a static member that visits each field by its key (the saved records do):
//
//   template <class S, class V> static void Fields(S& s, V&& v) { v("ID", s.ID); v("count", s.count); }
//
// Reading is strict: a value of the wrong kind never turns silently into a default.
//   - FromJson raises ReadError naming the first value that does not fit ("<path>: expected
//     <kind>, got <type>"); FromText answers nullopt for a text that is not JSON or does not fit
//     (logged). Read maps what fits and answers how many values did not (each logged as a warning
//     "Json.Read: <document>: <path>: expected <kind>, got <type>", its field left as it was); its
//     answer must be looked at.
//   - a key that is missing leaves the field as it was (its default);
//   - JSON null reads as an empty text into a string, as "absent" into a std::optional, and leaves
//     any other field as it was; a null element of an array is skipped (logged) when
//     ReadOptions::skipNullElements is set;
//   - a value of the wrong type (or out of range, or an integer that is not whole) is a problem;
//   - members the record does not list are ignored;
//   - enumerations read as their number or their member name (named enums, engine/base/EnumNames.h;
//     names match exactly first, then without regard to case);
//   - std::vector from arrays; std::map / std::unordered_map / engine::OrderedMap from objects (keys
//     as text; integer and enum keys parsed from text); OrderedMap keeps the document's order.
// Writing: fields in declaration order; std::nullopt as null; enums as numbers unless
// `engine::json::kWriteEnumAsName<E>` is specialised true; a float is written by its shortest
// decimal form (0.1f as 0.1); NaN and infinities as null.
#include "engine/base/EnumNames.h"
#include "engine/base/Numbers.h"
#include "engine/services/OrderedMap.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::json {

using Json = nlohmann::ordered_json;

template <typename C, typename M>
struct FieldDef {
    std::string_view name;
    M C::*member;
};

template <typename C, typename M>
constexpr FieldDef<C, M> Field(std::string_view name, M C::*member) {
    return {name, member};
}

// Specialise as true to write an enumeration by its member name.
template <typename E>
inline constexpr bool kWriteEnumAsName = false;

struct ReadOptions {
    bool logWarnings = true;
    std::string_view document;  // names the document in warnings ("Config/profile")
    bool skipNullElements = false;  // a null element of an array is left out (logged) instead of read
};

struct [[nodiscard]] ReadResult {
    int problems = 0;  // values of the wrong type or out of range that were skipped
    std::string first;  // "<path>: <what>" of the first of them
    bool ok() const { return problems == 0; }
    explicit operator bool() const { return ok(); }
};

// A document that does not fit its record (FromJson).
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses a text (engine/base/JsonDocument.h: nesting bounded); a malformed or too deeply nested text
// logs "Json.Parse: <what>: <reason>" and answers nullopt.
std::optional<Json> Parse(std::string_view text, std::string_view what = {});
// Compact text ("{"a":1}"); invalid UTF-8 in strings is replaced, never thrown on.
std::string Dump(const Json& j);
std::string DumpPretty(const Json& j, int indent = 2);

namespace detail {

template <typename T>
inline constexpr bool kAlwaysFalse = false;

template <typename T>
concept HasFields = requires(const T* p) { RoverJsonFields(p); };

struct NoOpVisitor {
    template <class F>
    void operator()(const char*, F&) const {}
};
template <typename T>
concept HasVisitedFields = !HasFields<T> && requires(T& t) { T::Fields(t, NoOpVisitor{}); };

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { EnumTableOf(e); };

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T>
struct IsMap : std::false_type {};
template <typename K, typename V, typename C, typename A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <typename K, typename V, typename H, typename E, typename A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};
template <typename K, typename V, typename E>
struct IsMap<OrderedMap<K, V, E>> : std::true_type {};

// Where a value sits in the document, for warnings; built on the stack, formatted only on a problem.
struct Path {
    const Path* parent = nullptr;
    std::string_view key;
    long long index = -1;  // array position when >= 0
    std::string ToString() const;
};

struct Context {
    int problems = 0;
    bool log = true;  // problems
    std::string_view document;
    bool skipNullElements = false;
    bool logNotes = true;  // skipped null elements
    std::string first;
};

void Report(Context& cx, const Path& path, std::string_view expected, const Json& got);
void ReportText(Context& cx, const Path& path, std::string_view message);
void NoteSkippedNull(const Context& cx, const Path& path);

inline Json ShortestFloat(float v) {
    if (!std::isfinite(v)) return nullptr;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    double d = v;
    std::from_chars(buf, r.ptr, d);
    return Json(d);
}

template <typename E>
std::string EnumKeyText(E v) {
    if constexpr (NamedEnum<E>) {
        auto n = EnumName(v);
        if (!n.empty()) return std::string(n);
    }
    return std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<E>>(v)));
}

template <typename I>
bool ParseInteger(std::string_view s, I& out) {
    I v{};
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty()) return false;
    out = v;
    return true;
}

template <typename E>
bool ParseEnumName(std::string_view s, E& out) {
    if constexpr (NamedEnum<E>) {
        if (auto e = TableOf<E>().Parse(s)) {
            out = *e;
            return true;
        }
        if (auto e = TableOf<E>().ParseIgnoreCase(s)) {
            out = *e;
            return true;
        }
    }
    return false;
}

template <typename K>
bool ParseKey(const std::string& text, K& out) {
    if constexpr (std::is_same_v<K, std::string>) {
        out = text;
        return true;
    } else if constexpr (std::is_integral_v<K> && !std::is_same_v<K, bool>) {
        return ParseInteger(text, out);
    } else if constexpr (std::is_enum_v<K>) {
        std::underlying_type_t<K> n{};
        if (ParseInteger(text, n)) {
            out = static_cast<K>(n);
            return true;
        }
        return ParseEnumName(text, out);
    } else {
        static_assert(kAlwaysFalse<K>, "Json: map keys must be text, integers or enumerations");
    }
}

template <typename K>
std::string KeyText(const K& k) {
    if constexpr (std::is_same_v<K, std::string>) return k;
    else if constexpr (std::is_integral_v<K>) return std::to_string(k);
    else if constexpr (std::is_enum_v<K>) return EnumKeyText(k);
    else static_assert(kAlwaysFalse<K>, "Json: map keys must be text, integers or enumerations");
}

template <typename T>
bool ReadValue(const Json& j, T& out, Context& cx, const Path& path);
template <typename T>
Json WriteValue(const T& v);

template <typename Obj, typename C, typename M>
void ReadField(const Json& j, Obj& obj, const FieldDef<C, M>& f, Context& cx, const Path& parent) {
    auto it = j.find(f.name);
    if (it == j.end()) return;
    const Path p{&parent, f.name, -1};
    ReadValue(*it, obj.*(f.member), cx, p);
}

template <typename T>
bool ReadValue(const Json& j, T& out, Context& cx, const Path& path) {
    if constexpr (std::is_same_v<T, Json>) {
        out = j;
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (j.is_boolean()) {
            out = j.get<bool>();
            return true;
        }
        if (j.is_number_integer() && (j.get<int64_t>() == 0 || j.get<int64_t>() == 1)) {
            out = j.get<int64_t>() == 1;
            return true;
        }
        if (j.is_null()) return true;
        Report(cx, path, "boolean", j);
        return false;
    } else if constexpr (std::is_integral_v<T>) {
        if (auto v = numbers::IntegerOfJson<T>(j)) {
            out = *v;
            return true;
        }
        if (j.is_null()) return true;
        Report(cx, path, j.is_number() ? "integer in range" : "integer", j);
        return false;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (j.is_number()) {
            const double d = j.get<double>();
            if (std::is_same_v<T, float> && std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
                Report(cx, path, "number in range", j);
                return false;
            }
            out = static_cast<T>(d);
            return true;
        }
        if (j.is_null()) return true;
        Report(cx, path, "number", j);
        return false;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (j.is_string()) {
            out = j.get_ref<const std::string&>();
            return true;
        }
        if (j.is_null()) {
            out.clear();
            return true;
        }
        Report(cx, path, "string", j);
        return false;
    } else if constexpr (std::is_enum_v<T>) {
        using U = std::underlying_type_t<T>;
        if (j.is_number_integer()) {
            const bool fits = j.is_number_unsigned() ? std::in_range<U>(j.get<uint64_t>()) : std::in_range<U>(j.get<int64_t>());
            if (fits) {
                out = j.is_number_unsigned() ? static_cast<T>(static_cast<U>(j.get<uint64_t>())) : static_cast<T>(static_cast<U>(j.get<int64_t>()));
                return true;
            }
            Report(cx, path, "enumeration number in range", j);
            return false;
        }
        if (j.is_string()) {
            if (ParseEnumName(j.get_ref<const std::string&>(), out)) return true;
            ReportText(cx, path, "unknown enumeration name \"" + j.get<std::string>() + "\"");
            return false;
        }
        if (j.is_null()) return true;
        Report(cx, path, "enumeration number or name", j);
        return false;
    } else if constexpr (IsOptional<T>::value) {
        using U = typename T::value_type;
        if (j.is_null()) {
            out.reset();
            return true;
        }
        U tmp = out ? *out : U{};
        if (!ReadValue(j, tmp, cx, path)) return false;
        out = std::move(tmp);
        return true;
    } else if constexpr (IsVector<T>::value) {
        using U = typename T::value_type;
        if (j.is_null()) return true;
        if (!j.is_array()) {
            Report(cx, path, "array", j);
            return false;
        }
        T result;
        result.reserve(j.size());
        long long i = 0;
        for (const auto& e : j) {
            const Path p{&path, {}, i++};
            if (e.is_null() && cx.skipNullElements) {
                NoteSkippedNull(cx, p);
                continue;
            }
            U v{};
            ReadValue(e, v, cx, p);
            result.push_back(std::move(v));
        }
        out = std::move(result);
        return true;
    } else if constexpr (IsMap<T>::value) {
        using K = typename T::key_type;
        using V = typename T::mapped_type;
        if (j.is_null()) return true;
        if (!j.is_object()) {
            Report(cx, path, "object", j);
            return false;
        }
        T result;
        for (auto it = j.begin(); it != j.end(); ++it) {
            K k{};
            const Path p{&path, it.key(), -1};
            if (!ParseKey(it.key(), k)) {
                ReportText(cx, p, "key is not a valid map key");
                continue;
            }
            V v{};
            ReadValue(it.value(), v, cx, p);
            result.insert_or_assign(k, std::move(v));
        }
        out = std::move(result);
        return true;
    } else if constexpr (HasFields<T>) {
        if (j.is_null()) return true;
        if (!j.is_object()) {
            Report(cx, path, "object", j);
            return false;
        }
        std::apply([&](const auto&... f) { (ReadField(j, out, f, cx, path), ...); }, RoverJsonFields(static_cast<const T*>(nullptr)));
        return true;
    } else if constexpr (HasVisitedFields<T>) {
        if (j.is_null()) return true;
        if (!j.is_object()) {
            Report(cx, path, "object", j);
            return false;
        }
        T::Fields(out, [&](const char* key, auto& field) {
            auto it = j.find(key);
            if (it == j.end()) return;
            const Path p{&path, key, -1};
            ReadValue(*it, field, cx, p);
        });
        return true;
    } else {
        static_assert(kAlwaysFalse<T>, "Json: type has no mapping (list its fields with ROVER_JSON_FIELDS)");
    }
}

template <typename T>
Json WriteValue(const T& v) {
    if constexpr (std::is_same_v<T, Json>) {
        return v;
    } else if constexpr (std::is_same_v<T, bool>) {
        return Json(v);
    } else if constexpr (std::is_integral_v<T>) {
        return Json(v);
    } else if constexpr (std::is_same_v<T, float>) {
        return ShortestFloat(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(v)) return nullptr;
        return Json(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Json(v);
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (kWriteEnumAsName<T> && NamedEnum<T>) {
            auto n = EnumName(v);
            if (!n.empty()) return Json(std::string(n));
        }
        return Json(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (IsOptional<T>::value) {
        if (!v) return nullptr;
        return WriteValue(*v);
    } else if constexpr (IsVector<T>::value) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(WriteValue(static_cast<const typename T::value_type&>(e)));
        return a;
    } else if constexpr (IsMap<T>::value) {
        Json o = Json::object();
        for (const auto& [k, e] : v) o[KeyText(k)] = WriteValue(e);
        return o;
    } else if constexpr (HasFields<T>) {
        Json o = Json::object();
        std::apply([&](const auto&... f) { ((o[std::string(f.name)] = WriteValue(v.*(f.member))), ...); },
                   RoverJsonFields(static_cast<const T*>(nullptr)));
        return o;
    } else if constexpr (HasVisitedFields<T>) {
        Json o = Json::object();
        T::Fields(v, [&](const char* key, const auto& field) { o[key] = WriteValue(field); });
        return o;
    } else {
        static_assert(kAlwaysFalse<T>, "Json: type has no mapping (list its fields with ROVER_JSON_FIELDS)");
    }
}

}  // namespace detail

// Reads a document into `out` (see the rules at the top). The result counts skipped values.
namespace detail {
template <typename T>
ReadResult ReadWith(const Json& j, T& out, const ReadOptions& options, bool logProblems) {
    Context cx{0, logProblems && options.logWarnings, options.document, options.skipNullElements, options.logWarnings, {}};
    const Path root{};
    ReadValue(j, out, cx, root);
    return ReadResult{cx.problems, std::move(cx.first)};
}
}  // namespace detail

template <typename T>
ReadResult Read(const Json& j, T& out, const ReadOptions& options = {}) {
    return detail::ReadWith(j, out, options, true);
}

// The record of a document; raises ReadError when a value does not fit (the problems are not
// logged: the error names the first).
template <typename T>
T FromJson(const Json& j, const ReadOptions& options = {}) {
    T out{};
    auto r = detail::ReadWith(j, out, options, false);
    if (!r.ok()) {
        if (r.problems > 1) r.first += " (and " + std::to_string(r.problems - 1) + " more)";
        throw ReadError(r.first);
    }
    return out;
}

template <typename T>
Json ToJson(const T& v) {
    return detail::WriteValue(v);
}

// Text to record: nullopt when the text is not JSON (logged by Parse) or a value does not fit it
// (each logged by Read, and counted in `result`).
template <typename T>
std::optional<T> FromText(std::string_view text, std::string_view what = {}, ReadResult* result = nullptr) {
    auto j = Parse(text, what);
    if (!j) return std::nullopt;
    T out{};
    ReadOptions o;
    o.document = what;
    auto r = Read(*j, out, o);
    const bool ok = r.ok();
    if (result) *result = std::move(r);
    if (!ok) return std::nullopt;
    return out;
}

// Compact text of a record.
template <typename T>
std::string ToText(const T& v) {
    return Dump(ToJson(v));
}

// A deep copy made by writing and reading back.
template <typename T>
T Clone(const T& v) {
    ReadOptions o;
    o.logWarnings = false;
    return FromJson<T>(ToJson(v), o);
}

}  // namespace engine::json

// ---- ROVER_JSON_FIELDS(Type, member...) ------------------------------------------------
#define ROVER_JSON_PARENS_ ()
#define ROVER_JSON_EXPAND_(...) ROVER_JSON_EXPAND4_(ROVER_JSON_EXPAND4_(ROVER_JSON_EXPAND4_(ROVER_JSON_EXPAND4_(__VA_ARGS__))))
#define ROVER_JSON_EXPAND4_(...) ROVER_JSON_EXPAND3_(ROVER_JSON_EXPAND3_(ROVER_JSON_EXPAND3_(ROVER_JSON_EXPAND3_(__VA_ARGS__))))
#define ROVER_JSON_EXPAND3_(...) ROVER_JSON_EXPAND2_(ROVER_JSON_EXPAND2_(ROVER_JSON_EXPAND2_(ROVER_JSON_EXPAND2_(__VA_ARGS__))))
#define ROVER_JSON_EXPAND2_(...) ROVER_JSON_EXPAND1_(ROVER_JSON_EXPAND1_(ROVER_JSON_EXPAND1_(ROVER_JSON_EXPAND1_(__VA_ARGS__))))
#define ROVER_JSON_EXPAND1_(...) __VA_ARGS__
#define ROVER_JSON_FOR_EACH_(macro, T, ...) __VA_OPT__(ROVER_JSON_EXPAND_(ROVER_JSON_FOR_EACH_HELPER_(macro, T, __VA_ARGS__)))
#define ROVER_JSON_FOR_EACH_HELPER_(macro, T, a1, ...) \
    macro(T, a1) __VA_OPT__(, ROVER_JSON_FOR_EACH_AGAIN_ ROVER_JSON_PARENS_(macro, T, __VA_ARGS__))
#define ROVER_JSON_FOR_EACH_AGAIN_() ROVER_JSON_FOR_EACH_HELPER_
#define ROVER_JSON_FIELD_(T, m) ::engine::json::Field(#m, &T::m)

// Lists the fields of a record by member name, in declaration order (up to 256). Place it in the
// record's namespace, after the record.
#define ROVER_JSON_FIELDS(Type, ...)                                                         \
    [[maybe_unused]] inline constexpr auto RoverJsonFields(const Type*) {                    \
        return std::make_tuple(ROVER_JSON_FOR_EACH_(ROVER_JSON_FIELD_, Type, __VA_ARGS__)); \
    }
