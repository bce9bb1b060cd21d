#include "game/car/SkidMarks.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "game/car/CarGRScript.h"
#include "game/car/MyCarControl.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"

namespace dl {

DL_DEFINE_COMPONENT(SkidMarks);

namespace {
constexpr int kRearWheels[2] = {2, 3};  // B_Left, B_Right in the probe's wheel slots
constexpr float kMaxContactAbove = 0.5f;  // world units: a contact point higher above its wheel is no ground
constexpr int kMaxPool = 1024;
}  // namespace

void SkidMarks::DescribeFields(FieldTable<SkidMarks>& t) {
  t.Add("poolSize", &SkidMarks::poolSize);
  t.Add("markWidth", &SkidMarks::markWidth);
  t.Add("markLength", &SkidMarks::markLength);
  t.Add("lifetime", &SkidMarks::lifetime);
  t.Add("lift", &SkidMarks::lift);
  t.Add("markColor", &SkidMarks::markColor);
  t.Add("fadeColor", &SkidMarks::fadeColor);
}

void SkidMarks::Awake() {
  instance = this;
  if (poolSize < 2 || poolSize > kMaxPool) {
    Log::Warn("SkidMarks: poolSize %d is outside 2..%d; 96 are made", poolSize, kMaxPool);
    poolSize = 96;
  }
  if (!(markLength > 0.1f)) markLength = 2.5f;
  if (!(lifetime > 0)) lifetime = 3.0f;
  roadLayer_ = LayerMask::NameToLayer("Load");
  // Everything a mark needs is made here: its object, its (shared) quad, its
  // own material; the race only moves, tints and switches them.
  marks_.resize(static_cast<size_t>(poolSize));
  for (Mark& m : marks_) {
    m.obj = World::Get().CreateChild(gameObject(), "SkidMark");
    auto* mf = m.obj->AddComponent<MeshFilter>();
    mf->shape = "plane";
    mf->size = Vec3(1, 1, 1);
    (void)mf->mesh();
    m.renderer = m.obj->AddComponent<MeshRenderer>();
    m.renderer->material = "skid";
    m.renderer->materialInstance().color = markColor;
    m.obj->SetActive(false);
  }
  Readouts::Add(this, "skid.marks", [this](TraceWriter& w) { w.Int(liveCount()); });
}

void SkidMarks::OnDestroy() {
  if (instance == this) instance = nullptr;
}

int SkidMarks::liveCount() const {
  return static_cast<int>(std::count_if(marks_.begin(), marks_.end(), [](const Mark& m) { return m.live; }));
}

void SkidMarks::Clear() {
  for (Mark& m : marks_)
    if (m.live) {
      m.live = false;
      m.obj->SetActive(false);
    }
  EndTrails();
}

int SkidMarks::Acquire() {
  int oldest = 0;
  for (int i = 0; i < static_cast<int>(marks_.size()); ++i) {
    const Mark& m = marks_[static_cast<size_t>(i)];
    if (!m.live && trail_[0] != i && trail_[1] != i) return i;
    if (m.age > marks_[static_cast<size_t>(oldest)].age) oldest = i;
  }
  for (int& t : trail_)
    if (t == oldest) t = -1;
  return oldest;
}

Color SkidMarks::RoadColor() {
  const GroundManager* gm = GroundManager::instance;
  const LoadControl* under = nullptr;
  if (gm)
    for (const LoadControl* l : {gm->currentLoad(), gm->nextLoad()})
      // A segment's pivot is its far end: it spans lenth behind it.
      if (l && l->live() && l->position().z >= 0 && l->position().z - l->lenth() <= 0) under = l;
  if (under == lastRoad_) return roadColor_;
  // The colour the road is drawn in: its material times its first vertex colour.
  lastRoad_ = under;
  roadColor_ = fadeColor;
  if (!under) return roadColor_;
  for (const GameObject* c : under->gameObject().children()) {
    if (c->layer() != roadLayer_) continue;
    const MeshRenderer* r = c->GetComponent<MeshRenderer>();
    const Mesh* mesh = r ? r->mesh() : nullptr;
    if (mesh && !mesh->colors.empty()) {
      const Color& v = mesh->colors[0];
      const Color& t = r->drawColor();
      roadColor_ = Color{v.r * t.r, v.g * t.g, v.b * t.b, 1};
    }
    break;
  }
  return roadColor_;
}

void SkidMarks::Place(Mark& m) const {
  const Vec3 d = m.b - m.a;
  const float len = glm::length(d);
  Transform& t = m.obj->transform;
  t.SetPosition((m.a + m.b) * 0.5f + Vec3(0, lift, 0));
  if (len > 1e-4f) {
    const float yaw = std::atan2(d.x, d.z) * 57.29578f;
    const float pitch = -std::asin(glm::clamp(d.y / len, -1.0f, 1.0f)) * 57.29578f;
    t.SetEulerAngles(Vec3(pitch, yaw, 0));
  }
  t.SetLocalScale(Vec3(markWidth, 1, len));
}

void SkidMarks::LateUpdate() {
  const float dt = Time::deltaTime();
  // The road moved by newVel this frame (GroundManager's LateUpdate ran first):
  // the marks lie on it, so they move with it.
  const Vec3 scroll = GroundManager::instance ? GroundManager::instance->newVel : Vec3(0);
  for (Mark& m : marks_) {
    if (!m.live) continue;
    m.a += scroll;
    m.b += scroll;
    m.age += dt;
    if (m.age >= lifetime) {
      m.live = false;
      m.obj->SetActive(false);
      for (int& tr : trail_)
        if (tr >= 0 && &marks_[static_cast<size_t>(tr)] == &m) tr = -1;
      continue;
    }
    const float k = m.age / lifetime;
    m.renderer->materialInstance().color = Lerp(markColor, m.fadeTo, k * k);
    m.obj->transform.SetPosition((m.a + m.b) * 0.5f + Vec3(0, lift, 0));
  }

  const MyCarControl* car = MyCarControl::instance;
  const CarGRScript* probe = car ? car->carGRScript : nullptr;
  const bool laying = probe && car->driftCounting() && car->gameState == MyGameState::None &&
                      car->carDriftState != MyCarDriftState::Boost;
  if (!laying) {
    EndTrails();
    return;
  }
  const Color road = RoadColor();
  for (int w = 0; w < 2; ++w) {
    const size_t slot = static_cast<size_t>(kRearWheels[w]);
    const Transform* wheel = probe->checkTR[slot];
    // The probe's contact point, found before this frame's scroll: it moved with the road.
    const Vec3 p = probe->checkPos[slot] + scroll;
    // A wheel without ground has its contact point above itself.
    if (!wheel || p.y > wheel->position().y + kMaxContactAbove) {
      trail_[static_cast<size_t>(w)] = -1;
      continue;
    }
    int& cur = trail_[static_cast<size_t>(w)];
    if (cur >= 0) {
      Mark& m = marks_[static_cast<size_t>(cur)];
      m.b = p;
      Place(m);
      if (glm::length(m.b - m.a) < markLength) continue;
    }
    // A new strip, joined to the end of the last one.
    const Vec3 start = cur >= 0 ? marks_[static_cast<size_t>(cur)].b : p;
    cur = Acquire();
    Mark& m = marks_[static_cast<size_t>(cur)];
    m.a = m.b = start;
    m.age = 0;
    m.fadeTo = road;
    m.renderer->materialInstance().color = markColor;
    if (!m.live) {
      m.live = true;
      m.obj->SetActive(true);
    }
    Place(m);
  }
}

}  // namespace dl
