/*
 * Tracks the enabled cameras in the order they were enabled, lets main() choose among them, and
 * builds left-handed view and projection matrices from the transform and lens fields.
 */
#include "platform/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/GameObject.h"

namespace dl {

DL_REGISTER_COMPONENT(Camera);

std::vector<Camera*>& Camera::Live() {
  static std::vector<Camera*> list = [] {
    std::vector<Camera*> v;
    v.reserve(8);
    return v;
  }();
  return list;
}

// Takes the camera off the live list even if it was never disabled, so main() cannot meet a
// dangling pointer.
Camera::~Camera() { OnDisable(); }

void Camera::OnEnable() {
  auto& l = Live();
  if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Camera::OnDisable() {
  auto& l = Live();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

Camera* Camera::main() {
  const auto& l = Live();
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
  // Keeps the depth range from collapsing: nearClip 0 and farClip 0 become 0.001 and 0.011.
  const float n = std::max(nearClip, 0.001f);
  const float f = std::max(farClip, n + 0.01f);
  return glm::perspectiveLH_NO(fov, aspect > 0 ? aspect : 1.0f, n, f);
}

}  // namespace dl
