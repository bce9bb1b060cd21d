#include "dev/bots/Monkey.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/core/Log.h"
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
#include "game/flow/UIGamePanel.h"
#include "game/progress/DataManager.h"

namespace dl {

DL_DEFINE_COMPONENT(Monkey);

namespace {

constexpr Vec2 kReferenceSize{1080, 1920};  // reference canvas pixels

void Send(InputEventType type, Vec2 reference) {
  InputEvent e{type};
  e.position = Screen::FromReference(reference);
  Input::Enqueue(e);
}

}  // namespace

void Monkey::Start() { rng_.seed(seed); }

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
  if (sameScreen_ > kStuckSeconds) {
    // Stuck for long: the back key (and a resume) must get the game moving.
    if (recovery_ >= kRecoveryPresses) return Fail("the screens \"" + screens + "\" did not change for " +
                                                   std::to_string(static_cast<int>(sameScreen_)) +
                                                   " s and the back key did not help");
    ++recovery_;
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
  if (++done_ >= actions) Finish();
}

void Monkey::Act() {
  std::uniform_real_distribution<float> x(0, kReferenceSize.x), y(0, kReferenceSize.y);
  const int pick = std::uniform_int_distribution<int>(0, 99)(rng_);
  if (dragging_) {  // a drag in progress moves or ends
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
    if (UiEvents::ClickByName(b->gameObject().name())) ++counts_.clicks;
  } else if (pick < 90) {
    InputEvent e{InputEventType::KeyDown};
    e.key = Key::Escape;
    Input::Enqueue(e);
    ++counts_.backs;
  } else if (pick < 95) {
    InputEvent e{InputEventType::Pause};
    e.flag = paused_ = !paused_;
    Input::Enqueue(e);
    ++counts_.pauses;
  } else {
    const double jump = std::uniform_real_distribution<double>(-kMaxClockJump, kMaxClockJump)(rng_);
    WallClock::Advance(std::chrono::duration<double>(jump));
    ++counts_.clockJumps;
  }
}

void Monkey::CheckInvariants() {
  const DataManager* dm = DataManager::instance;
  if (!dm) return;
  if (dm->curRedCube() < 0) Fail("red cubes went negative: " + std::to_string(dm->curRedCube()));
  if (dm->curBlueCube() < 0) Fail("blue cubes went negative: " + std::to_string(dm->curBlueCube()));
}

void Monkey::Fail(const std::string& why) {
  if (failed_) return;
  failed_ = true;
  std::printf("{\"monkey\": \"failed\", \"seed\": %u, \"action\": %d, \"why\": \"%s\"}\n", seed, done_, why.c_str());
  std::fflush(stdout);
  Log::Error("monkey (seed %u) after %d actions: %s", seed, done_, why.c_str());
  Application::Quit(kExitFailed);
}

void Monkey::Finish() {
  if (paused_) {
    InputEvent e{InputEventType::Pause};
    e.flag = paused_ = false;
    Input::Enqueue(e);
  }
  const Counts& c = counts_;
  std::printf("{\"monkey\": \"done\", \"seed\": %u, \"actions\": %d, \"frames\": %llu, \"presses\": %d, \"drags\": %d, "
              "\"clicks\": %d, \"backs\": %d, \"pauses\": %d, \"clock_jumps\": %d, \"screen_changes\": %d}\n",
              seed, done_, static_cast<unsigned long long>(World::Get().frameCount()), c.presses, c.drags, c.clicks,
              c.backs, c.pauses, c.clockJumps, c.screenChanges);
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
