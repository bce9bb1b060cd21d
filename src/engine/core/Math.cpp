/*
 * Converts between Euler degrees and quaternions, blends colours and wraps angles. EulerToQuat and
 * QuatToEuler rely on the same rotation order, so a change to one must be mirrored in the other.
 * Repeat does the wrapping for both WrapAngle and DeltaAngle.
 */
#include "engine/core/Math.h"

namespace dl {

Color Lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Quat EulerToQuat(const Vec3& e) {
  // yaw * pitch * roll, expanded with half angles.
  const float hx = e.x * kDegToRad * 0.5f, hy = e.y * kDegToRad * 0.5f, hz = e.z * kDegToRad * 0.5f;
  const float sx = std::sin(hx), cx = std::cos(hx);
  const float sy = std::sin(hy), cy = std::cos(hy);
  const float sz = std::sin(hz), cz = std::cos(hz);
  return Quat(cx * cy * cz + sx * sy * sz, sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz,
              cx * cy * sz - sx * sy * cz);
}

Vec3 QuatToEuler(const Quat& qIn) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // glm is column-major: m[col][row]. Rotation R = Ry * Rx * Rz.
  const float m02 = m[2][0], m22 = m[2][2], m12 = m[2][1];
  const float m10 = m[0][1], m11 = m[1][1], m00 = m[0][0], m20 = m[0][2];
  // Rounding can push the sine just past 1, where asin returns NaN.
  const float sx = glm::clamp(-m12, -1.0f, 1.0f);
  float pitch = std::asin(sx);
  float yaw, roll;
  if (std::fabs(sx) < 0.99999f) {
    yaw = std::atan2(m02, m22);
    roll = std::atan2(m10, m11);
  } else {  // gimbal lock: fold roll into yaw
    // At pitch 90 only yaw minus roll is defined: yaw 50 with roll 20 reads back as yaw 30, roll
    // 0.
    yaw = std::atan2(-m20, m00);
    roll = 0.0f;
  }
  return {WrapAngle(pitch * kRadToDeg), WrapAngle(yaw * kRadToDeg), WrapAngle(roll * kRadToDeg)};
}

float Repeat(float x, float length) {
  // floor rounds down, so negatives wrap upwards: -90 with length 360 gives -90 + 360 = 270.
  float r = x - std::floor(x / length) * length;
  if (r >= length) r -= length;  // float rounding of values just below 0
  if (r < 0) r = 0;
  return r;
}

float DeltaAngle(float a, float b) {
  float d = Repeat(b - a, 360.0f);
  // From 10 to 350 Repeat gives 340, which becomes -20; from 350 to 10 it gives 20, which stays.
  if (d > 180.0f) d -= 360.0f;
  return d;
}

}  // namespace dl
