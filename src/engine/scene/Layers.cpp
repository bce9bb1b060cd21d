/*
 * Keeps one process-wide table of 32 layer names, where a name's slot is its layer number and an
 * empty string marks an unnamed layer. Registration adds to the built-in names but does not rename
 * a layer or give one name to two layers, so lookups in both directions stay unambiguous.
 */
#include "engine/scene/Layers.h"

#include <array>
#include <string>

#include "engine/core/Log.h"

namespace dl {
namespace {

std::array<std::string, Layers::Count>& Names() {
  static std::array<std::string, Layers::Count> names = [] {
    std::array<std::string, Layers::Count> n;
    n[Layers::Default] = "Default";
    n[1] = "TransparentFX";
    n[Layers::IgnoreRaycast] = "Ignore Raycast";
    n[4] = "Water";
    n[Layers::UI] = "UI";
    return n;
  }();
  return names;
}

}  // namespace

bool LayerMask::Register(int layer, std::string_view name) {
  if (layer < 0 || layer >= Layers::Count || name.empty()) {
    Log::Error("layers: cannot name layer %d \"%.*s\"", layer, static_cast<int>(name.size()), name.data());
    return false;
  }
  std::string& slot = Names()[static_cast<size_t>(layer)];
  // Both directions are checked before writing: with "UI" on 5, Register(5, "UI") succeeds again,
  // while Register(6, "UI") finds 5 here and fails.
  const int other = NameToLayer(name);
  const int n = static_cast<int>(name.size());
  if (!slot.empty() && slot != name) {
    Log::Error("layers: layer %d is already \"%s\"; not renamed \"%.*s\"", layer, slot.c_str(), n, name.data());
    return false;
  }
  if (other >= 0 && other != layer) {
    Log::Error("layers: \"%.*s\" is already layer %d; not given to layer %d", n, name.data(), other, layer);
    return false;
  }
  slot = name;
  return true;
}

int LayerMask::NameToLayer(std::string_view name) {
  const auto& names = Names();
  for (size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty() && names[i] == name) return static_cast<int>(i);
  return -1;
}

const char* LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= Layers::Count) return "";
  return Names()[static_cast<size_t>(layer)].c_str();
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t m = 0;
  for (auto n : names) {
    const int l = NameToLayer(n);
    // Bits combine by layer number: "Default" and "UI" give 1 | 32 = 33.
    if (l >= 0) m |= 1u << l;
  }
  return m;
}

}  // namespace dl
