/*
 * Parses and writes JSON text and reports what goes wrong while values are read from a document.
 * Parse failures are logged and become nullopt; reading problems are counted in a Context, which
 * also keeps the first one as text, and are placed by a Path whose nodes link back to their
 * parents.
 */
#include "engine/services/Json.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"

#include <vector>

namespace engine::json {

std::optional<Json> Parse(std::string_view text, std::string_view what) {
    std::string why;
    Json doc = ParseDocument<Json>(text, &why);
    // A text that is just "null" is a valid document, so it is returned and not taken for a
    // failure.
    if (!doc.is_discarded()) return doc;
    if (what.empty()) log::Warningf("Json.Parse: {}", why);
    else log::Warningf("Json.Parse: {}: {}", what, why);
    return std::nullopt;
}

// Invalid UTF-8 is written as the replacement character; the library's default handler would
// throw.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string DumpPretty(const Json& j, int indent) { return j.dump(indent, ' ', false, Json::error_handler_t::replace); }

namespace detail {

// Walks from leaf to root, then writes in reverse: key "offers", index 2, key "price" give
// "offers[2].price". A node with neither an index nor a key adds nothing.
std::string Path::ToString() const {
    std::vector<const Path*> chain;
    for (const Path* p = this; p; p = p->parent) chain.push_back(p);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Path* p = *it;
        if (p->index >= 0) {
            out += '[';
            out += std::to_string(p->index);
            out += ']';
        } else if (!p->key.empty()) {
            if (!out.empty()) out += '.';
            out += p->key;
        }
    }
    return out.empty() ? "(root)" : out;
}

namespace {
void Emit(const Context& cx, const Path& path, std::string_view message) {
    if (!cx.log) return;
    if (cx.document.empty()) log::Warningf("Json.Read: {}: {}", path.ToString(), message);
    else log::Warningf("Json.Read: {}: {}: {}", cx.document, path.ToString(), message);
}
}  // namespace

void Report(Context& cx, const Path& path, std::string_view expected, const Json& got) {
    ReportText(cx, path, fmt::format("expected {}, got {}", expected, got.type_name()));
}

void ReportText(Context& cx, const Path& path, std::string_view message) {
    // Counted even when logging is off, so the caller can still see that reading had problems.
    if (cx.problems++ == 0) cx.first = path.ToString() + ": " + std::string(message);
    Emit(cx, path, message);
}

// Leaves the problem count alone: a skipped null is a note with its own log switch.
void NoteSkippedNull(const Context& cx, const Path& path) {
    if (!cx.logNotes) return;
    if (cx.document.empty()) log::Warningf("Json.Read: {}: skipped a null element", path.ToString());
    else log::Warningf("Json.Read: {}: {}: skipped a null element", cx.document, path.ToString());
}

}  // namespace detail
}  // namespace engine::json
