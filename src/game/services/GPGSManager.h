// Connects the game to the game-services platform: signs the player in one
// frame after the first, opens the leaderboard screen for the lobby's ranking
// button (signing in first when needed), and reports every finished run's
// distance in whole metres while signed in. Lives in the start scene and
// survives its unloading; read by UIGamePanel and UIResult through
// `insinstance`. Pumps the platform's answers each frame.
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/Behaviour.h"
#include "game/GameConstants.h"

namespace dl {

// The leaderboard's identifier as registered with the game services: the
// setting "leaderboard_ranking", read when the manager is created.
class GPGSIds {
 public:
  static inline std::string leaderboard_ranking;
};

class GPGSManager : public Behaviour {
  DL_COMPONENT(GPGSManager)

 public:
  static inline GPGSManager* insinstance = nullptr;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void GPGSLogIn();
  void ShowGoogleRanking();
  void RecordGoogleRanking(int64_t newScore);

  // A run's distance as its score: kilometres × 1000 in single precision,
  // cut toward zero (2.5 km → 2500, 0.999 m → 0).
  static int64_t ScoreOf(float kilometres) {
    return static_cast<int64_t>(kilometres * constants::kDistanceUnit);
  }

 private:
  Routine ILogIn();
};

}  // namespace dl
