/*
 * Translates between layer names and numbers by scanning one small table, so both directions
 * agree.
 */
#include "engine/scene/Layers.h"

namespace dl {
namespace {
struct Named {
  int layer;
  const char* name;
};
constexpr Named kNames[] = {
    {Layers::Default, "Default"},       {1, "TransparentFX"},
    {Layers::IgnoreRaycast, "Ignore Raycast"}, {4, "Water"},
    {Layers::UI, "UI"},                 {Layers::Load, "Load"},
    {Layers::GroundLoad, "GroundLoad"}, {Layers::GroundColl, "GroundColl"},
    {Layers::GroundBuilding, "GroundBuilding"}, {Layers::Car, "Car"},
    {Layers::Coin, "Coin"},
};
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  for (const Named& n : kNames)
    if (name == n.name) return n.layer;
  // Numbers without a table entry, such as 3, cannot be reached by name.
  return -1;
}

const char* LayerMask::LayerToName(int layer) {
  for (const Named& n : kNames)
    if (n.layer == layer) return n.name;
  return "";
}

// Each known name sets the bit of its number: "Default" and "Car" give bits 0 and 12, 0x1001.
uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t m = 0;
  for (auto n : names) {
    const int l = NameToLayer(n);
    if (l >= 0) m |= 1u << l;
  }
  return m;
}

}  // namespace dl
