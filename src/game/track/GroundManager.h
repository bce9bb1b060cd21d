// The track manager: owns every road segment of the game scene (made once
// at creation, reused by switching them on and off), moves the live ones by
// the car's drive vector after every frame's updates so the road flows under
// the car, lays the next segment when one falls behind (start, random middle
// segments and end of each road map set in turn; the last set draws middle
// segments for ever), switches between the lobby road and the race road, and
// tints the "bg_" background materials (a one-second fade during the booster).
// Called by the game panel, the car and the segments; reads the car's vel.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/track/GroundState.h"
#include "game/track/LoadST.h"
#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace dl {

class GameObject;
class LoadControl;
class MeshRenderer;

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

  void StartLobbyRacing();
  void StartRacing(GroundState startState);    // CHANGE or TUTORIAL
  void ReStartRacing(GroundState startState);  // TUTORIAL or INGAME
  void TimeAddedStartRacing();
  void SetGroundState(GroundState gs) { groundState_ = gs; }
  void SetNewLoad();
  void SetBGMaterialColor(const Color& c);
  void SetBGMaterialStepColor(const Color& c);  // one-second fade
  void SetBGMaterial(LoadControl* load);

 private:
  LoadControl* MakeSegment(const std::string& path);
  bool BuildSet(const std::string& text, size_t index);
  void SwitchOffAll();
  void Lay(LoadControl* x, const Vec3& base);
  void ResetSetCounts();
  void CameraToRace();
  bool HaveSets(const char* what) const;
  Routine ISetBGMaterialStepColor(Color c);
  void AddReadouts();

  GroundState groundState_ = GroundState::LOBBY;
  LoadControl* currentLoad_ = nullptr;
  LoadControl* nextLoad_ = nullptr;
  std::vector<MeshRenderer*> renderers_;  // reused by SetBGMaterial
};

}  // namespace dl
