#pragma once
// ReactiveCollection<T>: a list that publishes every change with its index.
// Events: add (index, value), remove (index, value), replace (index, old, new), move (old index,
// new index, value), reset (Clear), and the count after each change that alters it.
// An index out of range is logged ("ReactiveCollection.<Method>: index N out of range (count C)")
// and changes nothing.
#include "engine/base/Log.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/reactive/Subject.h"

#include <algorithm>
#include <vector>

namespace engine::rx {

template <typename T>
struct CollectionAddEvent {
    int index;
    T value;
};
template <typename T>
struct CollectionRemoveEvent {
    int index;
    T value;
};
template <typename T>
struct CollectionReplaceEvent {
    int index;
    T oldValue;
    T newValue;
};
template <typename T>
struct CollectionMoveEvent {
    int oldIndex;
    int newIndex;
    T value;
};

template <typename T>
class ReactiveCollection {
public:
    ReactiveCollection() = default;
    explicit ReactiveCollection(std::vector<T> items) : _items(std::move(items)) { _count.SetValue(Count()); }
    ReactiveCollection(const ReactiveCollection&) = delete;
    ReactiveCollection& operator=(const ReactiveCollection&) = delete;

    void Add(T value) { Insert(Count(), std::move(value)); }

    void Insert(int index, T value) {
        if (index < 0 || index > Count()) return OutOfRange("Insert", index);
        _items.insert(_items.begin() + index, value);
        _add.OnNext({index, std::move(value)});
        _count.SetValue(Count());
    }

    void RemoveAt(int index) {
        if (index < 0 || index >= Count()) return OutOfRange("RemoveAt", index);
        T old = std::move(_items[size_t(index)]);
        _items.erase(_items.begin() + index);
        _remove.OnNext({index, std::move(old)});
        _count.SetValue(Count());
    }

    // Removes the first equal item; false when there is none.
    bool Remove(const T& value) {
        int i = IndexOf(value);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }

    // Replaces the item at index (published even when equal).
    void Set(int index, T value) {
        if (index < 0 || index >= Count()) return OutOfRange("Set", index);
        T old = std::move(_items[size_t(index)]);
        _items[size_t(index)] = value;
        _replace.OnNext({index, std::move(old), std::move(value)});
    }

    void Move(int oldIndex, int newIndex) {
        if (oldIndex < 0 || oldIndex >= Count()) return OutOfRange("Move", oldIndex);
        if (newIndex < 0 || newIndex >= Count()) return OutOfRange("Move", newIndex);
        T value = std::move(_items[size_t(oldIndex)]);
        _items.erase(_items.begin() + oldIndex);
        _items.insert(_items.begin() + newIndex, value);
        _move.OnNext({oldIndex, newIndex, std::move(value)});
    }

    // Empties the list with one reset event (no remove events).
    void Clear() {
        const bool changed = !_items.empty();
        _items.clear();
        _reset.OnNext(Unit{});
        if (changed) _count.SetValue(0);
    }

    int Count() const { return static_cast<int>(_items.size()); }
    bool Empty() const { return _items.empty(); }
    const T& operator[](int index) const { return _items[size_t(index)]; }
    const std::vector<T>& Items() const { return _items; }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }
    int IndexOf(const T& value) const {
        auto it = std::find(_items.begin(), _items.end(), value);
        return it == _items.end() ? -1 : static_cast<int>(it - _items.begin());
    }
    bool Contains(const T& value) const { return IndexOf(value) >= 0; }

    Observable<CollectionAddEvent<T>> ObserveAdd() const { return _add.AsObservable(); }
    Observable<CollectionRemoveEvent<T>> ObserveRemove() const { return _remove.AsObservable(); }
    Observable<CollectionReplaceEvent<T>> ObserveReplace() const { return _replace.AsObservable(); }
    Observable<CollectionMoveEvent<T>> ObserveMove() const { return _move.AsObservable(); }
    Observable<Unit> ObserveReset() const { return _reset.AsObservable(); }
    // The count after each change of it; with notifyCurrent, the current count first.
    Observable<int> ObserveCountChanged(bool notifyCurrent = false) const {
        return notifyCurrent ? _count.AsObservable() : _count.AsObservable().Skip(1);
    }

private:
    void OutOfRange(const char* method, int index) const {
        log::Errorf("ReactiveCollection.{}: index {} out of range (count {})", method, index, Count());
    }

    std::vector<T> _items;
    Subject<CollectionAddEvent<T>> _add;
    Subject<CollectionRemoveEvent<T>> _remove;
    Subject<CollectionReplaceEvent<T>> _replace;
    Subject<CollectionMoveEvent<T>> _move;
    Subject<Unit> _reset;
    ReactiveProperty<int> _count{0};
};

}  // namespace engine::rx
