#include "engine/services/Preferences.h"

#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/services/DateTime.h"

#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace engine {
namespace {

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using Value = std::variant<int32_t, float, std::string>;  // index = PrefType

bool SameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (a.index() == 1) {
        const float x = std::get<1>(a), y = std::get<1>(b);
        return std::memcmp(&x, &y, sizeof x) == 0;  // bitwise: NaN equals itself, -0 differs from 0
    }
    return a == b;
}

enum class OpenStatus { Ok, Unreadable, Failed };

struct OpenOutcome {
    OpenStatus status = OpenStatus::Ok;
    std::string reason;
};

bool IsCorruption(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

struct PreferenceStore::Impl {
    mutable std::mutex mutex;
    std::filesystem::path file;
    bool open = false;
    bool persistent = false;
    bool inMemoryByChoice = false;

    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    std::unordered_map<std::string, Value, StringHash, std::equal_to<>> cache;
    // Rows found at the last open that fit no value type: key -> the key their bytes were kept under.
    std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> keptAside;
    struct UnreadableRow {
        std::string key;
        std::string bytes;
        std::string reason;
    };
    std::vector<UnreadableRow> unreadable;
    std::unordered_set<std::string, StringHash, std::equal_to<>> pending;  // keys set or deleted since the last Save
    bool pendingDeleteAll = false;

    std::string Error() const { return db ? sqlite3_errmsg(db) : "no database"; }

    void CloseDb() {
        for (sqlite3_stmt** s : {&upsert, &remove, &removeAll, &begin, &commit, &rollback}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    OpenOutcome Classify(int rc, std::string what) {
        return {IsCorruption(rc) ? OpenStatus::Unreadable : OpenStatus::Failed, std::move(what) + ": " + Error()};
    }

    // Runs a statement that may answer one text row; `row` receives its first column.
    int Run(const char* sql, std::string* row = nullptr) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (row && row->empty()) {
                const auto* t = sqlite3_column_text(s, 0);
                *row = t ? reinterpret_cast<const char*>(t) : "";
            }
        }
        sqlite3_finalize(s);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    OpenOutcome TryOpen() {
        cache.clear();
        unreadable.clear();
        keptAside.clear();
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) return Classify(rc, "open");
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);

        // Judge the file before changing anything in it: an unreadable file and its WAL are kept as
        // they are (no checkpoint, which would also delete the WAL, when this connection closes).
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        std::string check;
        rc = Run("PRAGMA quick_check", &check);  // the first read: a file that is not a database fails here
        if (rc != SQLITE_OK) return Classify(rc, "integrity check");
        if (check != "ok") return {OpenStatus::Unreadable, "integrity check: " + check};

        std::string tables;
        rc = Run("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", &tables);
        if (rc != SQLITE_OK) return Classify(rc, "schema");
        if (tables != "0") {
            sqlite3_stmt* probe = nullptr;
            rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &probe, nullptr);
            sqlite3_finalize(probe);
            // A sound database whose table is not ours: treat it as unreadable.
            if (rc != SQLITE_OK) return {OpenStatus::Unreadable, std::string("table prefs has an unexpected shape: ") + Error()};
        }

        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        std::string mode;
        rc = Run("PRAGMA journal_mode=WAL", &mode);
        if (rc != SQLITE_OK) return Classify(rc, "journal mode");
        if (mode != "wal") log::Warningf("Preferences.Open: WAL journal not available for {} (journal mode {})", file.string(), mode);
        if ((rc = Run("PRAGMA synchronous=FULL")) != SQLITE_OK) return Classify(rc, "synchronous");
        // Keep the WAL file from staying large after a checkpoint.
        if ((rc = Run("PRAGMA journal_size_limit=4194304")) != SQLITE_OK) return Classify(rc, "journal size limit");

        rc = Run("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)");
        if (rc != SQLITE_OK) return Classify(rc, "create table");

        sqlite3_stmt* select = nullptr;
        rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &select, nullptr);
        if (rc != SQLITE_OK) return Classify(rc, "read");
        while ((rc = sqlite3_step(select)) == SQLITE_ROW) LoadRow(select);
        sqlite3_finalize(select);
        if (rc != SQLITE_DONE) {
            cache.clear();
            unreadable.clear();
            return Classify(rc, "read");
        }
        KeepUnreadableRowsAside();

        const struct {
            sqlite3_stmt** stmt;
            const char* sql;
        } statements[] = {
            {&upsert, "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                      "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
            {&remove, "DELETE FROM prefs WHERE key = ?1"},
            {&removeAll, "DELETE FROM prefs"},
            {&begin, "BEGIN IMMEDIATE"},
            {&commit, "COMMIT"},
            {&rollback, "ROLLBACK"},
        };
        for (auto& st : statements) {
            rc = sqlite3_prepare_v3(db, st.sql, -1, SQLITE_PREPARE_PERSISTENT, st.stmt, nullptr);
            if (rc != SQLITE_OK) return Classify(rc, "prepare");
        }
        return {};
    }

    void LoadRow(sqlite3_stmt* s) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        const int type = sqlite3_column_type(s, 1) == SQLITE_INTEGER ? sqlite3_column_int(s, 1) : -1;
        const int storage = sqlite3_column_type(s, 2);
        auto bytes = [&] {
            const void* p = storage == SQLITE_BLOB ? sqlite3_column_blob(s, 2) : static_cast<const void*>(sqlite3_column_text(s, 2));
            const auto n = static_cast<size_t>(sqlite3_column_bytes(s, 2));
            return std::string(p ? static_cast<const char*>(p) : "", n);
        };
        switch (type) {
            case static_cast<int>(PrefType::Int): {
                const sqlite3_int64 v = sqlite3_column_int64(s, 2);
                if (storage != SQLITE_INTEGER || v < INT32_MIN || v > INT32_MAX) {
                    unreadable.push_back({std::move(key), bytes(), "not a 32-bit integer"});
                    return;
                }
                cache.emplace(std::move(key), Value(std::in_place_index<0>, static_cast<int32_t>(v)));
                return;
            }
            case static_cast<int>(PrefType::Float): {
                if (storage == SQLITE_TEXT || storage == SQLITE_BLOB) {
                    unreadable.push_back({std::move(key), bytes(), "not a number"});
                    return;
                }
                // SQLite keeps a NaN as NULL.
                const float v = storage == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(sqlite3_column_double(s, 2));
                cache.emplace(std::move(key), Value(std::in_place_index<1>, v));
                return;
            }
            case static_cast<int>(PrefType::String):
                cache.emplace(std::move(key), Value(std::in_place_index<2>, bytes()));
                return;
            default:
                unreadable.push_back({std::move(key), bytes(), "unknown value type " + std::to_string(type)});
        }
    }

    // A row that fits no value type is never overwritten as if it were absent: its bytes are kept
    // as a text under "<key>.unreadable-<yyyyMMddTHHmmss>" and the row itself is removed, both
    // written by the next Save (which Open makes at once).
    void KeepUnreadableRowsAside() {
        if (unreadable.empty()) return;
        const std::string stamp = datetime::FormatCompactLocal(datetime::NowUnix());
        for (auto& row : unreadable) {
            std::string aside = row.key + ".unreadable-" + stamp;
            for (int n = 2; cache.count(aside) || keptAside.count(aside); ++n) aside = row.key + ".unreadable-" + stamp + "-" + std::to_string(n);
            log::Errorf("Preferences.Open: the value of \"{}\" cannot be read ({}); its {} bytes are kept as \"{}\"", row.key, row.reason,
                        row.bytes.size(), aside);
            cache.insert_or_assign(aside, Value(std::in_place_index<2>, std::move(row.bytes)));
            pending.insert(aside);
            pending.insert(row.key);
            keptAside.insert_or_assign(row.key, aside);
        }
        unreadable.clear();
    }

    // Moves the unreadable file and its journals out of the way; answers the new name.
    std::optional<std::filesystem::path> MoveAside() {
        namespace fs = std::filesystem;
        const std::string base = file.string() + ".corrupt-" + datetime::FormatCompactLocal(datetime::NowUnix());
        std::string target = base;
        std::error_code ec;
        for (int n = 1; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) target = base + "-" + std::to_string(n);
        if (fs::exists(file, ec)) {
            fs::rename(file, target, ec);
            if (ec) {
                log::Errorf("Preferences.Open: cannot move {} aside: {}", file.string(), ec.message());
                return std::nullopt;
            }
        }
        // The journals hold the file's latest commits: they go with it, for whoever repairs it.
        for (const char* suffix : {"-wal", "-journal"}) {
            const fs::path side = file.string() + suffix;
            if (!fs::exists(side, ec)) continue;
            fs::rename(side, target + suffix, ec);
            if (ec) {
                fs::remove(side, ec);
                if (ec) {
                    log::Errorf("Preferences.Open: cannot move {} aside: {}", side.string(), ec.message());
                    return std::nullopt;
                }
            }
        }
        fs::remove(file.string() + "-shm", ec);  // the shared-memory index is rebuilt from the files
        return fs::path(target);
    }

    bool Step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

    bool SaveLocked() {
        if (!open) return false;
        if (inMemoryByChoice) {
            pending.clear();
            pendingDeleteAll = false;
            return true;
        }
        if (!pendingDeleteAll && pending.empty()) return persistent;
        if (!persistent) return false;

        bool ok = Step(begin);
        if (ok && pendingDeleteAll) ok = Step(removeAll);
        for (auto it = pending.begin(); ok && it != pending.end(); ++it) {
            const std::string& key = *it;
            auto found = cache.find(key);
            if (found == cache.end()) {
                sqlite3_bind_text(remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
                ok = Step(remove);
                continue;
            }
            const Value& v = found->second;
            sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(upsert, 2, static_cast<int>(v.index()));
            if (v.index() == 0) {
                sqlite3_bind_int64(upsert, 3, std::get<0>(v));
            } else if (v.index() == 1) {
                sqlite3_bind_double(upsert, 3, static_cast<double>(std::get<1>(v)));
            } else {
                const std::string& s = std::get<2>(v);
                if (s.size() > static_cast<size_t>(INT_MAX)) {
                    sqlite3_clear_bindings(upsert);
                    log::Errorf("Preferences.Save: value of \"{}\" is too large ({} bytes)", key, s.size());
                    ok = false;
                    break;
                }
                sqlite3_bind_text(upsert, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
            ok = Step(upsert);
        }
        if (ok) ok = Step(commit);
        if (!ok) {
            log::Errorf("Preferences.Save: {}: {}", file.string(), Error());
            if (!sqlite3_get_autocommit(db)) Step(rollback);
            return false;
        }
        pending.clear();
        pendingDeleteAll = false;
        return true;
    }

    void CloseLocked(bool savePending) {
        if (!open) return;
        if (savePending) SaveLocked();
        CloseDb();
        cache.clear();
        keptAside.clear();
        pending.clear();
        pendingDeleteAll = false;
        open = false;
        persistent = false;
        inMemoryByChoice = false;
    }

    void Set(std::string_view key, Value value) {
        std::lock_guard lock(mutex);
        auto it = cache.find(key);
        if (it != cache.end()) {
            if (SameValue(it->second, value)) return;
            it->second = std::move(value);
        } else {
            cache.emplace(std::string(key), std::move(value));
        }
        if (pending.find(key) == pending.end()) pending.emplace(key);
    }

    const Value* Find(std::string_view key) const {
        auto it = cache.find(key);
        return it == cache.end() ? nullptr : &it->second;
    }
};

PreferenceStore::PreferenceStore() : _impl(std::make_unique<Impl>()) {}

PreferenceStore::~PreferenceStore() { Close(true); }

bool PreferenceStore::Open(const std::filesystem::path& file) {
    std::lock_guard lock(_impl->mutex);
    auto& m = *_impl;
    m.CloseLocked(true);
    m.file = file;
    m.open = true;
    m.persistent = false;
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }

    OpenOutcome r = m.TryOpen();
    if (r.status == OpenStatus::Unreadable) {
        m.CloseDb();
        if (auto aside = m.MoveAside()) {
            log::Errorf("Preferences.Open: {} cannot be read ({}); moved aside to {}, starting a new store", file.string(), r.reason,
                        aside->string());
            r = m.TryOpen();
        } else {
            r.status = OpenStatus::Failed;
        }
    }
    if (r.status != OpenStatus::Ok) {
        m.CloseDb();
        m.cache.clear();
        m.keptAside.clear();
        m.pending.clear();
        log::Errorf("Preferences.Open: cannot open {} ({}); preferences are kept in memory only for this run", file.string(), r.reason);
        return false;
    }
    m.persistent = true;
    // Rows kept aside while reading go to the file before anything else can be written.
    if (!m.keptAside.empty() && !m.SaveLocked())
        log::Error("Preferences.Open: the unreadable values could not be kept aside yet; they stay pending for the next save");
    return true;
}

void PreferenceStore::OpenInMemory() {
    std::lock_guard lock(_impl->mutex);
    _impl->CloseLocked(true);
    _impl->file.clear();
    _impl->open = true;
    _impl->inMemoryByChoice = true;
}

void PreferenceStore::Close(bool savePending) {
    std::lock_guard lock(_impl->mutex);
    _impl->CloseLocked(savePending);
}

bool PreferenceStore::IsOpen() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->open;
}

bool PreferenceStore::IsPersistent() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->persistent;
}

std::filesystem::path PreferenceStore::File() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->file;
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(_impl->mutex);
    const Value* v = _impl->Find(key);
    return v && v->index() == 0 ? std::get<0>(*v) : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(_impl->mutex);
    const Value* v = _impl->Find(key);
    return v && v->index() == 1 ? std::get<1>(*v) : defaultValue;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(_impl->mutex);
    const Value* v = _impl->Find(key);
    return v && v->index() == 2 ? std::get<2>(*v) : std::string(defaultValue);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    std::lock_guard lock(_impl->mutex);
    return _impl->Find(key) != nullptr;
}

std::optional<PrefType> PreferenceStore::TypeOf(std::string_view key) const {
    std::lock_guard lock(_impl->mutex);
    const Value* v = _impl->Find(key);
    if (!v) return std::nullopt;
    return static_cast<PrefType>(v->index());
}

std::vector<std::string> PreferenceStore::KeysWithPrefix(std::string_view prefix) const {
    std::lock_guard lock(_impl->mutex);
    std::vector<std::string> out;
    for (const auto& [key, value] : _impl->cache)
        if (std::string_view(key).substr(0, prefix.size()) == prefix) out.push_back(key);
    return out;
}

std::optional<std::string> PreferenceStore::KeptAsideAtOpen(std::string_view key) const {
    std::lock_guard lock(_impl->mutex);
    auto it = _impl->keptAside.find(key);
    if (it == _impl->keptAside.end()) return std::nullopt;
    return it->second;
}

size_t PreferenceStore::Count() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->cache.size();
}

void PreferenceStore::SetInt(std::string_view key, int value) { _impl->Set(key, Value(std::in_place_index<0>, value)); }

void PreferenceStore::SetFloat(std::string_view key, float value) { _impl->Set(key, Value(std::in_place_index<1>, value)); }

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    auto& m = *_impl;
    std::lock_guard lock(m.mutex);
    // Reuse the existing buffer: large values (the profile) are rewritten often.
    auto it = m.cache.find(key);
    if (it != m.cache.end() && it->second.index() == 2) {
        std::string& s = std::get<2>(it->second);
        if (s == value) return;
        s.assign(value);
    } else if (it != m.cache.end()) {
        it->second = Value(std::in_place_index<2>, std::string(value));
    } else {
        m.cache.emplace(std::string(key), Value(std::in_place_index<2>, std::string(value)));
    }
    if (m.pending.find(key) == m.pending.end()) m.pending.emplace(key);
}

void PreferenceStore::DeleteKey(std::string_view key) {
    auto& m = *_impl;
    std::lock_guard lock(m.mutex);
    auto it = m.cache.find(key);
    if (it == m.cache.end()) return;  // the cache mirrors the file plus pending changes
    m.cache.erase(it);
    if (m.pending.find(key) == m.pending.end()) m.pending.emplace(key);
}

void PreferenceStore::DeleteAll() {
    auto& m = *_impl;
    std::lock_guard lock(m.mutex);
    m.cache.clear();
    m.pending.clear();
    m.pendingDeleteAll = true;
}

bool PreferenceStore::Save() {
    std::lock_guard lock(_impl->mutex);
    return _impl->SaveLocked();
}

bool PreferenceStore::HasPendingChanges() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->pendingDeleteAll || !_impl->pending.empty();
}

// ---- the process-wide store ----

PreferenceStore& Preferences::Raw() {
    // Never destroyed: the application closes it when it quits (Preferences::Close()), and no
    // static destructor may touch SQLite or the log after they are gone.
    static PreferenceStore* store = new PreferenceStore();
    return *store;
}

std::filesystem::path Preferences::DefaultFile() { return paths::DataDir() / "prefs.db"; }

PreferenceStore& Preferences::Store() {
    auto& s = Raw();
    if (!s.IsOpen()) {
        static std::mutex openMutex;
        std::lock_guard lock(openMutex);
        if (!s.IsOpen()) s.Open(DefaultFile());
    }
    return s;
}

}  // namespace engine
