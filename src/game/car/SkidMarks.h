// Tyre marks on the road while a drift counts: dark strips laid under the two
// rear wheels from a pool of quads made at load, carried along with the road as
// it scrolls under the car, fading into the road's own colour and then reused.
// The track manager clears them when it restarts the road; reads the car (drift),
// the ground probe's wheel contacts, the road's scroll (GroundManager::newVel)
// and the colour of the road segment under the car. It casts no rays of its
// own (a ray moves the physics' poses mid-frame). Its object must come after
// GroundManager's in the scene, so that its LateUpdate moves the marks by the
// scroll of the same frame.
#pragma once

#include <array>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"

namespace dl {

class GameObject;
class LoadControl;
class MeshRenderer;

class SkidMarks : public Behaviour {
  DL_COMPONENT(SkidMarks)

 public:
  static inline SkidMarks* instance = nullptr;

  // ---- scene settings ----
  int poolSize = 96;                       // quads for both wheels together, made at load
  float markWidth = 0.45f;                 // world units
  float markLength = 2.5f;                 // world units of road one quad covers before the next starts
  float lifetime = 3.0f;                   // seconds (scaled) from a mark's start until it has faded
  float lift = 0.04f;                      // world units above the road surface
  Color markColor{0.07f, 0.07f, 0.08f, 1}; // fresh rubber
  Color fadeColor{0.3f, 0.3f, 0.33f, 1};   // faded to, where the road's own colour is not known

  static void DescribeFields(FieldTable<SkidMarks>& t);

  void Awake() override;
  void LateUpdate() override;  // scroll, fade, lay
  void OnDestroy() override;

  // Takes every mark off the road (a restart).
  void Clear();

  struct Mark {
    GameObject* obj = nullptr;
    MeshRenderer* renderer = nullptr;
    Vec3 a{0}, b{0};  // world: where the strip starts and ends on the road
    float age = 0;    // seconds (scaled)
    Color fadeTo{0, 0, 0, 1};
    bool live = false;
  };
  int liveCount() const;
  const std::vector<Mark>& marks() const { return marks_; }

 private:
  Color RoadColor();  // of the segment under the car
  int Acquire();  // a free mark, else the oldest
  void Place(Mark& m) const;
  void EndTrails() { trail_.fill(-1); }

  std::vector<Mark> marks_;
  std::array<int, 2> trail_{-1, -1};  // the mark each rear wheel is drawing, or -1
  int roadLayer_ = 0;
  const LoadControl* lastRoad_ = nullptr;  // the segment whose road colour roadColor_ holds
  Color roadColor_{0, 0, 0, 1};
};

}  // namespace dl
