// The sky half of a road set's look: the gradient the camera clears to. It
// sits beside a RenderSettings (sun, ambient, fog) on one of scene "D"'s look
// objects, which stay inactive; LookFader reads both and fades between them.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

class SkyLook : public Component {
  DL_COMPONENT(SkyLook)

 public:
  Color skyTop{0.35f, 0.55f, 0.85f, 1.0f};      // the gradient at the zenith
  Color skyHorizon{0.85f, 0.9f, 0.95f, 1.0f};   // at and below the horizon (the fog follows it)

  static void DescribeFields(FieldTable<SkyLook>& t) {
    t.Add("skyTop", &SkyLook::skyTop);
    t.Add("skyHorizon", &SkyLook::skyHorizon);
  }
};

}  // namespace dl
