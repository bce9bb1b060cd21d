// Named animation states of an interface object, from a states file
// (`controller`) or AddState: clips that move, size, scale, colour and
// switch on and off its children. Runs in the frame's updates on unscaled
// time (unless `unscaledTime` is off); game code plays states by name.
//
// When a clip ends the animator tells its clip-end listeners (with the
// clip's name), then enters the state's next state, loops, or holds the
// last pose. Unscaled time: windows animate the same during slow motion and
// at time scale 0.
//
// A states file ("Anim/ResultWindow" = assets/Anim/ResultWindow.json):
//   { "default": "CountDown",
//     "states": [
//       { "name": "CountDown", "clip": "Result_CountDown", "length": 3.0, "next": "Result_ResultOn",
//         "tracks": [
//           { "path": "Count", "property": "scale", "keys": [[0, 0.5], [0.25, 1]] },
//           { "path": "Count/Three", "property": "active", "keys": [[0, true], [1, false]] } ] },
//       { "name": "Result_ResultOn", "clip": "Result_ResultOn", "length": 0.4, "loop": false,
//         "tracks": [ { "path": "", "property": "alpha", "keys": [[0, 0], [0.4, 1]] } ] } ] }
// "path" is a child path from the animator's object ("" the object itself).
// Properties and their key values: "anchoredPosition" [x, y], "sizeDelta"
// [w, h] (reference pixels), "scale" [s] or [x, y], "color" [r, g, b] or
// [r, g, b, a] (every graphic on the object), "alpha" [a], "fillAmount" [f]
// (images), "active" [on] (true/false or 1/0, stepped). Values between keys
// are linear; before the first and after the last key they hold.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/UiEvent.h"

namespace dl {

enum class AnimatedProperty : int { AnchoredPosition, SizeDelta, Scale, Color, Alpha, FillAmount, Active };

struct AnimatorKey {
  float time;  // seconds from the clip's start
  Vec4 value;
};

struct AnimatorTrack {
  std::string path;
  AnimatedProperty property = AnimatedProperty::AnchoredPosition;
  std::vector<AnimatorKey> keys;  // by time
  Vec4 Evaluate(float t) const;
};

struct AnimatorState {
  std::string name;
  std::string clip;    // the clip's name (the state's name when not given)
  float length = 0;    // seconds
  std::string next;    // state entered when the clip ends ("" none)
  bool loop = false;   // without a next state: start the clip again
  std::vector<AnimatorTrack> tracks;
};

class Animator : public Behaviour {
 public:
  DL_COMPONENT(Animator)

  std::string controller;    // states file resource path ("Anim/ResultWindow"), may be empty
  std::string defaultState;  // entered when enabled; "" = the file's "default", else the first state
  bool unscaledTime = true;  // false: follows the global time scale
  float speed = 1;           // playback rate

  static void DescribeFields(FieldTable<Animator>& t) {
    t.Add("controller", &Animator::controller);
    t.Add("defaultState", &Animator::defaultState);
    t.Add("unscaledTime", &Animator::unscaledTime);
    t.Add("speed", &Animator::speed);
  }

  // Called with the clip's name each time a clip reaches its end, before
  // the next state is entered (a listener may Play another state instead).
  UiEvent<const std::string&> onClipEnd;

  void AddState(AnimatorState state);
  bool HasState(std::string_view name);
  // Enters a state from its start and shows its first pose at once. False
  // (with a warning once per name) for an unknown state.
  bool Play(std::string_view stateName);
  // The current state's clip name ("" before any state).
  const std::string& GetCurrentClipName() const;
  const std::string& currentStateName() const;
  float stateTime() const { return time_; }  // seconds into the current clip
  bool clipEnded() const { return ended_; }  // holding the last pose of a clip that has no next state

  // Reads a states file's text; problems are logged naming `file` (and each
  // is added to `problems` when given, one line naming the file and field).
  // Returns the states that could be read.
  static std::vector<AnimatorState> ParseStates(const std::string& json, const std::string& file,
                                                std::string* defaultState = nullptr,
                                                std::vector<std::string>* problems = nullptr);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void CopyFrom(const Component& src, const CloneMap& map) override;
  // Advances the current clip by `seconds` (the frame update calls it).
  void Advance(float seconds);

 private:
  using States = std::vector<AnimatorState>;
  void EnsureLoaded();
  int IndexOf(std::string_view name) const;
  void Enter(int index);
  void Apply(const AnimatorState& s, float t);

  std::shared_ptr<const States> states_ = std::make_shared<const States>();
  std::string fileDefault_;
  bool loaded_ = false;
  int current_ = -1;
  float time_ = 0;
  bool ended_ = false;
  bool needsReset_ = true;  // enter the default state when next enabled
  unsigned playSerial_ = 0;
  LogOnce warnLog_;  // unknown states and missing paths, once each
};

}  // namespace dl
