// A triangle-mesh collider: road surfaces and shoulders. Its mesh is the one
// given to SetMesh or, failing that, the one `meshProvider` finds for the
// object (the owner of MeshFilter installs the provider). Meshes are static
// geometry: a mesh collider never gives a body its shape, and two meshes
// never touch each other.
#pragma once

#include <memory>

#include "platform/Collider.h"

namespace dl {

class MeshCollider : public Collider {
 public:
  DL_COMPONENT(MeshCollider)

  // Finds the mesh an object shows (its MeshFilter's), or nullptr.
  using MeshProvider = std::shared_ptr<const Mesh> (*)(const GameObject& object);
  static inline MeshProvider meshProvider = nullptr;

  // Sets the mesh explicitly (nullptr: back to the provider's).
  void SetMesh(std::shared_ptr<const Mesh> mesh);
  // The mesh in use: the explicit one, else the provider's, else nullptr.
  std::shared_ptr<const Mesh> mesh() const;
  unsigned meshRevision() const { return revision_; }  // bumped by SetMesh

  Bounds bounds() const override;
  ColliderShape shape() const override { return ColliderShape::Mesh; }
  void CopyFrom(const Component& src, const CloneMap& map) override;

  static void DescribeFields(FieldTable<MeshCollider>& t) { Collider::DescribeFields(t); }

 private:
  std::shared_ptr<const Mesh> mesh_;
  unsigned revision_ = 0;
};

}  // namespace dl
