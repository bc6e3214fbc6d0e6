#pragma once
// Insertion-ordered map and set: iteration follows the order of first insertion, lookups go through
// a hash index, so they stay cheap for large maps; erasing is linear. For JSON objects whose member
// order is meaningful (catalogue sections, reward roads) and for the game's catalogues and bundles.
// String keys are found by std::string_view without a copy.
//
// The map offers the standard-library names generic code expects (find, contains, at,
// insert_or_assign, erase) and the names the game code uses (Find, Contains, At, Insert, Set).
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

// Hash and equality that let string keys be found by std::string_view without a copy.
struct TransparentStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
struct TransparentStringEq {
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
    using Hash = TransparentStringHash;
    using Eq = TransparentStringEq;
    using Lookup = std::string_view;
};

// `MissingKey` is what at() and At() raise for an absent key (constructed from a message).
template <class K, class V, class MissingKey = std::out_of_range>
class OrderedMap {
public:
    using Traits = OrderedKeyTraits<K>;
    using LookupKey = typename Traits::Lookup;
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
    const value_type& front() const { return _items.front(); }
    const value_type& back() const { return _items.back(); }
    const value_type& at_index(size_t i) const { return _items[i]; }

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

    iterator find(const LookupKey& key) {
        auto i = FindIndex(key);
        return i == npos ? _items.end() : _items.begin() + static_cast<std::ptrdiff_t>(i);
    }
    const_iterator find(const LookupKey& key) const {
        auto i = FindIndex(key);
        return i == npos ? _items.end() : _items.begin() + static_cast<std::ptrdiff_t>(i);
    }
    bool contains(const LookupKey& key) const { return FindIndex(key) != npos; }
    bool Contains(const LookupKey& key) const { return FindIndex(key) != npos; }
    size_t count(const LookupKey& key) const { return contains(key) ? 1 : 0; }

    // The value of a key, or nullptr.
    V* Find(const LookupKey& key) {
        auto i = FindIndex(key);
        return i == npos ? nullptr : &_items[i].second;
    }
    const V* Find(const LookupKey& key) const {
        auto i = FindIndex(key);
        return i == npos ? nullptr : &_items[i].second;
    }

    V& at(const LookupKey& key) {
        if (auto* v = Find(key)) return *v;
        throw MissingKey("OrderedMap::at: key not found");
    }
    const V& at(const LookupKey& key) const {
        if (auto* v = Find(key)) return *v;
        throw MissingKey("OrderedMap::at: key not found");
    }
    // The value of a key; raises MissingKey with `message` (or a generic text) when absent.
    const V& At(const LookupKey& key, const std::string& message = {}) const {
        if (auto* v = Find(key)) return *v;
        throw MissingKey(message.empty() ? std::string("The given key was not present in the dictionary.") : message);
    }

    // The value of a key, added (default-constructed) at the end when absent.
    V& operator[](const K& key) {
        auto i = FindIndex(key);
        if (i != npos) return _items[i].second;
        return Append(key, V{});
    }

    // Adds at the end when the key is new; returns false (and changes nothing) when it is present.
    bool Insert(K key, V value) {
        if (FindIndex(key) != npos) return false;
        Append(std::move(key), std::move(value));
        return true;
    }

    // Replaces the value of a present key in place (it keeps its place), or adds it at the end.
    V& Set(K key, V value) {
        auto i = FindIndex(key);
        if (i != npos) {
            _items[i].second = std::move(value);
            return _items[i].second;
        }
        return Append(std::move(key), std::move(value));
    }
    std::pair<iterator, bool> insert_or_assign(const K& key, V value) {
        auto i = FindIndex(key);
        if (i != npos) {
            _items[i].second = std::move(value);
            return {_items.begin() + static_cast<std::ptrdiff_t>(i), false};
        }
        Append(key, std::move(value));
        return {_items.end() - 1, true};
    }

    bool erase(const LookupKey& key) {
        auto it = _index.find(key);
        if (it == _index.end()) return false;
        const size_t pos = it->second;
        _index.erase(it);
        _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(pos));
        for (auto& [k, i] : _index)
            if (i > pos) --i;
        return true;
    }

    bool operator==(const OrderedMap& other) const { return _items == other._items; }

private:
    static constexpr size_t npos = static_cast<size_t>(-1);
    size_t FindIndex(const LookupKey& key) const {
        auto it = _index.find(key);
        return it == _index.end() ? npos : it->second;
    }
    V& Append(K key, V value) {
        _index.emplace(key, _items.size());
        _items.emplace_back(std::move(key), std::move(value));
        return _items.back().second;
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

}  // namespace engine
