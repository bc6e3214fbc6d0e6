#pragma once
// Insertion-ordered map and set: iteration follows the order of first insertion, lookups are hashed.
// The catalogues, the game config and the reward bundle rely on that order.
#include "data/catalogue/DataErrors.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zelv::Data {

// Hash and equality that let string keys be found by std::string_view without a copy.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
struct StringEq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

template <class K>
struct OrderedKeyTraits {
    using Hash = std::hash<K>;
    using Eq = std::equal_to<K>;
    using Lookup = K;
};
template <>
struct OrderedKeyTraits<std::string> {
    using Hash = StringHash;
    using Eq = StringEq;
    using Lookup = std::string_view;
};

template <class K, class V>
class OrderedMap {
public:
    using Traits = OrderedKeyTraits<K>;
    using LookupKey = typename Traits::Lookup;
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = typename std::vector<value_type>::iterator;

    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    void clear() {
        _items.clear();
        _index.clear();
    }
    void reserve(size_t n) {
        _items.reserve(n);
        _index.reserve(n);
    }

    const_iterator begin() const { return _items.begin(); }
    const_iterator end() const { return _items.end(); }
    iterator begin() { return _items.begin(); }
    iterator end() { return _items.end(); }
    const value_type& front() const { return _items.front(); }
    const value_type& back() const { return _items.back(); }
    const value_type& at_index(size_t i) const { return _items[i]; }

    bool Contains(const LookupKey& key) const { return FindIndex(key) != npos; }

    V* Find(const LookupKey& key) {
        auto i = FindIndex(key);
        return i == npos ? nullptr : &_items[i].second;
    }
    const V* Find(const LookupKey& key) const {
        auto i = FindIndex(key);
        return i == npos ? nullptr : &_items[i].second;
    }

    // The value of a key; raises KeyNotFoundError with `message` (or a generic text) when absent.
    const V& At(const LookupKey& key, const std::string& message = {}) const {
        if (auto* v = Find(key)) return *v;
        throw KeyNotFoundError(message.empty() ? std::string("The given key was not present in the dictionary.") : message);
    }

    // Adds at the end when the key is new; returns false (and changes nothing) when it is present.
    bool Insert(K key, V value) {
        if (FindIndex(key) != npos) return false;
        _index.emplace(key, _items.size());
        _items.emplace_back(std::move(key), std::move(value));
        return true;
    }

    // Replaces the value of a present key in place, or adds it at the end.
    V& Set(K key, V value) {
        auto i = FindIndex(key);
        if (i != npos) {
            _items[i].second = std::move(value);
            return _items[i].second;
        }
        _index.emplace(key, _items.size());
        _items.emplace_back(std::move(key), std::move(value));
        return _items.back().second;
    }

    // The value of a key, added (default-constructed) at the end when absent.
    V& operator[](const K& key) {
        auto i = FindIndex(key);
        if (i != npos) return _items[i].second;
        _index.emplace(key, _items.size());
        _items.emplace_back(key, V{});
        return _items.back().second;
    }

    bool operator==(const OrderedMap& other) const { return _items == other._items; }

private:
    static constexpr size_t npos = static_cast<size_t>(-1);
    size_t FindIndex(const LookupKey& key) const {
        auto it = _index.find(key);
        return it == _index.end() ? npos : it->second;
    }

    std::vector<value_type> _items;
    std::unordered_map<K, size_t, typename Traits::Hash, typename Traits::Eq> _index;
};

template <class K>
class OrderedSet {
public:
    using Traits = OrderedKeyTraits<K>;
    using LookupKey = typename Traits::Lookup;
    using const_iterator = typename std::vector<K>::const_iterator;

    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    void clear() {
        _items.clear();
        _index.clear();
    }
    const_iterator begin() const { return _items.begin(); }
    const_iterator end() const { return _items.end(); }
    const K& front() const { return _items.front(); }

    bool Contains(const LookupKey& key) const { return _index.find(key) != _index.end(); }
    // Adds at the end; false when already present.
    bool Add(K key) {
        if (Contains(key)) return false;
        _index.emplace(key, _items.size());
        _items.push_back(std::move(key));
        return true;
    }
    // Same elements, whatever their order.
    bool SetEquals(const OrderedSet& other) const {
        if (size() != other.size()) return false;
        for (auto& k : _items)
            if (!other.Contains(k)) return false;
        return true;
    }

private:
    std::vector<K> _items;
    std::unordered_map<K, size_t, typename Traits::Hash, typename Traits::Eq> _index;
};

}  // namespace Zelv::Data
