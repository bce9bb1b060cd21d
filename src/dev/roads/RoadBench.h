// The road check's test bench: scene "D" loaded headless in a world of its own
// (screens and sound switched off), where one segment, or a pair, is laid under
// the car and driven by the player's presses. A drive can be saved and put back
// (car, ramps and value animations, time scale, road), so a search forks it
// instead of driving every line from the start. Used by RoadSearch and RoadCheck;
// reads the car table through the scene's DataManager, the road sets from its
// GroundManager. Progress and margins are in world units along and across the road.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dev/roads/RoadCheckTuning.h"
#include "engine/core/Math.h"
#include "engine/scene/Tween.h"
#include "game/car/CarStates.h"
#include "game/track/GroundState.h"

namespace dl {

class LoadControl;
class Physics;
class SceneManager;
class World;

// What the player's hands do: nothing, or hold one half of the screen.
enum class Hands : uint8_t { Off, Left, Right };

// A saved moment of a drive.
struct DriveState {
  TweenPoolCopy tweens;
  float timeScale = 1;
  Vec3 carPos{0}, vel{0}, backupVel{0}, wheelRot{0};
  Quat carRot{1, 0, 0, 0}, modelRot{1, 0, 0, 0};
  float accelator = 0, rotationValue = 0, boostEndTime = 0, xRot = 0, yRot = 180, zRot = 0;
  float runningDistance = 0, runningDriftDistance = 0, tickDriftDistance = 0;
  MyCarDriftState drift = MyCarDriftState::None;
  MyCarTurnState turn = MyCarTurnState::None, oldTurn = MyCarTurnState::None;
  MyGameState game = MyGameState::None;
  bool isPause = false, autoRunStart = false, kinematic = true;
  std::vector<bool> childrenOn;  // the car's ramp objects and drift effect
  TweenHandle accel, rotate, heading, rate;
  GroundState ground = GroundState::INGAME;
  Vec3 roadOffset{0};            // how far the road's frame has moved (GroundManager::roadOffset)
  std::vector<bool> segmentsOn;  // every segment of the bench, in its order
  std::vector<Vec3> segmentsAt;  // their places in the road's frame
  Hands hands = Hands::Off;
  int frames = 0;  // driven since the segment was laid
};

class RoadBench {
 public:
  RoadBench();
  ~RoadBench();
  RoadBench(const RoadBench&) = delete;
  RoadBench& operator=(const RoadBench&) = delete;

  // Loads scene "D" from the asset dir, with progress kept in a scratch data
  // dir of its own (removed again by the destructor). False with `error`.
  bool Open(const RoadCheckTuning& tuning, std::string& error);

  LoadControl* lobby() const { return lobby_; }

  // Lays `first` alone with its near end `entry` behind the car, which stands
  // on the middle of it, straight, at cruising speed, hands off.
  void LayAlone(LoadControl* first, bool isLobby);
  // Lays `second` right after `first` (which must be live).
  void LayAfter(LoadControl* first, LoadControl* second);

  void SetHands(Hands h);
  Hands hands() const { return hands_; }

  // Drives up to `frames` frames, stopping early once `until` is reached.
  // `margin` takes the smallest wheel margin seen (measured every
  // marginFrames frames). False when the car fell or crashed.
  bool Drive(int frames, const LoadControl* first, float until, float& margin);

  // How far the car has come from `first`'s near end; how far across the road it is.
  static float Progress(const LoadControl* first);
  static float Across(const LoadControl* first);
  // The smallest distance of a wheel from the road's edge on its outer side
  // (negative: that far onto the shoulder or over a hole), up to marginReach.
  float Margin() const;
  // How many look-ahead points have road under both sides of the car's track.
  int RoadAhead() const;
  // How far off the live segments' waypoint line (the racing line) the car
  // is now plus where its heading takes it each look-ahead distance on; a
  // guide for ranking lines, not a verdict. Negative when there is no line.
  float OffLine();
  float carLength() const;

  DriveState Save() const;
  void Restore(const DriveState& s);

 private:
  void Frame();
  bool OnRoad(const Vec3& p) const;
  void MoveRoadTo(const Vec3& offset);  // the road's frame to exactly this offset
  float SideMargin(const Vec3& wheel, const Vec3& out) const;

  RoadCheckTuning tuning_;
  std::string dataDir_, oldDataDir_;
  std::unique_ptr<World> world_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<Physics> physics_;
  std::vector<LoadControl*> segments_;
  LoadControl* lobby_ = nullptr;
  Hands hands_ = Hands::Off;
  int frames_ = 0;
  std::vector<Vec3> line_;  // reused by OffLine
  uint32_t groundMask_ = 0;
  int loadLayer_ = 0;
};

}  // namespace dl
