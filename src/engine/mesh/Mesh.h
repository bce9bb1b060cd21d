// A triangle mesh in local coordinates: positions, per-vertex normals and
// colours, indices. Built once at start-up (procedurally, see MeshGen) and
// shared by renderers and mesh colliders; never changed during a race.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Math.h"

namespace dl {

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

}  // namespace dl
