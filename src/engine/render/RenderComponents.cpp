/*
 * Registers the camera, mesh, particle and settings components with ComponentRegistry in one call;
 * a new render component must join this list to be registered here.
 */
#include "engine/render/RenderComponents.h"

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

void RegisterRenderComponents() {
  ComponentRegistry::RegisterTypes<Camera,
                                    MeshRenderer,
                                    ParticleSystem,
                                    RenderSettings>();
}

}  // namespace dl
