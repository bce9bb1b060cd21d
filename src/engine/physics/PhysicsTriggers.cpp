// Trigger contacts: the pairs touching after a step, the new ones among them,
// and their delivery to the behaviours of both objects.
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <iterator>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"

namespace dl {

using namespace physics_detail;

void Physics::Impl::CollectTriggerPairs() {
  current.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const PhysicsNode* n0 = NodeOf(m->getBody0());
    const PhysicsNode* n1 = NodeOf(m->getBody1());
    if (!n0 || !n1) continue;
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      // A manifold also keeps points that are close but still apart, so each distance is tested.
      if (pt.getDistance() > kTouchDistance) continue;
      ColliderEntry* a = Resolve(n0, pt.m_index0);
      ColliderEntry* b = Resolve(n1, pt.m_index1);
      if (!a || !b || a == b || !a->enabled || !b->enabled) continue;
      const Side sa{true, a->trigger, a->attached, false};
      const Side sb{true, b->trigger, b->attached, false};
      if (!TriggerPair(sa, sb)) continue;
      current.push_back(MakeKey(a, b));
      // Two loose colliders give the same key at every point; a body's points may resolve to
      // different parts, so those are all read.
      if (!n0->isBody && !n1->isBody) break;  // one point names the pair
    }
  }
  // Sorting brings repeated keys together for unique and gives set_difference the order it needs.
  // With A-B in `previous` and A-B, A-C in `current`, only A-C is entered.
  std::sort(current.begin(), current.end());
  current.erase(std::unique(current.begin(), current.end()), current.end());
  entered.clear();
  std::set_difference(current.begin(), current.end(), previous.begin(), previous.end(), std::back_inserter(entered));
  previous.swap(current);
}

void Physics::Impl::SendTo(GameObject& g, Collider& other) {
  const auto& comps = g.components();
  for (size_t k = 0; k < comps.size(); ++k)
    if (auto* b = dynamic_cast<Behaviour*>(comps[k].get()); b && b->isActiveAndEnabled()) b->OnTriggerEnter(other);
}

void Physics::Impl::Notify(ColliderEntry& self, ColliderEntry& other) {
  GameObject& g = self.collider->gameObject();
  SendTo(g, *other.collider);
  // A collider on another object than its body's reports there too; the address test prevents a
  // second delivery when both are the same.
  if (self.attached && &self.attached->body->gameObject() != &g) SendTo(self.attached->body->gameObject(), *other.collider);
}

void Physics::Impl::DeliverEntered() {
  for (size_t i = 0; i < entered.size(); ++i) {
    // Purge blanks a and b together and keeps the list's length, so testing a covers both and the
    // index holds.
    if (!entered[i].a || !entered[i].a->enabled || !entered[i].b->enabled) continue;
    Notify(*entered[i].a, *entered[i].b);
    // The first handlers may have disabled or purged either side, so check again before the
    // reverse call.
    if (!entered[i].a || !entered[i].a->enabled || !entered[i].b->enabled) continue;
    Notify(*entered[i].b, *entered[i].a);
  }
  entered.clear();
}

}  // namespace dl
