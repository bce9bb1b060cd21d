// A player for whole games with only a finger: clicks buttons by name, steers
// by pressing the touch panel's halves (the race autopilot picks the side, or
// the human-like driver steers the paid races),
// plays the tutorial if not cleared, then `runs` paid races, one JSON line each.
// Out of blue cubes it stops, or (its patience) waits for the refill or watches
// the advert offers; a patient player drives every race to its end, on a wall
// clock that runs with the game's unscaled time. Installed by the runner's
// `--autoplay`; reads the car, the HUD, the panel and the player's progress.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dev/bots/AutoPilot.h"
#include "dev/bots/RaceStats.h"

#include "engine/scene/Behaviour.h"
#include "game/car/CarStates.h"

namespace dl {

class HumanDriver;
class World;

// What the player does when blue cubes run out.
enum class Patience {
  Stop,  // quits (with a line saying so); races end early to show the result's offers
  Wait,  // moves the wall clock on to the next refill and counts the wait; watches no advert
  Ads,   // takes every advert offer (continue, bonus, the lobby's offer), waits when none is ready
  Buy,   // buys blue cubes in the shop with red cubes when a race pays more than a cube costs, else
         // waits as Wait does; watches no advert
};
bool ParsePatience(std::string_view text, Patience& out);  // "stop", "wait", "ads" or "buy"
const char* PatienceName(Patience p);

struct AutoplayPlan {
  int runs = 1;  // paid races to play
  Patience patience = Patience::Stop;
  int carID = 0;     // the car to race (bought and raised to carLevel first); 0: the one in use
  int carLevel = 0;  // its level, 1 to the table's maximum
  bool human = false;  // the paid races are steered by the human-like driver, not the autopilot's rule
};

class GameAutoplay : public Behaviour {
  DL_COMPONENT(GameAutoplay)

 public:
  static constexpr float kActionGap = 0.25f;     // unscaled seconds between two interface actions
  static constexpr float kTutorialPageWait = 8;  // unscaled seconds of steering before a page's own button
  static constexpr float kStuckSeconds = 600;    // unscaled seconds without a race end: give up

  static constexpr int kContinueEvery = 5;      // a continue is bought on every fifth race that can have one
  static constexpr float kHandsOffAfter = 6;     // unscaled seconds of steering a paid race gets; then the car
                                                 // runs off the road with time left, so the result offers a continue

  static constexpr double kRefillMargin = 0.01;  // seconds past the refill the clock is moved to

  int runs = 1;           // paid races to play
  Patience patience = Patience::Stop;
  int carID = 0, carLevel = 0;  // see AutoplayPlan
  int racesStarted = 0;
  int racesFinished = 0;
  bool tutorialPlayed = false;
  AutoPilot* aim = nullptr;  // the race autopilot, disabled: only its aim is used
  HumanDriver* human = nullptr;  // with AutoplayPlan::human: steers the paid races (the aim lends it its hands)

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  enum class Phase { Lobby, Racing, Result, Done };
  void InLobby();
  void InRace();
  void InResult();
  void Steer();
  // Takes the result's continue and bonus offers (the stopping player as its races end early, too).
  bool WatchesAdverts() const { return patience == Patience::Ads || patience == Patience::Stop; }
  void HandsToHuman(bool on);  // the human-like driver steers (on) or lets go
  void Press(MyCarTurnState side);
  void Release();
  bool Click(const char* name);
  void ReportRace();
  void Finish(int status, const char* why);

  Phase phase_ = Phase::Lobby;
  MyCarTurnState pressed_ = MyCarTurnState::None;
  float sinceAction_ = 0;  // unscaled seconds since the last click
  float pageTime_ = 0;     // unscaled seconds on the current tutorial page
  float raceTime_ = 0;     // unscaled seconds since the race started
  int shownPage_ = 0;
  bool reported_ = false;
  int exitStatus_ = 0;
  // What this race earned from adverts (reset when a race starts).
  struct AdvertEarnings {
    bool continueAsked = false;
    int continues = 0;        // continues paid
    bool bonusAsked = false;
    int bonusBlue = 0, bonusRed = 0;  // what the bonus paid
    int blueBefore = 0, redBefore = 0;
    int rewardsAtStart = 0, interstitialsAtStart = 0, rewardsAtContinue = 0;
    bool inCountDown = false;
    std::string countDowns;  // how each count-down ended: "continue", "ran out", "skipped", comma-separated
  } ad_;
  void CountDownEnded(const char* how);
  void StartRaceEarnings();
  void StartPaidRace();
  bool PrepareCar();
  bool WaitForBlueCube();
  bool WatchOffer();
  bool BuyBlueCubes();  // a blue-cube row bought (its popup to close), or false: none pays
  void TrackRace();
  void NoteEnd(const char* how);

  // What a patient player's time went on since the last race line.
  bool clockHeld_ = false;  // the wall clock follows unscaled time
  double playSeconds_ = 0;  // unscaled seconds of play
  double raceSeconds_ = 0;  // of which racing
  double waitSeconds_ = 0;  // wall-clock seconds waited for blue cubes
  int waits_ = 0, offerViews_ = 0;
  int blueBought_ = 0, redSpent_ = 0;  // blue cubes bought with red ones, and what they cost
  // Red cubes the results of the race under way paid (a continued race has two).
  int racePaid_ = 0;
  long long paidAllRaces_ = 0;  // and of every race reported, for what a race pays
  bool offerAsked_ = false;
  // The race under way: metres per road set and how each stretch ended.
  RoadSetTally setMetres_;
  double lastMetres_ = 0;
  struct End {
    const char* how;  // "timer", "fall" or "crash"
    std::string set;  // the road set it happened on
    double atMetres;
  };
  std::vector<End> ends_;  // more than one when continues bought more time
  bool endNoted_ = false;
  AutoPilot::LookBeat look_;  // the steering's beat
};

// Adds the player to the loaded game scene; it starts on the first frame.
GameAutoplay* SetupAutoplay(World& world, const AutoplayPlan& plan);
inline GameAutoplay* SetupAutoplay(World& world, int runs) { return SetupAutoplay(world, AutoplayPlan{runs}); }

}  // namespace dl
