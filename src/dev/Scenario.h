// A scripted session: a JSON array of steps {"at": <unscaled seconds>, <action>}
// with one action of "click", "down", "move", "up", "key", "clock", "pause"
// or "quit". Steps feed the same input queue as real devices. The runner
// parses the file up front (a malformed step is refused with its index) and
// plays due steps at the start of each frame.
#pragma once

#include <string>
#include <vector>

#include "engine/core/InlineFunction.h"
#include "engine/core/Math.h"

namespace dl {

struct ScenarioStep {
  enum class Action { Click, Down, Move, Up, Key, Clock, Pause, Quit };
  double at = 0;  // unscaled seconds since start
  Action action = Action::Quit;
  std::string name;  // click target
  Vec2 point{0, 0};  // reference canvas pixels, origin bottom left
  int key = 0;       // dl::Key
  double seconds = 0;
  bool flag = false;
};

class Scenario {
 public:
  // Parses the steps; false with `error` naming the file and the step.
  bool Load(const std::string& path, std::string& error);
  bool Parse(const std::string& text, const std::string& label, std::string& error);

  // Plays every step due at `unscaledTime`; returns false once a quit step ran.
  void PlayDue(double unscaledTime);
  bool finished() const { return next_ >= steps_.size(); }
  const std::vector<ScenarioStep>& steps() const { return steps_; }

 private:
  std::vector<ScenarioStep> steps_;
  size_t next_ = 0;
};

}  // namespace dl
