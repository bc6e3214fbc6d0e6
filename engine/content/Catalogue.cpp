/*
 * Reads the JSON parts of the content catalogue into two maps, address to entry and label to
 * addresses, and turns addresses into existing files. Instance() reloads the maps when the content
 * folder has changed; Load() refills them and records each problem while keeping the sound
 * entries. Lookups hand out copies taken under the mutex, so a later reload cannot invalidate what
 * a caller holds. Paths are checked twice: as text while loading, and on disk with links resolved
 * in Resolve().
 */
#include "engine/content/Catalogue.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace engine::content {

namespace fs = std::filesystem;

// Judges the text alone, without touching the disk. The backslash is refused everywhere because it
// separates folders on Windows but is an ordinary character elsewhere. Parts are compared whole,
// so "a..b/c" passes, while "a/../b" is refused even though it would end up inside the folder.
bool IsSafeRelativePath(std::string_view relative) {
    if (relative.empty()) return false;
    if (relative.find('\0') != std::string_view::npos) return false;
    if (relative.find('\\') != std::string_view::npos) return false;
    const fs::path p{std::string(relative)};
    // is_absolute() alone is not enough: on Windows "C:x" and "/x" are both relative by that test,
    // yet joining them to a folder discards part or all of it.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

namespace {

// True when `file` (after resolving symbolic links) is inside `folder`.
bool StaysInside(const fs::path& folder, const fs::path& file) {
    std::error_code ec;
    const auto base = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const auto full = fs::weakly_canonical(file, ec);
    if (ec) return false;
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f) {
        if (f == full.end() || *b != *f) {
            // a trailing empty element (folder ending in '/') matches anything
            if (b->empty() && std::next(b) == base.end()) return true;
            return false;
        }
    }
    return true;
}

// The file must exist before its location is judged. is_regular_file() follows links, so a link to
// a file gets this far and StaysInside() then decides by its target. The path returned is the
// joined one, not the resolved one.
std::optional<fs::path> ExistingFileInside(const fs::path& folder, const std::string& relative) {
    const auto file = folder / relative;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    if (!StaysInside(folder, file)) return std::nullopt;
    return file;
}

}  // namespace

Catalogue& Catalogue::Instance() {
    static Catalogue catalogue;
    catalogue.EnsureCurrent();
    return catalogue;
}

// Holds the mutex across the check and the load, so two threads cannot both find the catalogue
// stale and load it twice. Load() locks the same mutex again, which is why it has to be recursive.
void Catalogue::EnsureCurrent() {
    const fs::path current = paths::ContentDir();
    std::lock_guard lock(_mutex);
    if (_loaded && _contentDir == current) return;
    Load(current);
}

// Loads even when the folder is unchanged. Instance() compares only the folder path, so it does
// not notice files edited or added in the same folder.
bool Catalogue::Reload() {
    const fs::path current = paths::ContentDir();
    return Load(current);
}

// Set before any part is read, so a load with errors still counts as loaded and EnsureCurrent()
// does not repeat it on every access. A missing catalogue folder gives an empty catalogue and
// returns true.
bool Catalogue::Load(const fs::path& contentDir) {
    std::lock_guard lock(_mutex);
    _loaded = true;
    _contentDir = contentDir;
    _entries.clear();
    _labels.clear();
    _errors.clear();

    auto fail = [this](std::string text) {
        log::Error(text);
        _errors.push_back(std::move(text));
    };

    const fs::path folder = contentDir / "catalogue";
    std::vector<fs::path> parts;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code fec;
            if (it->path().extension() == ".json" && it->is_regular_file(fec)) parts.push_back(it->path());
        }
    }
    // Directory iteration has no defined order. Sorting by file name makes the outcome repeatable,
    // which matters because the first part to name an address wins.
    std::sort(parts.begin(), parts.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });

    for (const auto& partPath : parts) {
        const std::string part = partPath.filename().string();
        const auto text = paths::ReadFile(partPath);
        if (!text) {
            fail(fmt::format("Catalogue.Load: cannot read {}", part));
            continue;
        }
        std::string why;
        nlohmann::json doc = json::ParseDocument(*text, &why);
        if (doc.is_discarded() || !doc.is_object()) {
            fail(fmt::format("Catalogue.Load: {} is {}", part, why == json::TooDeepText() ? why : "not a JSON object"));
            continue;
        }
        if (doc.contains("entries")) {
            const auto& entries = doc["entries"];
            if (!entries.is_object()) {
                fail(fmt::format("Catalogue.Load: {}: \"entries\" is not an object", part));
            } else {
                for (const auto& [address, file] : entries.items()) {
                    if (address.empty()) {
                        fail(fmt::format("Catalogue.Load: {}: empty address", part));
                        continue;
                    }
                    // The entry is built locally and stored only after every check has passed;
                    // each failed check skips this address and goes on with the next one.
                    Entry entry;
                    entry.source = part;
                    if (file.is_string()) {
                        entry.file = file.get<std::string>();
                    } else if (file.is_object() && file.contains("file") && file["file"].is_string()) {
                        entry.file = file["file"].get<std::string>();
                        if (file.contains("size")) {
                            // Only non-negative whole numbers parse as unsigned, so -1, 1.5 and
                            // "12" are all refused, and the whole entry with them.
                            if (!file["size"].is_number_unsigned()) {
                                fail(fmt::format("Catalogue.Load: {}: entry \"{}\" has a bad size", part, address));
                                continue;
                            }
                            entry.size = file["size"].get<std::uint64_t>();
                        }
                        if (file.contains("sha256")) {
                            const auto& h = file["sha256"];
                            std::string digest = h.is_string() ? h.get<std::string>() : std::string();
                            // Lower-cased because the digest is later compared as plain text with
                            // a computed one. A value that is not a string becomes empty here and
                            // fails the length check below: 32 bytes are 64 hex digits.
                            for (auto& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                            if (digest.size() != 64 || digest.find_first_not_of("0123456789abcdef") != std::string::npos) {
                                fail(fmt::format("Catalogue.Load: {}: entry \"{}\" has a bad sha256", part, address));
                                continue;
                            }
                            entry.sha256 = std::move(digest);
                        }
                    } else {
                        fail(fmt::format("Catalogue.Load: {}: entry \"{}\" is not a file name", part, address));
                        continue;
                    }
                    const auto& rel = entry.file;
                    if (!IsSafeRelativePath(rel)) {
                        fail(fmt::format("Catalogue.Load: {}: entry \"{}\" refused: \"{}\" leaves the content folder",
                                         part, address, rel));
                        continue;
                    }
                    if (auto it = _entries.find(address); it != _entries.end()) {
                        fail(fmt::format("Catalogue.Load: duplicate address \"{}\" in {} and {}", address,
                                         it->second.source, part));
                        continue;
                    }
                    _entries.emplace(address, std::move(entry));
                }
            }
        }
        if (doc.contains("labels")) {
            const auto& labels = doc["labels"];
            if (!labels.is_object()) {
                fail(fmt::format("Catalogue.Load: {}: \"labels\" is not an object", part));
            } else {
                for (const auto& [label, list] : labels.items()) {
                    if (!list.is_array()) {
                        fail(fmt::format("Catalogue.Load: {}: label \"{}\" is not a list", part, label));
                        continue;
                    }
                    // Creates the label even when its list is empty, so Labels() reports it and a
                    // download of it is not refused as unknown.
                    auto& target = _labels[label];
                    for (const auto& a : list) {
                        if (!a.is_string()) {
                            fail(fmt::format("Catalogue.Load: {}: label \"{}\" lists a non-address", part, label));
                            continue;
                        }
                        const auto& address = a.get_ref<const std::string&>();
                        // A repeated address, in one part or across parts, is kept once at its
                        // first position and is not an error.
                        if (std::find(target.begin(), target.end(), address) == target.end())
                            target.push_back(address);
                    }
                }
            }
        }
    }
    // Every labelled address must be a catalogue entry (checked after all parts are merged).
    for (auto& [label, list] : _labels) {
        // Rebuilds the list without the unknown addresses, keeping its order. A label left with
        // none remains as an empty label.
        std::vector<std::string> known;
        for (auto& address : list) {
            if (_entries.count(address))
                known.push_back(std::move(address));
            else
                fail(fmt::format("Catalogue.Load: label \"{}\" lists unknown address \"{}\"", label, address));
        }
        list = std::move(known);
    }
    return _errors.empty();
}

bool Catalogue::Contains(std::string_view address) const {
    std::lock_guard lock(_mutex);
    return _entries.find(address) != _entries.end();
}

std::optional<Catalogue::Entry> Catalogue::Find(std::string_view address) const {
    std::lock_guard lock(_mutex);
    auto it = _entries.find(address);
    if (it == _entries.end()) return std::nullopt;
    return it->second;
}

// Find() returns a copy, so the mutex is not held while the disk is checked. A missing download,
// or one whose links lead out of the remote folder, falls through to the content folder.
std::optional<fs::path> Catalogue::Resolve(std::string_view address) const {
    auto entry = Find(address);
    if (!entry) return std::nullopt;
    if (auto downloaded = ExistingFileInside(RemoteDir(), entry->file)) return downloaded;
    return ExistingFileInside(ContentDir(), entry->file);
}

std::vector<std::string> Catalogue::AddressesWithLabel(std::string_view label) const {
    std::lock_guard lock(_mutex);
    auto it = _labels.find(label);
    if (it == _labels.end()) return {};
    return it->second;
}

std::vector<std::string> Catalogue::Labels() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (const auto& [label, list] : _labels) out.push_back(label);
    return out;
}

std::vector<std::string> Catalogue::Errors() const {
    std::lock_guard lock(_mutex);
    return _errors;
}

fs::path Catalogue::ContentDir() const {
    std::lock_guard lock(_mutex);
    return _contentDir;
}

// Worked out on each call, so a changed data folder takes effect without a reload.
fs::path Catalogue::RemoteDir() { return paths::DataDir() / "remote"; }

std::optional<fs::path> ResolveAddress(std::string_view address) { return Catalogue::Instance().Resolve(address); }

std::optional<std::string> LoadAddressedText(std::string_view address) {
    auto file = ResolveAddress(address);
    if (!file) return std::nullopt;
    return paths::ReadFile(*file);
}

}  // namespace engine::content
