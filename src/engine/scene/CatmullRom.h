// A uniform Catmull-Rom curve through n >= 2 points, with one phantom point
// reflected at each end: P(-1) = 2 P(0) - P(1), P(n) = 2 P(n-1) - P(n-2).
// A fraction t maps to a section by index, not by length; t above 1
// continues the last section's cubic. The length is measured by sampling
// 20 n + 1 points. Serves the booster's auto-drive and the camera's swoop.
#pragma once

#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace dl {

class CatmullRomCurve {
 public:
  // Room for `capacity` points without allocating on Set.
  explicit CatmullRomCurve(size_t capacity = 64) { points_.reserve(capacity); }

  void Set(std::span<const Vec3> points);
  void Clear() { points_.clear(); }
  size_t size() const { return points_.size(); }
  const std::vector<Vec3>& points() const { return points_; }

  // The point at fraction t (t in [0, 1] spans the curve; above 1 continues).
  Vec3 Point(float t) const;
  // Sum of straight distances between samples at t = k / (20 n), k = 0..20 n.
  float Length() const;

  static Vec3 Segment(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, float u);

 private:
  Vec3 At(int i) const;  // with phantom points at -1 and n
  std::vector<Vec3> points_;
};

}  // namespace dl
