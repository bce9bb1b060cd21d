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

  unsigned version = 0;  // bumped by whoever changes the data
  // Tells this mesh from every other one made in the run, so a cache keyed by
  // address (the renderer's GPU copies) sees a new mesh where a freed one lived.
  uint64_t serial = NextSerial();

  static uint64_t NextSerial();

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
