// The VideoNet ad network as the game reaches it: initialised with a game id,
// a readiness test per placement, and a show whose options carry the result
// callback (failed, skipped or finished). The ad orchestrator (game/ads) is
// its only user.
//
// Threads: results arrive on the frame loop (between frames, from the ads
// frame system), so the callback may run game code at once.
//
// Behind it today: the simulated network of AdSim (VideoNetSim.cpp).
#pragma once

#include <functional>
#include <string>

namespace dl::ads::videonet {

enum class ShowResult { Failed, Skipped, Finished };
const char* ShowResultName(ShowResult r);  // "Failed", "Skipped", "Finished"

struct ShowOptions {
  std::function<void(ShowResult)> resultCallback;
};

class VideoNetSdk {
 public:
  static void Initialize(const std::string& gameId, bool testMode);
  static bool isInitialized();
  static bool IsReady(const std::string& placementId);
  // Shows the placement; a placement that is not ready answers Failed.
  static void Show(const std::string& placementId, const ShowOptions& options);
};

}  // namespace dl::ads::videonet
