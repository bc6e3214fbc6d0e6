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
// Reading is the engine's strict mapping: keys map back by name, a missing key (or null) leaves the
// field as it was created (null makes an optional absent), unknown keys are ignored, and a value of
// the wrong kind raises JsonMapError naming its path. Null elements inside a list are skipped (with
// a warning): nothing in the game can use them.
//
// The writer produces the text directly (no intermediate tree); strings are written as valid
// UTF-8 whatever they hold (an invalid byte becomes U+FFFD), so a saved text always reads back.
#include "engine/base/JsonDocument.h"
#include "engine/services/Json.h"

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

// Parses a whole record with the engine's strict reader (engine/services/Json.h), whose rules are
// the ones above; null elements of a list are skipped. Raises JsonMapError for text that is not
// JSON, is nested too deeply (engine/base/JsonDocument.h), is null, or does not fit.
template <class R>
R FromJson(std::string_view text) {
    std::string why;
    const engine::json::Json j = engine::json::ParseDocument<engine::json::Json>(text, &why);
    if (j.is_discarded()) throw JsonMapError("not valid JSON: " + why);
    // A record is an object: a bare null is a damaged record, not an empty one.
    if (j.is_null()) throw JsonMapError("the text is null, not a record");
    engine::json::ReadOptions options;
    options.document = "profile";
    options.skipNullElements = true;
    try {
        return engine::json::FromJson<R>(j, options);
    } catch (const engine::json::ReadError& e) {
        throw JsonMapError(e.what());
    }
}

}  // namespace Zelv::Backend::json_map
