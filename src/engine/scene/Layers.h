// Physics and render layers by name. Layer numbers index a 32-bit mask. The
// engine names its own few; the game registers its layers at start-up, before
// any scene or template is read (scene files name layers).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace dl {

namespace Layers {
constexpr int Default = 0;
constexpr int IgnoreRaycast = 2;
constexpr int UI = 5;
constexpr int Count = 32;
}  // namespace Layers

class LayerMask {
 public:
  // Names `layer` (0..31). True when it now has that name; false, with an
  // error line, for a number out of range or one named otherwise already.
  static bool Register(int layer, std::string_view name);
  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  static const char* LayerToName(int layer);  // "" when unnamed
  // Mask of the named layers (unknown names are ignored).
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
  static constexpr uint32_t Of(int layer) { return 1u << layer; }
  static constexpr uint32_t kAll = 0xFFFFFFFFu;
};

}  // namespace dl
