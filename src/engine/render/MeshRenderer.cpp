/*
 * Holds the tint, bounds and normal matrix that the draw loop reads for one object. Enabling and
 * disabling keep the shared live list current. Bounds and normals are computed on demand: their
 * getters run Refresh, which returns at once until the transform or the mesh changes.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(MeshRenderer);

auto MeshRenderer::Live() -> LiveList<MeshRenderer, &MeshRenderer::liveIndex_>& {
  static LiveList<MeshRenderer, &MeshRenderer::liveIndex_> list(4096);
  return list;
}

MeshRenderer::~MeshRenderer() { Live().Remove(this); }

void MeshRenderer::OnEnable() { Live().Add(this); }
void MeshRenderer::OnDisable() { Live().Remove(this); }

Material& MeshRenderer::materialInstance() {
  // Copies both fields once; later changes to `material` or `color` do not reach an existing
  // instance.
  if (!instance_) instance_ = Material{material + " (Instance)", color};
  return *instance_;
}

void MeshRenderer::CopyFrom(const Component& src, const CloneMap& map) {
  Component::CopyFrom(src, map);
  // A copy looks like its source, but tints its own instance from then on.
  color = static_cast<const MeshRenderer&>(src).drawColor();
}

const Mesh* MeshRenderer::mesh() const {
  for (const auto& c : gameObject().components())
    if (const auto* s = dynamic_cast<const MeshSource*>(c.get())) return s->renderMesh();
  return nullptr;
}

void MeshRenderer::Refresh() const {
  const Mesh* m = mesh();
  const unsigned tv = transform().version();
  const unsigned mv = m ? m->version : 0;
  // The mesh version catches edits to a mesh whose pointer stays the same.
  if (tv == cachedTransform_ && m == cachedMesh_ && mv == cachedMeshVersion_) return;
  const Mat4& world = transform().localToWorld();
  if (m) {
    bounds_ = TransformBounds(m->bounds, world);
  } else {
    bounds_.min = bounds_.max = Vec3(world[3]);
  }
  const glm::mat3 m3(world);
  const float det = glm::determinant(m3);
  // A flattened object (scale 0 on an axis) keeps its plain matrix.
  normalMatrix_ = std::fabs(det) > 1e-12f ? glm::transpose(glm::inverse(m3)) : m3;
  // Scale (-1, 1, 1) gives -1, so mirrored; (-1, -1, 1) gives 1, a plain turn.
  mirrored_ = det < 0;
  cachedTransform_ = tv;
  cachedMesh_ = m;
  cachedMeshVersion_ = mv;
}

const Bounds& MeshRenderer::bounds() const {
  Refresh();
  return bounds_;
}

const glm::mat3& MeshRenderer::normalMatrix() const {
  Refresh();
  return normalMatrix_;
}

}  // namespace dl
