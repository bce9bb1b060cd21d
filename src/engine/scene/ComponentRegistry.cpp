/*
 * Keeps the process-wide list of component types and looks up types and their fields by linear
 * search on the name.
 */
#include "engine/scene/ComponentRegistry.h"

#include <algorithm>

namespace dl {
namespace {
std::vector<ComponentType*>& Types() {
  // Built on first use, because DL_REGISTER_COMPONENT registers during static initialisation, when
  // a namespace-scope vector might not exist yet.
  static std::vector<ComponentType*> types;
  return types;
}
}  // namespace

const FieldInfo* ComponentType::Field(std::string_view fieldName) const {
  for (const FieldInfo& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

void ComponentRegistry::Register(ComponentType* type) {
  auto& t = Types();
  if (std::find(t.begin(), t.end(), type) == t.end()) t.push_back(type);
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  for (ComponentType* t : Types())
    if (t->name == name) return t;
  return nullptr;
}

const std::vector<ComponentType*>& ComponentRegistry::All() { return Types(); }

}  // namespace dl
