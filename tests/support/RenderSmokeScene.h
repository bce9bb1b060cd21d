// A small scene that exercises the whole renderer from the race view: a dusk
// sky, a road on sand, tinted blocks, a car box, smoke and a spark burst.
// Tests and the render benchmark build it, tick it and read it back.
#pragma once

#include <memory>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"

namespace dl {

class GameObject;
class World;
struct Mesh;

// Holds a mesh for the smoke scene's renderers (scenes of the game use
// MeshFilter). Not registered: it is made by code only.
class SmokeMesh final : public Component, public MeshSource {
 public:
  const ComponentType& Type() const override;
  const Mesh* renderMesh() const override { return mesh.get(); }
  std::shared_ptr<Mesh> mesh;
};

// Adds the scene's objects to the world's active scene; returns its root.
GameObject* RenderSmokeScene(World& world);

// Simple meshes (face normals, one colour) the smoke scene is made of.
std::shared_ptr<Mesh> MakeSmokeBox(float sx, float sy, float sz, float r, float g, float b);
std::shared_ptr<Mesh> MakeSmokeGround(float size, int cells);

}  // namespace dl
