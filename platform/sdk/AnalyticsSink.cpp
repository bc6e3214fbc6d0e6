/*
 * Keeps analytics JSON in a bounded queue and copies it line by line to a file. The three
 * reporting calls pass through Add, which stores the record, trims the oldest, and then hands one
 * line to Append. After a failed append the file is left alone until SetFile or Clear resets the
 * failure flag, while memory goes on filling. Texts and EventsNamed read the queue, so they miss
 * what was trimmed.
 */
#include "platform/sdk/AnalyticsSink.h"

#include "engine/base/Log.h"
#include "engine/base/Paths.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace Qelto {

namespace {

const char* KindName(AnalyticsSink::Kind kind) {
    switch (kind) {
        case AnalyticsSink::Kind::Event: return "event";
        case AnalyticsSink::Kind::UserProperty: return "user_property";
        case AnalyticsSink::Kind::Custom: return "custom";
    }
    return "custom";
}

}  // namespace

AnalyticsSink& AnalyticsSink::Instance() {
    static AnalyticsSink sink;
    return sink;
}

void AnalyticsSink::ReportEvent(std::string_view json) { Add(Kind::Event, json); }
void AnalyticsSink::UserProperty(std::string_view json) { Add(Kind::UserProperty, json); }
void AnalyticsSink::Custom(std::string_view json) { Add(Kind::Custom, json); }

std::vector<std::string> AnalyticsSink::Texts(Kind kind) const {
    std::vector<std::string> out;
    for (auto& r : _records)
        if (r.kind == kind) out.push_back(r.json);
    return out;
}

std::vector<std::string> AnalyticsSink::EventsNamed(std::string_view eventName) const {
    std::vector<std::string> out;
    for (auto& r : _records) {
        if (r.kind != Kind::Event) continue;
        // Parsed without exceptions: a text that is not JSON gives a discarded value, which is no
        // object and is passed over.
        auto j = nlohmann::ordered_json::parse(r.json, nullptr, false);
        if (j.is_object() && j.contains("eventName") && j["eventName"] == eventName) out.push_back(r.json);
    }
    return out;
}

void AnalyticsSink::SetFile(std::optional<std::filesystem::path> file) {
    // Tells a chosen nullopt, which means no file, from a file never chosen, where File gives the
    // default.
    _fileChosen = true;
    _file = std::move(file);
    _fileFailed = false;
}

std::optional<std::filesystem::path> AnalyticsSink::File() const {
    if (_fileChosen) return _file;
    return engine::paths::DataDir() / "analytics.jsonl";
}

void AnalyticsSink::SetLimits(size_t maxRecords, uintmax_t maxFileBytes) {
    // A limit of 0 acts as 1, so the newest record survives the trim.
    _maxRecords = std::max<size_t>(1, maxRecords);
    _maxFileBytes = maxFileBytes;
    while (_records.size() > _maxRecords) _records.pop_front();
}

void AnalyticsSink::Clear() {
    _records.clear();
    _maxRecords = kDefaultMaxRecords;
    _maxFileBytes = kDefaultMaxFileBytes;
    _fileChosen = false;
    _file.reset();
    _fileFailed = false;
}

void AnalyticsSink::Add(Kind kind, std::string_view json) {
    _records.push_back({kind, std::string(json)});
    while (_records.size() > _maxRecords) _records.pop_front();

    auto file = File();
    if (!file || _fileFailed) return;
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["kind"] = KindName(kind);
    auto body = nlohmann::ordered_json::parse(json, nullptr, false);
    if (body.is_discarded()) body = std::string(json);
    line["body"] = std::move(body);
    // Compact output escapes line breaks inside strings, which keeps a record on one line; replace
    // stops invalid UTF-8 from making dump throw.
    Append(*file, line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

void AnalyticsSink::Append(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const uintmax_t size = std::filesystem::file_size(file, ec);
    // With a limit of 1048576, a size of 1048500 plus 100 bytes is 1048600 and rotates. An empty
    // file does not, so a text longer than the limit is still written; a missing file sets ec and
    // skips this.
    if (!ec && size > 0 && size + text.size() > _maxFileBytes) {
        // Rotate: the full file becomes the one kept before, and the lines go on in a new file.
        std::filesystem::path older = file;
        older += ".1";
        std::filesystem::rename(file, older, ec);
        if (ec) engine::log::Warningf("AnalyticsSink.Add: cannot rotate {}: {}", file.string(), ec.message());
    }
    std::FILE* f = std::fopen(file.string().c_str(), "ab");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail only then.
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        _fileFailed = true;
        engine::log::Warningf("AnalyticsSink.Add: cannot append to {}; analytics stay in memory", file.string());
    }
}

}  // namespace Qelto
