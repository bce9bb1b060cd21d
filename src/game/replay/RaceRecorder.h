// Records every paid race into a replay: at the race's start the state it
// starts from, then each frame's time and the input events the frame took,
// the continues, and at every run end the read-outs; then saves it to the
// data dir's replays/ and points the run's leaderboard score to it. A
// behaviour of scene "D" that also joins the frame as an engine system, so it
// comes right after the frame's input (the press, click or menu key that
// starts a race has then just run) and sees every frame's end. Reads the game panel's record of
// starts, ends and continues, the car and the track; off while a replay plays.
// Its buffers are made once; a race adds to them without allocating.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/World.h"
#include "game/replay/Replay.h"

namespace dl {

class RaceRecorder : public Behaviour, public EngineSystem {
  DL_COMPONENT(RaceRecorder)

 public:
  static inline RaceRecorder* instance = nullptr;
  static inline bool enabled = true;  // false: nothing is recorded (a replay is playing)

  static constexpr size_t kFramesReserved = 1 << 16;  // frames (18 min at 60 fps) before a buffer grows
  static constexpr size_t kInputsReserved = 1 << 13;

  void Awake() override;
  void OnDestroy() override;
  void ProcessInput() override;
  void EndFrame(float unscaledDt) override;

  bool recording() const { return phase_ != Phase::Idle; }
  const Replay& replay() const { return replay_; }
  const std::string& lastSaved() const { return lastSaved_; }  // file name in replays/ ("" before the first)
  int saves() const { return saves_; }

 private:
  enum class Phase { Idle, Racing, Ended };
  void BeginRace();
  void EndRun();

  Phase phase_ = Phase::Idle;
  Replay replay_;
  RaceStartState before_;
  std::vector<InputEvent> pending_;  // taken by the input queue this frame
  int frame_ = 0;
  int seenStarts_ = 0, seenEnds_ = 0, seenContinues_ = 0;
  int coinsAtStart_ = 0;
  World* world_ = nullptr;  // the one it joined
  bool registered_ = false;
  bool clockHeld_ = false;  // after a continue, its advert still stops the clock
  std::string lastSaved_;
  int saves_ = 0;
};

}  // namespace dl
