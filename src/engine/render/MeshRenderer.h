// Draws the mesh of its object with a material colour. Reads its mesh from a
// sibling component that implements MeshSource (MeshFilter); the Renderer
// walks every live MeshRenderer each frame. Game code tints it through
// materialInstance() (the background fade) and reads bounds().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/LiveList.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshSource.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

class MeshRenderer : public Component {
 public:
  DL_COMPONENT(MeshRenderer)
  ~MeshRenderer() override;

  std::string material = "Default";  // shared material name ("bg_A", "road", ...)
  Color color = Color::White();      // material colour until an instance exists

  static void DescribeFields(FieldTable<MeshRenderer>& t) {
    t.Add("material", &MeshRenderer::material);
    t.Add("color", &MeshRenderer::color);
  }

  // This renderer's own material, made on first use from `material` and
  // `color`; its colour is what gets drawn from then on.
  Material& materialInstance();
  bool hasMaterialInstance() const { return instance_.has_value(); }
  const std::string& sharedMaterialName() const { return material; }
  // The colour drawn this frame.
  const Color& drawColor() const { return instance_ ? instance_->color : color; }

  // The mesh of the sibling MeshSource, or nullptr.
  const Mesh* mesh() const;
  // World-space box of the mesh (a point at the object's position without one).
  const Bounds& bounds() const;
  // Inverse transpose of the world matrix's 3x3 part (for normals).
  const glm::mat3& normalMatrix() const;
  // True when the world matrix mirrors (negative scale): its triangles turn.
  bool mirrored() const {
    Refresh();
    return mirrored_;
  }

  // Every live (enabled, active in a running scene) renderer, in no order.
  static const std::vector<MeshRenderer*>& live() { return Live().items(); }

  void OnEnable() override;
  void OnDisable() override;
  void CopyFrom(const Component& src, const CloneMap& map) override;

 private:
  void Refresh() const;  // recomputes the cached bounds and normal matrix

  std::optional<Material> instance_;
  mutable Bounds bounds_;
  mutable glm::mat3 normalMatrix_{1.0f};
  mutable bool mirrored_ = false;
  mutable unsigned cachedTransform_ = ~0u;
  mutable unsigned cachedMeshVersion_ = ~0u;
  mutable const Mesh* cachedMesh_ = nullptr;
  int liveIndex_ = -1;
  static LiveList<MeshRenderer, &MeshRenderer::liveIndex_>& Live();
};

}  // namespace dl
