#pragma once
// A map that keeps its entries in insertion order (for JSON objects whose member order is
// meaningful: catalogue sections, reward roads). Lookups go through a hash index, so they stay
// cheap for large maps; erasing is linear.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

template <typename K, typename V, typename Hash = std::hash<K>>
class OrderedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> items) {
        for (auto& it : items) insert_or_assign(it.first, it.second);
    }

    // Entries in insertion order. Do not change a key through an iterator.
    iterator begin() { return _items.begin(); }
    iterator end() { return _items.end(); }
    const_iterator begin() const { return _items.begin(); }
    const_iterator end() const { return _items.end(); }

    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    void clear() {
        _items.clear();
        _index.clear();
    }

    iterator find(const K& key) {
        auto it = _index.find(key);
        return it == _index.end() ? _items.end() : _items.begin() + static_cast<std::ptrdiff_t>(it->second);
    }
    const_iterator find(const K& key) const {
        auto it = _index.find(key);
        return it == _index.end() ? _items.end() : _items.begin() + static_cast<std::ptrdiff_t>(it->second);
    }
    bool contains(const K& key) const { return _index.count(key) != 0; }
    size_t count(const K& key) const { return _index.count(key); }

    V& at(const K& key) {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("OrderedMap::at: key not found");
        return it->second;
    }
    const V& at(const K& key) const {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("OrderedMap::at: key not found");
        return it->second;
    }

    // A new key goes to the end.
    V& operator[](const K& key) {
        auto it = _index.find(key);
        if (it != _index.end()) return _items[it->second].second;
        _index.emplace(key, _items.size());
        _items.emplace_back(key, V{});
        return _items.back().second;
    }

    // An existing key keeps its place.
    std::pair<iterator, bool> insert_or_assign(const K& key, V value) {
        auto it = _index.find(key);
        if (it != _index.end()) {
            _items[it->second].second = std::move(value);
            return {_items.begin() + static_cast<std::ptrdiff_t>(it->second), false};
        }
        _index.emplace(key, _items.size());
        _items.emplace_back(key, std::move(value));
        return {_items.end() - 1, true};
    }

    bool erase(const K& key) {
        auto it = _index.find(key);
        if (it == _index.end()) return false;
        const size_t pos = it->second;
        _index.erase(it);
        _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(pos));
        for (auto& [k, i] : _index)
            if (i > pos) --i;
        return true;
    }

    bool operator==(const OrderedMap& o) const { return _items == o._items; }

private:
    std::vector<value_type> _items;
    std::unordered_map<K, size_t, Hash> _index;
};

}  // namespace engine
