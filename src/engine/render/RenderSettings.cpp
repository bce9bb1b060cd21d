#include "engine/render/RenderSettings.h"

namespace dl {

DL_DEFINE_COMPONENT(RenderSettings);

OrderedLiveList<RenderSettings>& RenderSettings::Live() {
  static OrderedLiveList<RenderSettings> list(8);
  return list;
}

RenderSettings::~RenderSettings() { OnDisable(); }

void RenderSettings::OnEnable() { Live().Add(this); }
void RenderSettings::OnDisable() { Live().Remove(this); }

const RenderSettings& RenderSettings::current() {
  // Never attached and never deleted: only its values are read.
  static const RenderSettings* defaults = new RenderSettings();
  const auto& l = Live().items();
  return l.empty() ? *defaults : *l.front();
}

}  // namespace dl
