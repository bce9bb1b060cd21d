/*
 * Turns a Replay into JSON text and back, refusing text whose fields are missing, of the wrong
 * type or out of range. Loading reads the file into a string, checks the format mark, then the
 * whole body, and last compares the game version and content digest with this game's. One Reader
 * goes through all the field checks and keeps the first error. Parsing fills a local Replay that
 * is moved to the caller on success, so a failed load leaves the caller's object as it was. Writer
 * and reader share key names and array orders and must change together.
 */
#include "game/replay/Replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "game/replay/ContentDigest.h"

#ifndef DL_VERSION
// Builds made without a version all compare equal in ParseReplay, so between them the content
// digest alone tells replays apart.
#define DL_VERSION "dev"
#endif

namespace dl {
namespace {

using nlohmann::json;

// The fields have no names in the file: InputJson writes them and ReadBody reads them by position,
// so a change here needs both.
constexpr int kInputFields = 10;  // frame, type, pointer, x, y, key, button, axis, value, flag
// Counts up to PadConnected, so ReadBody refuses an event type added after it until this line
// names the new last one.
constexpr int kEventTypes = static_cast<int>(InputEventType::PadConnected) + 1;

// These two words are part of the file format; ReadBody accepts no others.
const char* KindName(RaceStartKind k) { return k == RaceStartKind::Lobby ? "lobby" : "again"; }

json Vec(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

// The flag is written as 1 or 0, not as a JSON boolean, because ReadBody reads it with Int, which
// takes numbers only.
json InputJson(const ReplayInput& in) {
  const InputEvent& e = in.event;
  return json::array({in.frame, static_cast<int>(e.type), e.pointerId, e.position.x, e.position.y,
                      static_cast<int>(e.key), static_cast<int>(e.button), static_cast<int>(e.axis), e.value,
                      e.flag ? 1 : 0});
}

// A reader that stops at the first field out of shape and says which.
struct Reader {
  // Refers to the caller's string, which must outlive the reader.
  std::string& error;
  // Once false it stays false, so a caller may read several fields and test it once afterwards.
  bool ok = true;

  // Keeps the first message, since later failures may only follow from it. The result is false
  // every time, so a check can fail and return in one statement.
  bool Fail(const std::string& what) {
    if (ok) error = what;
    ok = false;
    return false;
  }
  // Gives a pointer into `o`, good while the document lives, or nullptr after recording the
  // failure. The unused type slots default to "discarded", a type that no value inside a parsed
  // document has, so they match nothing.
  const json* Field(const json& o, const char* name, json::value_t t1, json::value_t t2 = json::value_t::discarded,
                    json::value_t t3 = json::value_t::discarded) {
    if (!o.is_object() || !o.contains(name)) {
      Fail(std::string("\"") + name + "\" is missing");
      return nullptr;
    }
    const json& v = o[name];
    if (v.type() != t1 && v.type() != t2 && v.type() != t3) {
      Fail(std::string("\"") + name + "\" has the wrong type");
      return nullptr;
    }
    return &v;
  }
  // Both ends of the range are allowed, and `out` is written only when the value passes.
  bool Number(const json& v, double lo, double hi, double& out, const std::string& what) {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi)
      return Fail(what + " is not a number in [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
    out = v.get<double>();
    return true;
  }
  // A whole number written as 3.0 passes and 3.5 is refused. The bounds must lie within int's
  // range, because casting a larger double to int is undefined.
  bool Int(const json& v, double lo, double hi, int& out, const std::string& what) {
    double d = 0;
    if (!Number(v, lo, hi, d, what)) return false;
    if (d != std::floor(d)) return Fail(what + " is not a whole number");
    out = static_cast<int>(d);
    return true;
  }
  bool Float(const json& v, double lo, double hi, float& out, const std::string& what) {
    double d = 0;
    if (!Number(v, lo, hi, d, what)) return false;
    out = static_cast<float>(d);
    return true;
  }
  bool Vector(const json& v, Vec3& out, const std::string& what) {
    if (!v.is_array() || v.size() != 3) return Fail(what + " is not [x, y, z]");
    return Float(v[0], -1e9, 1e9, out.x, what) && Float(v[1], -1e9, 1e9, out.y, what) &&
           Float(v[2], -1e9, 1e9, out.z, what);
  }
};


// Fills `r` as it goes, so after false it is partly written and must be thrown away. It also
// appends to the continues and scales, so `r` must start out fresh.
bool ReadBody(const json& doc, Replay& r, Reader& rd) {
  using T = json::value_t;
  // The parser stores 5 as unsigned, -5 as signed and 5.0 as float. Fields that hold real numbers
  // therefore accept all three types, and whole-number fields the first two.
  const T kInt = T::number_unsigned, kSigned = T::number_integer, kFloat = T::number_float;
  const json* v;
  if ((v = rd.Field(doc, "car", kInt, kSigned))) rd.Int(*v, 0, 1e6, r.car, "\"car\"");
  if ((v = rd.Field(doc, "level", kInt, kSigned))) rd.Int(*v, 0, 1e6, r.level, "\"level\"");
  // Milliseconds since the epoch are far beyond int's range, so this goes through Number into a
  // 64-bit field instead of through Int.
  if ((v = rd.Field(doc, "wallClockMs", kInt, kSigned))) {
    double ms = 0;
    if (rd.Number(*v, 0, static_cast<double>(kMaxWallClockMs), ms, "\"wallClockMs\"")) r.wallClockMs = static_cast<int64_t>(ms);
  }
  if (!rd.ok) return false;

  const json* st = rd.Field(doc, "start", T::object);
  if (!st) return false;
  const json* kind = rd.Field(*st, "kind", T::string);
  if (!kind) return false;
  if (*kind == "lobby") r.start.kind = RaceStartKind::Lobby;
  else if (*kind == "again") r.start.kind = RaceStartKind::Again;
  else return rd.Fail("\"start.kind\" is neither \"lobby\" nor \"again\"");
  const json* seed = rd.Field(*st, "seed", T::array);
  if (!seed) return false;
  if (seed->size() != 4) return rd.Fail("\"start.seed\" needs four words");
  // Number is used because a word can reach 4294967295, while a signed int ends at 2147483647.
  for (size_t i = 0; i < 4; ++i) {
    double w = 0;
    if (!rd.Number((*seed)[i], 0, 4294967295.0, w, "\"start.seed\"")) return false;
    r.start.random[i] = static_cast<uint32_t>(w);
  }
  // A failure in these scalar reads does not return here. It stays recorded in the reader and is
  // caught by the next test of rd.ok, at the latest the one after "lobby".
  if ((v = rd.Field(*st, "timeScale", kInt, kSigned, kFloat))) rd.Float(*v, 0, 100, r.start.timeScale, "\"start.timeScale\"");
  if ((v = rd.Field(*st, "clock", kInt, kSigned, kFloat))) rd.Number(*v, 0, 1e12, r.start.clock, "\"start.clock\"");
  if ((v = rd.Field(*st, "unscaledClock", kInt, kSigned, kFloat)))
    rd.Number(*v, 0, 1e12, r.start.unscaledClock, "\"start.unscaledClock\"");
  if ((v = rd.Field(*st, "physicsCarry", kInt, kSigned, kFloat))) rd.Float(*v, 0, 1, r.start.physicsCarry, "\"start.physicsCarry\"");
  if ((v = rd.Field(*st, "accelator", kInt, kSigned, kFloat))) rd.Float(*v, -1e6, 1e6, r.start.accelator, "\"start.accelator\"");
  // The key must be present, but null is a valid value and means that no ramp was running; the
  // default `ramp` then stands. A bad element leaves `ramp` false and is caught by the later test
  // of rd.ok.
  const json* ramp = rd.Field(*st, "ramp", T::array, T::null);
  if (ramp && ramp->is_array()) {
    if (ramp->size() != 3) return rd.Fail("\"start.ramp\" is not [from, to, elapsed]");
    r.start.ramp = rd.Float((*ramp)[0], -1e6, 1e6, r.start.rampFrom, "\"start.ramp\"") &&
                   rd.Float((*ramp)[1], -1e6, 1e6, r.start.rampTo, "\"start.ramp\"") &&
                   rd.Float((*ramp)[2], 0, 1e6, r.start.rampElapsed, "\"start.ramp\"");
  }
  if (const json* in = rd.Field(*st, "input", T::object)) {
    Input::State& s = r.start.input;
    // One bit per key or button: with a Count of 5 the largest mask would be (1 << 5) - 1 = 31. A
    // mask with a bit beyond the last key is refused.
    const double keyBits = (1u << static_cast<int>(Key::Count)) - 1, padBits = (1u << static_cast<int>(PadButton::Count)) - 1;
    int keysDown = 0, keysHeld = 0, padHeld = 0, padDown = 0, steer = 0, flags = 0, trigger = 0;
    double since[3] = {}, held = 0;
    const json* axes = rd.Field(*in, "axes", T::array);
    const json* stamps = rd.Field(*in, "since", T::array);
    const json* pointer = rd.Field(*in, "pointer", T::array);
    // This must come before the size checks, which would otherwise follow a null pointer when one
    // of the arrays is missing.
    if (!rd.ok) return false;
    if (axes->size() != static_cast<size_t>(PadAxis::Count) || stamps->size() != 3 || pointer->size() != 2)
      return rd.Fail("\"start.input\" has arrays of the wrong length");
    // A missing key gives a null value here, which Number refuses, so absence is reported as a
    // failed check of that key. The chain stops at the first failure.
    bool ok = rd.Int(in->value("keysDown", json()), 0, keyBits, keysDown, "\"start.input.keysDown\"") &&
              rd.Int(in->value("keysHeld", json()), 0, keyBits, keysHeld, "\"start.input.keysHeld\"") &&
              rd.Int(in->value("padHeld", json()), 0, padBits, padHeld, "\"start.input.padHeld\"") &&
              rd.Int(in->value("padDown", json()), 0, padBits, padDown, "\"start.input.padDown\"") &&
              rd.Int(in->value("steer", json()), 0, 2, steer, "\"start.input.steer\"") &&
              rd.Int(in->value("flags", json()), 0, 63, flags, "\"start.input.flags\"") &&
              rd.Int(in->value("trigger", json()), 0, 1, trigger, "\"start.input.trigger\"") &&
              rd.Int(in->value("pads", json()), 0, 64, s.pads, "\"start.input.pads\"") &&
              rd.Int(in->value("primary", json()), -1, 31, s.primaryId, "\"start.input.primary\"") &&
              rd.Number(in->value("held", json()), 0, 4294967295.0, held, "\"start.input.held\"") &&
              rd.Float((*pointer)[0], -1e5, 1e5, s.pointer.x, "\"start.input.pointer\"") &&
              rd.Float((*pointer)[1], -1e5, 1e5, s.pointer.y, "\"start.input.pointer\"");
    // The length was checked above against PadAxis::Count, so the index stays below that count.
    // Both loops are skipped once a check has failed.
    for (size_t i = 0; ok && i < axes->size(); ++i) ok = rd.Float((*axes)[i], -1, 1, s.padAxis[i], "\"start.input.axes\"");
    for (size_t i = 0; ok && i < 3; ++i) ok = rd.Number((*stamps)[i], 0, 4294967295.0, since[i], "\"start.input.since\"");
    if (!ok) return false;
    s.keysDown = static_cast<uint32_t>(keysDown);
    s.keysHeld = static_cast<uint32_t>(keysHeld);
    s.padHeld = static_cast<uint32_t>(padHeld);
    s.padDown = static_cast<uint32_t>(padDown);
    s.steer = static_cast<SteerSide>(steer);
    s.flags = static_cast<uint8_t>(flags);
    s.triggerHeld = trigger != 0;
    s.held = static_cast<uint32_t>(held);
    // The order left, right, stamp is the one ToJson writes under "since".
    s.leftSince = static_cast<uint32_t>(since[0]);
    s.rightSince = static_cast<uint32_t>(since[1]);
    s.stamp = static_cast<uint32_t>(since[2]);
    // The panel's side is stored inside "input" in the file, although it belongs to the start
    // state and not to the input state.
    int side = 0;
    if (!rd.Int(in->value("panelSide", json()), 0, 2, side, "\"start.input.panelSide\"")) return false;
    r.start.panelSide = static_cast<SteerSide>(side);
  }
  const json* lobby = rd.Field(*st, "lobby", T::array);
  // Also stops here for anything that failed since "kind" without returning, including a missing
  // "input".
  if (!rd.ok || !lobby) return false;
  if (lobby->size() != 2) return rd.Fail("\"start.lobby\" needs two segments");
  for (size_t i = 0; i < 2; ++i) {
    const json& seg = (*lobby)[i];
    if (!seg.is_array() || seg.size() != 2 || !seg[0].is_boolean())
      return rd.Fail("\"start.lobby\" segments are [shown, [x, y, z]]");
    r.start.lobbyActive[i] = seg[0].get<bool>();
    if (!rd.Vector(seg[1], r.start.lobbyPosition[i], "\"start.lobby\"")) return false;
  }

  const json* times = rd.Field(doc, "frameTimes", T::array);
  if (!times) return false;
  // With at least one frame, the upper bound frames - 1 used for the lists below is never
  // negative.
  if (times->empty()) return rd.Fail("\"frameTimes\" is empty");
  if (times->size() > static_cast<size_t>(kMaxReplayFrames))
    return rd.Fail("\"frameTimes\" holds " + std::to_string(times->size()) + " frames; a race makes at most " +
                   std::to_string(kMaxReplayFrames) + " (4.6 hours at 60 frames a second)");
  r.frameTimes.resize(times->size());
  // Each frame time must lie between 0 and the engine's longest step, Time::kMaxDeltaTime.
  for (size_t i = 0; i < times->size(); ++i)
    if (!rd.Float((*times)[i], 0, Time::kMaxDeltaTime, r.frameTimes[i], "a frame time")) return false;
  const double frames = static_cast<double>(r.frameTimes.size());

  const json* inputs = rd.Field(doc, "inputs", T::array);
  if (!inputs) return false;
  if (inputs->size() > static_cast<size_t>(kMaxReplayInputs))
    return rd.Fail("\"inputs\" holds " + std::to_string(inputs->size()) + " events; a race makes at most " +
                   std::to_string(kMaxReplayInputs));
  r.inputs.resize(inputs->size());
  // Lower bound for the next event's frame. Several events may share a frame, but none may go
  // back: 5, 5, 9 passes and 5, 4 is refused. In a race of 600 frames the last valid frame is 599.
  int last = 0;
  for (size_t i = 0; i < inputs->size(); ++i) {
    const json& a = (*inputs)[i];
    const std::string what = "input " + std::to_string(i);
    if (!a.is_array() || a.size() != kInputFields) return rd.Fail(what + " does not have " + std::to_string(kInputFields) + " fields");
    ReplayInput& in = r.inputs[i];
    int type = 0, key = 0, button = 0, axis = 0, flag = 0;
    // The quit test sits inside the chain without recording an error. A failure with rd.ok still
    // true can thus only be a quit, and gets its own message; any other has already set one.
    if (!rd.Int(a[0], last, frames - 1, in.frame, what + ": the frame (in order, within the race)") ||
        !rd.Int(a[1], 0, kEventTypes - 1, type, what + ": the type") || type == static_cast<int>(InputEventType::Quit) ||
        !rd.Int(a[2], 0, 31, in.event.pointerId, what + ": the pointer") ||
        !rd.Float(a[3], -1e5, 1e5, in.event.position.x, what + ": x") ||
        !rd.Float(a[4], -1e5, 1e5, in.event.position.y, what + ": y") ||
        !rd.Int(a[5], 0, static_cast<int>(Key::Count) - 1, key, what + ": the key") ||
        !rd.Int(a[6], 0, static_cast<int>(PadButton::Count) - 1, button, what + ": the pad button") ||
        !rd.Int(a[7], 0, static_cast<int>(PadAxis::Count) - 1, axis, what + ": the pad axis") ||
        !rd.Float(a[8], -1, 1, in.event.value, what + ": the value") || !rd.Int(a[9], 0, 1, flag, what + ": the flag"))
      return rd.ok ? rd.Fail(what + " is a quit, which a replay never holds") : false;
    last = in.frame;
    // The casts are valid because each number was checked against its enum's range above.
    in.event.type = static_cast<InputEventType>(type);
    in.event.key = static_cast<Key>(key);
    in.event.button = static_cast<PadButton>(button);
    in.event.axis = static_cast<PadAxis>(axis);
    in.event.flag = flag != 0;
  }

  const json* cont = rd.Field(doc, "continues", T::array);
  if (!cont) return false;
  // Continues are ordered among themselves, so the bound starts again at 0.
  last = 0;
  for (const json& c : *cont) {
    int f = 0;
    if (!rd.Int(c, last, frames - 1, f, "a continue's frame (in order, within the race)")) return false;
    // Stores the frame and makes it the lower bound for the next one.
    r.continues.push_back(last = f);
  }
  const json* scales = rd.Field(doc, "scales", T::array);
  if (!scales) return false;
  last = 0;
  // Pairs of frame and scale under the same order rule; equal frames are allowed here too.
  for (const json& s : *scales) {
    if (!s.is_array() || s.size() != 2) return rd.Fail("a time scale is not [frame, scale]");
    int f = 0;
    float sc = 0;
    if (!rd.Int(s[0], last, frames - 1, f, "a time scale's frame (in order, within the race)") ||
        !rd.Float(s[1], 0, 100, sc, "a time scale"))
      return false;
    r.scales.emplace_back(last = f, sc);
  }

  const json* res = rd.Field(doc, "result", T::object);
  if (!res) return false;
  // Distance, drift and reward may be negative, coins may not. The reward's limits of two thousand
  // million either way still fit an int.
  if ((v = rd.Field(*res, "distance", kInt, kSigned, kFloat))) rd.Float(*v, -1e9, 1e9, r.result.distance, "\"result.distance\"");
  if ((v = rd.Field(*res, "drift", kInt, kSigned, kFloat))) rd.Float(*v, -1e9, 1e9, r.result.drift, "\"result.drift\"");
  if ((v = rd.Field(*res, "coins", kInt, kSigned))) rd.Int(*v, 0, 1e9, r.result.coins, "\"result.coins\"");
  if ((v = rd.Field(*res, "reward", kInt, kSigned))) rd.Int(*v, -2e9, 2e9, r.result.reward, "\"result.reward\"");
  // Catches a failure in any of the four read-outs above.
  return rd.ok;
}

}  // namespace

// RaceRecorder stamps this into each replay it saves, and ParseReplay demands an exact match.
const char* GameVersion() { return DL_VERSION; }

// Finite floats survive the trip unchanged: each is widened to double, written with enough digits
// to give the same double back, and narrowed again on reading. A NaN or infinity would be written
// as null, which the reader refuses.
std::string Replay::ToJson() const {
  json doc;
  doc["driftlineReplay"] = kFormat;
  doc["version"] = version;
  doc["content"] = content;
  doc["car"] = car;
  doc["level"] = level;
  doc["wallClockMs"] = wallClockMs;
  json st;
  st["kind"] = KindName(start.kind);
  st["seed"] = json::array({start.random[0], start.random[1], start.random[2], start.random[3]});
  st["timeScale"] = start.timeScale;
  st["accelator"] = start.accelator;
  st["physicsCarry"] = start.physicsCarry;
  st["clock"] = start.clock;
  st["unscaledClock"] = start.unscaledClock;
  // Null stands for "no ramp"; the key itself is still written because the reader requires it.
  st["ramp"] = start.ramp ? json::array({start.rampFrom, start.rampTo, start.rampElapsed}) : json(nullptr);
  const Input::State& is = start.input;
  // Three axes are written by index, while ReadBody wants exactly PadAxis::Count of them. A new
  // axis must be added here too, or the replays written would not load.
  st["input"] = {{"keysDown", is.keysDown},
                 {"keysHeld", is.keysHeld},
                 {"padHeld", is.padHeld},
                 {"padDown", is.padDown},
                 {"axes", json::array({is.padAxis[0], is.padAxis[1], is.padAxis[2]})},
                 {"trigger", is.triggerHeld ? 1 : 0},
                 {"pads", is.pads},
                 {"since", json::array({is.leftSince, is.rightSince, is.stamp})},
                 {"steer", static_cast<int>(is.steer)},
                 {"flags", is.flags},
                 {"pointer", json::array({is.pointer.x, is.pointer.y})},
                 {"primary", is.primaryId},
                 {"held", is.held},
                 {"panelSide", static_cast<int>(start.panelSide)}};
  st["lobby"] = json::array({json::array({start.lobbyActive[0], Vec(start.lobbyPosition[0])}),
                             json::array({start.lobbyActive[1], Vec(start.lobbyPosition[1])})});
  doc["start"] = st;
  doc["result"] = {{"distance", result.distance}, {"drift", result.drift}, {"coins", result.coins},
                   {"reward", result.reward}};
  doc["continues"] = continues;
  json sc = json::array();
  for (const auto& [f, s] : scales) sc.push_back(json::array({f, s}));
  doc["scales"] = sc;
  json in = json::array();
  for (const ReplayInput& i : inputs) in.push_back(InputJson(i));
  doc["inputs"] = in;
  doc["frameTimes"] = frameTimes;
  return doc.dump() + "\n";
}

// Checks run from the general to the particular, and the result names the first that failed. `out`
// changes only when all have passed.
ReplayLoad ParseReplay(const std::string& text, Replay& out, std::string& error) {
  // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "is not a replay (not a JSON object)";
    return ReplayLoad::Corrupt;
  }
  // Presence is tested first because reading a missing key of a non-const object would insert it.
  if (!doc.contains("driftlineReplay") || doc["driftlineReplay"] != Replay::kFormat) {
    error = "is not a replay of this format";
    return ReplayLoad::Corrupt;
  }
  Replay r;
  std::string why;
  Reader rd{why};
  const json* version = rd.Field(doc, "version", json::value_t::string);
  const json* content = rd.Field(doc, "content", json::value_t::string);
  if (!version || !content) {
    error = "is damaged: " + why;
    return ReplayLoad::Corrupt;
  }
  r.version = version->get<std::string>();
  r.content = content->get<std::string>();
  // The body is checked before the version, so a replay that is both damaged and from another
  // build is reported as Corrupt, not as OtherBuild.
  if (!ReadBody(doc, r, rd)) {
    error = "is damaged: " + why;
    return ReplayLoad::Corrupt;
  }
  if (r.version != GameVersion()) {
    error = "was recorded by driftline " + r.version + ", this is " + GameVersion();
    return ReplayLoad::OtherBuild;
  }
  // Compared last, as the first use of the digest has to read and hash the content files; a
  // version mismatch returns before that.
  if (r.content != ContentDigest()) {
    error = "was recorded on other content (digest " + r.content.substr(0, 12) + "..., this game's " +
            ContentDigest().substr(0, 12) + "...)";
    return ReplayLoad::OtherBuild;
  }
  out = std::move(r);
  return ReplayLoad::Ok;
}

bool ReadReplayText(const std::string& path, std::string& text, std::string& error) {
  // Needed because an empty `error` is the sign further down that the file passed its checks. A
  // message left over from an earlier call would make a good file fail.
  error.clear();
  // Opened without waiting (a pipe with no writer would block) and checked as opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) error = std::string("cannot be read: ") + std::strerror(errno);
  else if (!S_ISREG(st.st_mode)) error = "is not a regular file (a pipe, device or folder is never a replay)";
  else if (st.st_size > kMaxReplayBytes)
    error = "is " + std::to_string(st.st_size) + " bytes; a replay is at most " + std::to_string(kMaxReplayBytes) +
            " bytes (a race of " + std::to_string(kMaxReplayFrames) + " frames fits in half)";
  ok = ok && error.empty();
  text.clear();
  // The size limit has been applied by now, so the buffer is never larger than kMaxReplayBytes.
  // Bytes added to the file after its size was taken are not read.
  if (ok) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // One read may return less than was asked for: of 1000 bytes, 600 may come first and 400 on
    // the next turn. A read interrupted by a signal is tried again.
    while (ok && done < text.size()) {
      const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        ok = false;
      }
      if (n <= 0) break;  // shorter than it was a moment ago: parse what is there
      done += static_cast<size_t>(n);
    }
    // Cuts off the unread tail, which would otherwise reach the parser as zero bytes.
    text.resize(done);
  }
  ::close(fd);
  return ok;
}

// Unreadable means that the file itself could not be taken in; every other failure comes from its
// text. `error` is worded to follow the file's name.
ReplayLoad LoadReplay(const std::string& path, Replay& out, std::string& error) {
  std::string text;
  if (!ReadReplayText(path, text, error)) return ReplayLoad::Unreadable;
  return ParseReplay(text, out, error);
}

}  // namespace dl
