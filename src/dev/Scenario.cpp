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

bool ReadPoint(const nlohmann::json& v, Vec2& out) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>()};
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
  steps_.clear();
  next_ = 0;
  static const char* const kActions[] = {"click", "down", "move", "up", "key", "clock", "pause", "quit"};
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
    if (found != 1 || s.size() != 2) {
      error = where + ": needs \"at\" and exactly one action (click, down, move, up, key, clock, pause, quit)";
      return false;
    }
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
      if (!k.is_string() || (k.get<std::string>() != "escape" && k.get<std::string>() != "r")) {
        error = where + ": \"key\" takes \"escape\" or \"r\"";
        return false;
      }
      step.action = ScenarioStep::Action::Key;
      step.key = static_cast<int>(k.get<std::string>() == "escape" ? Key::Escape : Key::R);
    } else if (s.contains("clock")) {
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
  std::stable_sort(steps_.begin(), steps_.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  return true;
}

void Scenario::PlayDue(double t) {
  while (next_ < steps_.size() && steps_[next_].at <= t + 1e-9) {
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
        e.pointerId = 0;
        e.position = Screen::FromReference(s.point);
        Input::Enqueue(e);
        break;
      case ScenarioStep::Action::Key:
        e.type = InputEventType::KeyDown;
        e.key = static_cast<Key>(s.key);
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
