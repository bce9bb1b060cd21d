/*
 * Registers the mesh filter and the mesh prebuilder with the component registry.
 */
#include "engine/mesh/MeshComponents.h"

#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshPrebuild.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

void RegisterMeshComponents() {
  ComponentRegistry::RegisterTypes<MeshFilter, MeshPrebuild>();
}

}  // namespace dl
