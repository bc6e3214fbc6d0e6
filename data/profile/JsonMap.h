#pragma once
// Field-by-name JSON mapping for the saved records.
//
// A record lists its public fields once, in declaration order:
//
//   struct SubclassCardInfo {
//       std::optional<std::string> ID;
//       int32_t count = 0;
//       template <class S, class V> static void Fields(S& s, V&& v) { v("ID", s.ID); v("count", s.count); }
//   };
//
// Writing emits every field in that order; an absent string, record or list is written as null.
// Reading maps keys back by name: a missing key (or null) leaves the field as it was created,
// unknown keys are ignored, and a value of the wrong kind raises JsonMapError naming its path.
// Null elements inside a list are skipped (with a warning): nothing in the game can use them.
//
// The writer produces the text directly (no intermediate tree); strings are written as valid
// UTF-8 whatever they hold (an invalid byte becomes U+FFFD), so a saved text always reads back.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Zelv::Backend::json_map {

class JsonMapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- detection -------------------------------------------------------------------------

struct NoOpVisitor {
    template <class F>
    void operator()(const char*, F&) const {}
};

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(T::Fields(std::declval<T&>(), NoOpVisitor{}))>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// ---- writer ----------------------------------------------------------------------------

class Writer {
public:
    explicit Writer(std::string& out) : _out(out) {}

    void Null() { Separate(); _out += "null"; }
    void Bool(bool v) { Separate(); _out += v ? "true" : "false"; }
    void Int(int64_t v);
    void String(std::string_view s);
    void BeginObject() { Separate(); _out += '{'; _first.push_back(true); }
    void EndObject() { _out += '}'; _first.pop_back(); }
    void BeginArray() { Separate(); _out += '['; _first.push_back(true); }
    void EndArray() { _out += ']'; _first.pop_back(); }
    void Key(std::string_view k);

private:
    void Separate() {
        if (_afterKey) { _afterKey = false; return; }
        if (!_first.empty()) {
            if (!_first.back()) _out += ',';
            _first.back() = false;
        }
    }
    std::string& _out;
    std::vector<bool> _first;
    bool _afterKey = false;
};

template <class T>
void WriteValue(Writer& w, const T& v);

template <class R>
void WriteRecord(Writer& w, const R& r) {
    w.BeginObject();
    R::Fields(r, [&w](const char* key, const auto& field) {
        w.Key(key);
        WriteValue(w, field);
    });
    w.EndObject();
}

template <class T>
void WriteValue(Writer& w, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        w.Bool(v);
    } else if constexpr (std::is_integral_v<T>) {
        w.Int(static_cast<int64_t>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        w.String(v);
    } else if constexpr (IsOptional<T>::value) {
        if (v) WriteValue(w, *v);
        else w.Null();
    } else if constexpr (IsVector<T>::value) {
        w.BeginArray();
        for (const auto& e : v) WriteValue(w, e);
        w.EndArray();
    } else {
        static_assert(IsRecord<T>::value, "not a mapped type");
        WriteRecord(w, v);
    }
}

template <class R>
std::string ToJson(const R& record) {
    std::string out;
    out.reserve(256);
    Writer w(out);
    WriteValue(w, record);
    return out;
}

// ---- reader ----------------------------------------------------------------------------

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& path, const char* expected, const Json& got);
int64_t ReadInteger(const Json& j, const std::string& path, int64_t lo, int64_t hi);
void WarnNullElement(const std::string& path);

template <class T>
void ReadValue(const Json& j, T& v, const std::string& path);

template <class R>
void ReadRecord(const Json& j, R& r, const std::string& path) {
    if (!j.is_object()) Fail(path, "an object", j);
    R::Fields(r, [&](const char* key, auto& field) {
        auto it = j.find(key);
        if (it == j.end()) return;
        using F = std::remove_reference_t<decltype(field)>;
        if (it->is_null()) {
            // null is the written form of an absent value: only nullable fields take it.
            if constexpr (IsOptional<F>::value) field.reset();
            return;
        }
        ReadValue(*it, field, path.empty() ? std::string(key) : path + "." + key);
    });
}

template <class T>
void ReadValue(const Json& j, T& v, const std::string& path) {
    if constexpr (std::is_same_v<T, bool>) {
        if (j.is_boolean()) v = j.get<bool>();
        else v = ReadInteger(j, path, 0, 1) != 0;
    } else if constexpr (std::is_integral_v<T>) {
        v = static_cast<T>(ReadInteger(j, path, static_cast<int64_t>(std::numeric_limits<T>::min()),
                                       static_cast<int64_t>(std::numeric_limits<T>::max())));
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) Fail(path, "a string", j);
        v = j.get_ref<const std::string&>();
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) { v.reset(); return; }
        typename T::value_type inner{};
        ReadValue(j, inner, path);
        v = std::move(inner);
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) Fail(path, "an array", j);
        v.clear();
        v.reserve(j.size());
        size_t i = 0;
        for (const auto& e : j) {
            std::string ep = path + "[" + std::to_string(i++) + "]";
            if (e.is_null()) { WarnNullElement(ep); continue; }
            typename T::value_type item{};
            ReadValue(e, item, ep);
            v.push_back(std::move(item));
        }
    } else {
        static_assert(IsRecord<T>::value, "not a mapped type");
        ReadRecord(j, v, path);
    }
}

// Parses a whole record; raises JsonMapError for text that is not JSON or does not fit.
template <class R>
R FromJson(std::string_view text) {
    Json j;
    try {
        j = Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw JsonMapError(std::string("not valid JSON: ") + e.what());
    }
    R r{};
    ReadValue(j, r, "");
    return r;
}

}  // namespace Zelv::Backend::json_map
