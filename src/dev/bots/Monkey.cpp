/*
 * Feeds the game seeded random input and watches its state. Until it fails or finishes, each
 * update checks the invariants, then times how long the set of shown screens has stood still, and
 * when the random gap runs out performs one action or, after a long standstill, sends a back key.
 * Touches, keys and pauses go through the input queue, while button clicks and clock jumps are
 * direct calls. A broken rule or the last action prints a result line and quits with the matching
 * exit status.
 */
#include "dev/bots/Monkey.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/ads/AdSim.h"
#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/os/Application.h"
#include "engine/os/Input.h"
#include "engine/os/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiEvents.h"
#include "game/ExitStatus.h"
#include "game/car/MyCarControl.h"
#include "game/flow/UIGamePanel.h"
#include "game/progress/DataManager.h"
#include "game/track/GroundManager.h"

namespace dl {

DL_DEFINE_COMPONENT(Monkey);

namespace {

constexpr Vec2 kReferenceSize{1080, 1920};  // reference canvas pixels

// Callers draw positions in reference canvas pixels; converting them here keeps the draws
// independent of the window's size.
void Send(InputEventType type, Vec2 reference) {
  InputEvent e{type};
  e.position = Screen::FromReference(reference);
  Input::Enqueue(e);
}

}  // namespace

// SetupMonkey fills in the seed after adding the component, so the generator takes it here and not
// at construction.
void Monkey::Start() { rng_.seed(seed); }

// Each name is followed by a space, as in "hud ", and no panel gives an empty string. Update
// compares the whole string, so a window opening over another counts as a change.
std::string Monkey::Screens() const {
  const UIGamePanel* panel = UIGamePanel::instance;
  if (!panel) return "";
  std::array<const char*, UIGamePanel::kScreens> names{};
  const int n = panel->ShownScreens(names);
  std::string out;
  for (int i = 0; i < n; ++i) (out += names[static_cast<size_t>(i)]) += ' ';
  return out;
}

void Monkey::Update() {
  // Once a verdict is out, later frames neither check nor act, so a run prints a single result.
  if (failed_ || done_ >= actions) return;
  CheckInvariants();
  if (failed_) return;
  const float dt = Time::unscaledDeltaTime();
  const std::string screens = Screens();
  if (screens != lastScreens_) {
    lastScreens_ = screens;
    sameScreen_ = 0;
    recovery_ = 0;
    ++counts_.screenChanges;
  } else {
    sameScreen_ += dt;
  }
  wait_ -= dt;
  if (wait_ > 0) return;
  wait_ = std::uniform_real_distribution<float>(kMinGap, kMaxGap)(rng_);
  // Back presses are spaced by the same random gap and don't add to done_. Six may go out; if the
  // screens are still the same at the seventh turn, the run fails. A change of screens clears both
  // the time and the press count.
  if (sameScreen_ > kStuckSeconds) {
    // Stuck for long: the back key (and a resume) must get the game moving.
    if (recovery_ >= kRecoveryPresses) return Fail("the screens \"" + screens + "\" did not change for " +
                                                   std::to_string(static_cast<int>(sameScreen_)) +
                                                   " s and the back key did not help");
    ++recovery_;
    // The resume is queued ahead of the back key, so the key doesn't arrive in a game this monkey
    // has left paused.
    if (paused_) {
      InputEvent e{InputEventType::Pause};
      e.flag = paused_ = false;
      Input::Enqueue(e);
    }
    InputEvent e{InputEventType::KeyDown};
    e.key = Key::Escape;
    Input::Enqueue(e);
    return;
  }
  Act();
  // Every turn through Act counts, even one that only moves a drag or finds no button to click.
  if (++done_ >= actions) Finish();
}

void Monkey::Act() {
  std::uniform_real_distribution<float> x(0, kReferenceSize.x), y(0, kReferenceSize.y);
  // One draw from 0 to 99 picks the action: 30 in 100 a tap, 15 a drag, 35 a button, 10 the back
  // key, 5 a pause or resume, 5 a clock jump. During a drag the same draw means 60 in 100 to move
  // on and 40 to lift.
  const int pick = std::uniform_int_distribution<int>(0, 99)(rng_);
  if (dragging_) {  // a drag in progress moves or ends
    // Braces evaluate left to right, so x is drawn before y and a seed keeps its order of draws.
    Send(pick < 60 ? InputEventType::PointerMove : InputEventType::PointerUp, {x(rng_), y(rng_)});
    dragging_ = pick < 60;
    return;
  }
  if (pick < 30) {  // a tap
    const Vec2 at{x(rng_), y(rng_)};
    Send(InputEventType::PointerDown, at);
    Send(InputEventType::PointerUp, at);
    ++counts_.presses;
  } else if (pick < 45) {  // a press held into a drag
    Send(InputEventType::PointerDown, {x(rng_), y(rng_)});
    dragging_ = true;
    ++counts_.drags;
  } else if (pick < 80) {  // a click on a shown button, by name
    std::vector<Button*> buttons, more;
    for (const auto& scene : World::Get().scenes())
      for (GameObject* root : scene->roots()) {
        root->GetComponentsInChildren(more);
        buttons.insert(buttons.end(), more.begin(), more.end());
      }
    if (buttons.empty()) return;
    Button* b = buttons[std::uniform_int_distribution<size_t>(0, buttons.size() - 1)(rng_)];
    // Only a click that was accepted is counted, though the turn is used up either way.
    if (UiEvents::ClickByName(b->gameObject().name())) ++counts_.clicks;
  } else if (pick < 90) {
    InputEvent e{InputEventType::KeyDown};
    e.key = Key::Escape;
    Input::Enqueue(e);
    ++counts_.backs;
  } else if (pick < 95) {
    InputEvent e{InputEventType::Pause};
    // paused_ mirrors the last pause event sent, which lets the recovery and Finish undo a pause
    // still in force.
    e.flag = paused_ = !paused_;
    Input::Enqueue(e);
    ++counts_.pauses;
  } else {
    // The jump is drawn evenly from a day back to a day ahead.
    const double jump = std::uniform_real_distribution<double>(-kMaxClockJump, kMaxClockJump)(rng_);
    WallClock::Advance(std::chrono::duration<double>(jump));
    ++counts_.clockJumps;
  }
}

void Monkey::CheckInvariants() {
  const DataManager* dm = DataManager::instance;
  if (!dm) return;
  // Fail doesn't leave this method, so the later checks still run, but only the first failure is
  // reported.
  if (dm->curRedCube() < 0) Fail("red cubes went negative: " + std::to_string(dm->curRedCube()));
  if (dm->curBlueCube() < 0) Fail("blue cubes went negative: " + std::to_string(dm->curBlueCube()));
  CheckRewards();
  CheckRaceUnderWindow();
}

void Monkey::CheckRewards() {
  const int64_t run = Readouts::IntOf("ads.rewardsRun", -1);  // the orchestrator's reward actions
  // The default of -1 marks a missing read-out, and then there is nothing to compare.
  if (run < 0) return;
  const int64_t rewardable = Readouts::IntOf("ads.rewardable");  // rewarded adverts that finished
  const int64_t shown = Readouts::IntOf("ads.videosShown");
  const int64_t paid = Readouts::IntOf("rewards.paid", 0);  // payouts that landed
  // The counts must keep paid <= run, with run at most rewardable and at most shown. Two payouts
  // for 2 rewards, 2 finished adverts and 3 videos pass; a third payout fails.
  if (run > rewardable)
    Fail(std::to_string(run) + " rewards for " + std::to_string(rewardable) + " rewarded adverts that finished");
  if (run > shown || paid > run)
    Fail("a reward paid more than once: " + std::to_string(paid) + " payouts, " + std::to_string(run) +
         " rewards, " + std::to_string(shown) + " videos shown");
}

void Monkey::CheckRaceUnderWindow() {
  const MyCarControl* car = MyCarControl::instance;
  const GroundManager* ground = GroundManager::instance;
  const UIGamePanel* panel = UIGamePanel::instance;
  if (!car || !ground || !panel) return;
  const bool racing = IsRaceOn(ground->groundState()) && car->gameState == MyGameState::None && !car->isPause &&
                      Time::timeScale() > 0 && !ads::AdService::Get().presenting();
  std::array<const char*, UIGamePanel::kScreens> names{};
  const int n = panel->ShownScreens(names);
  const char* other = nullptr;
  for (int i = 0; i < n && !other; ++i)
    if (std::string_view(names[static_cast<size_t>(i)]) != "hud") other = names[static_cast<size_t>(i)];
  // One frame without the overlap sets the count back to 0. Three frames in a row are let through
  // and the fourth fails; the count can only pass the limit on a frame where other is set, so the
  // message can use it.
  raceUnderWindow_ = racing && other ? raceUnderWindow_ + 1 : 0;
  if (raceUnderWindow_ > kRaceUnderWindowFrames)
    Fail(std::string("a race runs while the window \"") + other + "\" is shown");
}

void Monkey::Fail(const std::string& why) {
  if (failed_) return;
  failed_ = true;
  std::printf("{\"monkey\": \"failed\", \"seed\": %u, \"action\": %d, \"why\": \"%s\"}\n", seed, done_, why.c_str());
  // Flushed before quitting, so the line isn't left in the buffer.
  std::fflush(stdout);
  Log::Error("monkey (seed %u) after %d actions: %s", seed, done_, why.c_str());
  Application::Quit(kExitFailed);
}

void Monkey::Finish() {
  // A pause still in force is lifted first, so the run doesn't end on a paused game.
  if (paused_) {
    InputEvent e{InputEventType::Pause};
    e.flag = paused_ = false;
    Input::Enqueue(e);
  }
  const Counts& c = counts_;
  std::printf("{\"monkey\": \"done\", \"seed\": %u, \"actions\": %d, \"frames\": %llu, \"presses\": %d, \"drags\": %d, "
              "\"clicks\": %d, \"backs\": %d, \"pauses\": %d, \"clock_jumps\": %d, \"screen_changes\": %d, "
              "\"videos\": %lld, \"rewards\": %lld, \"payouts\": %lld}\n",
              seed, done_, static_cast<unsigned long long>(World::Get().frameCount()), c.presses, c.drags, c.clicks,
              c.backs, c.pauses, c.clockJumps, c.screenChanges,
              static_cast<long long>(Readouts::IntOf("ads.videosShown")),
              static_cast<long long>(Readouts::IntOf("ads.rewardsRun")),
              static_cast<long long>(Readouts::IntOf("rewards.paid")));
  std::fflush(stdout);
  Application::Quit(kExitOk);
}

Monkey* SetupMonkey(World& world, int actions, std::uint32_t seed) {
  GameObject* holder = world.CreateObject("Monkey");
  world.DontDestroyOnLoad(*holder);  // it plays on through the start scene's unload
  auto* m = holder->AddComponent<Monkey>();
  m->actions = actions;
  m->seed = seed;
  return m;
}

}  // namespace dl
