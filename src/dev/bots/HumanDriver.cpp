/*
 * Steers the car through an AutoPilot's press and release gestures. Each update first lets go when
 * the car can't be steered, then fires a booster that has been full long enough, then ages the
 * hold and wait timers. Only on a due look does it pick an angle, a coin's or the middle line's,
 * and press or release towards it. Update checks the car and track singletons, and the coin
 * helpers rely on that.
 */
#include "dev/bots/HumanDriver.h"

#include <cmath>

#include "dev/bots/AutoPilot.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "game/GameLayers.h"
#include "game/car/MyCarControl.h"
#include "game/progress/DataManager.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"

namespace dl {

DL_DEFINE_COMPONENT(HumanDriver);

void HumanDriver::OnDisable() {
  if (hands) hands->Release();
}

// On entry best is the farthest distance still of interest, and each accepted coin lowers it to
// its own. With nothing found, best and degrees stay as they were.
bool HumanDriver::CoinErrorOn(const LoadControl* seg, float& best, float& degrees) const {
  if (!seg || !seg->live()) return false;
  const MyCarControl* car = MyCarControl::instance;
  const Vec3 travel = -car->transform().forward();
  const Vec3 p = car->transform().position();
  bool found = false;
  for (const GameObject* c : seg->gameObject().children()) {
    if (c->layer() != GameLayers::Coin || !c->activeSelf()) continue;
    if (c->childCount() > 0 && !c->child(0)->activeSelf()) continue;  // already picked
    const Vec3 w = c->transform.position();
    const Vec3 to{w.x - p.x, 0, w.z - p.z};
    const float ahead = glm::dot(to, Vec3(travel.x, 0, travel.z));
    if (ahead < coinNear || ahead > coinAhead || ahead > best) continue;
    float err = 0;
    if (!AutoPilot::ErrorTowards(w, err) || std::fabs(err) > coinAngle) continue;
    best = ahead;
    degrees = err;
    found = true;
  }
  return found;
}

bool HumanDriver::CoinError(float& degrees) const {
  const GroundManager* gm = GroundManager::instance;
  float best = coinAhead;
  bool found = CoinErrorOn(gm->currentLoad(), best, degrees);
  // The call stands left of the || so the next segment is searched even after a find; the shared
  // best lets it win only with a coin at least as near.
  found = CoinErrorOn(gm->nextLoad(), best, degrees) || found;
  return found;
}

void HumanDriver::Update() {
  MyCarControl* car = MyCarControl::instance;
  const GroundManager* gm = GroundManager::instance;
  if (!car || !gm || !hands) return;
  const float dt = Time::deltaTime();
  if (!IsRaceOn(gm->groundState()) || car->gameState != MyGameState::None || car->isPause ||
      car->carDriftState == MyCarDriftState::Boost) {
    hands->Release();
    held_ = 0;
    fullFor_ = 0;
    return;
  }

  const int need = DataManager::instance ? DataManager::instance->boosterCoin() : 0;
  fullFor_ = need > 0 && car->runningAcquireCoin >= need ? fullFor_ + dt : 0;
  if (fullFor_ >= boostNotice && car->IsOnLoad()) {
    hands->Release();
    hands->FireBooster();
    fullFor_ = 0;
    return;
  }

  // The timers advance before the look check, or they would count only the frames with a look.
  if (hands->pressed() != MyCarTurnState::None) held_ += dt;
  else sinceRelease_ += dt;
  if (!look_.Due(dt)) return;

  // Coins first while the road's middle is near; the middle line otherwise.
  float err = 0, lineErr = 0;
  const bool haveLine = hands->AimError(lineErr, lookAhead);
  if (!(CoinError(err) && haveLine && std::fabs(lineErr) < 2 * coinAngle)) {
    if (!haveLine) {
      hands->Release();
      return;
    }
    err = lineErr;
  }
  const MyCarTurnState want = err > 0 ? MyCarTurnState::Right : MyCarTurnState::Left;
  if (hands->pressed() != MyCarTurnState::None) {
    if (held_ >= holdFor_ && (hands->pressed() != want || std::fabs(err) < releaseAngle)) {
      hands->Release();
      sinceRelease_ = 0;
      const float u = std::uniform_real_distribution<float>(-1.0f, 1.0f)(waits_);
      // With the defaults the wait falls between 0.06 and 0.24 s.
      waitNow_ = reaction * (1.0f + reactionSpread * u);
    }
    return;
  }
  if (sinceRelease_ >= waitNow_ && std::fabs(err) > pressAngle) {
    // By default 4.5 degrees gives 0.054 s, raised to 0.08; 10 gives 0.12; 40 gives 0.48, cut to
    // 0.4.
    held_ = 0;
    // A small correction is a tap; a bend is held, the longer the sharper.
    holdFor_ = std::fmin(std::fmax(std::fabs(err) * holdPerDegree, minHold), maxHold);
    hands->Press(want);
  }
}

}  // namespace dl
