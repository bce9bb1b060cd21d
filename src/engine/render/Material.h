// A renderer's material: its name and the colour that multiplies the mesh's
// vertex colours. Each MeshRenderer makes its own instance on first use
// (named "<shared name> (Instance)") so tints never leak between renderers.
#pragma once

#include <string>

#include "engine/core/Math.h"

namespace dl {

struct Material {
  std::string name;
  Color color = Color::White();  // multiplies vertex colours; alpha unused (opaque)
};

}  // namespace dl
