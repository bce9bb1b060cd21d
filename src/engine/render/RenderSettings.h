// The light and air of a scene: the sun, the ambient light and the distance
// fog. A scene places one RenderSettings object per look (dusk city, canyon,
// neon night, lobby); the Renderer reads the first live one, or the defaults.
#pragma once

#include <vector>

#include "engine/core/LiveList.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

class RenderSettings : public Component {
 public:
  DL_COMPONENT(RenderSettings)
  ~RenderSettings() override;

  Vec3 sunDirection{0.35f, -0.75f, 0.55f};        // the way the sunlight travels (world; normalised on use)
  // The unit vector toward the sun (straight up for a zero direction).
  Vec3 sunTo() const {
    const float len = glm::length(sunDirection);
    return len > 1e-6f ? -sunDirection / len : Vec3(0, 1, 0);
  }
  Color sunColor{1.0f, 0.95f, 0.85f, 1.0f};       // added on faces turned to the sun
  Color ambientColor{0.42f, 0.45f, 0.55f, 1.0f};  // light on every face (a little more on upward ones)
  bool fogFollowsCamera = true;                   // fog colour := the camera's horizon or solid colour
  Color fogColor{0.85f, 0.9f, 0.95f, 1.0f};       // used when fogFollowsCamera is false
  float fogStart = 60.0f;                         // world units ahead of the camera (view depth): fog begins
  float fogEnd = 220.0f;                          // fully fogged; fogEnd <= fogStart turns fog off

  static void DescribeFields(FieldTable<RenderSettings>& t) {
    t.Add("sunDirection", &RenderSettings::sunDirection);
    t.Add("sunColor", &RenderSettings::sunColor);
    t.Add("ambientColor", &RenderSettings::ambientColor);
    t.Add("fogFollowsCamera", &RenderSettings::fogFollowsCamera);
    t.Add("fogColor", &RenderSettings::fogColor);
    t.Add("fogStart", &RenderSettings::fogStart);
    t.Add("fogEnd", &RenderSettings::fogEnd);
  }

  // The first live settings, else the built-in defaults.
  static const RenderSettings& current();

  void OnEnable() override;
  void OnDisable() override;

 private:
  static OrderedLiveList<RenderSettings>& Live();
};

}  // namespace dl
