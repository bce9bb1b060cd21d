// A triangle mesh in local coordinates: positions, per-vertex normals and
// colours, indices. Built once at start-up (procedurally, see MeshGen) and
// shared by renderers and mesh colliders; never changed during a race.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace dl {

struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  void Encapsulate(const Vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void Encapsulate(const Bounds& b) {
    Encapsulate(b.min);
    Encapsulate(b.max);
  }
  bool Contains(const Vec3& p) const {
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
  }
};

struct Mesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Color> colors;
  std::vector<uint32_t> indices;  // three per triangle
  Bounds bounds;                  // local space

  uint32_t gpuBuffer = 0;  // the renderer's vertex buffer (0: not uploaded)
  uint32_t gpuIndexBuffer = 0;
  uint32_t gpuVertexArray = 0;
  unsigned version = 0;  // bumped by whoever changes the data

  void RecomputeBounds() {
    if (positions.empty()) {
      bounds = {};
      return;
    }
    bounds.min = bounds.max = positions[0];
    for (const Vec3& p : positions) bounds.Encapsulate(p);
  }
  size_t triangleCount() const { return indices.size() / 3; }
};

// World-space box of a local box under a matrix.
Bounds TransformBounds(const Bounds& local, const Mat4& localToWorld);

}  // namespace dl
