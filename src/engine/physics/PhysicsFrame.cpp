// The moving frame: reading it once per sync, which colliders lie below it and
// whether anything between them and it changed, and the frame's hooks.
#include "engine/physics/PhysicsInternal.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/GameObject.h"

namespace dl {

using namespace physics_detail;

void Physics::Impl::SetFrame(const Transform* t) {
  if (t == frame.transform) return;
  frame.transform = t;
  frame.known = false;
  ++frame.epoch;  // everything is posed anew in the new space
  for (auto& c : colliders) c->poseKnown = false;
  for (auto& b : bodies) {
    b->poseKnown = false;
    b->massDirty = true;  // gravity in the new axes
  }
}

void Physics::Impl::UpdateFrame() {
  const Transform* t = frame.transform;
  if (!t) return;
  const unsigned v = t->version();
  if (frame.known && v == frame.version) return;
  const Quat r = glm::normalize(t->rotation());
  const Vec3 p = t->position();
  if (frame.known && r != frame.rotation) {
    // World velocities stay as they were; their coordinates in the frame turn.
    const btQuaternion turn = Bt(glm::inverse(r) * frame.rotation);
    const btMatrix3x3 m(turn);
    for (auto& b : bodies) {
      b->massDirty = true;
      if (!b->enabled || !b->inWorld || b->kinematic) continue;
      b->rigid->setLinearVelocity(m * b->rigid->getLinearVelocity());
      b->rigid->setAngularVelocity(m * b->rigid->getAngularVelocity());
    }
  }
  frame.rotation = r;
  frame.toWorld = glm::translate(Mat4(1.0f), p) * glm::mat4_cast(r);
  frame.toFrame = glm::mat4_cast(glm::inverse(r)) * glm::translate(Mat4(1.0f), -p);
  frame.version = v;
  frame.known = true;
  ++frame.epoch;
}

bool Physics::Impl::InFrame(const Transform& t, uint64_t& stamp) const {
  uint64_t h = 1469598103934665603ull;
  for (const GameObject* g = &t.gameObject(); g; g = g->parent()) {
    if (&g->transform == frame.transform) {
      stamp = h;
      return true;
    }
    // Which object and its count of local changes: a move or a new parent
    // anywhere on the way up gives another stamp.
    h = (h ^ reinterpret_cast<uintptr_t>(g)) * 1099511628211ull;
    h = (h ^ g->transform.localVersion()) * 1099511628211ull;
  }
  return false;
}

void Physics::SetFrame(const Transform* frame) { impl_->SetFrame(frame); }

const Transform* Physics::frame() const { return impl_->frame.transform; }

}  // namespace dl
