#pragma once
// Flying rewards: small icons that burst out where something was earned and fly into the top
// bar's counter of that currency, each arrival raising the displayed balance. A flight is one
// value record (UIFxSequenceConfig); UIFxConfigStorage holds one preset per kind and fills the
// records; UIFxManager plays them on pooled components with pooled particles (UIPool).
#include "data/catalogue/Currency.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Routine.h"
#include "engine/tween/Types.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Graphic.h"

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

namespace Zelv::UI {
class UIManager;
}

namespace Zelv::UI::Fx {

// Objects a pool hands out are reset when taken and when given back.
class IPoolObject {
public:
    virtual ~IPoolObject() = default;
    virtual void ResetObject() = 0;
};

// Reusable interface objects per component type. Every object is made by the type's factory under
// the pool's parent, and is owned by the pool from then on.
class UIPool {
public:
    explicit UIPool(engine::GameObject* parent) : _parent(parent) {}
    ~UIPool();
    UIPool(const UIPool&) = delete;
    UIPool& operator=(const UIPool&) = delete;

    // Registers a type with its factory and `cache` objects made in advance; a type already
    // registered keeps its pool.
    template <typename T>
    void AddPool(std::function<T*(engine::GameObject* parent)> factory, int cache) {
        auto& p = _pools[typeid(T)];
        if (p.factory) return;
        p.factory = [f = std::move(factory)](engine::GameObject* parent) -> engine::Component* { return f(parent); };
        for (int i = 0; i < cache; ++i) p._freeObjects.push_back(Make(p));
    }
    bool HasPool(std::type_index type) const { return _pools.count(type) && _pools.at(type).factory; }
    // A reset, inactive object of the type (made when none is free); the caller activates it.
    // Throws std::logic_error for a type that was never registered.
    template <typename T>
    T* GetPoolObject() {
        return static_cast<T*>(Take(typeid(T)));
    }
    // Takes the object back and clears the caller's reference. The object leaves the in-use list at
    // once and is handed out again only from the next frame on: then it is reset, put back under the
    // pool's parent and deactivated. An object the pool did not hand out logs
    // "<name> not part of <type> Pool" and changes nothing.
    template <typename T>
    void ReleasePoolObject(T*& object) {
        if (!object) return;
        Give(typeid(T), object, typeid(T).name());
        object = nullptr;
    }
    int FreeCount(std::type_index type) const { return _pools.count(type) ? int(_pools.at(type)._freeObjects.size()) : 0; }
    int InUseCount(std::type_index type) const { return _pools.count(type) ? int(_pools.at(type)._inUseObjects.size()) : 0; }
    // Whether the type has a pool (registered with AddPool).
    template <typename T>
    bool GetPool() const {
        return HasPool(typeid(T));
    }

private:
    struct IPool {
        std::function<engine::Component*(engine::GameObject*)> factory;
        std::vector<engine::Component*> _freeObjects, _inUseObjects;
    };
    // Released and not yet free: the frame of the release.
    struct Returning {
        std::type_index type;
        engine::Ref<engine::Component> object;
        int64_t frame;
    };
    engine::Component* Make(IPool& p);
    engine::Component* Take(std::type_index type);
    void Give(std::type_index type, engine::Component* object, const char* typeName);
    // Frame step: the objects released before this frame become free.
    void WaitForFrameToClose();
    engine::Ref<engine::GameObject> _parent;
    std::map<std::type_index, IPool> _pools;
    std::vector<Returning> _returning;
    int _returnHook = 0;  // frame-loop hook while objects are returning
};

enum FxSpawnPattern : int { None = 0, Scale = 2, Alpha = 4, Radius = 8 };

struct UIFxSequenceConfig {
    std::string ParticleSprite;
    std::string ParticleBackSprite;  // empty: none
    engine::Vector2 ParticleSize{0, 0};  // zero: the sprite's own size
    std::optional<engine::Vector2> ParticleEndSize;
    engine::Vector2 ParticleBackSize{0, 0};
    bool IgnoreRatio = false;
    engine::Vector2 SpawnDelay{0, 0};
    float SpawnDuration = 0;
    int SpawnPattern = FxSpawnPattern::None;
    float SpawnRadius = 0;
    float SpawnAlpha = 1;
    engine::Vector2 SpawnScale{1, 1};
    engine::Vector2 SpawnPosition{0, 0};  // canvas point where the particles appear
    int ParticleAmount = 0;
    engine::Vector2 FlyDelay{0, 0};
    float FlyDuration = 0;
    engine::tween::EaseType FlyEase = engine::tween::EaseType::Linear;
    engine::Vector2 FinishPosition{0, 0};
    float DespawnDuration = 0;
    std::vector<std::function<void()>> ParticlesCallback;  // one taken per arriving particle, in order
    std::function<void()> CompleteCallback;

    bool IsSpawnScale() const { return SpawnPattern & FxSpawnPattern::Scale; }
    bool IsSpawnAlpha() const { return SpawnPattern & FxSpawnPattern::Alpha; }
    bool IsSpawnRadius() const { return SpawnPattern & FxSpawnPattern::Radius; }
};

// A missing preset.
class MissingFxPresetError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Where a currency flies to: the top bar slot's icon centre and size.
struct FxTarget {
    engine::Vector2 Position{0, 0};
    engine::Vector2 IconSize{0, 0};
};

class UIFxConfigStorage {
public:
    enum class PrefabType { RaceStatKeycard = 0, RaceStatCoins = 1, CurrencyReward = 2, AgendaMedals = 3 };
    using UIFxConfigPrefabType = PrefabType;
    struct Prefab {
        PrefabType Type;
        UIFxSequenceConfig Config;
    };
    std::vector<Prefab> Configs;
    // Currency amount to particle count: piecewise linear through the points (x ascending).
    std::vector<engine::Vector2> EmitCountCurve{{1, 1}, {10, 5}, {100, 10}, {1000, 15}};

    // The game's presets: coins and keycards of the results window and currency rewards.
    static UIFxConfigStorage Defaults();

    bool TryGetConfig(PrefabType type, UIFxSequenceConfig& out) const;
    float EmitCount(float amount) const;

    // Particles from the curve; their arrivals add the amount to the displayed balance in parts
    // that sum to it exactly (10 over 3: 4, 3, 3); the caller's actions run with the first arrival.
    UIFxSequenceConfig GetCurrencyRewardConfig(const GameCurrency::CurrencyItem& item, engine::Vector2 spawnPosition,
                                               const FxTarget& target, std::vector<std::function<void()>> actions) const;
    // One particle per coin.
    UIFxSequenceConfig GetCoinsConfig(engine::Vector2 size, engine::Vector2 spawn, int amount, const FxTarget& target,
                                      std::vector<std::function<void()>> actions) const;
    // A results-window row: coins as GetCoinsConfig, keycards from their own preset, anything else
    // an empty record (no particles).
    UIFxSequenceConfig GetRaceStatsRewardConfig(const GameCurrency::CurrencyItem& reward, engine::Vector2 iconSize,
                                                engine::Vector2 iconPosition, const FxTarget& target,
                                                std::vector<std::function<void()>> actions) const;
    // The coins of a results row: one particle a coin, from the row's icon.
    UIFxSequenceConfig GetRaceStatsCoinsConfig(const GameCurrency::CurrencyItem& reward, engine::Vector2 iconSize,
                                               engine::Vector2 iconPosition, const FxTarget& target,
                                               std::vector<std::function<void()>> actions) const;
    // The keycards of a results row: one particle a keycard, from the row's icon.
    UIFxSequenceConfig GetRaceStatsKeycardConfig(const GameCurrency::CurrencyItem& reward, engine::Vector2 iconSize,
                                                 engine::Vector2 iconPosition, const FxTarget& target,
                                                 std::vector<std::function<void()>> actions) const;
    // Medals flying from one rect to another (world bounds), the callback once an arrival.
    UIFxSequenceConfig GetMedalsConfig(int count, engine::ui::Rect source, engine::ui::Rect destination,
                                       std::function<void()> callback) const;

private:
    UIFxSequenceConfig Preset(PrefabType type) const;
};

class UIFxParticleEntity : public engine::Component, public IPoolObject {
public:
    engine::Ref<engine::ui::Image> _background, _foreground;
    void SetSprite(const std::string& foreground, const std::string& background);
    void SetSize(engine::Vector2 size);
    void SetBackSize(engine::Vector2 size);
    engine::Vector2 GetSize() const;
    void SetAlpha(float a);
    // Whether the foreground keeps its picture's proportions.
    void SetPreserveAspect(bool preserve);
    void ResetObject() override;
    static UIFxParticleEntity* Build(engine::GameObject* parent);
};

class UIFxManager;

// Plays one record: spawn, fly, despawn, then the complete callback.
class UIFxComponent : public engine::Component, public IPoolObject {
public:
    void Set(UIFxSequenceConfig config);
    void Play();
    void ResetObject() override;
    const std::vector<UIFxParticleEntity*>& Particles() const { return _list; }
    UIFxManager* _manager = nullptr;

private:
    static engine::Routine Run(UIFxComponent* self);
    UIFxSequenceConfig _config;
    engine::RoutineHandle _routine;
    std::vector<UIFxParticleEntity*> _list;
};

class UIFxSequence {
public:
    UIFxSequence(UIFxManager* manager, UIFxSequenceConfig config) : _manager(manager), _config(std::move(config)) {}
    // Takes a component from the pool and plays the record on it; the component goes back when done.
    UIFxComponent* Play();

private:
    UIFxManager* _manager;
    UIFxSequenceConfig _config;
};

// The layer the flights are drawn on (put it last under the overlay canvas, so icons fly above
// every window).
class UIFxManager : public engine::Component {
public:
    static UIFxManager* Instance() { return _instance; }
    static UIFxManager* Build(engine::GameObject* canvas);

    UIFxConfigStorage Storage = UIFxConfigStorage::Defaults();
    // The window manager that was handed Storage.
    engine::Ref<UIManager> _uiManager;
    // The templates of the flights and of their particles (registered with the pool on creation).
    std::function<UIFxComponent*(engine::GameObject* parent)> _poolPrefab;
    std::function<UIFxParticleEntity*(engine::GameObject* parent)> _particleEntityPrefab;
    // The top bar slot of a currency; unset or none: the flight ends at the bar's top right.
    std::function<std::optional<FxTarget>(GameCurrency::CurrencyTypes)> SlotOf;

    void Awake() override;
    void OnDestroy() override;
    UIFxSequence GetSequence(UIFxSequenceConfig config) { return UIFxSequence(this, std::move(config)); }
    FxTarget TargetOf(GameCurrency::CurrencyTypes type) const;
    UIPool& Pool() { return *_pool; }
    std::mt19937& Random() { return _random; }

private:
    static inline UIFxManager* _instance = nullptr;
    std::unique_ptr<UIPool> _pool;
    std::mt19937 _random{7};
};

}  // namespace Zelv::UI::Fx
