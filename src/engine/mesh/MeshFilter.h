// Holds the mesh of a scene object: built from its fields (the shape and its
// parameters, see MeshGen.h for every shape) on first use, or set by code.
// Read by MeshRenderer, MeshCollider, MeshPrebuild (which builds content
// ahead of its first use) and the content check; identical field sets share
// one Mesh, and template copies share their template's mesh once it is built.
#pragma once

#include <memory>
#include <string>

#include "engine/mesh/MeshGen.h"
#include "engine/mesh/MeshSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

// Fields (as in template files): shape, size, segments, color, color2, points,
// widthScale, holes, inner, outer, camber, lift, thickness, dash, gap, split,
// taper, hub, bands. Their meaning per shape is documented in MeshGen.h.
// Also the mesh source of a sibling MeshRenderer and MeshCollider.
class MeshFilter : public Component, public MeshSpec, public MeshSource {
  DL_COMPONENT(MeshFilter)
  static void DescribeFields(FieldTable<MeshFilter>& t);

  // The mesh, built from the fields on the first call (never null; empty when
  // the fields make no mesh, see problem()).
  const std::shared_ptr<Mesh>& mesh() const;
  const Mesh* renderMesh() const override { return mesh().get(); }
  // A mesh made by code; the fields no longer matter.
  void SetMesh(std::shared_ptr<Mesh> m);
  // Forgets the mesh so the next mesh() call rebuilds it from changed fields.
  void Rebuild();
  // Whether the mesh exists (built or set), so mesh() costs nothing.
  bool built() const { return mesh_ != nullptr; }
  // Why the fields give no mesh ("" when they do). Builds the mesh if needed.
  const std::string& problem() const;

  // The mesh an object's MeshFilter shows, or nullptr: what mesh colliders
  // use unless a test installs MeshCollider::meshProvider.
  static std::shared_ptr<const Mesh> MeshOf(const GameObject& object);

  void CopyFrom(const Component& src, const CloneMap& map) override;

 private:
  mutable std::shared_ptr<Mesh> mesh_;  // built on first use
  mutable std::string problem_;
};

}  // namespace dl
