// A triangle mesh in local coordinates: positions, per-vertex normals and
// colours, indices. Built ahead of its first use (procedurally, see MeshGen)
// and shared by renderers and mesh colliders; never changed during a race.
// Normals and colours are kept as compactly as the renderer sends them (a
// byte per component): the game holds thousands of meshes at once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Math.h"

namespace dl {

// A unit normal at a signed byte per axis (-127..127 for -1..1): within half
// a degree, and what the renderer hands the GPU as is.
struct VertexNormal {
  int8_t x = 0, y = 0, z = 0, unused = 0;

  // Converts both ways on purpose: shapes are built and read with Vec3s.
  VertexNormal() = default;
  VertexNormal(const Vec3& n) : x(Pack(n.x)), y(Pack(n.y)), z(Pack(n.z)) {}
  operator Vec3() const {
    const Vec3 v(x, y, z);
    const float len = glm::length(v);
    return len > 0 ? v / len : Vec3(0, 1, 0);
  }

 private:
  static int8_t Pack(float v) { return static_cast<int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f)); }
};

// A colour at a byte per channel (0..255 for 0..1), as the renderer sends it.
struct VertexColor {
  uint8_t r = 255, g = 255, b = 255, a = 255;

  // Converts both ways on purpose: shapes are coloured with Colors.
  VertexColor() = default;
  VertexColor(const Color& c) : r(Pack(c.r)), g(Pack(c.g)), b(Pack(c.b)), a(Pack(c.a)) {}
  operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
  bool operator==(const VertexColor&) const = default;

 private:
  static uint8_t Pack(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }
};

struct Mesh {
  std::vector<Vec3> positions;
  std::vector<VertexNormal> normals;
  std::vector<VertexColor> colors;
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
