/*
 * Gives a scene object its mesh, built lazily from the component's fields. The fields live in the
 * MeshSpec base, so the component itself is passed to MeshGen::Shared as the spec. mesh_ being
 * null is the only sign that a build is due: Rebuild clears it, and SetMesh fills it to bypass the
 * fields.
 */
#include "engine/mesh/MeshFilter.h"

#include "engine/core/Log.h"
#include "engine/mesh/Mesh.h"
#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(MeshFilter);

std::shared_ptr<const Mesh> MeshFilter::MeshOf(const GameObject& object) {
  const auto* mf = object.GetComponent<MeshFilter>();
  return mf ? mf->mesh() : nullptr;
}

// The strings are the names used in template files, so renaming one breaks the templates that use
// it.
void MeshFilter::DescribeFields(FieldTable<MeshFilter>& t) {
  t.Add("shape", &MeshSpec::shape);
  t.Add("size", &MeshSpec::size);
  t.Add("segments", &MeshSpec::segments);
  t.Add("color", &MeshSpec::color);
  t.Add("color2", &MeshSpec::color2);
  t.Add("points", &MeshSpec::points);
  t.Add("widthScale", &MeshSpec::widthScale);
  t.Add("holes", &MeshSpec::holes);
  t.Add("inner", &MeshSpec::inner);
  t.Add("outer", &MeshSpec::outer);
  t.Add("camber", &MeshSpec::camber);
  t.Add("lift", &MeshSpec::lift);
  t.Add("thickness", &MeshSpec::thickness);
  t.Add("dash", &MeshSpec::dash);
  t.Add("gap", &MeshSpec::gap);
  t.Add("split", &MeshSpec::split);
  t.Add("taper", &MeshSpec::taper);
  t.Add("hub", &MeshSpec::hub);
  t.Add("bands", &MeshSpec::bands);
}

const std::shared_ptr<Mesh>& MeshFilter::mesh() const {
  if (!mesh_) {
    problem_.clear();
    mesh_ = MeshGen::Shared(*this, &problem_);
    if (!problem_.empty()) Log::Warn("mesh of \"%s\": %s", gameObject().name().c_str(), problem_.c_str());
  }
  return mesh_;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> m) {
  // Null becomes an empty mesh, because a null mesh_ would make the next mesh() call build from
  // the fields.
  mesh_ = m ? std::move(m) : std::make_shared<Mesh>();
  problem_.clear();
}

void MeshFilter::Rebuild() { mesh_.reset(); }

const std::string& MeshFilter::problem() const {
  // Building first is what fills problem_.
  mesh();
  return problem_;
}

void MeshFilter::CopyFrom(const Component& src, const CloneMap& map) {
  Component::CopyFrom(src, map);
  // Copies share the source's mesh once it is built; until then each copy
  // builds on first use, and the share (MeshGen::Shared) still makes it once.
  const auto& from = static_cast<const MeshFilter&>(src);
  mesh_ = from.mesh_;
  problem_ = from.problem_;
}

}  // namespace dl
