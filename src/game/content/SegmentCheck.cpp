#include "game/content/SegmentCheck.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshGen.h"
#include "engine/physics/MeshCollider.h"
#include "engine/scene/CatmullRom.h"
#include "engine/scene/Layers.h"
#include "game/GameConstants.h"
#include "game/GameLayers.h"
#include "game/content/ContentProblems.h"
#include "game/content/ContentTree.h"
#include "game/track/CoinControl.h"
#include "game/track/LoadControl.h"

namespace dl {

using namespace ContentTree;

namespace {

// What the game needs of a segment (world units).
constexpr float kEndTolerance = 0.05f;   // ends centred and matching to within this
constexpr float kWaypointHeight = 3.0f;  // a waypoint lies within this of the road surface
constexpr float kWaypointMargin = 1.0f;  // ... with road this far either side of it
constexpr float kCoinHeight = 4.0f;      // a coin floats at most this high over the road
constexpr float kMinRoadAhead = 200.0f;  // road left ahead of the car when a segment is recycled
using constants::kCarHalfTrack;          // half the widest car's track, with a margin
constexpr float kCentreStep = 2.0f;      // the road under the car's centre line is probed this often
constexpr int kMaxCentreSteps = 1 << 13; // ... up to this many times (16 km, far beyond any real segment)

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
void MeasureEnds(const Mesh& mesh, const Mat4& m, const Bounds& b, SegmentInfo& info, ContentProblems& out) {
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
                    ContentProblems& out) {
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
  // The booster's curve through them (the game's own Catmull-Rom) must stay
  // over the road too, half way along each section.
  CatmullRomCurve curve(pts.size());
  curve.Set(pts);
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const Vec3 mid = curve.Point((static_cast<float>(i) + 0.5f) / static_cast<float>(pts.size() - 1));
    float y = 0;
    if (!road.HeightAt(mid, y))
      out.AddCounted(info.file, "curve points off the road",
                     "the booster's curve between waypoints " + name(i) + " and " + name(i + 1) +
                         Fmt(" leaves the road at (%.1f, %.1f)", mid.x, mid.z));
  }
}

void CheckCoins(GameObject& root, const RoadSurface& road, const SegmentInfo& info, ContentProblems& out) {
  for (GameObject* c : root.children()) {
    if (c->layer() != GameLayers::Coin) continue;
    const std::string who = "coin " + Where(root, *c);
    // Coins are copies of one template: one line each says it.
    if (!HasTrigger(*c)) out.AddCounted(info.file, "coins without a trigger", who + " has no trigger collider", 1);
    if (c->childCount() == 0)
      out.AddCounted(info.file, "coins without a visible coin", who + " has no first child (the visible coin)", 1);
    if (!c->GetComponent<CoinControl>())
      out.AddCounted(info.file, "coins without CoinControl", who + " has no CoinControl", 1);
    const Vec3 p = Point(InRoot(root, *c), Vec3(0));
    float y = 0;
    if (!road.HeightAt(p, y) || p.y < y - 0.5f || p.y > y + kCoinHeight)
      out.AddCounted(info.file, "coins off the road", who + Fmt(" at (%.1f, %.1f, %.1f) does not float over the road", p.x, p.y, p.z));
  }
}

}  // namespace

void CheckSegment(GameObject& root, SegmentInfo& info, ContentProblems& out) {
  if (root.GetComponent<LoadControl>())
    out.Add(info.file, "the segment carries its own LoadControl; the track manager adds it");
  if (std::fabs(root.transform.localRotation().w) < 0.99999f)
    out.Add(info.file, "the segment's root is rotated; segments are laid along z unturned");

  GameObject* roadObj = FirstWith<MeshCollider>(root);
  if (!roadObj) {
    out.Add(info.file, "no MeshCollider: the road's mesh collider gives the segment its length");
    return;
  }
  if (roadObj->layer() != GameLayers::Load) {  // what follows would measure the wrong mesh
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
  // Where the track manager recycles it: asked of the segment behaviour itself
  // (on the check's own copy of the template).
  auto* load = root.AddComponent<LoadControl>();
  load->Init();
  info.recycleAfter = -load->dLenth;
  info.measured = true;

  RoadSurface road{mesh.get(), glm::inverse(m), m};
  // Counted in whole steps: a float counter would stop advancing on a huge road.
  for (int step = 0; step <= kMaxCentreSteps && static_cast<float>(step) * kCentreStep <= info.length; ++step) {
    const float d = static_cast<float>(step) * kCentreStep;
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
    if (g.layer() == GameLayers::GroundLoad && g.GetComponent<MeshCollider>()) shoulder = true;
    if (g.layer() == GameLayers::GroundBuilding) ++buildings;
    // A collider beside the road that is on no game layer can never be hit.
    if (g.layer() == Layers::Default && HasTrigger(g) && g.parent() && g.parent()->name() == "Buildings")
      out.AddCounted(info.file, "buildings off their layer",
                     "building " + Where(root, g) + " is not on \"GroundBuilding\": a crash into it would not count");
    if (g.layer() == GameLayers::GroundBuilding && !HasTrigger(g))
      out.AddCounted(info.file, "buildings without a trigger",
                     "building " + Where(root, g) + " on \"GroundBuilding\" has no trigger collider");
  });
  if (!shoulder) out.Add(info.file, "no solid shoulder: no MeshCollider on layer \"GroundLoad\"");
  if (buildings == 0 && info.file.find("Lobby") == std::string::npos)
    out.Add(info.file, "no roadside building on layer \"GroundBuilding\"");
}

void CheckSegmentSets(const std::vector<SegmentInfo>& segs, const std::string& segDir, ContentProblems& out) {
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
  float longestRecycle = 0;  // the segment behind may be the set's longest
  for (const SegmentInfo& s : segs) {
    if (!s.measured) continue;
    longestRecycle = std::max(longestRecycle, s.recycleAfter);
  }
  for (const SegmentInfo& s : segs) {
    if (!s.measured) continue;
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
    const float zone = lobby->recycleAfter + LoadControl::kLobbyExtraBehind;
    if (s.part == "Start" && s.roadAtCentre < zone)
      out.Add(s.file, Fmt("at race start the car may stand anywhere in the first %.0f units of this segment, at "
                          "x = 0, but %.0f from its near end there is no road under it",
                          zone, s.roadAtCentre + 2));
    // When the longest segment behind is recycled, this one must still reach ahead.
    const float behind = s.set.empty() ? s.recycleAfter + LoadControl::kLobbyExtraBehind : longestRecycle;
    const float ahead = s.length - behind;
    if (ahead < kMinRoadAhead)
      out.Add(s.file, Fmt("is %.0f long: when the segment behind it is recycled the road would end %.0f ahead of the "
                          "car (at least %.0f needed)",
                          s.length, ahead, kMinRoadAhead));
  }
}

}  // namespace dl
