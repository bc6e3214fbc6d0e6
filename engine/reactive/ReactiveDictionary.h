#pragma once
// ReactiveDictionary<K, V>: a map (ordered by key) that publishes every change.
// Events: add (key, value), remove (key, value), replace (key, old, new) and reset (Clear, which
// sends no remove events), and the count after each change that alters it.
#include "engine/reactive/Subject.h"

#include <map>
#include <optional>

namespace engine::rx {

template <typename K, typename V>
struct DictionaryAddEvent {
    K key;
    V value;
};
template <typename K, typename V>
struct DictionaryRemoveEvent {
    K key;
    V value;
};
template <typename K, typename V>
struct DictionaryReplaceEvent {
    K key;
    V oldValue;
    V newValue;
};

template <typename K, typename V>
class ReactiveDictionary {
public:
    ReactiveDictionary() = default;
    ReactiveDictionary(const ReactiveDictionary&) = delete;
    ReactiveDictionary& operator=(const ReactiveDictionary&) = delete;

    // Adds a new key; false (and no change) when the key is already there.
    bool Add(const K& key, V value) {
        auto [it, inserted] = _map.try_emplace(key, value);
        if (!inserted) return false;
        _add.OnNext({key, std::move(value)});
        _count.OnNext(Count());
        return true;
    }

    // Adds the key, or replaces its value (a replace is published even when equal).
    void Set(const K& key, V value) {
        auto it = _map.find(key);
        if (it == _map.end()) {
            Add(key, std::move(value));
            return;
        }
        V old = std::move(it->second);
        it->second = value;
        _replace.OnNext({key, std::move(old), std::move(value)});
    }

    bool Remove(const K& key) {
        auto it = _map.find(key);
        if (it == _map.end()) return false;
        V old = std::move(it->second);
        _map.erase(it);
        _remove.OnNext({key, std::move(old)});
        _count.OnNext(Count());
        return true;
    }

    // Empties the map with one reset event.
    void Clear() {
        const bool changed = !_map.empty();
        _map.clear();
        _reset.OnNext(Unit{});
        if (changed) _count.OnNext(0);
    }

    bool ContainsKey(const K& key) const { return _map.count(key) > 0; }
    bool TryGetValue(const K& key, V& out) const {
        auto it = _map.find(key);
        if (it == _map.end()) return false;
        out = it->second;
        return true;
    }
    std::optional<V> Find(const K& key) const {
        auto it = _map.find(key);
        if (it == _map.end()) return std::nullopt;
        return it->second;
    }
    // The value, or `fallback` when the key is absent.
    V GetOr(const K& key, V fallback) const {
        auto it = _map.find(key);
        return it == _map.end() ? fallback : it->second;
    }
    int Count() const { return static_cast<int>(_map.size()); }
    const std::map<K, V>& Items() const { return _map; }
    auto begin() const { return _map.begin(); }
    auto end() const { return _map.end(); }

    Observable<DictionaryAddEvent<K, V>> ObserveAdd() const { return _add.AsObservable(); }
    Observable<DictionaryRemoveEvent<K, V>> ObserveRemove() const { return _remove.AsObservable(); }
    Observable<DictionaryReplaceEvent<K, V>> ObserveReplace() const { return _replace.AsObservable(); }
    Observable<Unit> ObserveReset() const { return _reset.AsObservable(); }
    Observable<int> ObserveCountChanged() const { return _count.AsObservable(); }

private:
    std::map<K, V> _map;
    Subject<DictionaryAddEvent<K, V>> _add;
    Subject<DictionaryRemoveEvent<K, V>> _remove;
    Subject<DictionaryReplaceEvent<K, V>> _replace;
    Subject<Unit> _reset;
    Subject<int> _count;
};

}  // namespace engine::rx
