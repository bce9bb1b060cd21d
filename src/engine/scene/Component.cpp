/*
 * Implements what components share: switching on and off, and copying described fields when a
 * template is instantiated. SetEnabled keeps live_ in step with the hooks it calls. CopyFrom walks
 * the type's field table, copies plain values as they are and sends references through MapObject
 * and MapComponent, so that links inside the copied tree point at the copies.
 */
#include "engine/scene/Component.h"

#include "engine/core/Readouts.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace dl {

Component::~Component() { Readouts::RemoveOwner(this); }

Transform& Component::transform() const { return gameObject_->transform; }

void Component::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  // On an inactive object only the flag is stored, and no hook runs.
  if (!gameObject_ || !gameObject_->activeInHierarchy()) return;
  if (on && !live_) {
    live_ = true;
    OnEnable();
    // OnEnable may itself disable the component, which clears live_; it must not join the update
    // list after that.
    if (live_) OnBecameLive();
  } else if (!on && live_) {
    // Cleared before the hooks, so that a nested SetEnabled(false) cannot deliver OnDisable twice.
    live_ = false;
    OnLeftLive();
    OnDisable();
  }
}

namespace {

template <class T>
void CopyValue(void* dst, const void* src) {
  *static_cast<T*>(dst) = *static_cast<const T*>(src);
}

GameObject* MapObject(GameObject* g, const CloneMap& map) {
  if (!g) return nullptr;
  GameObject* m = map.Map(g);
  // An object outside the copied tree has no counterpart, so the copy keeps pointing at the
  // original.
  return m ? m : g;
}

Component* MapComponent(Component* c, const FieldInfo& f, const CloneMap& map) {
  if (!c) return nullptr;
  GameObject* m = map.Map(&c->gameObject());
  if (!m) return c;
  // The copy of the referenced object holds the same component types in the
  // same order; take the one at the same index.
  const auto& srcComps = c->gameObject().components();
  for (size_t i = 0; i < srcComps.size(); ++i)
    if (srcComps[i].get() == c && i < m->components().size()) return m->components()[i].get();
  // Reached when the index has no match in the copy; falls back to the first component that the
  // field's own type lookup finds.
  return f.findComponent(*m);
}

}  // namespace

void Component::CopyFrom(const Component& src, const CloneMap& map) {
  enabled_ = src.enabled_;
  // The field accessors take a non-const component. The source is only read through them here.
  auto& self = const_cast<Component&>(src);
  // Uses this component's own table on both sides, so src must be of the same type: the accessors
  // cast without checking.
  for (const FieldInfo& f : Type().fields) {
    void* d = f.address(*this);
    const void* s = f.address(self);
    switch (f.kind) {
      case FieldKind::Bool: CopyValue<bool>(d, s); break;
      case FieldKind::Int: CopyValue<int>(d, s); break;
      case FieldKind::Float: CopyValue<float>(d, s); break;
      case FieldKind::String: CopyValue<std::string>(d, s); break;
      case FieldKind::Vec2: CopyValue<Vec2>(d, s); break;
      case FieldKind::Vec3: CopyValue<Vec3>(d, s); break;
      case FieldKind::Color: CopyValue<Color>(d, s); break;
      case FieldKind::FloatList: CopyValue<std::vector<float>>(d, s); break;
      case FieldKind::IntList: CopyValue<std::vector<int>>(d, s); break;
      case FieldKind::StringList: CopyValue<std::vector<std::string>>(d, s); break;
      case FieldKind::Vec3List: CopyValue<std::vector<Vec3>>(d, s); break;
      case FieldKind::ColorList: CopyValue<std::vector<Color>>(d, s); break;
      case FieldKind::Object:
        *static_cast<GameObject**>(d) = MapObject(*static_cast<GameObject* const*>(s), map);
        break;
      case FieldKind::TransformRef: {
        Transform* t = *static_cast<Transform* const*>(s);
        *static_cast<Transform**>(d) = t ? &MapObject(&t->gameObject(), map)->transform : nullptr;
        break;
      }
      case FieldKind::ComponentRef:
        // setRef casts dynamically, so a component of the wrong type is stored as null.
        f.setRef(*this, MapComponent(f.getRef(self), f, map));
        break;
      case FieldKind::ObjectList: {
        auto& dv = *static_cast<std::vector<GameObject*>*>(d);
        const auto& sv = *static_cast<const std::vector<GameObject*>*>(s);
        dv.clear();
        for (GameObject* g : sv) dv.push_back(MapObject(g, map));
        break;
      }
      case FieldKind::ComponentList: {
        // The field is a vector of some derived pointer type, which cannot be viewed as a vector
        // of Component*. It is therefore read into a temporary, remapped in place and written back
        // with casts.
        std::vector<Component*> list;
        f.getList(self, list);
        for (Component*& c : list) c = MapComponent(c, f, map);
        f.setList(*this, list);
        break;
      }
    }
  }
}

}  // namespace dl
