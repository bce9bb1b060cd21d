/*
 * Chooses which mesh a collider uses, measures it, and counts explicit changes so that physics
 * knows when to rebuild.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/mesh/MeshFilter.h"

#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(MeshCollider);

void MeshCollider::SetMesh(std::shared_ptr<const Mesh> mesh) {
  mesh_ = std::move(mesh);
  // Physics compares this count at each sync, so setting even the same mesh again rebuilds the
  // shape.
  ++revision_;
}

std::shared_ptr<const Mesh> MeshCollider::mesh() const {
  if (mesh_) return mesh_;
  if (meshProvider) return meshProvider(gameObject());
  return MeshFilter::MeshOf(gameObject());
}

bool MeshCollider::meshReady() const {
  // A provider counts as ready even if it would return null.
  if (mesh_ || meshProvider) return true;
  const auto* mf = gameObject().GetComponent<MeshFilter>();
  return !mf || mf->built();  // without a filter there is nothing to build
}

Bounds MeshCollider::bounds() const {
  const std::shared_ptr<const Mesh> m = mesh();
  if (!m) {
    // Without a mesh the box shrinks to a point at the object's position.
    const Vec3 p = transform().position();
    return Bounds{p, p};
  }
  return TransformBounds(m->bounds, transform().localToWorld());
}

void MeshCollider::CopyFrom(const Component& src, const CloneMap& map) {
  Collider::CopyFrom(src, map);
  mesh_ = static_cast<const MeshCollider&>(src).mesh_;
  // Counts on from its own value, so a shape already built here is rebuilt.
  ++revision_;
}

}  // namespace dl
