// A triangle-mesh collider: road surfaces and shoulders. Its mesh is the one
// given to SetMesh or, failing that, its sibling MeshFilter's (or the one a
// test's `meshProvider` finds for the object). Meshes are static
// geometry: a mesh collider never gives a body its shape, and two meshes
// never touch each other.
#pragma once

#include <memory>

#include "engine/physics/Collider.h"

namespace dl {

class MeshCollider : public Collider {
 public:
  DL_COMPONENT(MeshCollider)

  // Finds the mesh of an object in place of its MeshFilter (tests' fixtures).
  using MeshProvider = std::shared_ptr<const Mesh> (*)(const GameObject& object);
  static inline MeshProvider meshProvider = nullptr;

  // Sets the mesh explicitly (nullptr: back to the provider's).
  void SetMesh(std::shared_ptr<const Mesh> mesh);
  // The mesh in use: the explicit one, else the provider's, else nullptr.
  std::shared_ptr<const Mesh> mesh() const;
  unsigned meshRevision() const { return revision_; }  // bumped by SetMesh
  // Whether mesh() has its mesh without building one (a MeshFilter builds
  // its mesh on first use).
  bool meshReady() const;

  Bounds bounds() const override;
  ColliderShape shape() const override { return ColliderShape::Mesh; }
  void CopyFrom(const Component& src, const CloneMap& map) override;

  static void DescribeFields(FieldTable<MeshCollider>& t) { Collider::DescribeFields(t); }

 private:
  std::shared_ptr<const Mesh> mesh_;
  unsigned revision_ = 0;
};

}  // namespace dl
