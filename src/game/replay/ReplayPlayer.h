// Plays a replay back (`--replay FILE`, in a window or headless): lays the
// start the race was recorded from, starts it as the player did (Play in the
// lobby or the result window's replay), feeds every recorded input at its
// frame, ticks the world with the recorded frame times, takes the continues
// where they were taken and keeps the time scale where the run stood ended.
// At the race's last end, or when its frames run out, it compares distance,
// drift, coins and reward with the recorded ones; with `verify` the run then
// quits with 0 when all are identical, else 4 naming the first that differs.
// It also holds the replay to the game's rules, since a leaderboard trusts
// the answer: a car and level the tables hold, at most one continue, and a
// continue only where the result window offered one (the run ended with
// time left and not continued before); a replay that breaks one quits with
// 8 naming the rule.
// Installed by the runner after scene "D" loads (SetupReplayPlayer).
#pragma once

#include <string>

#include "engine/scene/Behaviour.h"
#include "engine/scene/World.h"
#include "game/replay/Replay.h"

namespace dl {

class ReplayPlayer : public Behaviour, public EngineSystem {
  DL_COMPONENT(ReplayPlayer)

 public:
  static constexpr int kMaxContinues = 1;  // a run is continued once at most
  static constexpr int kStartTick = 3;  // world frames of lobby before the race (every Start has run)

  Replay replay;
  bool verify = false;
  bool quitAtEnd = false;  // headless: quit once the race is over

  void OnDestroy() override;
  void Update() override;
  void ProcessInput() override;
  void EndFrame(float unscaledDt) override;

  bool NextFrameTime(float& dt);
  bool finished() const { return finished_; }
  bool matched() const { return matched_; }
  bool rulesBroken() const { return rulesBroken_; }
  const std::string& verdict() const { return verdict_; }
  void Install();

 private:
  int RaceFrame() const { return tick_ - kStartTick; }
  void StartRace();
  void Continue();
  void Finish(bool ended);
  void BreaksRules(const std::string& rule);
  // The rule a replay's car, level and number of continues break; "" for none.
  std::string StartProblem() const;

  int tick_ = -1;  // world frames ticked so far, less one
  size_t nextInput_ = 0, nextContinue_ = 0, nextScale_ = 0;
  int seenEnds_ = 0, ends_ = 0, coinsAtStart_ = 0, continuesTaken_ = 0;
  bool started_ = false, finished_ = false, matched_ = false, registered_ = false, rulesBroken_ = false;
  World* world_ = nullptr;  // the one it joined
  std::string verdict_;
};

// Adds the player to the loaded scene and takes over the frame clock.
ReplayPlayer* SetupReplayPlayer(World& world, Replay replay, bool verify, bool quitAtEnd);

// Before the scene loads: the player's own store is left alone; the race runs
// on a store of its own in `scratchDir` holding the replay's car at its level,
// the tutorial done, with the wall clock held at the race's start, and
// nothing recorded. False with `error` when the store cannot be made.
bool PrepareReplayRun(const Replay& replay, const std::string& scratchDir, std::string& error);

}  // namespace dl
