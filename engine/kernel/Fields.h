#pragma once
// Component registration by name and declared fields: what scenes and templates can set, and what
// Instantiate copies.
//
//   class Wheel : public engine::Component {
//   public:
//       float radius = 0.5f;
//       engine::Ref<engine::GameObject> hub;
//       static void DeclareFields(engine::Fields<Wheel>& f) {
//           f.Add("radius", &Wheel::radius).Add("hub", &Wheel::hub);
//       }
//   };
//   ROVER_REGISTER_COMPONENT(Wheel)            // in a .cpp, at namespace scope; or
//   engine::RegisterComponent<Wheel>("Wheel");  // explicitly at start-up
//
// Static registrations in a static library only run when the linker keeps their object file; a
// library whose components are only named by content should also register them from a function
// that the program calls.
//
// Field types: bool, integers, float, double, std::string, enums (by number, or by name for
// ROVER_NAMED_ENUM enums), Vector2/3/4, Quaternion (z degrees, [x, y, z] degrees, or x y z w), any
// colour with r g b a members ("#RRGGBB", "#RRGGBBAA", or numbers: 0..1 for float members, 0..255
// for byte members), std::vector of any of these, Ref<T> (a path, see Template.h), TemplateRef
// (an address), and any other type nlohmann-json can read (plain records with from_json).
// Specialise engine::FieldCodec<T> for further types. Numbers out of the field's range are load
// errors (a float beyond float's range too). A component whose values must also fit together
// declares
//       static std::string CheckFields(const Wheel& w);  // "" when they do, else what is wrong
// which runs after a scene or template has set its fields: an answer is a load error naming the file.
#include "engine/base/EnumNames.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/ComponentType.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/kernel/Template.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// Collects the errors and the references met while field values are read.
class FieldReader {
public:
    using Assign = bool (*)(void* slot, Object* target, std::string& error);
    struct PendingReference {
        std::string path;
        void* slot;
        Assign assign;
        std::string where;
    };

    // Records the first failure of the current value.
    void Fail(std::string detail) {
        if (error.empty()) error = std::move(detail);
    }
    void AddReference(std::string path, void* slot, Assign assign) {
        references.push_back({std::move(path), slot, assign, where});
    }
    static std::string Got(const nlohmann::json& j) { return std::string("got ") + j.type_name(); }

    std::string error;
    std::string where;  // "Type.field", for reference errors
    std::vector<PendingReference> references;
};

// Maps objects of a copied tree to their copies (everything else maps to itself).
class FieldRemap {
public:
    virtual ~FieldRemap() = default;
    virtual Object* Map(Object* original) const = 0;
};

template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct IsRefVector : std::false_type {};
template <typename T, typename A>
struct IsRefVector<std::vector<Ref<T>, A>> : std::true_type {};

namespace detail {
template <typename T>
concept NamedEnum = std::is_enum_v<T> && requires { EnumTableOf(T{}); };
template <typename T>
concept ColorLike = requires(T c) { c.r; c.g; c.b; c.a; };
bool ReadFloat(const nlohmann::json& j, float& out, FieldReader& r);  // finite, within float
bool ReadFloats(const nlohmann::json& j, float* out, int minCount, int maxCount, const char* names, FieldReader& r);
bool ReadColor(const nlohmann::json& j, double out[4], bool bytes, FieldReader& r);
bool ReadQuaternion(const nlohmann::json& j, Quaternion& q, FieldReader& r);

template <typename X>
bool AssignRef(void* slot, Object* target, std::string& error) {
    auto& ref = *static_cast<Ref<X>*>(slot);
    auto* go = dynamic_cast<GameObject*>(target);
    if constexpr (std::is_same_v<X, GameObject>) {
        if (!go) { error = "expects an object, not a component"; return false; }
        ref = go;
    } else if constexpr (std::is_same_v<X, Transform>) {
        if (!go) { error = "expects an object, not a component"; return false; }
        ref = go->GetTransform();
    } else {
        X* c = go ? go->GetComponent<X>() : dynamic_cast<X*>(target);
        if (!c) {
            error = go ? "object has no " + detail::DemangledName(typeid(X)) : "component is not a " + detail::DemangledName(typeid(X));
            return false;
        }
        ref = c;
    }
    return true;
}
}  // namespace detail

template <typename T>
struct FieldCodec {
    static bool Read(T& v, const nlohmann::json& j, FieldReader& r) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!j.is_boolean()) return r.Fail("expected bool, " + r.Got(j)), false;
            v = j.get<bool>();
        } else if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) return r.Fail("expected integer, " + r.Got(j)), false;
            if (j.is_number_unsigned()) {
                auto u = j.get<uint64_t>();
                if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return r.Fail("integer out of range"), false;
                v = static_cast<T>(u);
            } else {
                auto s = j.get<int64_t>();
                if (s < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                    (s > 0 && static_cast<uint64_t>(s) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
                    return r.Fail("integer out of range"), false;
                v = static_cast<T>(s);
            }
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!j.is_number()) return r.Fail("expected number, " + r.Got(j)), false;
            const double d = j.get<double>();
            if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
                return r.Fail("number out of range"), false;
            v = static_cast<T>(d);
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!j.is_string()) return r.Fail("expected string, " + r.Got(j)), false;
            v = j.get<std::string>();
        } else if constexpr (std::is_enum_v<T>) {
            if (j.is_number_integer()) {
                using U = std::underlying_type_t<T>;
                const bool fits = j.is_number_unsigned() ? std::in_range<U>(j.get<uint64_t>()) : std::in_range<U>(j.get<int64_t>());
                if (!fits) return r.Fail("enum number out of range"), false;
                v = static_cast<T>(static_cast<U>(j.get<int64_t>()));
            } else if constexpr (detail::NamedEnum<T>) {
                if (!j.is_string()) return r.Fail("expected enum name or number, " + r.Got(j)), false;
                auto parsed = EnumParse<T>(j.get<std::string>());
                if (!parsed) return r.Fail("unknown enum name \"" + j.get<std::string>() + "\""), false;
                v = *parsed;
            } else {
                return r.Fail("expected enum number, " + r.Got(j)), false;
            }
        } else if constexpr (std::is_same_v<T, Vector2>) {
            return detail::ReadFloats(j, &v.x, 2, 2, "xy", r);
        } else if constexpr (std::is_same_v<T, Vector3>) {
            v.z = 0;
            return detail::ReadFloats(j, &v.x, 2, 3, "xyz", r);
        } else if constexpr (std::is_same_v<T, Vector4>) {
            return detail::ReadFloats(j, &v.x, 4, 4, "xyzw", r);
        } else if constexpr (std::is_same_v<T, Quaternion>) {
            return detail::ReadQuaternion(j, v, r);
        } else if constexpr (detail::ColorLike<T>) {
            using C = std::remove_cvref_t<decltype(v.r)>;
            double c[4];
            if (!detail::ReadColor(j, c, std::is_integral_v<C>, r)) return false;
            v.r = static_cast<C>(c[0]), v.g = static_cast<C>(c[1]), v.b = static_cast<C>(c[2]), v.a = static_cast<C>(c[3]);
        } else if constexpr (IsVector<T>::value) {
            using E = typename T::value_type;
            if (!j.is_array()) return r.Fail("expected list, " + r.Got(j)), false;
            T out(j.size());
            for (size_t i = 0; i < j.size(); ++i) {
                bool ok;
                if constexpr (IsRef<E>::value) {
                    ok = FieldCodec<E>::Read(out[i], j[i], r);  // the reference is recorded at the element
                } else {
                    E element{};
                    ok = FieldCodec<E>::Read(element, j[i], r);
                    out[i] = std::move(element);
                }
                if (!ok) {
                    r.error = "[" + std::to_string(i) + "]: " + r.error;
                    r.references.clear();  // element slots of `out` are gone; the load fails anyway
                    return false;
                }
            }
            // References point into the elements: move the storage, then fix the recorded slots.
            auto* oldBase = out.data();
            v = std::move(out);
            if constexpr (IsRef<E>::value) {
                for (auto& ref : r.references) {
                    auto* p = static_cast<E*>(ref.slot);
                    if (p >= oldBase && p < oldBase + v.size()) ref.slot = v.data() + (p - oldBase);
                }
            }
        } else if constexpr (IsRef<T>::value) {
            using X = typename T::element_type;
            v.Reset();
            if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) return true;
            if (!j.is_string()) return r.Fail("expected reference path, " + r.Got(j)), false;
            r.AddReference(j.get<std::string>(), &v, &detail::AssignRef<X>);
        } else if constexpr (std::is_same_v<T, TemplateRef>) {
            if (j.is_null()) { v = TemplateRef(); return true; }
            if (!j.is_string()) return r.Fail("expected template address, " + r.Got(j)), false;
            v = TemplateRef(j.get<std::string>());
        } else {
            try {
                v = j.get<T>();
            } catch (const std::exception& e) {
                return r.Fail(e.what()), false;
            }
        }
        return true;
    }

    static void Copy(const T& src, T& dst, const FieldRemap& remap) {
        if constexpr (IsRef<T>::value) {
            using X = typename T::element_type;
            Object* o = remap.Map(src.Base().GetObject());
            dst = o ? Ref<X>(RefTraits<X>::FromObject(o)) : Ref<X>();
        } else if constexpr (IsRefVector<T>::value) {
            dst.resize(src.size());
            for (size_t i = 0; i < src.size(); ++i) FieldCodec<typename T::value_type>::Copy(src[i], dst[i], remap);
        } else {
            dst = src;
        }
    }
};

class FieldBase {
public:
    explicit FieldBase(std::string name) : _name(std::move(name)) {}
    virtual ~FieldBase() = default;
    const std::string& Name() const { return _name; }
    virtual bool Read(Component& c, const nlohmann::json& j, FieldReader& r) const = 0;
    virtual void Copy(const Component& src, Component& dst, const FieldRemap& remap) const = 0;

private:
    std::string _name;
};

template <typename C, typename M>
class MemberField final : public FieldBase {
public:
    MemberField(std::string name, M C::*member) : FieldBase(std::move(name)), _member(member) {}
    bool Read(Component& c, const nlohmann::json& j, FieldReader& r) const override {
        return FieldCodec<M>::Read(static_cast<C&>(c).*_member, j, r);
    }
    void Copy(const Component& src, Component& dst, const FieldRemap& remap) const override {
        FieldCodec<M>::Copy(static_cast<const C&>(src).*_member, static_cast<C&>(dst).*_member, remap);
    }

private:
    M C::*_member;
};

template <typename T>
class Fields {
public:
    explicit Fields(ComponentType& type) : _type(type) {}
    // A field by name and member pointer (members of base classes too).
    template <typename M, typename C>
    Fields& Add(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "member of another class");
        _type.AddField(new MemberField<C, M>(std::move(name), member));
        return *this;
    }
    // The fields a base class declares in its own DeclareFields.
    template <typename B>
    Fields& Include() {
        Fields<B> base(_type);
        B::DeclareFields(base);
        return *this;
    }

private:
    ComponentType& _type;
};

namespace detail {
template <typename X>
void CallDeclareFields(void (*declare)(Fields<X>&), ComponentType& type) {
    Fields<X> f(type);
    declare(f);
}
bool BeginRegistration(ComponentType& type, const std::string& name);  // false: already declared
// T::CheckFields, when T declares one, checks what content sets.
template <typename T>
void SetFieldCheckOf(ComponentType& type) {
    if constexpr (requires(const T& t) { { T::CheckFields(t) } -> std::convertible_to<std::string>; })
        type.SetFieldCheck([](const Component& c) -> std::string { return T::CheckFields(static_cast<const T&>(c)); });
}
}  // namespace detail

// Gives T its content name and declares its fields (T::DeclareFields when it has one).
// Registering the same type again under the same name does nothing.
template <typename T>
bool RegisterComponent(std::string name) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto& type = detail::MutableTypeOf<T>();
    if (!detail::BeginRegistration(type, name)) return type.Registered() && type.Name() == name;
    if constexpr (requires { &T::DeclareFields; }) detail::CallDeclareFields(&T::DeclareFields, type);
    detail::SetFieldCheckOf<T>(type);
    return true;
}
// Same, with the fields declared by declare(Fields<T>&).
template <typename T, typename F>
bool RegisterComponent(std::string name, F&& declare) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto& type = detail::MutableTypeOf<T>();
    if (!detail::BeginRegistration(type, name)) return type.Registered() && type.Name() == name;
    Fields<T> f(type);
    declare(f);
    detail::SetFieldCheckOf<T>(type);
    return true;
}

}  // namespace engine

#define ROVER_KERNEL_CONCAT2_(a, b) a##b
#define ROVER_KERNEL_CONCAT_(a, b) ROVER_KERNEL_CONCAT2_(a, b)
#define ROVER_REGISTER_COMPONENT_AS(Type, Name) \
    static const bool ROVER_KERNEL_CONCAT_(rover_component_registered_, __LINE__) = ::engine::RegisterComponent<Type>(Name);
#define ROVER_REGISTER_COMPONENT(Type) ROVER_REGISTER_COMPONENT_AS(Type, #Type)
