/*
 * Measures races frame by frame and prints them as JSON lines. Frame gathers the race under way
 * and credits its metres to the road set under the car; RaceEnd adds that race to the totals,
 * prints it and clears it. PrintSummary sums both, so it also works in the middle of a race.
 * RaceEnd takes the distance from the last Frame, not from the car.
 */
#include "dev/bots/RaceStats.h"

#include <cstdio>
#include <cstring>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "game/GameConstants.h"
#include "game/car/MyCarControl.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"

namespace dl {

std::string_view RoadSetUnderCar() {
  const GroundManager* gm = GroundManager::instance;
  if (!gm) return {};
  const LoadControl* under = nullptr;
  // A segment reaches from z minus its length up to z, and the car counts as standing at z = 0.
  // One of length 40 at z = 25 covers -15 to 25 and is under it; at z = 65 it is still ahead.
  for (const LoadControl* l : {gm->currentLoad(), gm->nextLoad()})
    if (l && l->live() && l->position().z - l->lenth() <= 0 && l->position().z > 0) under = l;
  if (!under) return {};
  const std::string& n = under->gameObject().name();
  const size_t cut = n.find('_');
  return std::string_view(n.data(), cut == std::string::npos ? n.size() : cut);
}

RoadSetTally::Set* RoadSetTally::Find(std::string_view set) {
  if (set.empty()) return nullptr;
  for (Set& s : sets) {
    // Slots fill in order and are not freed, so the first empty one proves the name is new.
    if (s.name[0] == 0) {
      const size_t len = set.size() < s.name.size() - 1 ? set.size() : s.name.size() - 1;
      std::memcpy(s.name.data(), set.data(), len);
      return &s;
    }
    if (set == std::string_view(s.name.data())) return &s;
  }
  return nullptr;
}

RaceStats::Set* RaceStats::SetUnderCar() {
  Set* s = sets_.Find(RoadSetUnderCar());
  // With no set found, the metres go on counting for the last one, which is null until the race
  // has had a set.
  return s ? s : lastSet_;
}

void RaceStats::Frame() {
  const MyCarControl* car = MyCarControl::instance;
  if (!car) return;
  seconds_ += Time::unscaledDeltaTime();
  if (car->carDriftState == MyCarDriftState::Boost) boostSeconds_ += Time::unscaledDeltaTime();
  const bool counting = car->driftCounting();
  // Counts only the change to counting: off, on, on, off, on makes two drifts.
  if (counting && !wasCounting_) ++drifts_;
  wasCounting_ = counting;
  const double distance = static_cast<double>(car->runningDistance) * constants::kDistanceUnit;  // metres
  if (Set* s = SetUnderCar()) {
    s->metres += distance - lastDistance_;
    lastSet_ = s;
  }
  // Moves on even without a set, so metres driven over unknown road are not credited to the next
  // set.
  lastDistance_ = distance;
}

void RaceStats::RaceEnd(bool fell) {
  ++races_;
  if (fell) {
    ++falls_;
    if (lastSet_) ++lastSet_->falls;
  }
  totalSeconds_ += seconds_;
  totalBoost_ += boostSeconds_;
  totalDrifts_ += drifts_;
  totalMetres_ += lastDistance_;
  std::printf(
      "{\"race\": %d, \"seconds\": %.1f, \"auto_drive_share\": %.3f, \"drifts\": %d, \"distance_m\": %.0f, "
      "\"ended\": \"%s\", \"set\": \"%s\"}\n",
      races_, seconds_, seconds_ > 0 ? boostSeconds_ / seconds_ : 0.0, drifts_, lastDistance_, fell ? "fell" : "time",
      lastSet_ ? lastSet_->name.data() : "");
  std::fflush(stdout);
  seconds_ = boostSeconds_ = lastDistance_ = 0;
  drifts_ = 0;
  wasCounting_ = false;
  lastSet_ = nullptr;
}

void RaceStats::PrintSummary(const char* driver) const {
  // The race under way counts as far as it got.
  const double seconds = totalSeconds_ + seconds_, boost = totalBoost_ + boostSeconds_,
               metres = totalMetres_ + lastDistance_;
  const int drifts = totalDrifts_ + drifts_;
  if (seconds <= 0) return;
  // With no falls, metres per fall is all the metres: 9000 m gives 3000 after three falls and 9000
  // after none.
  std::printf("{\"driver\": \"%s\", \"races\": %d, \"auto_drive_share\": %.3f, \"drifts_per_minute\": %.2f, "
              "\"metres\": %.0f, \"falls\": %d, \"metres_per_fall\": %.0f, \"sets\": {",
              driver, races_, boost / seconds, drifts * 60.0 / seconds, metres, falls_,
              falls_ ? metres / falls_ : metres);
  bool first = true;
  for (const Set& s : sets_.sets) {
    if (s.name[0] == 0) continue;
    std::printf("%s\"%s\": {\"metres\": %.0f, \"falls\": %d, \"metres_per_fall\": %.0f}", first ? "" : ", ",
                s.name.data(), s.metres, s.falls, s.falls ? s.metres / s.falls : s.metres);
    first = false;
  }
  std::printf("}}\n");
  std::fflush(stdout);
}

}  // namespace dl
