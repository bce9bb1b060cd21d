/*
 * Keeps the enabled RenderSettings in the order they were enabled; current() gives the one at the
 * front, or shared defaults when the list is empty.
 */
#include "platform/RenderSettings.h"

#include <algorithm>

namespace dl {

DL_REGISTER_COMPONENT(RenderSettings);

std::vector<RenderSettings*>& RenderSettings::Live() {
  static std::vector<RenderSettings*> list = [] {
    std::vector<RenderSettings*> v;
    v.reserve(8);
    return v;
  }();
  return list;
}

// Removes this pointer even without an earlier disable, since current() dereferences the front
// entry.
RenderSettings::~RenderSettings() { OnDisable(); }

void RenderSettings::OnEnable() {
  auto& l = Live();
  if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void RenderSettings::OnDisable() {
  auto& l = Live();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

const RenderSettings& RenderSettings::current() {
  // Never attached and never deleted: only its values are read.
  static const RenderSettings* defaults = new RenderSettings();
  const auto& l = Live();
  return l.empty() ? *defaults : *l.front();
}

}  // namespace dl
