// A scripted session: a JSON array of steps {"at": <unscaled seconds>, <action>}
// with one action of "click", "down", "move", "up", "key", "pad", "clock",
// "pause" or "quit". "key" names a key ("left", "space", "escape", ...) and
// "pad" a gamepad button ({"button": "a"}), the left stick ({"stick": -1}),
// the right trigger ({"trigger": 1}) or a plug ({"connect": true}); a key or
// button step taps it for one frame, or holds it with "hold": <seconds>.
// Steps feed the same input queue as real devices. The runner
// parses the file up front (a malformed step is refused with its index) and
// plays due steps at the start of each frame.
#pragma once

#include <string>
#include <vector>

#include "engine/core/InlineFunction.h"
#include "engine/core/Math.h"

namespace dl {

struct ScenarioStep {
  enum class Action { Click, Down, Move, Up, Key, PadButton, PadAxis, PadConnect, Clock, Pause, Quit };
  double at = 0;  // unscaled seconds since start
  Action action = Action::Quit;
  std::string name;  // click target
  Vec2 point{0, 0};  // reference canvas pixels, origin bottom left; PadAxis: (value, 0)
  int key = 0;       // dl::Key, dl::PadButton or dl::PadAxis
  double seconds = 0;  // Clock: the wall clock's jump; Key, PadButton: the hold (< 0: a tap)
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
  struct Release {
    bool key;     // a key, else a pad button
    int code;
    double at;    // unscaled seconds
    bool fresh;   // pressed in this very frame: let go no sooner than the next
  };
  std::vector<ScenarioStep> steps_;
  std::vector<Release> releases_;
  size_t next_ = 0;
};

}  // namespace dl
