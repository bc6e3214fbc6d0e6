#pragma once
// Binding a sequence of models to a container whose children are the views. The first child is
// the template; children are reused in sibling order, missing views are cloned from the first
// child, surplus ones are hidden. The pool only grows.
//
// CollectionBinder keeps the views of an update-mode list in step with an observable collection
// (add, remove, move, replace, reset) and owns what each connection returned.
#include "engine/kernel/GameObject.h"
#include "engine/reactive/Disposable.h"
#include "engine/reactive/ReactiveCollection.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zelv {

namespace detail {
inline void Activate(engine::GameObject* o) {
    if (!o->ActiveInHierarchy()) o->SetActive(true);
}
}  // namespace detail

class CollectionInstantiator {
public:
    enum class ReactiveModifyState { None = 0, Add = 1, Replace = 2 };

    // count clones of the template under the container, named "<template name><i>", active.
    template <typename T>
    static std::vector<T*> Generate(engine::GameObject* container, const T* templ, int count) {
        std::vector<T*> out;
        for (int i = 0; i < count; ++i) {
            engine::GameObject* clone = engine::Instantiate(templ->GetGameObject(), container, false);
            clone->SetName(templ->GetGameObject()->Name() + std::to_string(i));
            detail::Activate(clone);
            out.push_back(clone->template GetComponent<T>());
        }
        return out;
    }

    // The pooled binding. Throws std::invalid_argument when the container has no child left after
    // the ignore list.
    template <typename TV, typename TM>
    static std::vector<TV*> Update(engine::GameObject* container, const std::vector<TM>& models,
                                   const std::function<void(TV*, const TM&)>& connector = {},
                                   const std::vector<engine::GameObject*>& ignore = {}) {
        std::vector<engine::GameObject*> pool;
        for (engine::GameObject* c : container->Children())
            if (std::find(ignore.begin(), ignore.end(), c) == ignore.end()) pool.push_back(c);
        if (pool.empty())
            throw std::invalid_argument(
                fmt::format("Container {} is empty. Need at least one child element.", container->Name()));
        const size_t m = models.size(), n = pool.size();
        if (m > n) {
            const TV* templ = pool.front()->GetComponent<TV>();
            for (TV* v : Generate<TV>(container, templ, int(m - n))) pool.push_back(v->GetGameObject());
        } else {
            for (size_t i = m; i < n; ++i) pool[i]->SetActive(false);
        }
        std::vector<TV*> views;
        for (size_t i = 0; i < m; ++i) {
            detail::Activate(pool[i]);
            TV* view = pool[i]->GetComponent<TV>();
            if (connector) connector(view, models[i]);
            views.push_back(view);
        }
        return views;
    }

    // Binding to a fixed set of views; throws std::invalid_argument when there are none or too few.
    template <typename TV, typename TM>
    static std::vector<TV*> Update(const std::vector<TV*>& fixViews, const std::vector<TM>& models,
                                   const std::function<void(TV*, const TM&)>& connector = {}) {
        if (fixViews.empty()) throw std::invalid_argument("Container is empty. Need at least one child element.");
        if (fixViews.size() < models.size()) throw std::invalid_argument("Container have small elements. (fixViews)");
        for (size_t i = models.size(); i < fixViews.size(); ++i) fixViews[i]->GetGameObject()->SetActive(false);
        std::vector<TV*> views;
        for (size_t i = 0; i < models.size(); ++i) {
            detail::Activate(fixViews[i]->GetGameObject());
            if (connector) connector(fixViews[i], models[i]);
            views.push_back(fixViews[i]);
        }
        return views;
    }
};

// Update-mode binder over an observable collection. The connector returns what to dispose when
// the pair is unbound.
template <typename TV, typename TM>
class CollectionBinder {
public:
    using Connector = std::function<engine::rx::Disposable(TV*, const TM&)>;
    struct Link {
        TV* View = nullptr;
        TM Model{};
        engine::rx::Disposable Connection;
    };

    CollectionBinder() = default;
    CollectionBinder(const CollectionBinder&) = delete;
    CollectionBinder& operator=(const CollectionBinder&) = delete;
    ~CollectionBinder() {
        if (!_disposed) Dispose();
    }

    void UpdateAndSubscribeReactive(engine::GameObject* container, const engine::rx::ReactiveCollection<TM>& models,
                                    Connector connector) {
        if (container->ChildCount() == 0)
            throw std::invalid_argument(
                fmt::format("Container {} is empty. Need at least one child element.", container->Name()));
        _container = container;
        _connector = std::move(connector);
        const int childCount = container->ChildCount();
        for (const TM& m : models) ReuseAndAddLink(m);
        if (models.Empty()) container->GetChild(0)->SetActive(false);
        for (int i = models.Count(); i < childCount; ++i) container->GetChild(i)->SetActive(false);

        _subs.Add(models.ObserveAdd().Subscribe([this](const engine::rx::CollectionAddEvent<TM>& e) {
            ReuseAndAddLink(e.value);
            // An insert in the middle: bring the new view to its place.
            const int last = int(_links.size()) - 1;
            if (e.index < last) MoveLink(last, e.index);
        }));
        _subs.Add(models.ObserveRemove().Subscribe(
            [this](const engine::rx::CollectionRemoveEvent<TM>& e) { RemoveLinkForUpdate(e.index); }));
        _subs.Add(models.ObserveMove().Subscribe(
            [this](const engine::rx::CollectionMoveEvent<TM>& e) { MoveLink(e.oldIndex, e.newIndex); }));
        _subs.Add(models.ObserveReplace().Subscribe([this](const engine::rx::CollectionReplaceEvent<TM>& e) {
            if (e.index < 0 || e.index >= int(_links.size())) return;
            _state = CollectionInstantiator::ReactiveModifyState::Replace;
            Link& l = _links[size_t(e.index)];
            l.Connection.Dispose();
            l.Model = e.newValue;
            l.Connection = _connector(l.View, l.Model);
            _state = CollectionInstantiator::ReactiveModifyState::None;
        }));
        _subs.Add(models.ObserveReset().Subscribe([this](const engine::rx::Unit&) {
            while (!_links.empty()) RemoveLinkForUpdate(0);
        }));
    }

    const std::vector<Link>& Links() const { return _links; }
    CollectionInstantiator::ReactiveModifyState ModifyState() const { return _state; }

    // Ends every subscription and connection; a second call throws std::logic_error.
    void Dispose() {
        if (_disposed) throw std::logic_error("CollectionBinder: already disposed");
        _disposed = true;
        _subs.Dispose();
        for (Link& l : _links) l.Connection.Dispose();
        _links.clear();
    }

private:
    void ReuseAndAddLink(const TM& model) {
        _state = CollectionInstantiator::ReactiveModifyState::Add;
        engine::GameObject* reuse = nullptr;
        for (int i = 0; i < _container->ChildCount(); ++i) {
            engine::GameObject* c = _container->GetChild(i);
            const bool linked = std::any_of(_links.begin(), _links.end(),
                                            [c](const Link& l) { return l.View->GetGameObject() == c; });
            if (!linked) {
                reuse = c;
                break;
            }
        }
        if (!reuse) {
            reuse = engine::Instantiate(_container->GetChild(0), _container, false);
        }
        // The view goes after the views already bound.
        reuse->SetSiblingIndex(int(_links.size()));
        detail::Activate(reuse);
        TV* view = reuse->GetComponent<TV>();
        reuse->SetName(std::to_string(_links.size()));
        Link l{view, model, {}};
        l.Connection = _connector(view, model);
        _links.push_back(std::move(l));
        _state = CollectionInstantiator::ReactiveModifyState::None;
    }

    void RemoveLinkForUpdate(int index) {
        if (index < 0 || index >= int(_links.size())) return;
        Link l = _links[size_t(index)];
        _links.erase(_links.begin() + index);
        l.Connection.Dispose();
        engine::GameObject* o = l.View->GetGameObject();
        if (_links.empty())
            o->SetActive(false);  // the container keeps its template child
        else
            engine::DestroyImmediate(o);
    }

    void MoveLink(int from, int to) {
        if (from < 0 || to < 0 || from >= int(_links.size()) || to >= int(_links.size())) return;
        Link l = _links[size_t(from)];
        _links.erase(_links.begin() + from);
        _links.insert(_links.begin() + to, l);
        l.View->GetGameObject()->SetSiblingIndex(to);
    }

    engine::GameObject* _container = nullptr;
    Connector _connector;
    std::vector<Link> _links;
    engine::rx::CompositeDisposable _subs;
    CollectionInstantiator::ReactiveModifyState _state = CollectionInstantiator::ReactiveModifyState::None;
    bool _disposed = false;
};

}  // namespace Zelv
