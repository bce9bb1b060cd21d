// A camera: perspective projection and how the frame is cleared (a sky
// gradient or a solid colour). The Renderer draws with Camera::main(); the
// camera rig sets the field of view and the clear mode during a run.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/LiveList.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

enum class CameraClearFlags : int {
  Skybox = 0,      // the sky gradient from skyHorizon to skyTop
  SolidColor = 1,  // backgroundColor
};

class Camera : public Component {
 public:
  DL_COMPONENT(Camera)
  ~Camera() override;

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;      // world units
  float farClip = 1000.0f;    // world units
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.1f, 0.05f, 0.2f, 1.0f};  // solid-colour clear
  Color skyTop{0.35f, 0.55f, 0.85f, 1.0f};         // sky gradient at the zenith
  Color skyHorizon{0.85f, 0.9f, 0.95f, 1.0f};      // at and below the horizon (fog matches it)
  int cullingMask = -1;                            // layers drawn (bit per layer; -1 all)

  static void DescribeFields(FieldTable<Camera>& t) {
    t.Add("fieldOfView", &Camera::fieldOfView);
    t.Add("nearClip", &Camera::nearClip);
    t.Add("farClip", &Camera::farClip);
    t.Add("clearFlags", &Camera::clearFlags);
    t.Add("backgroundColor", &Camera::backgroundColor);
    t.Add("skyTop", &Camera::skyTop);
    t.Add("skyHorizon", &Camera::skyHorizon);
    t.Add("cullingMask", &Camera::cullingMask);
  }

  // The first live camera on an object named "Main Camera", else the first
  // live camera, else nullptr.
  static Camera* main();

  // Matrices for a viewport of `aspect` (width / height). The view looks
  // along the object's forward (+z); the world is left-handed.
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix(float aspect) const;
  // The colour the far distance fades to: the horizon or the solid colour.
  const Color& distanceColor() const {
    return clearFlags == CameraClearFlags::SolidColor ? backgroundColor : skyHorizon;
  }
  bool Draws(int layer) const { return (static_cast<uint32_t>(cullingMask) >> layer) & 1u; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  static OrderedLiveList<Camera>& Live();  // in the order they went live
};

}  // namespace dl
