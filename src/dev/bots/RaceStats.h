// What a bot's sandbox races add up to: race time, the share of it in
// auto-drive, counted drifts, distance and falls, per race and per road map set
// (by the name of the segment under the car). Fed every frame by the race
// sandbox; prints one JSON line per race and a closing summary to stdout.
#pragma once

#include <array>
#include <string_view>

namespace dl {

// The road map set of the segment under the car ("City_Mid2" is in "City"; the
// lobby road is its own); empty when no live segment is under it.
std::string_view RoadSetUnderCar();

// Metres and falls on each road map set, by name, for up to six sets.
struct RoadSetTally {
  struct Set {
    std::array<char, 16> name{};
    double metres = 0;
    int falls = 0;
  };
  std::array<Set, 6> sets{};
  Set* Find(std::string_view name);  // adds it when new; nullptr for "" or when full
};

class RaceStats {
 public:
  void Frame();                  // one frame of a race under way
  void RaceEnd(bool fell);       // the race just ended; prints its line
  void PrintSummary(const char* driver) const;

  int races() const { return races_; }
  int falls() const { return falls_; }

 private:
  using Set = RoadSetTally::Set;
  Set* SetUnderCar();

  // The race under way.
  double seconds_ = 0, boostSeconds_ = 0, lastDistance_ = 0;
  int drifts_ = 0;
  bool wasCounting_ = false;
  Set* lastSet_ = nullptr;
  // All races.
  int races_ = 0, falls_ = 0, totalDrifts_ = 0;
  double totalSeconds_ = 0, totalBoost_ = 0, totalMetres_ = 0;
  RoadSetTally sets_;
};

}  // namespace dl
