/*
 * Turns JSON descriptions into object trees in two passes. BuildOne walks a description from the
 * top down, creating objects, setting their plain fields at once and noting ids and names, while
 * reference fields are only queued. ResolveRefs then looks the queued references up, so a field
 * may name an object that comes later in the JSON. One BuildContext lives for one Build or
 * BuildAll call and carries ids, names and queue from the first pass to the second. Bad values
 * become lines in the caller's LoadProblems and building goes on with the next key or object.
 */
#include "engine/scene/ObjectJson.h"

#include <nlohmann/json.hpp>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace dl {
namespace {

using json = nlohmann::json;

// A reference field waiting for the second pass. ResolveRefs writes through the component pointer,
// so the component must not be destroyed between the passes. The where text is the finished prefix
// of a problem line, in the form Car/Wheel: Type.field.
struct PendingRef {
  Component* component;
  const FieldInfo* field;
  json value;
  std::string where;
};

struct BuildContext {
  LoadProblems& problems;
  std::vector<std::pair<std::string, GameObject*>> ids;
  std::vector<std::pair<std::string, GameObject*>> names;
  std::vector<PendingRef> refs;
  int depth = 0;  // of the object being built
};

constexpr int kMaxDepth = 64;  // children of children; content never comes near it

// Accepts minN to n numbers and leaves the remaining elements of out alone, so a caller can preset
// defaults: ReadColor passes 4 and 3, and [1, 0, 0] keeps its preset alpha of 1.
bool ReadVec(const json& v, float* out, int n, int minN) {
  if (!v.is_array() || static_cast<int>(v.size()) < minN || static_cast<int>(v.size()) > n) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}

bool ReadColor(const json& v, Color& c) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    unsigned long x = 0;
    try {
      x = std::stoul(s.substr(1), nullptr, 16);
    } catch (...) {
      return false;
    }
    // Six digits carry no alpha, so an opaque one is appended to share the eight-digit layout:
    // "#FF8000" becomes 0xFF8000FF, which gives 1, 128/255 (about 0.5), 0 and alpha 1.
    if (s.size() == 7) x = (x << 8) | 0xFF;
    auto channel = [x](int shift) { return static_cast<float>((x >> shift) & 0xFF) / 255.0f; };
    c = {channel(24), channel(16), channel(8), channel(0)};
    return true;
  }
  float f[4] = {1, 1, 1, 1};
  if (!ReadVec(v, f, 4, 3)) return false;
  c = {f[0], f[1], f[2], f[3]};
  return true;
}

// Writes one JSON value through the field's untyped address. The kind alone selects the cast, so
// it must match the member's real type or the write corrupts memory. False means the value does
// not fit, which ApplyComponent reports.
bool SetPlain(Component& c, const FieldInfo& f, const json& v) {
  void* p = f.address(c);
  try {
    switch (f.kind) {
      case FieldKind::Bool:
        if (!v.is_boolean()) return false;
        *static_cast<bool*>(p) = v.get<bool>();
        return true;
      case FieldKind::Int:
        // The JSON library holds 1.0 as a float, so it is refused here, while Float below takes 3
        // as well as 3.5.
        if (!v.is_number_integer()) return false;
        *static_cast<int*>(p) = v.get<int>();
        return true;
      case FieldKind::Float:
        if (!v.is_number()) return false;
        *static_cast<float*>(p) = v.get<float>();
        return true;
      case FieldKind::String:
        if (!v.is_string()) return false;
        *static_cast<std::string*>(p) = v.get<std::string>();
        return true;
      case FieldKind::Vec2: return ReadVec(v, &(*static_cast<Vec2*>(p))[0], 2, 2);
      case FieldKind::Vec3: return ReadVec(v, &(*static_cast<Vec3*>(p))[0], 3, 3);
      case FieldKind::Color: return ReadColor(v, *static_cast<Color*>(p));
      case FieldKind::FloatList:
        // The whole array is converted before the assignment, so a wrong element, as in [1, "a"],
        // throws, is caught below and leaves the old list in place.
        if (!v.is_array()) return false;
        *static_cast<std::vector<float>*>(p) = v.get<std::vector<float>>();
        return true;
      case FieldKind::IntList:
        if (!v.is_array()) return false;
        *static_cast<std::vector<int>*>(p) = v.get<std::vector<int>>();
        return true;
      case FieldKind::StringList:
        if (!v.is_array()) return false;
        *static_cast<std::vector<std::string>*>(p) = v.get<std::vector<std::string>>();
        return true;
      case FieldKind::Vec3List: {
        if (!v.is_array()) return false;
        auto& out = *static_cast<std::vector<Vec3>*>(p);
        // The JSON list replaces what the field held, for instance from a template copy, instead
        // of adding to it.
        out.clear();
        for (const json& e : v) {
          Vec3 x;
          if (!ReadVec(e, &x[0], 3, 3)) return false;
          out.push_back(x);
        }
        return true;
      }
      case FieldKind::ColorList: {
        if (!v.is_array()) return false;
        auto& out = *static_cast<std::vector<Color>*>(p);
        out.clear();
        for (const json& e : v) {
          Color x;
          if (!ReadColor(e, x)) return false;
          out.push_back(x);
        }
        return true;
      }
      // Reference kinds would end here too, but ApplyComponent queues them and does not pass them
      // in.
      default: return false;
    }
  } catch (const json::exception&) {
    return false;
  }
}

bool IsReference(FieldKind k) {
  return k == FieldKind::Object || k == FieldKind::TransformRef || k == FieldKind::ComponentRef ||
         k == FieldKind::ObjectList || k == FieldKind::ComponentList;
}

void ApplyComponent(GameObject& g, const json& desc, BuildContext& ctx, const std::string& where) {
  if (!desc.is_object() || !desc.contains("type") || !desc["type"].is_string()) {
    ctx.problems.Add(where + ": a component needs a \"type\"");
    return;
  }
  const std::string typeName = desc["type"].get<std::string>();
  const ComponentType* type = ComponentRegistry::Find(typeName);
  if (!type) {
    ctx.problems.Add(where + ": unknown component type \"" + typeName + "\"");
    return;
  }
  // A template copy may already carry this component: overrides apply to it.
  Component* c = nullptr;
  // There is no break, so when the object has several components of this type the last one in its
  // list takes the overrides.
  for (const auto& existing : g.components())
    if (&existing->Type() == type) c = existing.get();
  // With "add" true a further component is created even if the type is already present.
  // OptionalBool appends to the problem lines directly, not through Add, so the file name has to
  // be put in front here.
  const bool add =
      ObjectJson::OptionalBool(desc, "add", false, ctx.problems.file + ": " + where + ": " + typeName, ctx.problems.lines);
  if (!c || add) c = g.AddComponent(*type);
  // The JSON library keeps object keys sorted, so fields are set in alphabetical order, not in the
  // order of the file. A bad key is reported and costs only itself.
  for (auto it = desc.begin(); it != desc.end(); ++it) {
    const std::string& key = it.key();
    if (key == "type" || key == "add") continue;
    if (key == "enabled") {
      if (it->is_boolean()) c->SetEnabled(it->get<bool>());
      else ctx.problems.Add(where + ": " + typeName + ".enabled must be true or false");
      continue;
    }
    const FieldInfo* f = type->Field(key);
    if (!f) {
      ctx.problems.Add(where + ": " + typeName + " has no field \"" + key + "\"");
      continue;
    }
    if (IsReference(f->kind)) {
      ctx.refs.push_back({c, f, *it, where + ": " + typeName + "." + key});
    } else if (!SetPlain(*c, *f, *it)) {
      ctx.problems.Add(where + ": " + typeName + "." + key + " has a value of the wrong kind");
    }
  }
}

// Creates one object and, by recursion, its children. On nullptr the object's own components and
// children are skipped, but its siblings are still built. The path is the parent's place in the
// file, empty for a root, and serves only problem texts: a child "Wheel" of "Car" is reported as
// Car/Wheel.
GameObject* BuildOne(const json& desc, GameObject* parent, Scene* scene, BuildContext& ctx, const std::string& path) {
  if (!desc.is_object()) {
    ctx.problems.Add(path + ": an object must be a JSON object");
    return nullptr;
  }
  const std::string name =
      ObjectJson::OptionalString(desc, "name", "GameObject", ctx.problems.file + ": " + (path.empty() ? "(root)" : path),
                                 ctx.problems.lines);
  const std::string where = path.empty() ? name : path + "/" + name;
  World& world = World::Get();
  GameObject* g = nullptr;
  if (desc.contains("template")) {
    const std::string tpath = desc["template"].is_string() ? desc["template"].get<std::string>() : "";
    GameObject* tpl = tpath.empty() ? nullptr : Resources::LoadTemplate(tpath);
    if (!tpl) {
      ctx.problems.Add(where + ": template \"" + tpath + "\" cannot be loaded");
      return nullptr;
    }
    // From here on the keys act as overrides on the copy, and any "children" are added beside
    // those it brought along.
    g = world.Instantiate(*tpl, parent, false, scene);
  } else if (parent) {
    g = world.CreateChild(*parent, name);
  } else {
    g = world.CreateObject(name, scene);
  }
  // Without the key, name holds the default "GameObject", which would overwrite the name of a
  // template copy.
  if (desc.contains("name")) g->SetName(name);
  if (desc.contains("layer")) {
    const json& l = desc["layer"];
    int layer = -1;
    if (l.is_string()) layer = LayerMask::NameToLayer(l.get<std::string>());
    else if (l.is_number_integer()) layer = l.get<int>();
    // Layers are shift counts for a 32-bit mask, so only 0 to 31 pass. "Car" gives 12; an unknown
    // name, or a value that is neither string nor integer, stays at -1 and the object keeps the
    // layer it had.
    if (layer < 0 || layer >= Layers::Count)
      ctx.problems.Add(where + ": unknown layer " + l.dump());
    else
      g->SetLayer(layer);
  }
  float v[3];
  if (desc.contains("position")) {
    if (ReadVec(desc["position"], v, 3, 3)) g->transform.SetLocalPosition({v[0], v[1], v[2]});
    else ctx.problems.Add(where + ": \"position\" must be [x, y, z]");
  }
  if (desc.contains("rotation")) {
    if (ReadVec(desc["rotation"], v, 3, 3)) g->transform.SetLocalEulerAngles({v[0], v[1], v[2]});
    else ctx.problems.Add(where + ": \"rotation\" must be [x, y, z] degrees");
  }
  if (desc.contains("scale")) {
    if (ReadVec(desc["scale"], v, 3, 3)) g->transform.SetLocalScale({v[0], v[1], v[2]});
    else ctx.problems.Add(where + ": \"scale\" must be [x, y, z]");
  }
  if (desc.contains("id")) {
    if (desc["id"].is_string()) ctx.ids.emplace_back(desc["id"].get<std::string>(), g);
    else ctx.problems.Add(where + ": \"id\" must be a string");
  }
  // Registers the final name, so a renamed template copy is found under its new one. Objects that
  // came inside the copy are not registered, so references in this file cannot reach them.
  ctx.names.emplace_back(g->name(), g);
  if (desc.contains("components")) {
    const json& comps = desc["components"];
    if (!comps.is_array()) ctx.problems.Add(where + ": \"components\" must be a list");
    else
      for (const json& c : comps) ApplyComponent(*g, c, ctx, where);
  }
  if (desc.contains("children")) {
    const json& kids = desc["children"];
    // The count rises before the test: a root's children are at depth 1, those at depth 64 are
    // still built, and a list at 65 is refused. This bounds the recursion.
    if (!kids.is_array()) ctx.problems.Add(where + ": \"children\" must be a list");
    else if (++ctx.depth > kMaxDepth) ctx.problems.Add(where + ": objects are nested more than 64 deep");
    else
      for (const json& k : kids) BuildOne(k, g, nullptr, ctx, where);
    // Also undoes the increment of a refused list; otherwise the objects built afterwards would
    // count as deeper than they are.
    if (kids.is_array()) --ctx.depth;
  }
  // Comes after components and children, so the flag is applied to a finished subtree. Without the
  // key the object keeps the flag it was created with.
  if (desc.contains("active")) {
    g->SetActive(ObjectJson::OptionalBool(desc, "active", true, ctx.problems.file + ": " + where, ctx.problems.lines));
  }
  return g;
}

// All ids are searched before any name, so an object with the id "car" wins over an earlier one
// that is merely named "car". Among duplicates the first built wins, and parents are registered
// before their children.
GameObject* Lookup(const BuildContext& ctx, const std::string& key) {
  for (const auto& [id, g] : ctx.ids)
    if (id == key) return g;
  for (const auto& [n, g] : ctx.names)
    if (n == key) return g;
  return nullptr;
}

void ResolveRefs(BuildContext& ctx) {
  for (PendingRef& r : ctx.refs) {
    const FieldInfo& f = *r.field;
    // True means the value had a legal kind, not that an object was found. A null clears the
    // reference, and an unknown name is reported here and gives nullptr. False is left to the
    // shared message after the switch, so such a value is not reported twice.
    auto resolveObject = [&](const json& v, GameObject*& out) -> bool {
      if (v.is_null()) {
        out = nullptr;
        return true;
      }
      if (!v.is_string()) return false;
      out = Lookup(ctx, v.get<std::string>());
      if (!out) ctx.problems.Add(r.where + ": no object \"" + v.get<std::string>() + "\" in this file");
      return true;
    };
    // Follows the same contract: an object that lacks the component is reported here and still
    // returns true, with out set to nullptr.
    auto resolveComponent = [&](const json& v, Component*& out) -> bool {
      GameObject* g = nullptr;
      if (!resolveObject(v, g)) return false;
      out = g ? f.findComponent(*g) : nullptr;
      if (g && !out)
        ctx.problems.Add(r.where + ": object \"" + g->name() + "\" has no " + f.componentTypeName);
      return true;
    };
    bool ok = true;
    switch (f.kind) {
      case FieldKind::Object: ok = resolveObject(r.value, *static_cast<GameObject**>(f.address(*r.component))); break;
      case FieldKind::TransformRef: {
        GameObject* g = nullptr;
        ok = resolveObject(r.value, g);
        *static_cast<Transform**>(f.address(*r.component)) = g ? &g->transform : nullptr;
        break;
      }
      case FieldKind::ComponentRef: {
        Component* c = nullptr;
        ok = resolveComponent(r.value, c);
        // The concrete pointer type of the field is not known here, so the base pointer goes
        // through setRef instead of being written to the address.
        f.setRef(*r.component, c);
        break;
      }
      case FieldKind::ObjectList: {
        if (!r.value.is_array()) {
          ok = false;
          break;
        }
        auto& out = *static_cast<std::vector<GameObject*>*>(f.address(*r.component));
        out.clear();
        for (const json& e : r.value) {
          GameObject* g = nullptr;
          // After an entry of the wrong kind, ok stays false and later entries are not looked up.
          // Each still gets a slot, null when unresolved, so indexes match the JSON list.
          ok = ok && resolveObject(e, g);
          out.push_back(g);
        }
        break;
      }
      case FieldKind::ComponentList: {
        if (!r.value.is_array()) {
          ok = false;
          break;
        }
        std::vector<Component*> list;
        for (const json& e : r.value) {
          Component* c = nullptr;
          ok = ok && resolveComponent(e, c);
          list.push_back(c);
        }
        f.setList(*r.component, list);
        break;
      }
      default: break;
    }
    if (!ok) ctx.problems.Add(r.where + ": a reference must be an object's id or name");
  }
}

}  // namespace

namespace {

// Shared by the two public readers. The member pointer is the JSON type test that must pass before
// get runs, which keeps get from throwing a type error. It must therefore fit T, as is_string fits
// std::string.
template <class T>
T Optional(const json& obj, const char* key, T fallback, const char* kindName, bool (json::*is)() const noexcept,
           const std::string& where, std::vector<std::string>& problems) {
  if (!obj.is_object()) return fallback;
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  if (!((*it).*is)()) {
    problems.push_back(where + ": \"" + key + "\" must be " + kindName);
    return fallback;
  }
  return it->get<T>();
}

}  // namespace

std::string ObjectJson::OptionalString(const json& obj, const char* key, const std::string& fallback,
                                       const std::string& where, std::vector<std::string>& problems) {
  return Optional<std::string>(obj, key, fallback, "a string", &json::is_string, where, problems);
}

bool ObjectJson::OptionalBool(const json& obj, const char* key, bool fallback, const std::string& where,
                              std::vector<std::string>& problems) {
  return Optional<bool>(obj, key, fallback, "true or false", &json::is_boolean, where, problems);
}

// References resolve only inside this one tree. If the root cannot be built, nothing has been
// queued and the second pass does nothing.
GameObject* ObjectJson::Build(const json& desc, GameObject* parent, Scene* scene, LoadProblems& problems) {
  BuildContext ctx{problems, {}, {}, {}};
  GameObject* g = BuildOne(desc, parent, scene, ctx, "");
  ResolveRefs(ctx);
  return g;
}

// The whole list shares one context, so an object can refer to one in another tree of the list.
// Failed roots are left out of built, so its indexes need not match those of the list.
void ObjectJson::BuildAll(const json& list, GameObject* parent, Scene* scene, LoadProblems& problems,
                          std::vector<GameObject*>* built) {
  BuildContext ctx{problems, {}, {}, {}};
  if (!list.is_array()) {
    problems.Add("\"objects\" must be a list");
    return;
  }
  for (const json& d : list) {
    GameObject* g = BuildOne(d, parent, scene, ctx, "");
    if (g && built) built->push_back(g);
  }
  ResolveRefs(ctx);
}

}  // namespace dl
