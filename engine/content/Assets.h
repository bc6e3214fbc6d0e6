#pragma once
// Assets loaded asynchronously, by catalogue address (see Catalogue.h) or by text-resource path
// (see TextResources.h), through a reference-counted cache.
//
//   auto h = engine::content::LoadAssetAsync<engine::content::JsonAsset>(
//       "Assets/GameData/AAResources/DataStorage/AllParts.asset",
//       [](const engine::content::AssetHandle<engine::content::JsonAsset>& done) { ... done.Result() ... });
//   ...
//   h.Release();
//
// - Completion never happens inside the call: the asset is read, built and handed over on the main
//   thread in a later frame (see engine/http/LaterFrame.h). Main thread only.
// - Every load of an address takes one reference on the cached asset of that address and type;
//   loading it again shares the cached asset (it is read and parsed once). Release() drops the
//   reference; an asset nobody references stays cached until UnloadUnusedAssets().
// - Handles are cheap copies of one load: Release() on any copy ends that load for all copies.
//   When the last copy of a load goes away without Release(), the load is released then.
// - Releasing a load that has not completed cancels its callbacks.
// - Types are built by loaders registered per C++ type; text, JSON and raw bytes are built in, and
//   other modules register their own (textures, scene templates) with RegisterLoader<T>.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine::content {

enum class AssetStatus { None, Loading, Succeeded, Failed };
std::string_view AssetStatusName(AssetStatus s);

struct TextAsset {
    std::string text;
};
struct JsonAsset {
    nlohmann::json json;
};
struct BinaryAsset {
    std::vector<std::uint8_t> bytes;
};

// What a loader builds an asset from.
struct AssetSource {
    std::string address;         // the address or resource path asked for
    std::filesystem::path file;  // the file it resolved to
    // The whole file; nullopt when it cannot be read.
    std::optional<std::string> ReadAll() const;
};

// Builds assets of one type. Runs on the main thread when a load completes.
class IAssetLoader {
public:
    virtual ~IAssetLoader() = default;
    // The asset, or nullptr with `error` set (the caller adds the address to the message).
    virtual std::shared_ptr<void> Load(const AssetSource& source, std::string& error) = 0;
};

template <typename T>
using LoaderFunction = std::function<std::shared_ptr<T>(const AssetSource& source, std::string& error)>;

// Registers (or replaces) the loader for a type. `typeName` is used in messages.
void RegisterLoader(std::type_index type, std::string typeName, std::unique_ptr<IAssetLoader> loader);
bool HasLoader(std::type_index type);

template <typename T>
void RegisterLoader(std::string typeName, LoaderFunction<T> load);

namespace detail {
enum class Kind { Address, ResourcePath };
struct Entry;
struct Operation;
using OperationCallback = std::function<void(const std::shared_ptr<Operation>&)>;

std::shared_ptr<Operation> StartLoad(Kind kind, std::string_view key, std::type_index type);
void AddCallback(const std::shared_ptr<Operation>& op, OperationCallback cb);
void Release(Operation& op);
bool Released(const Operation& op);
AssetStatus StatusOf(const Operation& op);
const std::string& ErrorOf(const Operation& op);
const std::string& KeyOf(const Operation& op);
std::shared_ptr<void> AssetOf(const Operation& op);  // set when succeeded

template <typename T>
class FunctionLoader : public IAssetLoader {
public:
    explicit FunctionLoader(LoaderFunction<T> f) : _f(std::move(f)) {}
    std::shared_ptr<void> Load(const AssetSource& source, std::string& error) override { return _f(source, error); }

private:
    LoaderFunction<T> _f;
};
}  // namespace detail

template <typename T>
class AssetHandle {
public:
    AssetHandle() = default;
    explicit AssetHandle(std::shared_ptr<detail::Operation> op) : _op(std::move(op)) {}

    // Refers to a load that has not been released.
    bool IsValid() const { return _op && !detail::Released(*_op); }
    bool IsDone() const {
        auto s = Status();
        return s == AssetStatus::Succeeded || s == AssetStatus::Failed;
    }
    AssetStatus Status() const { return IsValid() ? detail::StatusOf(*_op) : AssetStatus::None; }
    // The asset once the load succeeded (valid while this load is not released); nullptr otherwise.
    const T* Result() const {
        if (Status() != AssetStatus::Succeeded) return nullptr;
        return static_cast<const T*>(detail::AssetOf(*_op).get());
    }
    // The asset, kept alive by the returned pointer even after release and unload.
    std::shared_ptr<const T> Shared() const {
        if (Status() != AssetStatus::Succeeded) return nullptr;
        return std::static_pointer_cast<const T>(detail::AssetOf(*_op));
    }
    // Why the load failed (empty otherwise).
    std::string Error() const { return IsValid() ? detail::ErrorOf(*_op) : std::string(); }
    // The address or resource path of the load (empty for an empty handle).
    std::string Address() const { return _op ? detail::KeyOf(*_op) : std::string(); }

    // Runs `done` when the load completes, in a later frame (also when it has completed already).
    void OnCompleted(std::function<void(const AssetHandle<T>&)> done) const {
        if (!_op || !done) return;
        detail::AddCallback(_op, [done = std::move(done)](const std::shared_ptr<detail::Operation>& op) {
            done(AssetHandle<T>(op));
        });
    }

    // Drops this load's reference; its callbacks, when still pending, never run.
    void Release() {
        if (_op) detail::Release(*_op);
        _op.reset();
    }

    bool operator==(const AssetHandle& o) const { return _op == o._op; }

private:
    std::shared_ptr<detail::Operation> _op;
};

// Loads the asset at a catalogue address.
template <typename T>
AssetHandle<T> LoadAssetAsync(std::string_view address, std::function<void(const AssetHandle<T>&)> done = {}) {
    AssetHandle<T> h(detail::StartLoad(detail::Kind::Address, address, typeid(T)));
    if (done) h.OnCompleted(std::move(done));
    return h;
}

// Loads a text resource by path ("Config/profile": content/<path>.json, .txt or as is).
template <typename T = TextAsset>
AssetHandle<T> LoadResourceAsync(std::string_view path, std::function<void(const AssetHandle<T>&)> done = {}) {
    AssetHandle<T> h(detail::StartLoad(detail::Kind::ResourcePath, path, typeid(T)));
    if (done) h.OnCompleted(std::move(done));
    return h;
}

template <typename T>
void RegisterLoader(std::string typeName, LoaderFunction<T> load) {
    RegisterLoader(typeid(T), std::move(typeName), std::make_unique<detail::FunctionLoader<T>>(std::move(load)));
}

// Drops every cached asset that no load references. Returns how many were dropped.
size_t UnloadUnusedAssets();

// Diagnostics and tests.
int ReferenceCount(std::string_view address, std::type_index type);
template <typename T>
int ReferenceCount(std::string_view address) {
    return ReferenceCount(address, typeid(T));
}
bool IsCached(std::string_view address, std::type_index type);
template <typename T>
bool IsCached(std::string_view address) {
    return IsCached(address, typeid(T));
}
size_t CachedAssetCount();
// Forgets every cached asset and every load (tests). Loaders stay registered.
void ResetAssets();

}  // namespace engine::content
