#include "engine/mesh/MeshPrebuild.h"

#include <chrono>

#include "engine/mesh/MeshFilter.h"
#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(MeshPrebuild);

void MeshPrebuild::DescribeFields(FieldTable<MeshPrebuild>& t) { t.Add("frameBudgetMs", &MeshPrebuild::frameBudgetMs); }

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

void MeshPrebuild::BuildNext() {
  MeshFilter* mf = pending_[next_++];
  (void)mf->mesh();  // a no-op when a copy sharing its spec was built first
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
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::duration<float, std::milli>(frameBudgetMs);
  do BuildNext();
  while (!done() && Clock::now() < until);
  if (done()) Finish();  // frees the list
}

}  // namespace dl
