/*
 * Chooses the game-services backend, then passes sign-in, leaderboard and score requests to it.
 * Awake installs and activates the backend before Start queues the sign-in, and every later call
 * reaches it through GameServices::Get(). The request methods look at authenticated() first and
 * leave their outcome to a callback, while Update pumps the backend each frame.
 */
#include "game/services/GPGSManager.h"

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/gameservices/GameServices.h"
#include "engine/online/OnlineGameServices.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace dl {

DL_DEFINE_COMPONENT(GPGSManager);

namespace {
const char* Flag(bool b) { return b ? "True" : "False"; }

void LogSignedIn(GameServices& gs) {
  Log::Info("Login Success");
  Log::Info("%s", gs.userName().c_str());
}
}  // namespace

void GPGSManager::Awake() {
  insinstance = this;
  if (!gameObject().transform.parent()) World::Get().DontDestroyOnLoad(gameObject());
  GPGSIds::leaderboard_ranking = Settings::GetString("leaderboard_ranking");
  if (GPGSIds::leaderboard_ranking.empty()) Log::Warn("game services: the setting leaderboard_ranking is empty");
  const std::string backend = Settings::GetString("services_backend", "local");
  // Installed before Activate() below, which acts on whatever Get() returns. An unknown name only
  // warns and carries on as local.
  if (backend == "online") GameServices::Install(&OnlineGameServices::Instance());
  else if (backend != "local") Log::Warn("game services: \"services_backend\" is \"%s\", neither local nor online: local", backend.c_str());
  GameServices::Get().Activate();
}

void GPGSManager::OnDestroy() {
  // Cleared only by its current holder, so destroying an older manager cannot wipe a newer one's
  // pointer.
  if (insinstance == this) insinstance = nullptr;
}

void GPGSManager::Start() { StartRoutine(ILogIn()); }

Routine GPGSManager::ILogIn() {
  co_await NextFrame();
  GPGSLogIn();
}

void GPGSManager::Update() { GameServices::Get().Pump(); }

void GPGSManager::GPGSLogIn() {
  GameServices& gs = GameServices::Get();
  Log::Info("%s", Flag(gs.authenticated()));
  if (gs.authenticated()) return;
  // The callback holds the services object and not this manager, so a late answer does not depend
  // on the manager still existing.
  gs.Authenticate([&gs](bool ok) {
    if (!ok) Log::Info("Login Fail");
    else LogSignedIn(gs);
  });
}

void GPGSManager::ShowGoogleRanking() {
  GameServices& gs = GameServices::Get();
  Log::Info("ShowGoogleRanking!!!");
  Log::Info("%s", Flag(gs.authenticated()));
  if (gs.authenticated()) {
    gs.ShowLeaderboardUI();
    return;
  }
  gs.Authenticate([&gs](bool ok) {
    if (!ok) {
      Log::Info("Login Fail");
      return;
    }
    LogSignedIn(gs);
    gs.ShowLeaderboardUI();
  });
}

void GPGSManager::RecordGoogleRanking(int64_t newScore) {
  GameServices& gs = GameServices::Get();
  Log::Info("RecordGoogleRanking!!! : %lld", static_cast<long long>(newScore));
  Log::Info("%s", Flag(gs.authenticated()));
  if (!gs.authenticated()) return;  // dropped: neither queued nor stored
  // The score is captured by value, since the answer may come after this call has returned.
  gs.ReportScore(newScore, GPGSIds::leaderboard_ranking, [newScore](bool ok) {
    Log::Info("leaderboard_ranking : %lld : %s", static_cast<long long>(newScore), Flag(ok));
  });
}

}  // namespace dl
