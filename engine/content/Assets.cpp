/*
 * Loads assets by key and type and keeps them in a cache with reference counts. StartLoad finds or
 * makes the cache entry, counts a reference and leaves Complete to a later frame; Complete loads
 * the entry if needed, copies the outcome into the operation and runs its callbacks. Loads of the
 * same kind, key and type share an entry, while each operation keeps its own status. A release
 * only lowers the count: the entry stays until UnloadUnusedAssets or ResetAssets drops it. No lock
 * guards this state, so the calls belong on one thread.
 */
#include "engine/content/Assets.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/base/Time.h"
#include "engine/content/Catalogue.h"
#include "engine/http/LaterFrame.h"

#include <map>
#include <tuple>
#include <unordered_map>

namespace engine::content {

namespace fs = std::filesystem;

std::string_view AssetStatusName(AssetStatus s) {
    switch (s) {
        case AssetStatus::None: return "None";
        case AssetStatus::Loading: return "Loading";
        case AssetStatus::Succeeded: return "Succeeded";
        case AssetStatus::Failed: return "Failed";
    }
    return "None";
}

std::optional<std::string> AssetSource::ReadAll() const { return paths::ReadFile(file); }

namespace detail {

// A cached asset, or the failure to load it. `refs` counts the operations on it that have not been
// released.
struct Entry {
    Kind kind = Kind::Address;
    std::string key;
    std::type_index type = typeid(void);
    int refs = 0;
    AssetStatus status = AssetStatus::None;
    std::shared_ptr<void> asset;
    std::string error;
    int64_t failedFrame = -1;
};

// One caller's load. Its reference is given back once: by Release, which sets `released`, or else
// by the destructor.
struct Operation {
    std::shared_ptr<Entry> entry;
    AssetStatus status = AssetStatus::Loading;
    std::string error;
    bool released = false;
    bool completed = false;
    std::vector<OperationCallback> callbacks;

    ~Operation() {
        if (!released && entry) --entry->refs;
    }
};

}  // namespace detail

namespace {

using detail::Entry;
using detail::Kind;
using detail::Operation;

struct LoaderSlot {
    std::string name;
    std::unique_ptr<IAssetLoader> loader;
};

class TextLoader : public IAssetLoader {
public:
    std::shared_ptr<void> Load(const AssetSource& source, std::string& error) override {
        auto text = source.ReadAll();
        if (!text) {
            error = "cannot read " + source.file.string();
            return nullptr;
        }
        return std::make_shared<TextAsset>(TextAsset{std::move(*text)});
    }
};

class JsonLoader : public IAssetLoader {
public:
    std::shared_ptr<void> Load(const AssetSource& source, std::string& error) override {
        auto text = source.ReadAll();
        if (!text) {
            error = "cannot read " + source.file.string();
            return nullptr;
        }
        // Text that is nested too deeply and text that fails to parse both come back discarded, so
        // both end as a load error with a reason.
        std::string why;
        auto doc = json::ParseDocument(*text, &why);
        if (doc.is_discarded()) {
            error = "malformed JSON in " + source.file.string() + ": " + why;
            return nullptr;
        }
        return std::make_shared<JsonAsset>(JsonAsset{std::move(doc)});
    }
};

class BinaryLoader : public IAssetLoader {
public:
    std::shared_ptr<void> Load(const AssetSource& source, std::string& error) override {
        auto bytes = source.ReadAll();
        if (!bytes) {
            error = "cannot read " + source.file.string();
            return nullptr;
        }
        auto asset = std::make_shared<BinaryAsset>();
        asset->bytes.assign(bytes->begin(), bytes->end());
        return asset;
    }
};

class Cache {
public:
    static Cache& Instance() {
        static Cache cache;
        return cache;
    }

    // The type is part of the id, so one address loaded as text and as JSON makes two entries,
    // each with its own asset and count.
    std::map<std::tuple<int, std::string, std::type_index>, std::shared_ptr<Entry>, std::less<>> entries;
    std::unordered_map<std::type_index, LoaderSlot> loaders;

private:
    Cache() {
        loaders[typeid(TextAsset)] = {"TextAsset", std::make_unique<TextLoader>()};
        loaders[typeid(JsonAsset)] = {"JsonAsset", std::make_unique<JsonLoader>()};
        loaders[typeid(BinaryAsset)] = {"BinaryAsset", std::make_unique<BinaryLoader>()};
    }
};

// The file a text-resource path names: content/<path>.json, .txt or as is.
std::optional<fs::path> ResolveResourcePath(std::string_view path, std::string& error) {
    if (!IsSafeRelativePath(path)) {
        error = "refused resource path \"" + std::string(path) + "\": it leaves the content folder";
        return std::nullopt;
    }
    const fs::path base = paths::ContentDir() / std::string(path);
    // The first regular file wins: "ui/menu" tries "ui/menu.json", "ui/menu.txt", then "ui/menu".
    // Endings are appended, not replaced, so "a.json" is first looked for as "a.json.json".
    for (const char* ext : {".json", ".txt", ""}) {
        auto file = base;
        file += ext;
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) return file;
    }
    error = "no text resource \"" + std::string(path) + "\"";
    return std::nullopt;
}

std::optional<fs::path> ResolveEntryFile(const Entry& e, std::string& error) {
    if (e.kind == Kind::ResourcePath) return ResolveResourcePath(e.key, error);
    auto& catalogue = Catalogue::Instance();
    // Find is asked before Resolve so that an unknown address and a missing file get different
    // messages.
    auto found = catalogue.Find(e.key);
    if (!found) {
        error = "unknown address \"" + e.key + "\"";
        return std::nullopt;
    }
    auto file = catalogue.Resolve(e.key);
    if (!file) {
        error = "the file of \"" + e.key + "\" (" + found->file + ") is missing or outside the content folder";
        return std::nullopt;
    }
    return file;
}

// Each failing step leaves its reason in `error` and `asset` null; the end of the function then
// records the outcome on the entry. A std::exception thrown by a loader counts as an ordinary
// failure.
void LoadEntry(Entry& e) {
    auto& cache = Cache::Instance();
    std::string error;
    std::shared_ptr<void> asset;
    if (auto file = ResolveEntryFile(e, error)) {
        auto slot = cache.loaders.find(e.type);
        if (slot == cache.loaders.end()) {
            error = std::string("no loader for the type of \"") + e.key + "\" (" + e.type.name() + ")";
        } else {
            AssetSource source{e.key, *file};
            try {
                asset = slot->second.loader->Load(source, error);
            } catch (const std::exception& ex) {
                asset = nullptr;
                error = ex.what();
            }
            // A missing reason is filled in before the prefix goes on, so the message never ends
            // in a bare colon: cannot load "a" as TextAsset: TextAsset loader gave nothing.
            if (!asset && error.empty()) error = slot->second.name + " loader gave nothing";
            if (!asset) error = "cannot load \"" + e.key + "\" as " + slot->second.name + ": " + error;
        }
    }
    if (asset) {
        e.asset = std::move(asset);
        e.status = AssetStatus::Succeeded;
        e.error.clear();
    } else {
        e.asset = nullptr;
        e.status = AssetStatus::Failed;
        e.error = error;
        // Complete compares this with the current frame to decide whether to try again.
        e.failedFrame = Time::frameCount;
        log::Errorf("Assets.Load: {}", error);
    }
}

void RunCallbacks(const std::shared_ptr<Operation>& op) {
    // The list is moved out first because a callback may call Release, which clears op->callbacks
    // and would break a loop running over it.
    auto callbacks = std::move(op->callbacks);
    op->callbacks.clear();
    for (auto& cb : callbacks) {
        if (op->released) break;  // a callback released the load
        try {
            cb(op);
        } catch (const std::exception& ex) {
            log::Errorf("Assets.Load: a completion callback of \"{}\" failed: {}", op->entry->key, ex.what());
        }
    }
}

void Complete(const std::shared_ptr<Operation>& op) {
    // An operation released before its turn loads nothing and calls nobody.
    if (op->released || op->completed) return;
    // If the file fails in frame 120, other loads completing in frame 120 take over that error;
    // one completing in frame 121 reads the file again.
    Entry& e = *op->entry;
    // A failure is not retried within the frame it happened in (several loads waiting on one file).
    if (e.status != AssetStatus::Succeeded && !(e.status == AssetStatus::Failed && e.failedFrame == Time::frameCount))
        LoadEntry(e);
    // Copied, so this operation's result stays the same when a later load tries the entry again.
    op->status = e.status;
    op->error = e.error;
    // Set before the callbacks run, so a callback added by one of them is posted to a later frame
    // and not put in a list that has already been taken.
    op->completed = true;
    RunCallbacks(op);
}

}  // namespace

void RegisterLoader(std::type_index type, std::string typeName, std::unique_ptr<IAssetLoader> loader) {
    if (!loader) return;
    // Replaces an earlier loader of the same type; assets already cached stay as they are.
    Cache::Instance().loaders[type] = LoaderSlot{std::move(typeName), std::move(loader)};
}

bool HasLoader(std::type_index type) { return Cache::Instance().loaders.count(type) > 0; }

namespace detail {

// Nothing is loaded inside the call, even for an asset already cached: the operation starts as
// Loading, which gives the caller time to attach callbacks.
std::shared_ptr<Operation> StartLoad(Kind kind, std::string_view key, std::type_index type) {
    auto& cache = Cache::Instance();
    auto id = std::make_tuple(static_cast<int>(kind), std::string(key), type);
    auto it = cache.entries.find(id);
    if (it == cache.entries.end()) {
        auto e = std::make_shared<Entry>();
        e->kind = kind;
        e->key = std::string(key);
        e->type = type;
        e->status = AssetStatus::Loading;
        it = cache.entries.emplace(std::move(id), std::move(e)).first;
    }
    auto op = std::make_shared<Operation>();
    op->entry = it->second;
    ++op->entry->refs;
    // The posted function holds the operation, so the reference still counts if the caller drops
    // its own pointer before Complete runs.
    PostInLaterFrame([op] { Complete(op); });
    return op;
}

void AddCallback(const std::shared_ptr<Operation>& op, OperationCallback cb) {
    if (!op || op->released || !cb) return;
    if (!op->completed) {
        op->callbacks.push_back(std::move(cb));
        return;
    }
    // Already complete: still handed over in a later frame, never inside the call.
    PostInLaterFrame([op, cb = std::move(cb)] {
        // Tested again because the load may have been released since the callback was posted.
        if (!op->released) cb(op);
    });
}

// A second call does nothing, so the count drops once. Clearing the callbacks also frees what they
// captured.
void Release(Operation& op) {
    if (op.released) return;
    op.released = true;
    op.callbacks.clear();
    if (op.entry) --op.entry->refs;
}

bool Released(const Operation& op) { return op.released; }
AssetStatus StatusOf(const Operation& op) { return op.status; }
const std::string& ErrorOf(const Operation& op) { return op.error; }
const std::string& KeyOf(const Operation& op) { return op.entry->key; }
// Goes by the operation's own status: a failed one answers null even after a later load has filled
// the shared entry.
std::shared_ptr<void> AssetOf(const Operation& op) { return op.status == AssetStatus::Succeeded ? op.entry->asset : nullptr; }

}  // namespace detail

size_t UnloadUnusedAssets() {
    auto& entries = Cache::Instance().entries;
    size_t dropped = 0;
    for (auto it = entries.begin(); it != entries.end();) {
        // A load still waiting for its frame holds a reference, so its entry is not dropped under
        // it.
        if (it->second->refs <= 0) {
            it = entries.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

// The kind is not compared, so an address and a resource path with the same text are added
// together.
int ReferenceCount(std::string_view address, std::type_index type) {
    int refs = 0;
    for (const auto& [id, e] : Cache::Instance().entries)
        if (e->key == address && e->type == type) refs += e->refs;
    return refs;
}

// Tells whether an entry exists, whatever its status: one still loading or failed counts too.
bool IsCached(std::string_view address, std::type_index type) {
    for (const auto& [id, e] : Cache::Instance().entries)
        if (e->key == address && e->type == type) return true;
    return false;
}

size_t CachedAssetCount() { return Cache::Instance().entries.size(); }

// Live operations share ownership of their entries, so they keep working and lower the old counts;
// the next load of the same key starts a new entry.
void ResetAssets() { Cache::Instance().entries.clear(); }

}  // namespace engine::content
