// The interface of a component that holds the mesh its object's renderer
// draws (MeshFilter implements it; MeshRenderer reads it from a sibling).
#pragma once

#include "engine/mesh/Mesh.h"

namespace dl {

// A component that holds the mesh its object's renderer draws.
class MeshSource {
 public:
  virtual ~MeshSource() = default;
  virtual const Mesh* renderMesh() const = 0;  // nullptr: nothing to draw
};

}  // namespace dl
