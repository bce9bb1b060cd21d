/*
 * Hands the four physics component types to the component registry in a single call; it does
 * nothing else and keeps no state of its own.
 */
#include "engine/physics/PhysicsComponents.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

void RegisterPhysicsComponents() {
  ComponentRegistry::RegisterTypes<BoxCollider,
                                    MeshCollider,
                                    Rigidbody,
                                    SphereCollider>();
}

}  // namespace dl
