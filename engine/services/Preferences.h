#pragma once
// Persistent key-value preferences: integer, float and string values by key.
//
// `engine::Preferences` is the one store of the process (DataDir()/"prefs.db", opened on first
// use); `engine::PreferenceStore` is the store itself, which tests may also create on their own.
//
// - Every value is read into memory when the store opens; reads never touch the database.
// - Set*/Delete* change memory at once and are written by the next Save(), which commits every
//   pending change (sets, deletes, a DeleteAll) in one SQLite transaction, or none of them.
// - Each key keeps the type it was set with. Asking for another type answers the default
//   (GetInt of a string key answers the given default).
// - Durability: WAL journal with synchronous=FULL. Save() returns only after the WAL is synced to
//   disk, so a saved value survives the process being killed at any moment, and also a crash of
//   the machine or a power cut. (synchronous=NORMAL in WAL mode would survive a killed process but
//   may lose the last commits on a power cut; the profile is worth the sync.)
// - A row that fits no value type (a damaged type column, an integer out of range, a text marked
//   as a number) is not dropped: its bytes are kept as a string under
//   "<key>.unreadable-<yyyyMMddTHHmmss>", committed when the store opens, an error is logged, and
//   the key itself reads as absent (KeptAsideAtOpen names where its bytes went).
// - A database that cannot be read (corrupt, not a database, a table of another shape) is moved
//   aside as "<file>.corrupt-<yyyyMMddTHHmmss>" (with its -wal file), an error is logged and a new
//   store is started, so the game still starts. A store that cannot be opened for another reason
//   (permissions, a folder in its place, locked) is left untouched and the process works from
//   memory only: values hold for the run, Save() answers false.
// All members are thread-safe; the game calls them from the main thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class PrefType { Int = 0, Float = 1, String = 2 };

class PreferenceStore {
public:
    PreferenceStore();
    ~PreferenceStore();  // saves pending changes, then closes
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Closes any open file (saving its pending changes) and opens `file`. Answers whether the store
    // is backed by the file (false: memory only, see above).
    bool Open(const std::filesystem::path& file);
    // A store without a file, for tests of code that uses preferences: Save() succeeds and keeps
    // nothing beyond the object's life.
    void OpenInMemory();
    // Saves pending changes (unless told not to), then closes. Values are gone until the next Open.
    void Close(bool savePending = true);
    bool IsOpen() const;
    bool IsPersistent() const;
    std::filesystem::path File() const;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;
    std::optional<PrefType> TypeOf(std::string_view key) const;
    size_t Count() const;
    // Where the unreadable row of `key` was kept when the store last opened (nullopt: it was readable).
    std::optional<std::string> KeptAsideAtOpen(std::string_view key) const;
    // The keys that begin with `prefix`, in no particular order.
    std::vector<std::string> KeysWithPrefix(std::string_view prefix) const;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Commits every pending change. False (logged "Preferences.Save: ...") when the commit failed;
    // the changes then stay pending for the next Save.
    bool Save();
    bool HasPendingChanges() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// The process-wide store. Opens DataDir()/"prefs.db" on first use unless Open() chose a file.
class Preferences {
public:
    static PreferenceStore& Store();

    static bool Open(const std::filesystem::path& file) { return Raw().Open(file); }
    static void OpenInMemory() { Raw().OpenInMemory(); }
    static void Close(bool savePending = true) { Raw().Close(savePending); }
    static std::filesystem::path DefaultFile();

    static int GetInt(std::string_view key, int defaultValue = 0) { return Store().GetInt(key, defaultValue); }
    static float GetFloat(std::string_view key, float defaultValue = 0.0f) { return Store().GetFloat(key, defaultValue); }
    static std::string GetString(std::string_view key, std::string_view defaultValue = {}) { return Store().GetString(key, defaultValue); }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    static bool Save() { return Store().Save(); }

private:
    static PreferenceStore& Raw();
};

}  // namespace engine
