// The track manager: every road segment (made once, reused), the scrolling of
// the live ones by the car's drive vector, the laying of the next, the lobby and
// race roads, and the background tint. Called by the game panel, the car and the
// segments; reads the car's vel and drift state. The race segments' meshes are
// built after the lobby is up, set by set (a MeshPrebuild on its object), and
// all of them before a race starts.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"
#include "game/track/GroundState.h"
#include "game/track/LoadST.h"

namespace dl {

class GameObject;
class LoadControl;
class MeshPrebuild;
class MeshRenderer;

// Road map sets are laid in order: start, loopingCnt random middle segments, end,
// then the next set's start; the last set draws middle segments for ever.
//
// The road frame: every live segment moves by the same step each frame, so the
// manager moves loadParentObj, the parent of them all, instead of each one (and
// holds the switched-off ones where they are), and
// the physics runs in loadParentObj's space, where the segments' colliders stay
// still. A segment's position (LoadControl::position) is its place below the
// car: its place in the frame plus roadOffset(), how far the frame has moved
// from its resting place (the scene lifts it to the road height). Each time a
// segment is laid the offset is folded back into the segments, so their
// coordinates stay small however long the road runs.
class GroundManager : public Behaviour {
  DL_COMPONENT(GroundManager)

 public:
  static inline GroundManager* instance = nullptr;

  // ---- scene settings ----
  GameObject* loadParentObj = nullptr;  // parent of every segment instance
  // The road map sets in race order, one text per set (see LoadST::Parse).
  std::vector<std::string> loadMapTexts;
  std::string lobbyLoadPrefab;  // template path of the lobby segment

  static void DescribeFields(FieldTable<GroundManager>& t) {
    t.Add("loadParentObj", &GroundManager::loadParentObj);
    t.Add("loadMaps", &GroundManager::loadMapTexts);
    t.Add("lobbyLoadPrefab", &GroundManager::lobbyLoadPrefab);
  }

  std::vector<LoadST> loadMaps;  // the sets that loaded, in race order
  int mapCnt = 0;                // index in loadMaps of the set being laid now
  std::array<LoadControl*, 2> lobbyLoadControls{};
  Color bgMaterialColor = Color::White();
  Vec3 newVel{0, 0, 0};  // this frame's displacement of the road

  void Awake() override;
  void LateUpdate() override;  // scrolling and recycling
  void OnDestroy() override;

  GroundState groundState() const { return groundState_; }
  LoadControl* currentLoad() const { return currentLoad_; }  // the older live segment (under the car)
  LoadControl* nextLoad() const { return nextLoad_; }        // the one laid after it
  // The top (world y) of the highest building of a live segment whose box
  // holds `world` grown by `margin`; false when none does (the camera keeps
  // above them).
  bool BuildingTopAt(const Vec3& world, float margin, float& top) const;

  void StartLobbyRacing();
  void StartRacing(GroundState startState);    // CHANGE or TUTORIAL
  void ReStartRacing(GroundState startState);  // TUTORIAL or INGAME
  void TimeAddedStartRacing();
  void SetGroundState(GroundState gs) { groundState_ = gs; }
  void SetNewLoad();
  void SetBGMaterialColor(const Color& c);
  void SetBGMaterialStepColor(const Color& c);  // one-second fade
  void SetBGMaterial(LoadControl* load);

  const Vec3& roadOffset() const { return roadOffset_; }  // world units
  // Moves every live segment by `by`.
  void ScrollRoad(const Vec3& by);

 private:
  void ShowLobbyCoins(bool isShow);  // the lobby road's coins: on in the tutorial only
  LoadControl* MakeSegment(const std::string& path);
  bool BuildSet(const std::string& text, size_t index);
  void SwitchOffAll();
  void Lay(LoadControl* x, const Vec3& base);
  void ResetSetCounts();
  void CameraToRace();
  void RestartEffects(int set);  // clears the tyre marks, shows the set's look at once (-1: lobby)
  bool HaveSets(const char* what) const;
  Routine ISetBGMaterialStepColor(Color c);
  void AddReadouts();
  void FoldRoadOffset();
  void QueueRaceMeshes();
  void FinishRaceMeshes();
  // Makes the segments' colliders ready for the race as their meshes are
  // built: one segment a frame, or (`all`) every one left.
  void PrepareColliders(bool all);

  MeshPrebuild* prebuild_ = nullptr;
  GroundState groundState_ = GroundState::LOBBY;
  LoadControl* currentLoad_ = nullptr;
  LoadControl* nextLoad_ = nullptr;
  bool firstFrameSeen_ = false;
  size_t collidersReady_ = 0;  // loadParentObj's children whose colliders are ready, in child order
  Vec3 roadRest_{0, 0, 0};    // loadParentObj's local position at creation
  Vec3 roadOffset_{0, 0, 0};  // how far it has moved from there since the last fold
  std::vector<MeshRenderer*> renderers_;  // reused by SetBGMaterial
};

}  // namespace dl
