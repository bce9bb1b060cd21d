/*
 * Reads named states from JSON and plays one at a time by writing interpolated key values into the
 * object and its children. Play and OnEnable load the file first, then Enter selects a state and
 * poses it at time 0. Update then feeds time to Advance, which moves the clock, poses through
 * Apply and follows the chain of next states. The state list is never edited in place: loading and
 * AddState swap in a new one, so clones and a running Advance keep theirs. Once loaded it only
 * grows at the end, which keeps the index in current_ valid.
 */
#include "engine/ui/Animator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ObjectJson.h"
#include "engine/scene/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiGraphic.h"

namespace dl {

DL_DEFINE_COMPONENT(Animator);

namespace {

using json = nlohmann::json;

struct PropertyInfo {
  const char* name;
  AnimatedProperty property;
  int minValues, maxValues;
};
// The counts leave out the key's time. A new property needs a row here and a case in Apply.
constexpr PropertyInfo kProperties[] = {
    {"anchoredPosition", AnimatedProperty::AnchoredPosition, 2, 2},
    {"sizeDelta", AnimatedProperty::SizeDelta, 2, 2},
    {"scale", AnimatedProperty::Scale, 1, 2},
    {"color", AnimatedProperty::Color, 3, 4},
    {"alpha", AnimatedProperty::Alpha, 1, 1},
    {"fillAmount", AnimatedProperty::FillAmount, 1, 1},
    {"active", AnimatedProperty::Active, 1, 1},
};

// Reads [time, values...] and fails on a wrong count or type; out may then be half written. The
// preset 1 in the last component makes a three-value colour opaque, and a lone scale value serves
// both axes, so [0.25, 2] scales x and y by 2.
bool ReadKey(const json& k, const PropertyInfo& info, AnimatorKey& out) {
  if (!k.is_array() || k.size() < 2 || !k[0].is_number()) return false;
  const int n = static_cast<int>(k.size()) - 1;
  if (n < info.minValues || n > info.maxValues) return false;
  out.time = k[0].get<float>();
  out.value = Vec4(0, 0, 0, 1);
  for (int i = 0; i < n; ++i) {
    const json& v = k[static_cast<size_t>(i + 1)];
    if (v.is_boolean()) out.value[i] = v.get<bool>() ? 1.0f : 0.0f;
    else if (v.is_number()) out.value[i] = v.get<float>();
    else return false;
  }
  if (info.property == AnimatedProperty::Scale && n == 1) out.value.y = out.value.x;
  return true;
}

}  // namespace

Vec4 AnimatorTrack::Evaluate(float t) const {
  if (keys.empty()) return Vec4(0);
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Here t lies strictly between the first and last key, so there are at least two keys and the
  // search stops inside the list, with a.time < t <= b.time. Keys 0.5 at 0 s and 1 at 0.25 s give
  // f = 0.4 and a value of 0.7 at t = 0.1.
  size_t i = 1;
  while (i < keys.size() && keys[i].time < t) ++i;
  const AnimatorKey& a = keys[i - 1];
  const AnimatorKey& b = keys[i];
  if (property == AnimatedProperty::Active) return t >= b.time ? b.value : a.value;
  const float span = b.time - a.time;
  const float f = span > 0 ? (t - a.time) / span : 1;
  return a.value + (b.value - a.value) * f;
}

std::vector<AnimatorState> Animator::ParseStates(const std::string& text, const std::string& file,
                                                 std::string* defaultState, std::vector<std::string>* problems) {
  std::vector<AnimatorState> out;
  std::vector<std::string> lines;
  // Every problem is one warning line, and goes to the caller's list too.
  auto warn = [&](const char* fmt, auto... args) {
    char line[512];
    std::snprintf(line, sizeof line, fmt, args...);
    Log::Warn("%s", line);
    if (problems) problems->emplace_back(line);
  };
  auto flush = [&] {
    // Passed as an argument, not as the format, so a percent sign in a message is printed as it
    // is.
    for (const std::string& l : lines) warn("%s", l.c_str());
    lines.clear();
  };
  // The false turns exceptions off; malformed text comes back as a discarded value, tested next.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("states") || !doc["states"].is_array()) {
    warn("%s: an animator file needs {\"states\": [...]}", file.c_str());
    return out;
  }
  const std::string def = ObjectJson::OptionalString(doc, "default", "", file, lines);
  if (defaultState && !def.empty()) *defaultState = def;
  int index = 0;
  for (const json& js : doc["states"]) {
    ++index;
    if (!js.is_object() || !js.contains("name") || !js["name"].is_string()) {
      warn("%s: state %d has no \"name\"; skipped", file.c_str(), index);
      continue;
    }
    AnimatorState s;
    s.name = js["name"].get<std::string>();
    const std::string where = file + ": state \"" + s.name + "\"";
    s.clip = ObjectJson::OptionalString(js, "clip", s.name, where, lines);
    s.next = ObjectJson::OptionalString(js, "next", "", where, lines);
    s.loop = ObjectJson::OptionalBool(js, "loop", false, where, lines);
    // A missing length becomes null, so the number test below covers it as well. A rejected length
    // leaves the default 0, and the state is kept.
    const json& len = js.contains("length") ? js["length"] : json();
    if (!len.is_number() || !(len.get<double>() >= 0 && len.get<double>() <= 1e6)) {
      warn("%s: state \"%s\" needs a \"length\" of 0 or more seconds; 0 used", file.c_str(), s.name.c_str());
    } else {
      s.length = len.get<float>();
    }
    if (js.contains("tracks") && js["tracks"].is_array()) {
      for (const json& jt : js["tracks"]) {
        const std::string prop = ObjectJson::OptionalString(jt, "property", "", where, lines);
        const PropertyInfo* info = nullptr;
        for (const PropertyInfo& p : kProperties)
          if (prop == p.name) info = &p;
        if (!info) {
          warn("%s: state \"%s\": unknown track property \"%s\"; skipped", file.c_str(), s.name.c_str(), prop.c_str());
          continue;
        }
        AnimatorTrack t;
        t.path = ObjectJson::OptionalString(jt, "path", "", where, lines);
        t.property = info->property;
        // One bad key drops the whole track, but the state and its other tracks stay.
        bool ok = jt.contains("keys") && jt["keys"].is_array() && !jt["keys"].empty();
        if (ok)
          for (const json& k : jt["keys"]) {
            AnimatorKey key;
            if (!ReadKey(k, *info, key)) {
              ok = false;
              break;
            }
            t.keys.push_back(key);
          }
        if (!ok) {
          warn("%s: state \"%s\": track \"%s\" of \"%s\" needs keys [time, %d value(s)]; skipped", file.c_str(),
                    s.name.c_str(), prop.c_str(), t.path.c_str(), info->minValues);
          continue;
        }
        // Evaluate relies on this order. Being stable, the sort keeps keys of equal time as
        // written, which allows a jump: with 0 and then 5 both at 1 s, the value is 0 at 1 s and
        // starts from 5 just after.
        std::stable_sort(t.keys.begin(), t.keys.end(), [](const AnimatorKey& a, const AnimatorKey& b) { return a.time < b.time; });
        s.tracks.push_back(std::move(t));
      }
    }
    out.push_back(std::move(s));
    flush();
  }
  flush();
  return out;
}

void Animator::EnsureLoaded() {
  if (loaded_) return;
  // Set before reading, so a failed read or an empty controller is not tried again. The controller
  // must be set before the first call that loads.
  loaded_ = true;
  if (controller.empty()) return;
  const std::optional<std::string> text = Resources::LoadText(controller);
  if (!text) {
    Log::Warn("animator on \"%s\": states file \"%s\" cannot be read", gameObject().name().c_str(), controller.c_str());
    return;
  }
  // File states go first, and IndexOf returns the first match, so they win over states of the same
  // name added earlier by code.
  States merged = ParseStates(*text, controller, &fileDefault_);
  for (const AnimatorState& s : *states_) merged.push_back(s);  // states added by code before the file was read
  states_ = std::make_shared<const States>(std::move(merged));
}

void Animator::AddState(AnimatorState state) {
  if (state.clip.empty()) state.clip = state.name;
  // Copies the whole list, since clones may share the old one and Advance may be reading it.
  auto copy = std::make_shared<States>(*states_);
  copy->push_back(std::move(state));
  states_ = std::move(copy);
}

int Animator::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < states_->size(); ++i)
    if ((*states_)[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Animator::HasState(std::string_view name) {
  EnsureLoaded();
  return IndexOf(name) >= 0;
}

bool Animator::Play(std::string_view stateName) {
  EnsureLoaded();
  const int i = IndexOf(stateName);
  if (i < 0) {
    warnLog_.WarnFor(stateName, "animator on \"%s\": no state \"%.*s\"", gameObject().name().c_str(),
                     static_cast<int>(stateName.size()), stateName.data());
    return false;
  }
  Enter(i);
  return true;
}

// Shows the first pose at once instead of at the next update. Clearing needsReset_ lets a Play
// made before enabling stand, and the new serial tells Advance that a listener changed the state.
void Animator::Enter(int index) {
  current_ = index;
  time_ = 0;
  ended_ = false;
  needsReset_ = false;
  ++playSerial_;
  Apply((*states_)[static_cast<size_t>(index)], 0);
}

// The reference points into the current list, so copy the name if it must outlive a later
// AddState.
const std::string& Animator::GetCurrentClipName() const {
  static const std::string kNone;
  return current_ >= 0 ? (*states_)[static_cast<size_t>(current_)].clip : kNone;
}

const std::string& Animator::currentStateName() const {
  static const std::string kNone;
  return current_ >= 0 ? (*states_)[static_cast<size_t>(current_)].name : kNone;
}

void Animator::Awake() { EnsureLoaded(); }

void Animator::OnEnable() {
  EnsureLoaded();
  if (!needsReset_ || states_->empty()) return;
  const std::string& name = !defaultState.empty() ? defaultState : fileDefault_;
  // With no default named anywhere, the first state is entered.
  const int i = name.empty() ? 0 : IndexOf(name);
  if (i < 0) {
    Play(name);  // reports the unknown state
    return;
  }
  Enter(i);
}

void Animator::OnDisable() { needsReset_ = true; }

void Animator::Update() { Advance((unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()) * speed); }

void Animator::Advance(float dt) {
  std::shared_ptr<const States> keep;  // listeners may add states meanwhile
  // A few hops at most: zero-length states chained in a ring must not hang the frame.
  for (int hop = 0; hop < 8; ++hop) {
    if (current_ < 0 || ended_) return;
    keep = states_;
    const AnimatorState& s = (*keep)[static_cast<size_t>(current_)];
    time_ += dt;
    if (time_ < s.length) {
      Apply(s, time_);
      return;
    }
    // Time past the end carries into the next state: at 0.35 s of a 0.4 s clip, a step of 0.1 s
    // starts the next one at 0.05 s.
    const float over = time_ - s.length;
    time_ = s.length;
    Apply(s, s.length);
    // Comparing serials also catches a listener that plays the same state again, which current_
    // would not show.
    const unsigned serial = playSerial_;
    onClipEnd.Invoke(s.clip);
    if (playSerial_ != serial) return;  // a listener chose what plays next
    if (!s.next.empty()) {
      const int n = IndexOf(s.next);
      if (n >= 0) {
        Enter(n);
        dt = over;
        continue;
      }
      Play(s.next);  // reports the unknown state
    } else if (s.loop && s.length > 0) {
      // A step longer than the clip wraps to the remainder, 2.5 s over a 1 s clip giving 0.5 s,
      // but the listeners are told only once.
      time_ = std::fmod(over, s.length);
      Apply(s, time_);
      return;
    }
    ended_ = true;
    return;
  }
}

// Tracks are written in list order, so the later of two tracks on the same value wins. A missing
// target skips just its own track, and a target without the needed component is passed over
// silently.
void Animator::Apply(const AnimatorState& s, float t) {
  for (const AnimatorTrack& track : s.tracks) {
    GameObject* target = track.path.empty() ? &gameObject() : gameObject().Find(track.path);
    if (!target) {
      warnLog_.WarnFor(track.path, "animator on \"%s\": state \"%s\" animates \"%s\", which is not there",
                       gameObject().name().c_str(), s.name.c_str(), track.path.c_str());
      continue;
    }
    const Vec4 v = track.Evaluate(t);
    switch (track.property) {
      case AnimatedProperty::AnchoredPosition:
        if (auto* rt = target->GetComponent<RectTransform>()) rt->anchoredPosition = {v.x, v.y};
        break;
      case AnimatedProperty::SizeDelta:
        if (auto* rt = target->GetComponent<RectTransform>()) rt->sizeDelta = {v.x, v.y};
        break;
      case AnimatedProperty::Scale:
        target->transform.SetLocalScale({v.x, v.y, target->transform.localScale().z});
        break;
      case AnimatedProperty::Color:
      case AnimatedProperty::Alpha:
        // Visits all graphics on the object. Colour writes alpha too, so an alpha track for the
        // same object must come after the colour track to have effect.
        for (const auto& c : target->components())
          if (auto* g = dynamic_cast<UiGraphic*>(c.get())) {
            if (track.property == AnimatedProperty::Alpha) g->color.a = v.x;
            else g->color = {v.x, v.y, v.z, v.w};
          }
        break;
      case AnimatedProperty::FillAmount:
        if (auto* img = target->GetComponent<Image>()) img->fillAmount = v.x;
        break;
      case AnimatedProperty::Active:
        // Called only on a change, as this runs every frame.
        if (target->activeSelf() != (v.x > 0.5f)) target->SetActive(v.x > 0.5f);
        break;
    }
  }
}

void Animator::CopyFrom(const Component& src, const CloneMap& map) {
  Behaviour::CopyFrom(src, map);
  const auto& o = static_cast<const Animator&>(src);
  // Shares the list instead of copying it, and a loaded source saves the clone a second read. The
  // playing position is not taken over, so a new clone enters its default state when enabled.
  states_ = o.states_;
  fileDefault_ = o.fileDefault_;
  loaded_ = o.loaded_;
}

}  // namespace dl
