// Vector math for the whole game: GLM types under our own names, plus the
// Euler-angle conventions every Part assumes.
// World: left-handed, x right, y up, z forward. Euler angles in degrees,
// applied roll (z) first, then pitch (x), then yaw (y); a positive yaw turns
// +z towards +x. Angles read back in [0, 360).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace dl {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA colour, each channel 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

Color Lerp(const Color& a, const Color& b, float t);

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

// The rotation of Euler angles (degrees): yaw(y) * pitch(x) * roll(z).
Quat EulerToQuat(const Vec3& eulerDegrees);
// Euler angles (degrees, each in [0, 360)) of a rotation.
Vec3 QuatToEuler(const Quat& q);

// x modulo length, always in [0, length).
float Repeat(float x, float length);
// Angle wrapped to [0, 360).
inline float WrapAngle(float degrees) { return Repeat(degrees, 360.0f); }
// Shortest signed difference from a to b in degrees, in (-180, 180].
float DeltaAngle(float a, float b);
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace dl
