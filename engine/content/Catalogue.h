#pragma once
// The content catalogue: maps the addresses the game asks for ("uber",
// "Assets/GameData/AAResources/DataStorage/AllParts.asset") to files under content/.
//
// Every *.json file in content/catalogue/ is one part of the catalogue; they are merged in
// file-name order. A part looks like
//   { "entries": { "<address>": "<file relative to content/>",
//                  "<address>": { "file": "<file>", "size": <bytes>, "sha256": "<hex digest>" }, ... },
//     "labels":  { "<label>": ["<address>", ...], ... } }
// The long form gives the size and digest that a downloaded copy must have (files of a remote
// content group are only fetched when their entry has both).
// Addresses are case-sensitive. A file must stay inside content/ (no "..", no absolute path);
// an entry that does not is refused. The same address in two parts is a load error naming
// both parts (the first one is kept). Labels from several parts are merged.
//
// Files downloaded for a remote content group (see Remote.h) live under
// <data dir>/remote/<same relative file> and resolve before the file under content/.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::content {

// The file an address maps to (a downloaded copy first), or nullopt (unknown address, missing file).
std::optional<std::filesystem::path> ResolveAddress(std::string_view address);
// The whole text of the file an address maps to, read at once; nullopt when it cannot be read.
std::optional<std::string> LoadAddressedText(std::string_view address);

// True when `relative` is a plain relative path that cannot leave the folder it is taken from.
bool IsSafeRelativePath(std::string_view relative);

class Catalogue {
public:
    struct Entry {
        std::string file;    // relative to content/ (and to <data dir>/remote/ for downloads)
        std::string source;  // catalogue part it came from (file name)
        std::optional<std::uint64_t> size;  // expected size in bytes (long form)
        std::string sha256;                  // expected digest, lower-case hex (long form); empty: none
    };

    // The catalogue of the current content folder; (re)loaded on first use and whenever
    // engine::paths::ContentDir() has changed since the last load.
    static Catalogue& Instance();

    // Loads every part of <contentDir>/catalogue/. Returns false when any part had errors
    // (the entries that were sound are still loaded). Errors are logged and kept in Errors().
    bool Load(const std::filesystem::path& contentDir);
    // Loads again from the current content folder (after files were added, tests).
    bool Reload();

    bool Contains(std::string_view address) const;
    // The catalogue entry of an address (its file relative to content/), without touching the disk.
    std::optional<Entry> Find(std::string_view address) const;
    // The file an address maps to: <data dir>/remote/<file> when that exists, else <content>/<file>
    // when that exists; nullopt otherwise.
    std::optional<std::filesystem::path> Resolve(std::string_view address) const;
    // The addresses listed under a label, in listing order (empty for an unknown label).
    std::vector<std::string> AddressesWithLabel(std::string_view label) const;
    std::vector<std::string> Labels() const;
    std::vector<std::string> Errors() const;
    std::filesystem::path ContentDir() const;

    // Folder where downloaded copies live: engine::paths::DataDir()/"remote".
    static std::filesystem::path RemoteDir();

private:
    void EnsureCurrent();  // Instance() calls it

    mutable std::recursive_mutex _mutex;
    bool _loaded = false;
    std::filesystem::path _contentDir;
    std::map<std::string, Entry, std::less<>> _entries;
    std::map<std::string, std::vector<std::string>, std::less<>> _labels;
    std::vector<std::string> _errors;
};

}  // namespace engine::content
