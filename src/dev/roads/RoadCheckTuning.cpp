/*
 * Reads the tuning file into a local RoadCheckTuning, checking each entry and stopping at the
 * first fault. The result is moved to the caller only after everything has passed, so a failed
 * load leaves the caller's tuning as it was. Plain numbers come before the lists because the range
 * of a tap depends on decisionFrames. Number leaves the file's path for Load to add to its
 * message, while List puts it in itself.
 */
#include "dev/roads/RoadCheckTuning.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace dl {
namespace {

using json = nlohmann::json;

// One entry's "value"; false with `error` set when it is missing or not a
// number in [lo, hi].
bool Number(const json& values, const char* key, double lo, double hi, double& out, std::string& error) {
  const auto it = values.find(key);
  if (it == values.end() || !it->is_object() || !it->contains("value") || !(*it)["value"].is_number()) {
    error = std::string("\"") + key + "\" needs a numeric \"value\"";
    return false;
  }
  out = (*it)["value"].get<double>();
  // Both bounds are allowed. The value is stored even when it is out of range, so callers must not
  // use it after false.
  if (!(out >= lo && out <= hi)) {
    error = std::string("\"") + key + "\" is " + std::to_string(out) + ", outside [" + std::to_string(lo) + ", " +
            std::to_string(hi) + "]";
    return false;
  }
  return true;
}

// One entry's "value" list, or nullptr with `error` set.
const json* List(const json& values, const char* key, const char* what, const std::string& path, std::string& error) {
  const auto it = values.find(key);
  if (it == values.end() || !it->is_object() || !it->contains("value") || !(*it)["value"].is_array()) {
    error = path + ": \"" + key + "\" needs a \"value\" list of " + what;
    return nullptr;
  }
  // Points into the parsed document, which must outlive its use.
  return &(*it)["value"];
}

}  // namespace

bool RoadCheckTuning::Load(const std::string& path, RoadCheckTuning& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  // With exceptions switched off, malformed text yields a discarded value, which is tested next.
  const json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("values") || !doc["values"].is_object()) {
    error = path + ": not a JSON object with \"values\"";
    return false;
  }
  const json& v = doc["values"];
  RoadCheckTuning t;
  double car, frame, decision, beam, lane, entry, joint, mmin, reach, step, every, procs;
  std::string why;
  // The chain stops at the first failure, so the message names that entry, and the doubles are all
  // set only when ok is true.
  const bool ok = Number(v, "car", 1, 1000, car, why) && Number(v, "frameGameSeconds", 0.001, 0.2, frame, why) &&
                  Number(v, "decisionFrames", 1, 600, decision, why) && Number(v, "beamWidth", 1, 64, beam, why) &&
                  Number(v, "laneWidth", 0.01, 100, lane, why) && Number(v, "entry", 0, 1000, entry, why) &&
                  Number(v, "joint", 1, 10000, joint, why) && Number(v, "marginMin", 0, 100, mmin, why) &&
                  Number(v, "marginReach", 0.01, 100, reach, why) && Number(v, "marginStep", 0.001, 10, step, why) &&
                  Number(v, "marginFrames", 1, 60, every, why) && Number(v, "processes", 0, 256, procs, why);
  if (!ok) {
    error = path + ": " + why;
    return false;
  }
  // Margins are capped at the reach: with a reach of 0.3 and 0.5 wanted, even a line down the
  // middle of the road would fail.
  if (reach < mmin) {
    error = path + ": \"marginReach\" must be at least \"marginMin\"";
    return false;
  }
  // The casts drop any fraction, so 8.9 frames become 8.
  t.car = static_cast<int>(car);
  t.frameGameSeconds = static_cast<float>(frame);
  t.decisionFrames = static_cast<int>(decision);
  t.beamWidth = static_cast<int>(beam);
  t.laneWidth = static_cast<float>(lane);
  t.entry = static_cast<float>(entry);
  t.joint = static_cast<float>(joint);
  t.marginMin = static_cast<float>(mmin);
  t.marginReach = static_cast<float>(reach);
  t.marginStep = static_cast<float>(step);
  t.marginFrames = static_cast<int>(every);
  t.processes = static_cast<int>(procs);
  const json* ahead = List(v, "lookAhead", "distances", path, error);
  if (!ahead) return false;
  // The struct's default distances must go first, or the file's would be added behind them.
  t.lookAhead.clear();
  for (const json& d : *ahead) {
    if (!d.is_number() || !(d.get<double>() > 0 && d.get<double>() < 1000)) {
      error = path + ": \"lookAhead\" holds a distance that is not in (0, 1000)";
      return false;
    }
    t.lookAhead.push_back(d.get<float>());
  }
  const json* taps = List(v, "tapFrames", "frame counts", path, error);
  if (!taps) return false;
  t.tapFrames.clear();
  for (const json& f : *taps) {
    // With decisionFrames 8 a tap lasts 1 to 7 frames; holding for all 8 is a choice SearchLine
    // adds by itself.
    if (!f.is_number_integer() || f.get<int>() < 1 || f.get<int>() >= t.decisionFrames) {
      error = path + ": \"tapFrames\" holds a count that is not from 1 to decisionFrames - 1";
      return false;
    }
    t.tapFrames.push_back(f.get<int>());
  }
  // This entry may be missing, which leaves the list empty; once present, it must be well formed.
  if (v.contains("leftOut")) {
    const json* names = List(v, "leftOut", "object names", path, error);
    if (!names) return false;
    for (const json& n : *names) {
      if (!n.is_string()) {
        error = path + ": \"leftOut\" holds a name that is not a string";
        return false;
      }
      t.leftOut.push_back(n.get<std::string>());
    }
  }
  out = std::move(t);
  return true;
}

}  // namespace dl
