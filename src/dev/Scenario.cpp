/*
 * Turns a JSON script into timed steps and plays them as input. Load reads a file and hands its
 * text to Parse, which checks each step and sorts the list by time. PlayDue is then called with a
 * rising time: it first queues the key and button releases that are due, then runs the due steps,
 * with next_ marking the first one not yet played. Pointer, key, pad and pause steps become events
 * on the Input queue, while clicks, clock jumps and quitting act directly.
 */
#include "dev/Scenario.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/WallClock.h"
#include "engine/os/Application.h"
#include "engine/os/Input.h"
#include "engine/ui/UiEvents.h"

namespace dl {
namespace {

// Writes out only when v is an array of exactly two numbers; on false the caller's point is
// unchanged.
bool ReadPoint(const nlohmann::json& v, Vec2& out) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>()};
  return true;
}

struct KeyName {
  const char* name;
  Key key;
};
constexpr KeyName kKeys[] = {
    {"escape", Key::Escape}, {"r", Key::R},       {"f11", Key::F11},     {"space", Key::Space}, {"left", Key::Left},
    {"right", Key::Right},   {"up", Key::Up},     {"down", Key::Down},   {"a", Key::A},         {"d", Key::D},
    {"s", Key::S},           {"w", Key::W},       {"p", Key::P},         {"enter", Key::Enter},
};
struct PadName {
  const char* name;
  PadButton button;
};
constexpr PadName kPadButtons[] = {
    {"a", PadButton::A},         {"b", PadButton::B},           {"x", PadButton::X},
    {"y", PadButton::Y},         {"back", PadButton::Back},     {"start", PadButton::Start},
    {"up", PadButton::DpadUp},   {"down", PadButton::DpadDown}, {"left", PadButton::DpadLeft},
    {"right", PadButton::DpadRight},
};

// These two lists serve the error messages only. They are written by hand, so a name added to
// kKeys or kPadButtons has to be added here too.
const char* kKeyList = "escape, r, f11, space, left, right, up, down, a, d, s, w, p or enter";
const char* kPadList = "a, b, x, y, back, start, up, down, left or right";

// "hold": seconds the key or button stays down; without it, a tap (down for one frame).
bool ReadHold(const nlohmann::json& s, double& hold) {
  // Negative means no hold was given; PlayDue tests for it. A given hold is never negative, so the
  // two cannot be confused.
  hold = -1;
  if (!s.contains("hold")) return true;
  if (!s["hold"].is_number() || s["hold"].get<double>() < 0) return false;
  hold = s["hold"].get<double>();
  return true;
}
}  // namespace


bool Scenario::Load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read scenario " + path;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  // The path doubles as the label, so a message about a bad step names the file.
  return Parse(ss.str(), path, error);
}

bool Scenario::Parse(const std::string& text, const std::string& label, std::string& error) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    error = "scenario " + label + " is not valid JSON: " + e.what();
    return false;
  }
  if (!doc.is_array()) {
    error = "scenario " + label + " must be a JSON array of steps";
    return false;
  }
  // The old script is dropped only once the text has proved to be a JSON array. A bad step further
  // on returns false with the steps before it already stored and not yet sorted, so play the list
  // only after a true result.
  steps_.clear();
  next_ = 0;
  releases_.clear();
  static const char* const kActions[] = {"click", "down", "move", "up", "key", "pad", "clock", "pause", "quit"};
  for (size_t i = 0; i < doc.size(); ++i) {
    const auto& s = doc[i];
    const std::string where = "scenario " + label + " step " + std::to_string(i);
    if (!s.is_object()) {
      error = where + ": a step must be an object";
      return false;
    }
    if (!s.contains("at") || !s["at"].is_number() || s["at"].get<double>() < 0) {
      error = where + ": \"at\" must be a number of seconds >= 0";
      return false;
    }
    ScenarioStep step;
    step.at = s["at"].get<double>();
    int found = 0;
    for (const char* a : kActions) found += s.contains(a) ? 1 : 0;
    const size_t extra = (s.contains("key") || s.contains("pad")) && s.contains("hold") ? 1 : 0;
    // The size test also refuses unknown or misplaced members. {"at": 1, "key": "a", "hold": 0.5}
    // has one action and three members, 2 + 1, and passes; {"at": 1, "click": "Play", "hold": 0.5}
    // also has three, but extra is 0 there, so it is refused.
    if (found != 1 || s.size() != 2 + extra) {
      error = where + ": needs \"at\" and exactly one action (click, down, move, up, key, pad, clock, pause, quit)";
      return false;
    }
    // Exactly one action is present from here on, so the order of these branches does not matter.
    if (s.contains("click")) {
      if (!s["click"].is_string() || s["click"].get<std::string>().empty()) {
        error = where + ": \"click\" takes an object name";
        return false;
      }
      step.action = ScenarioStep::Action::Click;
      step.name = s["click"].get<std::string>();
    } else if (s.contains("down") || s.contains("move") || s.contains("up")) {
      const char* k = s.contains("down") ? "down" : s.contains("move") ? "move" : "up";
      if (!ReadPoint(s[k], step.point)) {
        error = where + ": \"" + k + "\" takes [x, y] in reference pixels";
        return false;
      }
      step.action = s.contains("down") ? ScenarioStep::Action::Down
                    : s.contains("move") ? ScenarioStep::Action::Move
                                         : ScenarioStep::Action::Up;
    } else if (s.contains("key")) {
      const auto& k = s["key"];
      const KeyName* named = nullptr;
      if (k.is_string())
        for (const KeyName& n : kKeys)
          if (k.get<std::string>() == n.name) named = &n;
      // Left unset on purpose: ReadHold assigns it before any check, and when no key was matched
      // the step is refused before hold is read.
      double hold;
      if (!named || !ReadHold(s, hold)) {
        error = where + ": \"key\" takes " + kKeyList + " (and \"hold\": seconds >= 0)";
        return false;
      }
      step.action = ScenarioStep::Action::Key;
      // Key, pad button and axis steps share this integer; PlayDue casts it back according to the
      // action.
      step.key = static_cast<int>(named->key);
      step.seconds = hold;
    } else if (s.contains("pad")) {
      const auto& p = s["pad"];
      const char* usage = ": \"pad\" takes {\"button\": name}, {\"stick\": -1..1}, {\"trigger\": 0..1} or "
                          "{\"connect\": true|false}";
      // The pad object holds one member only; "hold" stands beside "pad" in the step, not inside
      // it.
      if (!p.is_object() || p.size() != 1) {
        error = where + usage;
        return false;
      }
      double hold;
      if (!ReadHold(s, hold)) {
        error = where + ": \"hold\" takes seconds >= 0";
        return false;
      }
      step.seconds = hold;
      if (p.contains("button")) {
        const PadName* b = nullptr;
        if (p["button"].is_string())
          for (const PadName& n : kPadButtons)
            if (p["button"].get<std::string>() == n.name) b = &n;
        if (!b) {
          error = where + ": pad \"button\" takes " + kPadList;
          return false;
        }
        step.action = ScenarioStep::Action::PadButton;
        step.key = static_cast<int>(b->button);
      } else if (p.contains("stick") || p.contains("trigger")) {
        const bool stick = p.contains("stick");
        const auto& v = stick ? p["stick"] : p["trigger"];
        // The lower bound depends on the control: -0.5 is accepted for the stick and refused for
        // the trigger. A hold is refused because PlayDue queues no release for an axis; a script
        // that pushes the stick to -1 brings it back with a later step of 0.
        if (!v.is_number() || v.get<double>() < (stick ? -1 : 0) || v.get<double>() > 1 || extra) {
          error = where + (stick ? ": pad \"stick\" takes -1..1 (no hold)" : ": pad \"trigger\" takes 0..1 (no hold)");
          return false;
        }
        step.action = ScenarioStep::Action::PadAxis;
        step.key = static_cast<int>(stick ? PadAxis::LeftX : PadAxis::TriggerRight);
        step.point = {v.get<float>(), 0};
      } else if (p.contains("connect") && p["connect"].is_boolean() && !extra) {
        step.action = ScenarioStep::Action::PadConnect;
        step.flag = p["connect"].get<bool>();
      } else {
        error = where + usage;
        return false;
      }
    } else if (s.contains("clock")) {
      // Unlike "at" and "hold", this number has no lower bound, so negative jumps are accepted.
      if (!s["clock"].is_number()) {
        error = where + ": \"clock\" takes a number of seconds";
        return false;
      }
      step.action = ScenarioStep::Action::Clock;
      step.seconds = s["clock"].get<double>();
    } else if (s.contains("pause")) {
      if (!s["pause"].is_boolean()) {
        error = where + ": \"pause\" takes true or false";
        return false;
      }
      step.action = ScenarioStep::Action::Pause;
      step.flag = s["pause"].get<bool>();
    } else {
      if (!s["quit"].is_boolean()) {
        error = where + ": \"quit\" takes true";
        return false;
      }
      step.action = ScenarioStep::Action::Quit;
      step.flag = s["quit"].get<bool>();
    }
    steps_.push_back(std::move(step));
  }
  // PlayDue walks the list with one cursor and stops at the first step that is not due, so times
  // must ascend. The sort is stable to keep steps of equal time in file order: a "down" and an
  // "up" both at 1 are still played down first.
  std::stable_sort(steps_.begin(), steps_.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  return true;
}

// Expects a time that does not go back between calls. One call plays everything that has come due:
// going from 0.9 to 1.2 runs the steps at 1.0 and 1.1 together, in that order.
void Scenario::PlayDue(double t) {
  // Releases of earlier frames' keys and buttons: a tap is down for one frame.
  for (size_t i = 0; i < releases_.size();) {
    Release& r = releases_[i];
    if (!r.fresh && r.at <= t + 1e-9) {
      InputEvent e{r.key ? InputEventType::KeyUp : InputEventType::PadButtonUp};
      // The code goes into both fields; the event type set above tells a key from a button.
      e.key = static_cast<Key>(r.code);
      e.button = static_cast<PadButton>(r.code);
      Input::Enqueue(e);
      // The erase moves later entries down by one, so i stays where it is to visit the next entry,
      // and r must not be used after this.
      releases_.erase(releases_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      r.fresh = false;
      ++i;
    }
  }
  // The small slack absorbs rounding in a summed frame time: ten frames of 0.1 add up to
  // 0.9999999999999999, and a step at 1 still plays then.
  while (next_ < steps_.size() && steps_[next_].at <= t + 1e-9) {
    // The cursor moves on before the step acts, so a step is played once, even a click that finds
    // no target. That case is only logged and the script goes on.
    const ScenarioStep& s = steps_[next_++];
    InputEvent e{};
    switch (s.action) {
      case ScenarioStep::Action::Click:
        if (!UiEvents::ClickByName(s.name)) Log::Warn("scenario: nothing named \"%s\" to click", s.name.c_str());
        break;
      case ScenarioStep::Action::Down:
      case ScenarioStep::Action::Move:
      case ScenarioStep::Action::Up:
        e.type = s.action == ScenarioStep::Action::Down   ? InputEventType::PointerDown
                 : s.action == ScenarioStep::Action::Move ? InputEventType::PointerMove
                                                          : InputEventType::PointerUp;
        // All scripted pointer steps share pointer 0, so a script has one finger.
        e.pointerId = 0;
        // Parse keeps reference pixels; the conversion to screen pixels waits until the step is
        // played.
        e.position = Screen::FromReference(s.point);
        Input::Enqueue(e);
        break;
      case ScenarioStep::Action::Key:
      case ScenarioStep::Action::PadButton: {
        const bool key = s.action == ScenarioStep::Action::Key;
        e.type = key ? InputEventType::KeyDown : InputEventType::PadButtonDown;
        e.key = static_cast<Key>(s.key);
        e.button = static_cast<PadButton>(s.key);
        Input::Enqueue(e);
        // A hold is counted from the scripted time, not from the frame that played it: a step at
        // 1.0 with a hold of 0.5, played at 1.02, is due for release at 1.5 rather than 1.52. This
        // keeps the end of a hold independent of the frame rate.
        Release r{key, s.key, s.seconds < 0 ? t : s.at + s.seconds, true};
        // finished() looks only at the steps, so it can be true while releases still wait here;
        // they go out only if PlayDue keeps being called.
        releases_.push_back(r);
        break;
      }
      case ScenarioStep::Action::PadAxis:
        e.type = InputEventType::PadAxisMotion;
        e.axis = static_cast<PadAxis>(s.key);
        e.value = s.point.x;
        Input::Enqueue(e);
        break;
      case ScenarioStep::Action::PadConnect:
        e.type = InputEventType::PadConnected;
        e.flag = s.flag;
        Input::Enqueue(e);
        break;
      case ScenarioStep::Action::Clock:
        WallClock::Advance(std::chrono::duration<double>(s.seconds));
        break;
      case ScenarioStep::Action::Pause:
        e.type = InputEventType::Pause;
        e.flag = s.flag;
        Input::Enqueue(e);
        break;
      case ScenarioStep::Action::Quit:
        if (s.flag) Application::Quit(0);
        break;
    }
  }
}

}  // namespace dl
