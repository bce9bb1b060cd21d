// Builds the meshes of queued object trees a few at a time, in the frames
// after its first one, so that content which is shown later (the race's road
// segments) is ready before it is needed without weighing on the first frames.
// Each frame it builds meshes until `frameBudgetTriangles` triangles are
// built (at least one mesh): a share of work, not of time, so what is ready
// in which frame (and so the order colliders join the physics) is the same on
// a fast machine and a slow one, and a replay drives the same race. Finish()
// builds the rest at once, for the moment the content must be there. Whoever makes the content queues it (the track manager queues its
// road sets in the order a race reaches them). Reads MeshFilter fields only.
#pragma once

#include <vector>

#include "engine/scene/Behaviour.h"

namespace dl {

class MeshFilter;

class MeshPrebuild : public Behaviour {
  DL_COMPONENT(MeshPrebuild)

 public:
  int frameBudgetTriangles = 20000;  // triangles built each frame (about 2 ms of a desktop core)

  static void DescribeFields(FieldTable<MeshPrebuild>& t);

  // Queues every MeshFilter in `root`'s tree whose mesh is not built yet, in
  // tree order after what is already queued. The tree must live at least as
  // long as this component (content of the same scene).
  void Queue(GameObject& root);
  // Builds everything still queued, now.
  void Finish();
  bool done() const { return next_ >= pending_.size(); }
  size_t queued() const { return pending_.size() - next_; }

  void Update() override;

 private:
  size_t BuildNext();  // the triangles of the mesh it built
  std::vector<MeshFilter*> pending_;
  size_t next_ = 0;
  bool firstFrameSeen_ = false;
};

}  // namespace dl
