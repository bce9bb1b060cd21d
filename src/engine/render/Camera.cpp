/*
 * Keeps a list of live cameras, picks the main one from it, and builds left-handed view and
 * projection matrices from a camera's transform and fields.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(Camera);

OrderedLiveList<Camera>& Camera::Live() {
  static OrderedLiveList<Camera> list(8);
  return list;
}

// Takes the camera off the live list, so main() can't return a destroyed one.
Camera::~Camera() { OnDisable(); }

void Camera::OnEnable() { Live().Add(this); }
void Camera::OnDisable() { Live().Remove(this); }

Camera* Camera::main() {
  const auto& l = Live().items();
  for (Camera* c : l)
    if (c->gameObject().name() == "Main Camera") return c;
  return l.empty() ? nullptr : l.front();
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  const Vec3 eye = t.position();
  return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

Mat4 Camera::projectionMatrix(float aspect) const {
  const float fov = glm::clamp(fieldOfView, 1.0f, 179.0f) * kDegToRad;
  const float n = std::max(nearClip, 0.001f);
  // Keeps far beyond near, since the projection divides by their difference: 0 and 0 become 0.001
  // and 0.011.
  const float f = std::max(farClip, n + 0.01f);
  return glm::perspectiveLH_NO(fov, aspect > 0 ? aspect : 1.0f, n, f);
}

}  // namespace dl
