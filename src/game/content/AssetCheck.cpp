// [SECTION] Problems and component look-ups by type name
// [SECTION] Road segments
// [SECTION] Road map sets (joining, lengths)
// [SECTION] Car models
// [SECTION] Coin and catch volume
// [SECTION] Data tables
// [SECTION] Scenes and the run
#include "game/content/AssetCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>

#include "engine/core/Paths.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshGen.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/ObjectJson.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"

namespace dl {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// What the game needs of the content (world units).
constexpr float kEndTolerance = 0.05f;    // ends centred and matching to within this
constexpr float kWaypointHeight = 3.0f;   // a waypoint lies within this of the road surface
constexpr float kWaypointMargin = 1.0f;   // ... with road this far either side of it
constexpr float kCoinHeight = 4.0f;       // a coin floats at most this high over the road
constexpr float kMinRoadAhead = 200.0f;   // road left ahead of the car when a segment is recycled
constexpr float kRecycleBehind = 50.0f;   // a segment is recycled this far past half its length behind the car
constexpr float kLobbyExtra = 300.0f;     // ... and this much further on the lobby road
constexpr float kProbeReach = 6.0f;       // the ground probe finds ground at most this far below a wheel
constexpr float kCarHalfTrack = 1.2f;     // half the widest car's track
constexpr int kMaxLinesPerKind = 4;       // repeated faults of one kind in one file are summed up

// =============================================================================
// [SECTION] Problems and component look-ups by type name
// =============================================================================

std::string Fmt(const char* fmt, double a = 0, double b = 0, double c = 0, double d = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

class Problems {
 public:
  void Add(const std::string& file, const std::string& what) { lines_.push_back(file + ": " + what); }
  // Adds at most `limit` lines of one kind per file, then one summary line.
  void AddCounted(const std::string& file, const std::string& kind, const std::string& what,
                  int limit = kMaxLinesPerKind) {
    const std::string key = file + "\n" + kind;
    int& n = counts_[key];
    if (++n <= limit) Add(file, what);
    else pending_[key] = {file, kind, limit};
  }
  void Flush() {
    for (const auto& [key, p] : pending_)
      Add(p.file, "... and " + std::to_string(counts_[key] - p.limit) + " more like that (" + p.kind + ")");
    pending_.clear();
  }
  // Lines from the loader ("<file>: <object>: <what>"), repeats of one "what" summed up.
  void AddLoaderLines(const std::string& file, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      const size_t cut = line.rfind(": ");
      const std::string kind = cut == std::string::npos ? line : line.substr(cut + 2);
      const int n = ++counts_[file + "\n" + kind];
      if (n <= 2) lines_.push_back(line);
      else pending_[file + "\n" + kind] = {file, kind, 2};
    }
  }
  std::vector<std::string>& lines() { return lines_; }

 private:
  std::vector<std::string> lines_;
  std::map<std::string, int> counts_;
  struct Pending {
    std::string file, kind;
    int limit;
  };
  std::map<std::string, Pending> pending_;
};

Component* FindComponent(const GameObject& g, std::string_view type) {
  for (const auto& c : g.components())
    if (c->Type().name == type) return c.get();
  return nullptr;
}

// A plain field of a component, read by name (nullptr when absent or of another kind).
template <class T>
const T* FieldOf(const Component& c, const char* name, FieldKind kind) {
  const FieldInfo* f = c.Type().Field(name);
  if (!f || f->kind != kind) return nullptr;
  return static_cast<const T*>(f->address(const_cast<Component&>(c)));
}

bool IsTriggerCollider(const Component& c) {
  const std::string& n = c.Type().name;
  if (n.size() < 8 || n.compare(n.size() - 8, 8, "Collider") != 0) return false;
  const bool* trig = FieldOf<bool>(c, "isTrigger", FieldKind::Bool);
  return trig && *trig;
}

bool HasTrigger(const GameObject& g) {
  for (const auto& c : g.components())
    if (IsTriggerCollider(*c)) return true;
  return false;
}

// Depth first over the active part of a tree, the object itself first.
template <class F>
void Walk(GameObject& g, F&& f) {
  if (!g.activeSelf()) return;
  f(g);
  for (GameObject* c : g.children()) Walk(*c, f);
}

GameObject* FirstWith(GameObject& root, std::string_view type) {
  GameObject* found = nullptr;
  Walk(root, [&](GameObject& g) {
    if (!found && FindComponent(g, type)) found = &g;
  });
  return found;
}

GameObject* FirstWithMesh(GameObject& root) {
  GameObject* found = nullptr;
  Walk(root, [&](GameObject& g) {
    if (!found && g.GetComponent<MeshFilter>()) found = &g;
  });
  return found;
}

GameObject* DirectChild(const GameObject& g, std::string_view name, bool last = false) {
  GameObject* found = nullptr;
  for (GameObject* c : g.children())
    if (c->name() == name) {
      found = c;
      if (!last) break;
    }
  return found;
}

// The pose of `g` in the space of `root` (a template root sits anywhere).
Mat4 InRoot(const GameObject& root, const GameObject& g) {
  return root.transform.worldToLocal() * g.transform.localToWorld();
}

Vec3 Point(const Mat4& m, const Vec3& p) { return Vec3(m * Vec4(p, 1)); }

std::string Where(const GameObject& root, const GameObject& g) {
  std::string path = g.name();
  for (const GameObject* p = g.parent(); p && p != root.parent(); p = p->parent()) path = p->name() + "/" + path;
  return "\"" + path + "\"";
}

// =============================================================================
// [SECTION] Road segments
// =============================================================================

struct SegmentInfo {
  std::string file;
  std::string set;   // "" for the lobby road
  std::string part;  // Start, End, Mid<N>, Lobby
  float length = 0;
  float width[2] = {0, 0};   // near end, far end
  float height[2] = {0, 0};  // crown height at the near and far end
  float roadAtCentre = 0;    // from the near end, how far road lies under a car at x = 0
  bool measured = false;
};

// The road surface in the segment's space, for height queries.
struct RoadSurface {
  const Mesh* mesh = nullptr;
  Mat4 toRoad{1.0f};  // segment space -> road object space
  Mat4 toSegment{1.0f};
  // Height of the road at segment-space (x, z), or false where there is none.
  bool HeightAt(const Vec3& p, float& y) const {
    const Vec3 local = Point(toRoad, p);
    float ly = 0;
    if (!MeshGen::HeightAt(*mesh, local.x, local.z, ly)) return false;
    y = Point(toSegment, Vec3(local.x, ly, local.z)).y;
    return true;
  }
};

// Measures both ends of the road: centred at x = 0, their width and crown height.
void MeasureEnds(const Mesh& mesh, const Mat4& m, const Bounds& b, SegmentInfo& info, Problems& out) {
  const char* names[2] = {"near", "far"};
  for (int end = 0; end < 2; ++end) {
    const float z = end == 0 ? b.min.z : b.max.z;
    float xmin = 1e9f, xmax = -1e9f, ymax = -1e9f;
    for (const Vec3& lp : mesh.positions) {
      const Vec3 p = Point(m, lp);
      if (std::fabs(p.z - z) > kEndTolerance) continue;
      xmin = std::min(xmin, p.x);
      xmax = std::max(xmax, p.x);
      ymax = std::max(ymax, p.y);
    }
    const float centre = (xmin + xmax) * 0.5f;
    if (std::fabs(centre) > kEndTolerance)
      out.Add(info.file, std::string("the road's ") + names[end] +
                             Fmt(" end is centred at x = %.2f; both ends must be centred at x = 0", centre));
    info.width[end] = xmax - xmin;
    info.height[end] = ymax;
  }
}

void CheckWaypoints(GameObject& root, const RoadSurface& road, const Bounds& rb, const SegmentInfo& info,
                    Problems& out) {
  GameObject* wpParent = DirectChild(root, "WayPoints", true);  // with several, the last one counts
  if (!wpParent) {
    out.Add(info.file, "no \"WayPoints\" child: the booster would have no line to follow");
    return;
  }
  std::vector<Vec3> pts;
  std::vector<const GameObject*> objs;
  for (GameObject* w : wpParent->children()) {
    pts.push_back(Point(InRoot(root, *w), Vec3(0)));
    objs.push_back(w);
  }
  if (pts.size() < 2) {
    out.Add(info.file, "\"WayPoints\" holds " + std::to_string(pts.size()) + " waypoints; it needs at least 2");
    return;
  }
  auto name = [&](size_t i) { return Where(root, *objs[i]); };
  for (size_t i = 0; i < pts.size(); ++i) {
    const Vec3& p = pts[i];
    if (i > 0 && p.z <= pts[i - 1].z)
      out.AddCounted(info.file, "waypoints out of order",
                     "waypoint " + name(i) + Fmt(" (z = %.1f) is not ahead of ", p.z) + name(i - 1) +
                         Fmt(" (z = %.1f): waypoints run from the near end to the far end", pts[i - 1].z));
    if (p.z < rb.min.z - 1 || p.z > rb.max.z + 1) {
      out.AddCounted(info.file, "waypoints off the segment",
                     "waypoint " + name(i) + Fmt(" (z = %.1f) lies beyond the road's ends (%.1f to %.1f)", p.z, rb.min.z,
                                                 rb.max.z));
      continue;
    }
    float y = 0;
    bool over = road.HeightAt(p, y) && std::fabs(y - p.y) <= kWaypointHeight;
    for (float dx : {-kWaypointMargin, kWaypointMargin}) {
      float yy = 0;
      over = over && road.HeightAt(p + Vec3(dx, 0, 0), yy);
    }
    if (!over)
      out.AddCounted(info.file, "waypoints off the road",
                     "waypoint " + name(i) + Fmt(" at (%.1f, %.1f, %.1f) is not over the road", p.x, p.y, p.z) +
                         Fmt(" (the road must lie within %.0f below or above it, %.0f either side)", kWaypointHeight,
                             kWaypointMargin));
  }
  // The booster's curve between them (a uniform Catmull-Rom through the points)
  // must stay over the road too.
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const Vec3 a = i > 0 ? pts[i - 1] : pts[0] * 2.0f - pts[1];
    const Vec3 d = i + 2 < pts.size() ? pts[i + 2] : pts[i + 1] * 2.0f - pts[i];
    const Vec3 mid = 0.5f * ((-a + 3.0f * pts[i] - 3.0f * pts[i + 1] + d) * 0.125f +
                             (2.0f * a - 5.0f * pts[i] + 4.0f * pts[i + 1] - d) * 0.25f + (pts[i + 1] - a) * 0.5f +
                             2.0f * pts[i]);
    float y = 0;
    if (!road.HeightAt(mid, y))
      out.AddCounted(info.file, "curve points off the road",
                     "the booster's curve between waypoints " + name(i) + " and " + name(i + 1) +
                         Fmt(" leaves the road at (%.1f, %.1f)", mid.x, mid.z));
  }
}

void CheckCoins(GameObject& root, const RoadSurface& road, const SegmentInfo& info, Problems& out) {
  for (GameObject* c : root.children()) {
    if (c->layer() != Layers::Coin) continue;
    const std::string who = "coin " + Where(root, *c);
    // Coins are copies of one template: one line each says it.
    if (!HasTrigger(*c)) out.AddCounted(info.file, "coins without a trigger", who + " has no trigger collider", 1);
    if (c->childCount() == 0)
      out.AddCounted(info.file, "coins without a visible coin", who + " has no first child (the visible coin)", 1);
    if (!FindComponent(*c, "CoinControl"))
      out.AddCounted(info.file, "coins without CoinControl", who + " has no CoinControl", 1);
    const Vec3 p = Point(InRoot(root, *c), Vec3(0));
    float y = 0;
    if (!road.HeightAt(p, y) || p.y < y - 0.5f || p.y > y + kCoinHeight)
      out.AddCounted(info.file, "coins off the road", who + Fmt(" at (%.1f, %.1f, %.1f) does not float over the road", p.x, p.y, p.z));
  }
}

void CheckSegment(GameObject& root, SegmentInfo& info, Problems& out) {
  if (FindComponent(root, "LoadControl"))
    out.Add(info.file, "the segment carries its own LoadControl; the track manager adds it");
  if (std::fabs(root.transform.localRotation().w) < 0.99999f)
    out.Add(info.file, "the segment's root is rotated; segments are laid along z unturned");

  GameObject* roadObj = FirstWith(root, "MeshCollider");
  if (!roadObj) {
    out.Add(info.file, "no MeshCollider: the road's mesh collider gives the segment its length");
    return;
  }
  if (roadObj->layer() != Layers::Load) {  // what follows would measure the wrong mesh
    out.Add(info.file, "the first MeshCollider (" + Where(root, *roadObj) + ") is on layer \"" +
                           LayerMask::LayerToName(roadObj->layer()) + "\"; the road surface (on \"Load\") must come first");
    return;
  }
  auto* mf = roadObj->GetComponent<MeshFilter>();
  if (!mf) {
    out.Add(info.file, Where(root, *roadObj) + " has a MeshCollider but no MeshFilter to give it a mesh");
    return;
  }
  const std::shared_ptr<Mesh>& mesh = mf->mesh();
  if (mesh->indices.empty()) {
    out.Add(info.file, Where(root, *roadObj) + ": the road's mesh is empty (" + mf->problem() + ")");
    return;
  }
  const Mat4 m = InRoot(root, *roadObj);
  const Bounds rb = TransformBounds(mesh->bounds, m);
  info.length = rb.size().z;
  if (info.length <= 0) {
    out.Add(info.file, "the road has no length along z");
    return;
  }
  if (std::fabs(rb.max.z) > kEndTolerance)
    out.Add(info.file, Fmt("the road's far end is at z = %.2f; the pivot must be at the far end (z = 0), the road "
                           "running from z = -length to 0",
                           rb.max.z));
  MeasureEnds(*mesh, m, rb, info, out);
  info.measured = true;

  RoadSurface road{mesh.get(), glm::inverse(m), m};
  for (float d = 0; d <= info.length; d += 2) {
    float y = 0;
    bool under = true;
    for (float x : {-kCarHalfTrack, 0.0f, kCarHalfTrack}) under = under && road.HeightAt(Vec3(x, 0, rb.min.z + d), y);
    if (!under) break;
    info.roadAtCentre = d;
  }
  CheckWaypoints(root, road, rb, info, out);
  CheckCoins(root, road, info, out);

  bool shoulder = false;
  int buildings = 0;
  Walk(root, [&](GameObject& g) {
    if (g.layer() == Layers::GroundLoad && FindComponent(g, "MeshCollider")) shoulder = true;
    if (g.layer() == Layers::GroundBuilding) ++buildings;
    // A collider beside the road that is on no game layer can never be hit.
    if (g.layer() == Layers::Default && HasTrigger(g) && g.parent() && g.parent()->name() == "Buildings")
      out.AddCounted(info.file, "buildings off their layer",
                     "building " + Where(root, g) + " is not on \"GroundBuilding\": a crash into it would not count");
    if (g.layer() == Layers::GroundBuilding && !HasTrigger(g))
      out.AddCounted(info.file, "buildings without a trigger",
                     "building " + Where(root, g) + " on \"GroundBuilding\" has no trigger collider");
  });
  if (!shoulder) out.Add(info.file, "no solid shoulder: no MeshCollider on layer \"GroundLoad\"");
  if (buildings == 0 && info.file.find("Lobby") == std::string::npos)
    out.Add(info.file, "no roadside building on layer \"GroundBuilding\"");
}

// =============================================================================
// [SECTION] Road map sets (joining, lengths)
// =============================================================================

void CheckSets(const std::vector<SegmentInfo>& segs, const std::string& segDir, Problems& out) {
  const SegmentInfo* lobby = nullptr;
  std::map<std::string, std::vector<const SegmentInfo*>> sets;
  for (const SegmentInfo& s : segs) {
    if (s.set.empty()) lobby = &s;
    else sets[s.set].push_back(&s);
  }
  if (!lobby) out.Add(segDir + "/Lobby.json", "missing: the lobby road segment");
  if (sets.empty()) out.Add(segDir, "no road map sets (folders of Start, Mid<N> and End segments)");
  for (const auto& [name, parts] : sets) {
    int starts = 0, ends = 0, mids = 0;
    for (const SegmentInfo* s : parts) {
      starts += s->part == "Start";
      ends += s->part == "End";
      mids += s->part.rfind("Mid", 0) == 0;
    }
    const std::string dir = segDir + "/" + name;
    if (starts != 1) out.Add(dir, "the set needs one Start segment (has " + std::to_string(starts) + ")");
    if (ends != 1) out.Add(dir, "the set needs one End segment (has " + std::to_string(ends) + ")");
    if (mids < 2)
      out.Add(dir, "the set has " + std::to_string(mids) +
                       " middle segments; a live middle segment is never drawn again, so it needs at least 2");
  }
  if (!lobby || !lobby->measured) return;

  // Any segment may follow any other: every end must match the lobby road's.
  float longest = 0;
  for (const SegmentInfo& s : segs) {
    if (!s.measured) continue;
    longest = std::max(longest, s.length);
    for (int end = 0; end < 2; ++end)
      if (std::fabs(s.width[end] - lobby->width[0]) > kEndTolerance ||
          std::fabs(s.height[end] - lobby->height[0]) > kEndTolerance)
        out.Add(s.file, std::string("its ") + (end == 0 ? "near" : "far") +
                            Fmt(" end is %.2f wide at height %.2f but the lobby road's ends are %.2f wide at height %.2f:"
                                " the road would step or gap where they meet",
                                s.width[end], s.height[end], lobby->width[0], lobby->height[0]));
  }
  for (const SegmentInfo& s : segs) {
    if (!s.measured) continue;
    if (s.part == "Start" && std::fabs(s.length - lobby->length) > 0.5f)
      out.Add(s.file, Fmt("is %.0f long; the race's first segment takes the lobby segment's place and must be as "
                          "long (%.0f)",
                          s.length, lobby->length));
    // That place may be the one under the car, anywhere up to the lobby's recycle limit.
    const float zone = lobby->length * 0.5f + kRecycleBehind + kLobbyExtra;
    if (s.part == "Start" && s.roadAtCentre < zone)
      out.Add(s.file, Fmt("at race start the car may stand anywhere in the first %.0f units of this segment, at "
                          "x = 0, but %.0f from its near end there is no road under it",
                          zone, s.roadAtCentre + 2));
    // When the longest segment behind is recycled, this one must still reach ahead.
    const float behind = (s.set.empty() ? s.length : longest) * 0.5f + kRecycleBehind + (s.set.empty() ? kLobbyExtra : 0);
    const float ahead = s.length - behind;
    if (ahead < kMinRoadAhead)
      out.Add(s.file, Fmt("is %.0f long: when the segment behind it is recycled the road would end %.0f ahead of the "
                          "car (at least %.0f needed)",
                          s.length, ahead, kMinRoadAhead));
  }
}

// =============================================================================
// [SECTION] Car models
// =============================================================================

void CheckCar(GameObject& model, const std::string& file, Problems& out) {
  if (model.childCount() == 0) {
    out.Add(file, "no first child: the model's first child holds the ground probe's root");
    return;
  }
  GameObject* first = model.child(0);
  if (first->childCount() == 0) {
    out.Add(file, Where(model, *first) + " has no first child: the ground probe's root is the first child's first child");
    return;
  }
  GameObject* probe = first->child(0);
  const char* main[4] = {"Left", "Right", "B_Left", "B_Right"};
  GameObject* wheels[6] = {};
  for (int i = 0; i < 4; ++i) {
    wheels[i] = DirectChild(*probe, main[i]);
    if (!wheels[i]) out.Add(file, "the ground probe's root " + Where(model, *probe) + " has no \"" + main[i] + "\" wheel");
  }
  wheels[4] = DirectChild(*probe, "BB_Left");
  wheels[5] = DirectChild(*probe, "BB_Right");
  if (!wheels[4] != !wheels[5]) out.Add(file, "a third axle needs both \"BB_Left\" and \"BB_Right\"");

  // Wheels: on the right side, within the probe's reach, rolling forward about their local z.
  const Mat4 probeM = InRoot(model, *probe);
  const glm::mat3 probeR(probeM);
  const char* names[6] = {"Left", "Right", "B_Left", "B_Right", "BB_Left", "BB_Right"};
  Vec3 pos[6];
  for (int i = 0; i < 6; ++i) {
    if (!wheels[i]) continue;
    pos[i] = Point(InRoot(model, *wheels[i]), Vec3(0));
    const std::string who = std::string("wheel \"") + names[i] + "\"";
    const bool left = i % 2 == 0;
    if (left ? pos[i].x >= 0 : pos[i].x <= 0)
      out.Add(file, who + Fmt(" is at x = %.2f, ", pos[i].x) +
                        (left ? "on the car's right side (left wheels are at x < 0)"
                              : "on the car's left side (right wheels are at x > 0)"));
    if (pos[i].y <= 0 || pos[i].y > kProbeReach - 0.5f)
      out.Add(file, who + Fmt(" is %.2f above the model's base; the probe finds ground at most %.0f below a wheel",
                              pos[i].y, kProbeReach));
  }
  for (int i : {2, 3, 4, 5})
    for (int f : {0, 1})
      if (wheels[i] && wheels[f] && pos[i].z >= pos[f].z)
        out.Add(file, std::string("wheel \"") + names[i] + "\" is not behind the front wheel \"" + names[f] + "\"");
  if (wheels[0] || wheels[2]) {
    // The probe sets each wheel's local rotation to (0, steer, spin) with spin
    // falling over time; a positive steer comes with a left turn.
    const Vec3 up(0, 1, 0);
    const Vec3 axle = probeR * Vec3(0, 0, 1);
    const Vec3 rolls = glm::cross(up, axle);  // where a falling spin rolls the wheel
    if (std::fabs(axle.y) > 0.05f || rolls.z < 0.98f)
      out.Add(file, Fmt("the wheels' local z (their spin axis) points along (%.2f, %.2f, %.2f) of the car; it must be "
                        "the car's -x so that the spin rolls them forward",
                        axle.x, axle.y, axle.z));
    const Vec3 steered = glm::cross(up, probeR * (glm::angleAxis(10 * kDegToRad, Vec3(0, 1, 0)) * Vec3(0, 0, 1)));
    if (steered.x >= 0)
      out.Add(file, "a left turn's steer angle turns the front wheels to the right; the probe root's local y must point "
                    "down");
  }

  // The body: the first mesh gives the car's collider.
  GameObject* bodyObj = FirstWithMesh(model);
  if (!bodyObj) {
    out.Add(file, "no mesh: the car's collider is made from its first mesh");
  } else {
    auto* mf = bodyObj->GetComponent<MeshFilter>();
    const Mesh& bm = *mf->mesh();
    if (bm.indices.empty()) {
      out.Add(file, "the body mesh " + Where(model, *bodyObj) + " is empty (" + mf->problem() + ")");
    } else {
      const Bounds body = TransformBounds(bm.bounds, InRoot(model, *bodyObj));
      Bounds all = body;
      Walk(model, [&](GameObject& g) {
        if (auto* f = g.GetComponent<MeshFilter>(); f && !f->mesh()->indices.empty())
          all.Encapsulate(TransformBounds(f->mesh()->bounds, InRoot(model, g)));
      });
      const Vec3 bs = body.size(), as = all.size();
      if (bs.x < 0.7f * as.x || bs.z < 0.7f * as.z || bs.y < 0.3f * as.y)
        out.Add(file, "the body mesh " + Where(model, *bodyObj) +
                          Fmt(" (%.1f x %.1f x %.1f) does not fit the car", bs.x, bs.y, bs.z) +
                          Fmt(" (%.1f x %.1f x %.1f): the car's collider is made from it", as.x, as.y, as.z));
      if (body.min.y < -0.1f || body.min.y > 1.0f)
        out.Add(file, Fmt("the body mesh starts %.2f above the model's base; the car's collider starts at the ground",
                          body.min.y));
    }
  }

  GameObject* eff = DirectChild(model, "OpenEff");
  if (!eff) out.Add(file, "no \"OpenEff\" child (the unlock particles)");
  else if (!FirstWith(*eff, "ParticleSystem")) out.Add(file, "\"OpenEff\" holds no ParticleSystem");
}

// =============================================================================
// [SECTION] Coin and catch volume
// =============================================================================

void CheckCoinTemplate(GameObject& coin, const std::string& file, Problems& out) {
  if (coin.layer() != Layers::Coin) out.Add(file, "the coin is not on layer \"Coin\"");
  if (!HasTrigger(coin)) out.Add(file, "the coin has no trigger collider");
  if (coin.childCount() == 0) out.Add(file, "the coin has no first child (the visible coin)");
  if (!FirstWith(coin, "ParticleSystem")) out.Add(file, "the coin has no ParticleSystem for its pickup burst");
  if (!FindComponent(coin, "CoinControl")) out.Add(file, "the coin has no CoinControl");
}

void CheckCatchVolume(GameObject& g, const std::string& file, Problems& out) {
  if (g.layer() != Layers::GroundColl) out.Add(file, "the catch volume is not on layer \"GroundColl\"");
  const Component* box = FindComponent(g, "BoxCollider");
  if (!box || !IsTriggerCollider(*box)) {
    out.Add(file, "the catch volume needs a trigger BoxCollider");
    return;
  }
  const Vec3* size = FieldOf<Vec3>(*box, "size", FieldKind::Vec3);
  if (size && (size->x < 1000 || size->z < 1000))
    out.Add(file, Fmt("the catch volume is only %.0f x %.0f across; a falling car must meet it wherever the road is",
                      size->x, size->z));
}

// =============================================================================
// [SECTION] Data tables
// =============================================================================

std::string TableFile(const std::string& path) { return Paths::AssetDir() + "/" + path + ".json"; }

std::optional<json> LoadTable(const std::string& path, const char* rootKey, Problems& out) {
  const std::string file = TableFile(path);
  auto text = Resources::LoadText(path);
  if (!text) {
    out.Add(file, "missing (a required table)");
    return std::nullopt;
  }
  json j;
  try {
    j = json::parse(*text);
  } catch (const json::exception& e) {
    out.Add(file, std::string("not valid JSON: ") + e.what());
    return std::nullopt;
  }
  if (!j.is_object() || !j.contains(rootKey) || !j[rootKey].is_array()) {
    out.Add(file, std::string("needs an object whose \"") + rootKey + "\" is a list of rows");
    return std::nullopt;
  }
  return j[rootKey];
}

enum class Kind { Int, Float, String, List };

// The row's field has the right JSON kind when present; false when absent.
bool Typed(const json& row, const char* key, Kind kind, const std::string& file, const std::string& who,
           Problems& out) {
  if (!row.contains(key)) return false;
  const json& v = row[key];
  const bool ok = kind == Kind::Int ? v.is_number_integer()
                  : kind == Kind::Float ? v.is_number()
                  : kind == Kind::String ? v.is_string()
                                         : v.is_array();
  static const char* names[] = {"a whole number", "a number", "a text", "a list"};
  if (!ok) out.Add(file, who + " \"" + key + "\" must be " + names[static_cast<int>(kind)]);
  return ok;
}

// Calls f(row, index, who) for every row that is an object and says so of the
// others; rows are named "<label> <first + index>".
template <class F>
void ForEachRow(const json& rows, const std::string& file, const std::string& label, size_t first, Problems& out,
                F&& f) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string who = label + " " + std::to_string(first + i);
    if (rows[i].is_object()) f(rows[i], i, who);
    else out.Add(file, who + " is not an object");
  }
}

void CheckCarTable(Problems& out) {
  const std::string file = TableFile("Data/CarInfo");
  auto rows = LoadTable("Data/CarInfo", "CarInfos", out);
  if (!rows) return;
  if (rows->size() < 5) out.Add(file, "has " + std::to_string(rows->size()) + " car rows; the game ships at least five cars");
  std::set<int> ids;
  int maxLevel = -1;
  ForEachRow(*rows, file, "car row", 1, out, [&](const json& r, size_t, const std::string& row) {
    int id = 0;
    if (Typed(r, "ID", Kind::Int, file, row, out)) id = r["ID"].get<int>();
    const std::string who = "car " + std::to_string(id);
    if (id < 0) out.Add(file, who + ": IDs index the player's levels and must not be negative");
    if (!ids.insert(id).second) out.Add(file, who + " appears twice");
    for (const char* k : {"Name", "Prefab"}) Typed(r, k, Kind::String, file, who, out);
    Typed(r, "Price", Kind::Int, file, who, out);
    for (const char* k : {"MaxAccel", "MaxDrift", "RotateAccel", "RotateMax", "RotateMaxTime", "AutoRotateTime", "Booster"})
      Typed(r, k, Kind::Float, file, who, out);
    auto number = [&](const char* k, double def) { return r.contains(k) && r[k].is_number() ? r[k].get<double>() : def; };
    if (number("MaxAccel", 0) <= 0 || number("MaxDrift", 0) <= 0)
      out.Add(file, who + ": MaxAccel and MaxDrift must be above 0 or the car never moves");
    if (number("Booster", 1) <= 1)
      out.Add(file, who + ": Booster must be above 1 (at 1 the booster's slow-down has nothing to do and never ends)");
    const std::string prefab = r.contains("Prefab") && r["Prefab"].is_string() ? r["Prefab"].get<std::string>() : "";
    std::error_code ec;
    if (prefab.empty()) out.Add(file, who + " names no Prefab (its model template)");
    else if (!fs::is_regular_file(Resources::FilePath("Prefabs/Cars/" + prefab), ec))
      out.Add(file, who + " names the template \"Prefabs/Cars/" + prefab + "\", which does not exist");
    if (!Typed(r, "CarTime", Kind::List, file, who, out)) {
      out.Add(file, who + " has no CarTime levels");
      return;
    }
    const json& levels = r["CarTime"];
    ForEachRow(levels, file, who + " level row", 0, out, [&](const json& lv, size_t l, const std::string& lw) {
      const bool hasLevel = Typed(lv, "Level", Kind::Int, file, lw, out);
      if (!hasLevel || lv["Level"].get<int>() != static_cast<int>(l))
        out.Add(file, lw + ": levels run 0, 1, 2 ... in order, so row " + std::to_string(l) + " is Level " +
                          std::to_string(l));
      if (!Typed(lv, "Time", Kind::Int, file, lw, out) || lv["Time"].get<int>() <= 0)
        out.Add(file, lw + ": Time (the run's seconds) must be above 0");
      const bool hasPrice = Typed(lv, "TimeUpPrice", Kind::Int, file, lw, out);
      if (l >= 1 && (!hasPrice || lv["TimeUpPrice"].get<int>() <= 0))
        out.Add(file, lw + ": TimeUpPrice must be above 0 from level 1 on (else that step cannot be bought)");
    });
    const int last = static_cast<int>(levels.size()) - 1;
    if (last < 1) out.Add(file, who + " needs levels 0 and 1 at least (level 1's price is the car's price)");
    if (maxLevel < 0) maxLevel = last;
    else if (last != maxLevel)
      out.Add(file, who + " goes to level " + std::to_string(last) + "; every car shares the first car's maximum (" +
                        std::to_string(maxLevel) + ")");
  });
  if (!ids.count(1)) out.Add(file, "no car has ID 1 (the car every player owns from the start)");
}

void CheckEnvironmentTable(Problems& out) {
  const std::string file = TableFile("Data/EnvironmentInfo");
  auto rows = LoadTable("Data/EnvironmentInfo", "EnvironmentInfo", out);
  if (!rows) return;
  std::map<std::string, double> values;
  ForEachRow(*rows, file, "row", 1, out, [&](const json& r, size_t, const std::string& who) {
    const bool id = Typed(r, "ID", Kind::String, file, who, out);
    const bool value = Typed(r, "Value", Kind::Float, file, who, out);
    if (id && value) values[r["ID"].get<std::string>()] = r["Value"].get<double>();
  });
  auto need = [&](const char* id, const char* why, bool whole) {
    auto it = values.find(id);
    if (it == values.end()) out.Add(file, std::string("no \"") + id + "\" row (" + why + ")");
    else if (std::trunc(it->second) < 1 || (whole && it->second != std::trunc(it->second)))
      out.Add(file, std::string("\"") + id + "\" is " + Fmt("%g", it->second) + "; it must be " +
                        (whole ? "a whole number, " : "") + "at least 1 (" + why + ")");
  };
  need("BlueCubeTime", "seconds to refill one blue cube", true);
  need("BlueCubeMax", "the blue cubes the refill fills up to", false);
  need("BoosterCoinCnt", "coins per booster gauge", false);
  for (const char* id : {"DrivePerRedCube", "DriftPerRedCube"}) {
    auto it = values.find(id);
    if (it == values.end()) out.Add(file, std::string("no \"") + id + "\" row (a run would earn nothing for it)");
    else if (it->second < 0) out.Add(file, std::string("\"") + id + "\" must not be negative");
  }
}

void CheckShopTable(Problems& out) {
  const std::string file = TableFile("Data/ShopInfo");
  auto rows = LoadTable("Data/ShopInfo", "ShopInfos", out);
  if (!rows) return;
  std::set<int> ids;
  ForEachRow(*rows, file, "shop row", 1, out, [&](const json& r, size_t, const std::string& who) {
    int id = 0;
    if (Typed(r, "ID", Kind::Int, file, who, out)) id = r["ID"].get<int>();
    for (const char* k : {"RewardBlueCube", "RewardPinkCube", "PricePinkCube"}) Typed(r, k, Kind::Int, file, who, out);
    Typed(r, "PriceAdWatch", Kind::String, file, who, out);
    if (id == 0) return;  // not shown
    if (!ids.insert(id).second) out.Add(file, who + ": ID " + std::to_string(id) + " appears twice");
    auto intOf = [&](const char* k) { return r.contains(k) && r[k].is_number_integer() ? r[k].get<int>() : 0; };
    if (intOf("RewardBlueCube") <= 0 && intOf("RewardPinkCube") <= 0) out.Add(file, who + " gives nothing");
  });
}

// =============================================================================
// [SECTION] Scenes and the run
// =============================================================================

std::vector<std::string> JsonFiles(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// "Prefabs/Segments/City/Mid1" from ".../assets/Prefabs/Segments/City/Mid1.json".
std::string ResourcePath(const std::string& file) {
  std::string rel = fs::path(file).lexically_relative(Paths::AssetDir()).generic_string();
  if (rel.size() > 5 && rel.compare(rel.size() - 5, 5, ".json") == 0) rel.resize(rel.size() - 5);
  return rel;
}

GameObject* BuildTemplate(World& world, const std::string& file, Problems& out) {
  auto text = Resources::LoadText(ResourcePath(file));
  if (!text) {
    out.Add(file, "cannot be read");
    return nullptr;
  }
  json desc;
  try {
    desc = json::parse(*text);
  } catch (const json::exception& e) {
    out.Add(file, std::string("not valid JSON: ") + e.what());
    return nullptr;
  }
  LoadProblems lp{file, {}};
  GameObject* root = ObjectJson::Build(desc, nullptr, &world.templateStore(), lp);
  out.AddLoaderLines(file, lp.lines);
  if (!root) out.Add(file, "holds no object");
  return root;
}

void CheckMeshes(GameObject& root, const std::string& file, Problems& out) {
  Walk(root, [&](GameObject& g) {
    if (auto* mf = g.GetComponent<MeshFilter>(); mf && !mf->problem().empty())
      out.AddCounted(file, "bad meshes", "mesh of " + Where(root, g) + ": " + mf->problem());
  });
}

void CheckTemplates(World& world, Problems& out) {
  const std::string prefabs = Paths::AssetDir() + "/Prefabs";
  std::vector<SegmentInfo> segs;
  bool coin = false, catchVolume = false;
  for (const std::string& file : JsonFiles(prefabs)) {
    GameObject* root = BuildTemplate(world, file, out);
    if (!root) continue;
    CheckMeshes(*root, file, out);
    const std::string res = ResourcePath(file);
    const fs::path rel = fs::path(res).lexically_relative("Prefabs");
    auto it = rel.begin();
    const std::string top = it != rel.end() ? it->string() : "";
    if (top == "Segments") {
      std::vector<std::string> parts;
      for (auto p = std::next(it); p != rel.end(); ++p) parts.push_back(p->string());
      SegmentInfo info;
      info.file = file;
      if (parts.size() == 1 && parts[0] == "Lobby") {
        info.part = "Lobby";
      } else if (parts.size() == 2 && (parts[1] == "Start" || parts[1] == "End" ||
                                       (parts[1].rfind("Mid", 0) == 0 && parts[1].size() > 3))) {
        info.set = parts[0];
        info.part = parts[1];
      } else {
        out.Add(file, "not a road segment name: segments are Segments/Lobby or Segments/<Set>/Start, End or Mid<N>");
        continue;
      }
      CheckSegment(*root, info, out);
      segs.push_back(info);
    } else if (top == "Cars") {
      CheckCar(*root, file, out);
    } else if (res == "Prefabs/Coin") {
      coin = true;
      CheckCoinTemplate(*root, file, out);
    } else if (res == "Prefabs/CatchVolume") {
      catchVolume = true;
      CheckCatchVolume(*root, file, out);
    }
  }
  if (!coin) out.Add(prefabs + "/Coin.json", "missing: the coin template");
  if (!catchVolume) out.Add(prefabs + "/CatchVolume.json", "missing: the catch volume below the road");
  CheckSets(segs, prefabs + "/Segments", out);
}

void CheckScenes(World& world, Problems& out) {
  for (const std::string& file : JsonFiles(Paths::AssetDir() + "/Scenes")) {
    const std::string name = fs::path(file).stem().string();
    Scene& scene = world.CreateScene("check:" + name, false);
    std::vector<std::string> lines;
    std::string error;
    if (!SceneManager::BuildInto(world, name, scene, lines, error)) out.Add(file, error);
    out.AddLoaderLines(file, lines);
    world.UnloadScene(scene);
  }
}

}  // namespace

std::vector<std::string> CheckAssets() {
  Problems out;
  Resources::ClearCache();
  {
    World world;
    SceneManager scenes(world);
    CheckTemplates(world, out);
    CheckScenes(world, out);
    CheckCarTable(out);
    CheckEnvironmentTable(out);
    CheckShopTable(out);
    Resources::ClearCache();
  }
  out.Flush();
  return std::move(out.lines());
}

int RunAssetCheck(std::ostream& report) {
  const std::vector<std::string> problems = CheckAssets();
  for (const std::string& line : problems) report << line << "\n";
  if (problems.empty()) {
    report << "asset check: " << Paths::AssetDir() << " is sound\n";
    return 0;
  }
  report << "asset check: " << problems.size() << (problems.size() == 1 ? " problem" : " problems") << " in "
         << Paths::AssetDir() << "\n";
  return kAssetCheckFailed;
}

}  // namespace dl
