#pragma once
// Run-time description of a component class: its name (the registered one, which scenes and
// templates use), how to make one, which per-frame hooks it overrides, and its declared fields.
// Registration by name and field declaration live in Fields.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;
class FieldBase;

enum HookBits : uint8_t { kHookFixedUpdate = 1, kHookUpdate = 2, kHookLateUpdate = 4 };

class ComponentType {
public:
    using Factory = Component* (*)();
    // What is wrong with a component's field values as a whole ("" when nothing is), for checks
    // that no single field can make (T::CheckFields, see Fields.h).
    using FieldCheck = std::string (*)(const Component&);

    const std::string& Name() const { return _name; }
    bool Registered() const { return _registered; }
    // A new default-made component, or nullptr when the class has no default constructor.
    Component* Create() const { return _factory ? _factory() : nullptr; }
    bool CanCreate() const { return _factory != nullptr; }
    uint8_t Hooks() const { return _hooks; }
    const std::vector<FieldBase*>& Fields() const { return _fields; }
    const FieldBase* FindField(std::string_view name) const;
    // "" when the values read into `c` from content fit together, else what does not.
    std::string CheckFields(const Component& c) const { return _check ? _check(c) : std::string(); }

    // The registered type of that name, or nullptr.
    static const ComponentType* Find(std::string_view name);
    // Every registered type, by name.
    static std::vector<const ComponentType*> AllRegistered();

    ComponentType(std::string name, Factory factory, uint8_t hooks) : _name(std::move(name)), _factory(factory), _hooks(hooks) {}
    ComponentType(const ComponentType&) = delete;
    ComponentType& operator=(const ComponentType&) = delete;

    // Registration (Fields.h): gives the type its name in content and takes ownership of a field.
    bool RegisterName(std::string name);
    void AddField(FieldBase* field) { _fields.push_back(field); }
    void SetFieldCheck(FieldCheck check) { _check = check; }

private:
    std::string _name;
    Factory _factory;
    uint8_t _hooks;
    bool _registered = false;
    std::vector<FieldBase*> _fields;
    FieldCheck _check = nullptr;
};

namespace detail {
std::string DemangledName(const std::type_info& info);

// True when T (or a class between it and Component) overrides the hook. An override that cannot be
// named from here (private) counts as one.
#define ROVER_KERNEL_OVERRIDES_(T, Hook)                                                              \
    ([] {                                                                                             \
        if constexpr (requires { &T::Hook; })                                                         \
            return !std::is_same_v<decltype(&T::Hook), void (::engine::Component::*)()>;              \
        else                                                                                          \
            return true;                                                                              \
    }())

template <typename T>
ComponentType* MakeType() {
    uint8_t hooks = 0;
    if (ROVER_KERNEL_OVERRIDES_(T, FixedUpdate)) hooks |= kHookFixedUpdate;
    if (ROVER_KERNEL_OVERRIDES_(T, Update)) hooks |= kHookUpdate;
    if (ROVER_KERNEL_OVERRIDES_(T, LateUpdate)) hooks |= kHookLateUpdate;
    ComponentType::Factory factory = nullptr;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        factory = []() -> Component* { return new T(); };
    return new ComponentType(DemangledName(typeid(T)), factory, hooks);
}

template <typename T>
ComponentType& MutableTypeOf() {
    static ComponentType* const type = MakeType<T>();
    return *type;
}
}  // namespace detail

// The one descriptor of T (made on first use, never freed).
template <typename T>
const ComponentType& TypeOf() { return detail::MutableTypeOf<T>(); }

}  // namespace engine
