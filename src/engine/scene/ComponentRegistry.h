// Component types by name, with the fields that scene and template files set.
// Each component class declares its fields once:
//
//   class Coin : public Behaviour {
//    public:
//     DL_COMPONENT(Coin)
//     float spinSpeed = 180;        // degrees per second
//     GameObject* visual = nullptr; // the visible disc
//     static void DescribeFields(FieldTable<Coin>& t) {
//       t.Add("spinSpeed", &Coin::spinSpeed);
//       t.Add("visual", &Coin::visual);
//     }
//   };
//   // Coin.cpp
//   DL_DEFINE_COMPONENT(Coin);
//
// A library's types join the registry through its explicit list (for the
// game, game/GameComponents.cpp), which also keeps the linker from dropping
// them; a test's or a benchmark's own type uses DL_REGISTER_COMPONENT, which
// registers it as its program starts.
//
// A derived class calls its base's DescribeFields first to inherit fields.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"

namespace dl {

class Component;
class GameObject;
class Transform;

enum class FieldKind {
  Bool, Int, Float, String, Vec2, Vec3, Color,
  Object,     // GameObject*
  TransformRef,  // Transform*
  ComponentRef,  // T* for a component type T
  FloatList, IntList, StringList, Vec3List, ColorList, ObjectList, ComponentList,
};

struct FieldInfo {
  std::string name;
  FieldKind kind;
  std::function<void*(Component&)> address;             // the member inside a component
  // For ComponentRef / ComponentList: typed access with the right casts.
  std::function<Component*(GameObject&)> findComponent;
  std::function<Component*(Component&)> getRef;
  std::function<void(Component&, Component*)> setRef;  // refuses (sets null) a wrong type
  std::function<void(Component&, std::vector<Component*>&)> getList;
  std::function<void(Component&, const std::vector<Component*>&)> setList;
  const char* componentTypeName = "";
};

class ComponentType {
 public:
  std::string name;
  std::function<Component*()> create;
  std::vector<FieldInfo> fields;
  const FieldInfo* Field(std::string_view fieldName) const;
};

class ComponentRegistry {
 public:
  static void Register(ComponentType* type);  // once per type; again is harmless
  template <class... C>
  static void RegisterTypes() {
    (Register(&C::StaticType()), ...);
  }
  static const ComponentType* Find(std::string_view name);
  static const std::vector<ComponentType*>& All();
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using Elem = T;
};

template <class C>
class FieldTable {
 public:
  explicit FieldTable(ComponentType& t) : type_(t) {}

  template <class M, class T>
  void Add(const char* name, T M::*member) {
    static_assert(std::is_base_of_v<M, C>, "the member must belong to the class or a base");
    FieldInfo f;
    f.name = name;
    f.address = [member](Component& c) -> void* { return &(static_cast<M&>(static_cast<C&>(c)).*member); };
    f.kind = KindOf<T>(f);
    if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, GameObject*> && !std::is_same_v<T, Transform*>) {
      using P = std::remove_pointer_t<T>;
      f.getRef = [member](Component& c) -> Component* { return static_cast<M&>(static_cast<C&>(c)).*member; };
      f.setRef = [member](Component& c, Component* v) { static_cast<M&>(static_cast<C&>(c)).*member = dynamic_cast<P*>(v); };
    }
    if constexpr (IsVector<T>::value) {
      using E = typename IsVector<T>::Elem;
      if constexpr (std::is_pointer_v<E> && !std::is_same_v<E, GameObject*>) {
        using P = std::remove_pointer_t<E>;
        f.getList = [member](Component& c, std::vector<Component*>& out) {
          out.clear();
          for (P* p : static_cast<M&>(static_cast<C&>(c)).*member) out.push_back(p);
        };
        f.setList = [member](Component& c, const std::vector<Component*>& in) {
          auto& v = static_cast<M&>(static_cast<C&>(c)).*member;
          v.clear();
          for (Component* p : in) v.push_back(dynamic_cast<P*>(p));
        };
      }
    }
    type_.fields.push_back(std::move(f));
  }

 public:
  template <class T>
  static FieldKind KindOf(FieldInfo& f);
  ComponentType& type_;
};

// =============================================================================
// [SECTION] Field kinds
// =============================================================================


template <class C>
template <class T>
FieldKind FieldTable<C>::KindOf(FieldInfo& f) {
  if constexpr (std::is_same_v<T, bool>) return FieldKind::Bool;
  else if constexpr (std::is_enum_v<T>) {
    static_assert(sizeof(T) == sizeof(int), "enum fields must be int-sized");
    return FieldKind::Int;
  } else if constexpr (std::is_same_v<T, int>) return FieldKind::Int;
  else if constexpr (std::is_same_v<T, float>) return FieldKind::Float;
  else if constexpr (std::is_same_v<T, std::string>) return FieldKind::String;
  else if constexpr (std::is_same_v<T, Vec2>) return FieldKind::Vec2;
  else if constexpr (std::is_same_v<T, Vec3>) return FieldKind::Vec3;
  else if constexpr (std::is_same_v<T, Color>) return FieldKind::Color;
  else if constexpr (std::is_same_v<T, GameObject*>) return FieldKind::Object;
  else if constexpr (std::is_same_v<T, Transform*>) return FieldKind::TransformRef;
  else if constexpr (std::is_pointer_v<T>) {
    using P = std::remove_pointer_t<T>;
    static_assert(std::is_base_of_v<Component, P>, "pointer fields must point to components");
    f.findComponent = [](GameObject& g) -> Component* { return FindOn<P>(g); };
    f.componentTypeName = P::StaticTypeName();
    return FieldKind::ComponentRef;
  } else if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::Elem;
    if constexpr (std::is_same_v<E, float>) return FieldKind::FloatList;
    else if constexpr (std::is_same_v<E, int>) return FieldKind::IntList;
    else if constexpr (std::is_same_v<E, std::string>) return FieldKind::StringList;
    else if constexpr (std::is_same_v<E, Vec3>) return FieldKind::Vec3List;
    else if constexpr (std::is_same_v<E, Color>) return FieldKind::ColorList;
    else if constexpr (std::is_same_v<E, GameObject*>) return FieldKind::ObjectList;
    else {
      static_assert(std::is_pointer_v<E>, "unsupported list field");
      using P = std::remove_pointer_t<E>;
      static_assert(std::is_base_of_v<Component, P>, "list pointer fields must point to components");
      f.findComponent = [](GameObject& g) -> Component* { return FindOn<P>(g); };
      f.componentTypeName = P::StaticTypeName();
      return FieldKind::ComponentList;
    }
  } else {
    static_assert(sizeof(T) == 0, "unsupported field type");
  }
}

// Defined in GameObject.h's world; declared here to keep this header light.
template <class P>
Component* FindOn(GameObject& g);

template <class C>
void DescribeIfAny(FieldTable<C>& t) {
  if constexpr (requires { C::DescribeFields(t); }) C::DescribeFields(t);
}

// Every component class puts this in its body.
#define DL_COMPONENT(Class)                                                  \
 public:                                                                     \
  static const char* StaticTypeName() { return #Class; }                     \
  static ::dl::ComponentType& StaticType();                                  \
  const ::dl::ComponentType& Type() const override { return StaticType(); } \
                                                                             \
 public:

// And this in its .cpp, at namespace scope inside namespace dl: the type's
// description, registered by the library's list.
#define DL_DEFINE_COMPONENT(Class)                                                       \
  ::dl::ComponentType& Class::StaticType() {                                             \
    static ::dl::ComponentType* t = [] {                                                 \
      auto* made = new ::dl::ComponentType();                                            \
      made->name = #Class;                                                               \
      made->create = []() -> ::dl::Component* { return new Class(); };                   \
      ::dl::FieldTable<Class> table(*made);                                              \
      ::dl::DescribeIfAny<Class>(table);                                                 \
      return made;                                                                       \
    }();                                                                                 \
    return *t;                                                                           \
  }                                                                                      \
  static_assert(true)

// The same, registered as the program starts: for a type defined in a test or
// benchmark source (never in a library, whose unused objects the linker drops).
#define DL_REGISTER_COMPONENT(Class)                             \
  DL_DEFINE_COMPONENT(Class);                                    \
  static const bool dl_registered_##Class = [] {                 \
    ::dl::ComponentRegistry::Register(&Class::StaticType());     \
    return true;                                                 \
  }()

}  // namespace dl

#include "engine/scene/GameObject.h"

namespace dl {
template <class P>
Component* FindOn(GameObject& g) {
  return g.GetComponent<P>();
}
}  // namespace dl
