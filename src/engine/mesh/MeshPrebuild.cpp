#include "engine/mesh/MeshPrebuild.h"

#include <algorithm>

#include "engine/mesh/MeshFilter.h"
#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(MeshPrebuild);

void MeshPrebuild::DescribeFields(FieldTable<MeshPrebuild>& t) {
  t.Add("frameBudgetTriangles", &MeshPrebuild::frameBudgetTriangles);
}

namespace {
void Collect(GameObject& g, std::vector<MeshFilter*>& out) {
  for (const auto& c : g.components())
    if (auto* mf = dynamic_cast<MeshFilter*>(c.get()); mf && !mf->built()) out.push_back(mf);
  for (GameObject* ch : g.children()) Collect(*ch, out);
}
}  // namespace

void MeshPrebuild::Queue(GameObject& root) {
  if (done()) {  // nothing left from before: start the list afresh
    pending_.clear();
    next_ = 0;
  }
  Collect(root, pending_);
}

size_t MeshPrebuild::BuildNext() {
  MeshFilter* mf = pending_[next_++];
  const auto& mesh = mf->mesh();  // a no-op when a copy sharing its spec was built first
  return mesh ? mesh->triangleCount() : 0;
}

void MeshPrebuild::Finish() {
  while (!done()) BuildNext();
  pending_.clear();
  pending_.shrink_to_fit();
  next_ = 0;
}

void MeshPrebuild::Update() {
  if (!firstFrameSeen_) {  // the frame it arrives in is not slowed down
    firstFrameSeen_ = true;
    return;
  }
  if (done()) return;
  // A mesh shared with one built before counts again: the work is the same
  // on every machine either way.
  size_t built = 0;
  const size_t budget = static_cast<size_t>(std::max(frameBudgetTriangles, 0));
  do built += BuildNext();
  while (!done() && built < budget);
  if (done()) Finish();  // frees the list
}

}  // namespace dl
