// Physics and render layers by name. Layer numbers index a 32-bit mask.
#pragma once

#include <cstdint>
#include <string_view>

namespace dl {

namespace Layers {
constexpr int Default = 0;
constexpr int IgnoreRaycast = 2;
constexpr int UI = 5;
constexpr int Load = 8;            // the road surface
constexpr int GroundLoad = 9;      // shoulders: solid, but off the road
constexpr int GroundColl = 10;     // the catch volume below the road
constexpr int GroundBuilding = 11; // roadside buildings
constexpr int Car = 12;
constexpr int Coin = 13;
constexpr int Count = 32;
}  // namespace Layers

class LayerMask {
 public:
  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  static const char* LayerToName(int layer);  // "" when unnamed
  // Mask of the named layers (unknown names are ignored).
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
  static constexpr uint32_t Of(int layer) { return 1u << layer; }
  static constexpr uint32_t kAll = 0xFFFFFFFFu;
};

}  // namespace dl
