/*
 * Plays earned icons as short flights: a storage object turns an amount and a target into a
 * record, and a pooled component plays that record with pooled particles. UIFxSequence::Play takes
 * a component, Set takes its particles, and Run animates spawn, flight and despawn in turn.
 * Balances change only through arrival callbacks stored in the record, so the animation knows
 * nothing of currencies. A finished flight goes back to the pool, and its reset releases the
 * particles. UIFxManager has to be awake first, since it creates the pool that flights and
 * particles share.
 */
#include "rewards/UIFx.h"

#include "core/toolkit/TweenHelpers.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "ui/UIManager.h"
#include "ui/widgets/Widgets.h"

#include <algorithm>
#include <cmath>

namespace Zelv::UI::Fx {

using engine::GameObject;
using engine::Vector2;
using engine::tween::Tweens;
using GameCurrency::CurrencyTypes;
namespace eui = engine::ui;

// ---- pool

UIPool::~UIPool() {
    // The hook's lambda holds this pool's address, so it must not outlive the pool.
    if (_returnHook) engine::Loop::RemoveStageHook(_returnHook);
}

// Builds one object under the pool's parent and leaves it inactive and reset. It joins no list
// here; the caller decides where it goes.
engine::Component* UIPool::Make(IPool& p) {
    engine::Component* c = p.factory(_parent.Get());
    c->GetGameObject()->SetActive(false);
    if (auto* o = dynamic_cast<IPoolObject*>(c)) o->ResetObject();
    return c;
}

// Takes the object that has been free longest and moves it to the in-use list. An empty free list
// grows by one through the factory, so a registered type never runs out.
engine::Component* UIPool::Take(std::type_index type) {
    auto it = _pools.find(type);
    if (it == _pools.end() || !it->second.factory) throw std::logic_error(std::string("no pool for ") + type.name());
    IPool& p = it->second;
    if (p._freeObjects.empty()) p._freeObjects.push_back(Make(p));
    engine::Component* c = p._freeObjects.front();
    p._freeObjects.erase(p._freeObjects.begin());
    if (auto* o = dynamic_cast<IPoolObject*>(c)) o->ResetObject();
    p._inUseObjects.push_back(c);
    return c;
}

// Looks the object up in the in-use list of its type, so a second release of the same object ends
// in the log branch too.
void UIPool::Give(std::type_index type, engine::Component* object, const char* typeName) {
    auto it = _pools.find(type);
    auto* pool = it == _pools.end() ? nullptr : &it->second;
    auto at = pool ? std::find(pool->_inUseObjects.begin(), pool->_inUseObjects.end(), object) : std::vector<engine::Component*>::iterator{};
    if (!pool || at == pool->_inUseObjects.end()) {
        engine::log::Errorf("{0} not part of {1} Pool", object->Name(), typeName);
        return;
    }
    pool->_inUseObjects.erase(at);
    // The frame number is stored so that the object cannot be handed out again in the frame of its
    // release. One hook serves all waiting objects and is added only for the first.
    _returning.push_back({type, object, engine::Time::frameCount});
    if (!_returnHook) _returnHook = engine::Loop::AddStageHook(engine::LoopStage::Input, [this] { WaitForFrameToClose(); });
}

void UIPool::WaitForFrameToClose() {
    // Due objects are moved to their own list before any is reset, because resetting a flight
    // releases its particles, which adds to _returning. Doing that inside erase_if would change
    // the vector while it is being walked.
    std::vector<Returning> due;
    std::erase_if(_returning, [&](Returning& r) {
        // An object released in frame 10 stays here during frame 10 and becomes due from frame 11.
        if (r.frame >= engine::Time::frameCount) return false;
        due.push_back(std::move(r));
        return true;
    });
    for (auto& r : due) {
        engine::Component* object = r.object.Get();
        auto it = _pools.find(r.type);
        if (!object || it == _pools.end()) continue;  // destroyed meanwhile
        if (auto* o = dynamic_cast<IPoolObject*>(object)) o->ResetObject();
        if (auto* parent = _parent.Get()) object->GetGameObject()->SetParent(parent, false);
        object->GetGameObject()->SetActive(false);
        it->second._freeObjects.push_back(object);
    }
    // Particles released by the loop above are in _returning again, so the hook stays for them; it
    // goes only when nothing is waiting.
    if (_returning.empty() && _returnHook) {
        engine::Loop::RemoveStageHook(_returnHook);
        _returnHook = 0;
    }
}

// ---- presets and builders

UIFxConfigStorage UIFxConfigStorage::Defaults() {
    UIFxConfigStorage s;
    UIFxSequenceConfig coins;
    coins.ParticleSprite = "Currencies/coins";
    coins.SpawnDelay = {0, 0.15f};
    coins.SpawnDuration = 0.25f;
    coins.SpawnPattern = FxSpawnPattern::Scale | FxSpawnPattern::Radius;
    coins.SpawnRadius = 70;
    coins.SpawnScale = {0.2f, 1};
    coins.FlyDelay = {0, 0.3f};
    coins.FlyDuration = 0.55f;
    coins.FlyEase = engine::tween::EaseType::InQuad;
    coins.DespawnDuration = 0.1f;
    // Keycards and rewards start as copies of the coin preset, so they share its timing and
    // pattern and differ only in the fields set below. The reward sprite is replaced per currency
    // in GetCurrencyRewardConfig.
    UIFxSequenceConfig keycards = coins;
    keycards.ParticleSprite = "Currencies/keycards";
    keycards.SpawnRadius = 40;
    UIFxSequenceConfig reward = coins;
    reward.ParticleSize = {56, 56};
    s.Configs = {{PrefabType::RaceStatKeycard, keycards}, {PrefabType::RaceStatCoins, coins}, {PrefabType::CurrencyReward, reward}};
    return s;
}

bool UIFxConfigStorage::TryGetConfig(PrefabType type, UIFxSequenceConfig& out) const {
    for (const auto& p : Configs)
        if (p.Type == type) {
            out = p.Config;
            return true;
        }
    // A failed lookup clears out, so no values from an earlier call remain in it.
    out = {};
    return false;
}

UIFxSequenceConfig UIFxConfigStorage::Preset(PrefabType type) const {
    UIFxSequenceConfig c;
    if (!TryGetConfig(type, c)) {
        // Indexed by the enum's value, so the order must match PrefabType and a new kind needs its
        // name here.
        static const char* const names[] = {"RaceStatKeycard", "RaceStatCoins", "CurrencyReward", "AgendaMedals"};
        throw MissingFxPresetError(std::string("No UIFxConfigPrefab for $") + names[int(type)]);
    }
    return c;
}

// Amounts outside the curve take the count of the nearest end point. Between points it
// interpolates: 55 lies between (10, 5) and (100, 10), giving 5 + 5 * 45 / 90 = 7.5. Two points
// with the same x cause no division by zero, as an amount up to a.x has already returned.
float UIFxConfigStorage::EmitCount(float amount) const {
    if (EmitCountCurve.empty()) return 0;
    if (amount <= EmitCountCurve.front().x) return EmitCountCurve.front().y;
    for (size_t i = 1; i < EmitCountCurve.size(); ++i) {
        const Vector2 a = EmitCountCurve[i - 1], b = EmitCountCurve[i];
        if (amount <= b.x) return a.y + (b.y - a.y) * (amount - a.x) / (b.x - a.x);
    }
    return EmitCountCurve.back().y;
}

UIFxSequenceConfig UIFxConfigStorage::GetCurrencyRewardConfig(const GameCurrency::CurrencyItem& item, Vector2 spawnPosition,
                                                              const FxTarget& target,
                                                              std::vector<std::function<void()>> actions) const {
    UIFxSequenceConfig c = Preset(PrefabType::CurrencyReward);
    const int amount = item.Price;
    // The fraction is cut off, so 7.5 from the curve means 7 particles. An empty curve gives 0,
    // and the loop below, with its division by count, does not run.
    const int count = std::max(0, int(EmitCount(float(amount))));
    const CurrencyTypes type = item.CurrencyType;
    // One arrival action per particle, so every increment lands; the caller's actions run with
    // the first arrival.
    std::vector<std::function<void()>> arrivals;
    for (int i = 0; i < count; ++i) {
        // The remainder goes one each to the first particles: 55 over 7 is 7 with 6 left, so six
        // particles carry 8 and the last carries 7, together 55.
        const int part = amount / count + (i < amount % count ? 1 : 0);
        // Only the first particle's callback receives the caller's actions, which run before its
        // own increment.
        std::vector<std::function<void()>> first = i == 0 ? std::move(actions) : std::vector<std::function<void()>>{};
        arrivals.push_back([type, part, first] {
            for (const auto& f : first)
                if (f) f();
            GameCurrency::CurrencyManager::GetCurrency(type).IncrementVisualBalance(part);
        });
    }
    c.ParticleSprite = SpriteHelperUI::Default().GetCurrencyImage(type);
    c.ParticleEndSize = target.IconSize;
    c.SpawnPosition = spawnPosition;
    c.ParticleAmount = count;
    c.FinishPosition = target.Position;
    c.ParticlesCallback = std::move(arrivals);
    return c;
}

// The caller's actions become the arrival callbacks themselves, one per particle. Unlike a
// currency reward, nothing here raises the displayed balance; the actions have to do it if it is
// wanted.
UIFxSequenceConfig UIFxConfigStorage::GetCoinsConfig(Vector2 size, Vector2 spawn, int amount, const FxTarget& target,
                                                     std::vector<std::function<void()>> actions) const {
    UIFxSequenceConfig c = Preset(PrefabType::RaceStatCoins);
    c.ParticleSize = size;
    c.ParticleEndSize = target.IconSize;
    c.SpawnPosition = spawn;
    c.ParticleAmount = std::max(0, amount);
    c.FinishPosition = target.Position;
    c.ParticlesCallback = std::move(actions);
    return c;
}

UIFxSequenceConfig UIFxConfigStorage::GetRaceStatsRewardConfig(const GameCurrency::CurrencyItem& reward, Vector2 iconSize,
                                                               Vector2 iconPosition, const FxTarget& target,
                                                               std::vector<std::function<void()>> actions) const {
    // For any other currency the empty record returned below does not carry the actions, so they
    // do not run.
    if (reward.CurrencyType == CurrencyTypes::COINS) return GetRaceStatsCoinsConfig(reward, iconSize, iconPosition, target, std::move(actions));
    if (reward.CurrencyType == CurrencyTypes::KEYCARDS)
        return GetRaceStatsKeycardConfig(reward, iconSize, iconPosition, target, std::move(actions));
    return {};
}

UIFxSequenceConfig UIFxConfigStorage::GetRaceStatsCoinsConfig(const GameCurrency::CurrencyItem& reward, Vector2 iconSize,
                                                              Vector2 iconPosition, const FxTarget& target,
                                                              std::vector<std::function<void()>> actions) const {
    return GetCoinsConfig(iconSize, iconPosition, reward.Price, target, std::move(actions));
}

UIFxSequenceConfig UIFxConfigStorage::GetRaceStatsKeycardConfig(const GameCurrency::CurrencyItem& reward, Vector2 iconSize,
                                                                Vector2 iconPosition, const FxTarget& target,
                                                                std::vector<std::function<void()>> actions) const {
    UIFxSequenceConfig c = Preset(PrefabType::RaceStatKeycard);
    c.ParticleSize = iconSize;
    c.ParticleEndSize = target.IconSize;
    c.SpawnPosition = iconPosition;
    c.ParticleAmount = std::max(0, reward.Price);
    c.FinishPosition = target.Position;
    c.ParticlesCallback = std::move(actions);
    return c;
}

// Needs an AgendaMedals preset in Configs, otherwise Preset throws. The medals change from the
// source's size to the destination's on the way between the two centres.
UIFxSequenceConfig UIFxConfigStorage::GetMedalsConfig(int count, eui::Rect source, eui::Rect destination,
                                                      std::function<void()> callback) const {
    UIFxSequenceConfig c = Preset(PrefabType::AgendaMedals);
    c.ParticleSize = {source.width, source.height};
    c.ParticleEndSize = Vector2{destination.width, destination.height};
    c.SpawnPosition = source.Center();
    c.FinishPosition = destination.Center();
    c.ParticleAmount = std::max(0, count);
    // Each medal gets its own copy of the callback. The clamp above must come first, since a
    // negative count converted to size_t would ask for a huge vector.
    c.ParticlesCallback = std::vector<std::function<void()>>(size_t(c.ParticleAmount), callback);
    return c;
}

// ---- particles

UIFxParticleEntity* UIFxParticleEntity::Build(GameObject* parent) {
    auto* o = GameObject::Create("FxParticle", parent);
    auto* r = o->AddComponent<eui::RectTransform>();
    r->sizeDelta = {48, 48};
    auto* e = o->AddComponent<UIFxParticleEntity>();
    auto image = [o](const char* name) {
        auto* c = GameObject::Create(name, o);
        c->AddComponent<eui::RectTransform>()->sizeDelta = {48, 48};
        auto* i = c->AddComponent<eui::Image>();
        // Particles are drawn over the windows, so they must not catch taps meant for what lies
        // below.
        i->raycastTarget = false;
        return i;
    };
    e->_background = image("Background");
    e->_foreground = image("Foreground");
    return e;
}

// Shows the foreground and, if a name is given, the background, each at its sprite's native size.
// A sprite without a native width leaves the rect as it was.
void UIFxParticleEntity::SetSprite(const std::string& foreground, const std::string& background) {
    auto setOne = [](eui::Image* i, const std::string& sprite) {
        i->SetSprite(sprite);
        const Vector2 native = i->NativeSize();
        if (native.x > 0) eui::RectOf(i->GetGameObject())->sizeDelta = native;
    };
    setOne(_foreground.Get(), foreground);
    _foreground->GetGameObject()->SetActive(true);
    if (!background.empty()) {
        setOne(_background.Get(), background);
        _background->GetGameObject()->SetActive(true);
    }
}

void UIFxParticleEntity::SetSize(Vector2 size) { eui::RectOf(_foreground->GetGameObject())->sizeDelta = size; }
void UIFxParticleEntity::SetBackSize(Vector2 size) { eui::RectOf(_background->GetGameObject())->sizeDelta = size; }
Vector2 UIFxParticleEntity::GetSize() const { return eui::RectOf(_foreground->GetGameObject())->sizeDelta; }
void UIFxParticleEntity::SetAlpha(float a) {
    _foreground->SetAlpha(a);
    _background->SetAlpha(a);
}

void UIFxParticleEntity::SetPreserveAspect(bool preserve) { _foreground->preserveAspect = preserve; }

// Undoes what a flight leaves behind: despawn ends at scale 0, so a reused particle would
// otherwise stay invisible without the scale pattern. Rect sizes are not restored; SetSprite and
// SetSize set them for the next flight.
void UIFxParticleEntity::ResetObject() {
    GetGameObject()->GetTransform()->SetLocalScale({1, 1, 1});
    eui::RectOf(GetGameObject())->anchoredPosition = {0, 0};
    for (auto* i : {_foreground.Get(), _background.Get()}) {
        if (!i) continue;
        i->SetSprite("");
        i->SetAlpha(1);
        i->GetGameObject()->SetActive(false);
    }
}

// ---- one flight

namespace {
// Setter to ScreenOf's getter: position tweens run in screen space and are converted to the
// parent's space at each step. With no parent, or a point that cannot be converted, the object
// stays where it is.
void PlaceAt(GameObject* o, Vector2 screen) {
    auto* r = eui::RectOf(o);
    auto* parent = r->Parent();
    if (!parent) return;
    if (auto local = parent->ScreenToLocal(screen)) r->SetLocalPivotPosition(*local);
}
Vector2 ScreenOf(GameObject* o) { return eui::RectOf(o)->Position(); }
float Uniform(std::mt19937& rng, Vector2 range) {
    // An empty or reversed range returns its lower field without drawing a number; the standard
    // distribution requires ordered bounds.
    if (range.y <= range.x) return range.x;
    return std::uniform_real_distribution<float>(range.x, range.y)(rng);
}
}  // namespace

// Takes the particles and dresses them, but leaves them inactive until Run's first callback. It
// appends to _list, so the component must have been reset since its last flight.
void UIFxComponent::Set(UIFxSequenceConfig config) {
    _config = std::move(config);
    for (int i = 0; i < _config.ParticleAmount; ++i) {
        auto* p = _manager->Pool().GetPoolObject<UIFxParticleEntity>();
        p->GetGameObject()->SetParent(GetGameObject(), false);
        p->SetSprite(_config.ParticleSprite, _config.ParticleBackSprite);
        p->SetPreserveAspect(!_config.IgnoreRatio);
        // Must follow SetSprite, which overwrites the size with the native one. A zero size in the
        // record keeps the native size.
        if (_config.ParticleSize.x != 0 || _config.ParticleSize.y != 0) p->SetSize(_config.ParticleSize);
        if (_config.ParticleBackSize.x != 0 || _config.ParticleBackSize.y != 0) p->SetBackSize(_config.ParticleBackSize);
        _list.push_back(p);
    }
}

void UIFxComponent::Play() {
    // A routine still running is stopped, so two runs never move the same particles.
    if (_routine) StopRoutine(_routine);
    _routine = StartRoutine(Run(this));
}

// Awaits three sequences one after the other. Within a stage the particles run side by side, each
// after its own random delay, so the next stage begins only when the slowest particle is done.
engine::Routine UIFxComponent::Run(UIFxComponent* self) {
    auto& c = self->_config;
    auto& rng = self->_manager->Random();
    // Spawn.
    {
        auto s = Tweens::NewSequence();
        // The starting look is applied when the sequence starts, and all particles become visible
        // together at the spawn point; their delays hold back only the effects.
        s.AppendCallback([self] {
            auto& c = self->_config;
            for (auto* p : self->_list) {
                p->GetGameObject()->SetActive(true);
                const float scale = c.IsSpawnScale() ? c.SpawnScale.x : 1.f;
                p->GetGameObject()->GetTransform()->SetLocalScale({scale, scale, scale});
                if (c.IsSpawnAlpha()) p->SetAlpha(c.SpawnAlpha);
                PlaceAt(p->GetGameObject(), c.SpawnPosition);
            }
        });
        for (auto* p : self->_list) {
            auto sub = Tweens::NewSequence();
            sub.AppendInterval(Uniform(rng, c.SpawnDelay));
            auto* t = p->GetGameObject()->GetTransform();
            bool first = true;
            // The first effect is appended so that it starts after the delay; later ones join it
            // and run at the same time. With no pattern set, the particle only waits out its
            // delay.
            auto add = [&](const engine::tween::TweenHandle& h) {
                if (first) sub.Append(h), first = false;
                else sub.Join(h);
            };
            if (c.IsSpawnScale()) {
                const float end = c.SpawnScale.y;
                add(Tweens::To<engine::Vector3>([t] { return t->LocalScale(); }, [t](const engine::Vector3& v) { t->SetLocalScale(v); },
                                               engine::Vector3{end, end, end}, c.SpawnDuration));
            }
            if (c.IsSpawnRadius()) {
                const float angle = std::uniform_real_distribution<float>(0, 6.2831853f)(rng);
                // The square root spreads the particles evenly over the disc instead of crowding
                // the centre: a draw of 0.25 with radius 70 gives 35, so a quarter of them land
                // within half the radius, which is a quarter of the area.
                const float radius = std::sqrt(std::uniform_real_distribution<float>(0, 1)(rng)) * c.SpawnRadius;
                const Vector2 to = c.SpawnPosition + Vector2{std::cos(angle), std::sin(angle)} * radius;
                auto* o = p->GetGameObject();
                add(Tweens::To<Vector2>([o] { return ScreenOf(o); }, [o](const Vector2& v) { PlaceAt(o, v); }, to, c.SpawnDuration));
            }
            if (c.IsSpawnAlpha())
                add(Tweens::Value(c.SpawnAlpha, 1, c.SpawnDuration, [p](float a) { p->SetAlpha(a); }));
            s.Join(sub);
        }
        co_await TweenSequenceHelper::PlayAndWait(s);
    }
    // Fly.
    {
        auto s = Tweens::NewSequence();
        // Callbacks are given out in list order, not in order of landing. With a flight of 0.55
        // and delays of 0.3 and 0.1, the first particle lands at 0.85 and the second at 0.65, so
        // the second callback runs first.
        size_t nextAction = 0;
        for (auto* p : self->_list) {
            auto sub = Tweens::NewSequence();
            sub.AppendInterval(Uniform(rng, c.FlyDelay));
            auto* o = p->GetGameObject();
            sub.Append(Tweens::To<Vector2>([o] { return ScreenOf(o); }, [o](const Vector2& v) { PlaceAt(o, v); }, c.FinishPosition,
                                           c.FlyDuration)
                           .SetEase(c.FlyEase));
            // The size changes in flight only when the record sets both a start and an end size.
            // Only the foreground is resized; a background keeps its size.
            if (c.ParticleEndSize && (c.ParticleSize.x != 0 || c.ParticleSize.y != 0)) {
                auto* fr = eui::RectOf(p->_foreground->GetGameObject());
                sub.Join(Tweens::To<Vector2>([fr] { return fr->sizeDelta; }, [fr](const Vector2& v) { fr->sizeDelta = v; },
                                             *c.ParticleEndSize, c.FlyDuration));
            }
            // Appended after the flight, so it runs on landing. Particles beyond the number of
            // callbacks land silently, and surplus callbacks do not run.
            if (nextAction < c.ParticlesCallback.size()) sub.AppendCallback(std::move(c.ParticlesCallback[nextAction++]));
            s.Join(sub);
        }
        co_await TweenSequenceHelper::PlayAndWait(s);
    }
    // Despawn.
    {
        auto s = Tweens::NewSequence();
        for (auto* p : self->_list) {
            auto* t = p->GetGameObject()->GetTransform();
            s.Join(Tweens::To<engine::Vector3>([t] { return t->LocalScale(); }, [t](const engine::Vector3& v) { t->SetLocalScale(v); },
                                              engine::Vector3{0, 0, 0}, c.DespawnDuration));
        }
        co_await TweenSequenceHelper::PlayAndWait(s);
    }
    // Called through a copy, so the function stays alive even if the record is cleared while it
    // runs.
    if (auto done = self->_config.CompleteCallback) done();
}

// Runs when the pool takes the flight back and again when it hands it out, by which time the list
// is empty. A flight released in frame 10 is reset in frame 11, and its particles become free in
// frame 12.
void UIFxComponent::ResetObject() {
    for (auto* p : _list) {
        // ReleasePoolObject clears the pointer it is given, and p is still needed for the new
        // parent. Moving the particle to the manager at once detaches it from the flight.
        auto* held = p;
        _manager->Pool().ReleasePoolObject(held);
        p->GetGameObject()->SetParent(_manager->GetGameObject(), false);
    }
    _list.clear();
    _config = {};
}

// The record is moved into the component, so one UIFxSequence serves one Play.
UIFxComponent* UIFxSequence::Play() {
    auto* component = _manager->Pool().GetPoolObject<UIFxComponent>();
    auto callerDone = std::move(_config.CompleteCallback);
    UIFxManager* manager = _manager;
    // Captures the manager and the component rather than this, because the UIFxSequence may be
    // gone before the flight ends. The caller's callback runs first, while the particles still
    // belong to the flight.
    _config.CompleteCallback = [callerDone, manager, component] {
        if (callerDone) callerDone();
        // Handed back after the routine has returned from this callback.
        Tweens::DelayedCall(0, [manager, component] {
            // The captured pointer is const inside the lambda, and ReleasePoolObject needs one it
            // can clear.
            auto* held = component;
            manager->Pool().ReleasePoolObject(held);
        }, engine::tween::UpdateKind::Unscaled);
    };
    component->Set(std::move(_config));
    component->GetGameObject()->SetActive(true);
    component->Play();
    return component;
}

// ---- manager

UIFxManager* UIFxManager::Build(GameObject* canvas) {
    auto* o = GameObject::Create("FxLayer", canvas);
    o->AddComponent<eui::RectTransform>()->Stretch();
    return o->AddComponent<UIFxManager>();
}

void UIFxManager::Awake() {
    _instance = this;
    // The window manager hands the presets on (only one that is there already: none is made here).
    if (auto found = engine::FindObjectsOfType<UIManager>(); !found.empty()) {
        _uiManager = found.front();
        // Hands out a pointer into this component, which is why OnDestroy has to take it back.
        _uiManager->_uiFxConfigStorage = &Storage;
    }
    _pool = std::make_unique<UIPool>(GetGameObject());
    UIFxManager* self = this;
    // A template that is already set is kept; the defaults fill in only what is unset.
    if (!_poolPrefab)
        _poolPrefab = [](GameObject* parent) {
            auto* o = GameObject::Create("FxFlight", parent);
            o->AddComponent<eui::RectTransform>()->Stretch();
            return o->AddComponent<UIFxComponent>();
        };
    if (!_particleEntityPrefab) _particleEntityPrefab = [](GameObject* parent) { return UIFxParticleEntity::Build(parent); };
    auto flight = _poolPrefab;
    _pool->AddPool<UIFxComponent>(
        [self, flight](GameObject* parent) {
            // The flight needs its manager before use, since Set, Run and the release of particles
            // all go through it. Doing this in the wrapper means a custom template need not.
            auto* c = flight(parent);
            if (c) c->_manager = self;
            return c;
        },
        0);
    _pool->AddPool<UIFxParticleEntity>(_particleEntityPrefab, 0);
}

// Clears the shared instance and the window manager's pointer only if they still refer to this
// object, so a newer manager that replaced them is left alone.
void UIFxManager::OnDestroy() {
    if (_instance == this) _instance = nullptr;
    if (auto* ui = _uiManager.Get(); ui && ui->_uiFxConfigStorage == &Storage) ui->_uiFxConfigStorage = nullptr;
}

FxTarget UIFxManager::TargetOf(CurrencyTypes type) const {
    if (SlotOf)
        if (auto t = SlotOf(type)) return *t;
    // Fallback without a slot: measured from this layer's top right corner, so bounds reaching
    // (1920, 1080) give the point (1760, 1030).
    auto* r = eui::RectOf(GetGameObject());
    auto rect = r->WorldBounds();
    // Interface space is y-up: the corner under the top bar's currency row.
    return {{rect.xMax() - 160, rect.yMax() - 50}, {56, 56}};
}

}  // namespace Zelv::UI::Fx
