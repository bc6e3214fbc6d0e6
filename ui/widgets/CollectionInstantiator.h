#pragma once
// Binding a sequence of models to a container whose children are the views. The first child is
// the template; children are reused in sibling order, missing views are cloned from the first
// child, surplus ones are hidden. The pool only grows.
//
// CollectionBinder keeps the views of a list in step with an observable collection or dictionary
// (add, remove, move, replace, reset) and owns what each connection returned: in update mode it
// reuses the container's children, in append mode it clones a template for each model.
#include "engine/kernel/GameObject.h"
#include "engine/reactive/Disposable.h"
#include "engine/reactive/ReactiveCollection.h"
#include "engine/reactive/ReactiveDictionary.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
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
    // One clone of the template per model, then the connector with (view i, model i) in order.
    template <typename TV, typename TM>
    static std::vector<TV*> Append(engine::GameObject* container, const TV* templ, const std::vector<TM>& models,
                                   const std::function<void(TV*, const TM&)>& connector) {
        std::vector<TV*> views = Generate<TV>(container, templ, int(models.size()));
        if (connector)
            for (size_t i = 0; i < models.size(); ++i) connector(views[i], models[i]);
        return views;
    }

    // Hides every child already in the container, then clones for each model the template the
    // selector picks ("<template name><i>", active) and connects (model, view).
    template <typename TV, typename TM>
    static std::vector<TV*> GenerateFromSelector(engine::GameObject* container, const std::vector<TM>& models,
                                                 const std::function<const TV*(const TM&)>& selector,
                                                 const std::function<void(const TM&, TV*)>& connector) {
        for (engine::GameObject* c : container->Children()) c->SetActive(false);
        std::vector<TV*> views;
        for (size_t i = 0; i < models.size(); ++i) {
            const TV* templ = selector(models[i]);
            if (!templ) throw std::invalid_argument(fmt::format("GenerateFromSelector: no template for model {}", i));
            engine::GameObject* clone = engine::Instantiate(templ->GetGameObject(), container, false);
            clone->SetName(templ->GetGameObject()->Name() + std::to_string(i));
            detail::Activate(clone);
            TV* view = clone->template GetComponent<TV>();
            if (connector) connector(models[i], view);
            views.push_back(view);
        }
        return views;
    }

    template <typename TV, typename TM>
    static std::vector<TV*> Update(engine::GameObject* container, const std::vector<TM>& models,
                                   const std::function<void(TV*, const TM&)>& connector = {},
                                   const std::vector<engine::GameObject*>& ignoreChilds = {}) {
        std::vector<engine::GameObject*> pool;
        for (engine::GameObject* c : container->Children())
            if (std::find(ignoreChilds.begin(), ignoreChilds.end(), c) == ignoreChilds.end()) pool.push_back(c);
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
        engine::rx::Disposable _disposableObject;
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
        _subs.Add(models.ObserveReplace().Subscribe(
            [this](const engine::rx::CollectionReplaceEvent<TM>& e) { ReplaceLink(e.index, e.newValue); }));
        _subs.Add(models.ObserveReset().Subscribe([this](const engine::rx::Unit&) {
            while (!_links.empty()) RemoveLinkForUpdate(0);
        }));
    }

    // Append mode: a clone of the template for every model now and for each one added later.
    void Append(engine::GameObject* container, const TV* templ, const std::vector<TM>& models, Connector connector) {
        _container = container, _template = templ, _connector = std::move(connector);
        for (const TM& m : models) CreateAndAddLink(m);
    }

    void AppendAndSubscribeReactive(engine::GameObject* container, const TV* templ,
                                    const engine::rx::ReactiveCollection<TM>& models, Connector connector) {
        _container = container, _template = templ, _connector = std::move(connector);
        for (const TM& m : models) CreateAndAddLink(m);
        _subs.Add(models.ObserveAdd().Subscribe([this](const engine::rx::CollectionAddEvent<TM>& e) {
            CreateAndAddLink(e.value);
            const int last = int(_links.size()) - 1;
            if (e.index < last) MoveLink(last, e.index);
        }));
        _subs.Add(models.ObserveRemove().Subscribe(
            [this](const engine::rx::CollectionRemoveEvent<TM>& e) { RemoveLink(e.index); }));
        _subs.Add(models.ObserveMove().Subscribe(
            [this](const engine::rx::CollectionMoveEvent<TM>& e) { MoveLink(e.oldIndex, e.newIndex); }));
        _subs.Add(models.ObserveReplace().Subscribe(
            [this](const engine::rx::CollectionReplaceEvent<TM>& e) { ReplaceLink(e.index, e.newValue); }));
        _subs.Add(models.ObserveReset().Subscribe([this](const engine::rx::Unit&) {
            while (!_links.empty()) RemoveLink(0);
        }));
    }

    // Append mode over a dictionary: the views follow its order at the start; keys added later go
    // to the end.
    void AppendAndSubscribeReactive(engine::GameObject* container, const TV* templ,
                                    const engine::rx::ReactiveDictionary<std::string, TM>& models, Connector connector) {
        _container = container, _template = templ, _connector = std::move(connector);
        _keyIndex.clear();
        for (const auto& [key, model] : models) {
            _keyIndex[key] = int(_links.size());
            CreateAndAddLink(model);
        }
        _subs.Add(models.ObserveAdd().Subscribe([this](const engine::rx::DictionaryAddEvent<std::string, TM>& e) {
            _keyIndex[e.key] = int(_keyIndex.size());
            CreateAndAddLink(e.value);
        }));
        _subs.Add(models.ObserveRemove().Subscribe([this](const engine::rx::DictionaryRemoveEvent<std::string, TM>& e) {
            auto it = _keyIndex.find(e.key);
            if (it == _keyIndex.end()) return;
            const int index = it->second;
            _keyIndex.erase(it);
            RemoveLink(index);
            for (auto& [k, i] : _keyIndex)
                if (i > index) --i;
        }));
        _subs.Add(models.ObserveReplace().Subscribe([this](const engine::rx::DictionaryReplaceEvent<std::string, TM>& e) {
            if (auto it = _keyIndex.find(e.key); it != _keyIndex.end()) ReplaceLink(it->second, e.newValue);
        }));
        _subs.Add(models.ObserveReset().Subscribe([this](const engine::rx::Unit&) {
            _keyIndex.clear();
            while (!_links.empty()) RemoveLink(0);
        }));
    }

    // A new view cloned from the template (named by its index, active) bound to the model.
    void CreateAndAddLink(const TM& model) {
        if (!_template) throw std::logic_error("CollectionBinder: no template to clone");
        engine::GameObject* clone = engine::Instantiate(_template->GetGameObject(), _container, false);
        clone->SetName(std::to_string(_links.size()));
        detail::Activate(clone);
        TV* view = clone->template GetComponent<TV>();
        Link l{view, model, {}};
        l._disposableObject = _connector(view, model);
        _links.push_back(std::move(l));
    }

    // Unbinds the link at index and destroys its view.
    void RemoveLink(int index) {
        if (index < 0 || index >= int(_links.size())) return;
        Link l = _links[size_t(index)];
        _links.erase(_links.begin() + index);
        l._disposableObject.Dispose();
        engine::DestroyImmediate(l.View->GetGameObject());
    }

    // Ends the subscriptions and unbinds every link; the binder can be used again.
    void Clear() {
        _subs.Clear();
        for (Link& l : _links) l._disposableObject.Dispose();
        _links.clear();
        _keyIndex.clear();
    }

    const std::vector<Link>& Links() const { return _links; }
    CollectionInstantiator::ReactiveModifyState ModifyState() const { return _modifyState; }

    // Ends every subscription and connection; a second call throws std::logic_error.
    void Dispose() {
        if (_disposed) throw std::logic_error("CollectionBinder: already disposed");
        _disposed = true;
        _subs.Dispose();
        for (Link& l : _links) l._disposableObject.Dispose();
        _links.clear();
    }

private:
    void ReuseAndAddLink(const TM& model) {
        _modifyState = CollectionInstantiator::ReactiveModifyState::Add;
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
        l._disposableObject = _connector(view, model);
        _links.push_back(std::move(l));
        _modifyState = CollectionInstantiator::ReactiveModifyState::None;
    }

    void RemoveLinkForUpdate(int index) {
        if (index < 0 || index >= int(_links.size())) return;
        Link l = _links[size_t(index)];
        _links.erase(_links.begin() + index);
        l._disposableObject.Dispose();
        engine::GameObject* o = l.View->GetGameObject();
        if (_links.empty())
            o->SetActive(false);  // the container keeps its template child
        else
            engine::DestroyImmediate(o);
    }

    void ReplaceLink(int index, const TM& model) {
        if (index < 0 || index >= int(_links.size())) return;
        _modifyState = CollectionInstantiator::ReactiveModifyState::Replace;
        Link& l = _links[size_t(index)];
        l._disposableObject.Dispose();
        l.Model = model;
        l._disposableObject = _connector(l.View, l.Model);
        _modifyState = CollectionInstantiator::ReactiveModifyState::None;
    }

    void MoveLink(int from, int to) {
        if (from < 0 || to < 0 || from >= int(_links.size()) || to >= int(_links.size())) return;
        Link l = _links[size_t(from)];
        _links.erase(_links.begin() + from);
        _links.insert(_links.begin() + to, l);
        l.View->GetGameObject()->SetSiblingIndex(to);
    }

    engine::GameObject* _container = nullptr;
    const TV* _template = nullptr;  // append mode
    std::map<std::string, int> _keyIndex;  // append mode over a dictionary: each key's link
    Connector _connector;
    std::vector<Link> _links;
    engine::rx::CompositeDisposable _subs;
    CollectionInstantiator::ReactiveModifyState _modifyState = CollectionInstantiator::ReactiveModifyState::None;
    bool _disposed = false;
};

}  // namespace Zelv
