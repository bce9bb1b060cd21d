#include "game/replay/Replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Time.h"
#include "game/replay/ContentDigest.h"

#ifndef DL_VERSION
#define DL_VERSION "dev"
#endif

namespace dl {
namespace {

using nlohmann::json;

constexpr int kInputFields = 10;  // frame, type, pointer, x, y, key, button, axis, value, flag
constexpr int kEventTypes = static_cast<int>(InputEventType::PadConnected) + 1;

const char* KindName(RaceStartKind k) { return k == RaceStartKind::Lobby ? "lobby" : "again"; }

json Vec(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

json InputJson(const ReplayInput& in) {
  const InputEvent& e = in.event;
  return json::array({in.frame, static_cast<int>(e.type), e.pointerId, e.position.x, e.position.y,
                      static_cast<int>(e.key), static_cast<int>(e.button), static_cast<int>(e.axis), e.value,
                      e.flag ? 1 : 0});
}

// A reader that stops at the first field out of shape and says which.
struct Reader {
  std::string& error;
  bool ok = true;

  bool Fail(const std::string& what) {
    if (ok) error = what;
    ok = false;
    return false;
  }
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
  bool Number(const json& v, double lo, double hi, double& out, const std::string& what) {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi)
      return Fail(what + " is not a number in [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
    out = v.get<double>();
    return true;
  }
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

constexpr double kMaxFrames = 1e8;

bool ReadBody(const json& doc, Replay& r, Reader& rd) {
  using T = json::value_t;
  const T kInt = T::number_unsigned, kSigned = T::number_integer, kFloat = T::number_float;
  const json* v;
  if ((v = rd.Field(doc, "car", kInt, kSigned))) rd.Int(*v, 0, 1e6, r.car, "\"car\"");
  if ((v = rd.Field(doc, "level", kInt, kSigned))) rd.Int(*v, 0, 1e6, r.level, "\"level\"");
  if ((v = rd.Field(doc, "wallClockMs", kInt, kSigned))) r.wallClockMs = v->get<int64_t>();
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
  for (size_t i = 0; i < 4; ++i) {
    double w = 0;
    if (!rd.Number((*seed)[i], 0, 4294967295.0, w, "\"start.seed\"")) return false;
    r.start.random[i] = static_cast<uint32_t>(w);
  }
  if ((v = rd.Field(*st, "timeScale", kInt, kSigned, kFloat))) rd.Float(*v, 0, 100, r.start.timeScale, "\"start.timeScale\"");
  if ((v = rd.Field(*st, "clock", kInt, kSigned, kFloat))) rd.Number(*v, 0, 1e12, r.start.clock, "\"start.clock\"");
  if ((v = rd.Field(*st, "unscaledClock", kInt, kSigned, kFloat)))
    rd.Number(*v, 0, 1e12, r.start.unscaledClock, "\"start.unscaledClock\"");
  if ((v = rd.Field(*st, "physicsCarry", kInt, kSigned, kFloat))) rd.Float(*v, 0, 1, r.start.physicsCarry, "\"start.physicsCarry\"");
  if ((v = rd.Field(*st, "accelator", kInt, kSigned, kFloat))) rd.Float(*v, -1e6, 1e6, r.start.accelator, "\"start.accelator\"");
  const json* ramp = rd.Field(*st, "ramp", T::array, T::null);
  if (ramp && ramp->is_array()) {
    if (ramp->size() != 3) return rd.Fail("\"start.ramp\" is not [from, to, elapsed]");
    r.start.ramp = rd.Float((*ramp)[0], -1e6, 1e6, r.start.rampFrom, "\"start.ramp\"") &&
                   rd.Float((*ramp)[1], -1e6, 1e6, r.start.rampTo, "\"start.ramp\"") &&
                   rd.Float((*ramp)[2], 0, 1e6, r.start.rampElapsed, "\"start.ramp\"");
  }
  const json* lobby = rd.Field(*st, "lobby", T::array);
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
  if (times->empty() || static_cast<double>(times->size()) > kMaxFrames) return rd.Fail("\"frameTimes\" is empty or too long");
  r.frameTimes.resize(times->size());
  for (size_t i = 0; i < times->size(); ++i)
    if (!rd.Float((*times)[i], 0, Time::kMaxDeltaTime, r.frameTimes[i], "a frame time")) return false;
  const double frames = static_cast<double>(r.frameTimes.size());

  const json* inputs = rd.Field(doc, "inputs", T::array);
  if (!inputs) return false;
  r.inputs.resize(inputs->size());
  int last = 0;
  for (size_t i = 0; i < inputs->size(); ++i) {
    const json& a = (*inputs)[i];
    const std::string what = "input " + std::to_string(i);
    if (!a.is_array() || a.size() != kInputFields) return rd.Fail(what + " does not have " + std::to_string(kInputFields) + " fields");
    ReplayInput& in = r.inputs[i];
    int type = 0, key = 0, button = 0, axis = 0, flag = 0;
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
    in.event.type = static_cast<InputEventType>(type);
    in.event.key = static_cast<Key>(key);
    in.event.button = static_cast<PadButton>(button);
    in.event.axis = static_cast<PadAxis>(axis);
    in.event.flag = flag != 0;
  }

  const json* cont = rd.Field(doc, "continues", T::array);
  if (!cont) return false;
  last = 0;
  for (const json& c : *cont) {
    int f = 0;
    if (!rd.Int(c, last, frames - 1, f, "a continue's frame (in order, within the race)")) return false;
    r.continues.push_back(last = f);
  }
  const json* scales = rd.Field(doc, "scales", T::array);
  if (!scales) return false;
  last = 0;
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
  if ((v = rd.Field(*res, "distance", kInt, kSigned, kFloat))) rd.Float(*v, -1e9, 1e9, r.result.distance, "\"result.distance\"");
  if ((v = rd.Field(*res, "drift", kInt, kSigned, kFloat))) rd.Float(*v, -1e9, 1e9, r.result.drift, "\"result.drift\"");
  if ((v = rd.Field(*res, "coins", kInt, kSigned))) rd.Int(*v, 0, 1e9, r.result.coins, "\"result.coins\"");
  if ((v = rd.Field(*res, "reward", kInt, kSigned))) rd.Int(*v, -2e9, 2e9, r.result.reward, "\"result.reward\"");
  return rd.ok;
}

}  // namespace

const char* GameVersion() { return DL_VERSION; }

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
  st["ramp"] = start.ramp ? json::array({start.rampFrom, start.rampTo, start.rampElapsed}) : json(nullptr);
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

ReplayLoad ParseReplay(const std::string& text, Replay& out, std::string& error) {
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "is not a replay (not a JSON object)";
    return ReplayLoad::Corrupt;
  }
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
  if (!ReadBody(doc, r, rd)) {
    error = "is damaged: " + why;
    return ReplayLoad::Corrupt;
  }
  if (r.version != GameVersion()) {
    error = "was recorded by driftline " + r.version + ", this is " + GameVersion();
    return ReplayLoad::OtherBuild;
  }
  if (r.content != ContentDigest()) {
    error = "was recorded on other content (digest " + r.content.substr(0, 12) + "..., this game's " +
            ContentDigest().substr(0, 12) + "...)";
    return ReplayLoad::OtherBuild;
  }
  out = std::move(r);
  return ReplayLoad::Ok;
}

ReplayLoad LoadReplay(const std::string& path, Replay& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return ReplayLoad::Unreadable;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ParseReplay(ss.str(), out, error);
}

bool WriteFileAtomic(const std::string& path, const std::string& text, std::string& error) {
  const std::string tmp = path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + tmp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + tmp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  const int synced = ::fsync(fd);
  const int closed = ::close(fd);
  if (synced != 0 || closed != 0) {
    error = "cannot save " + tmp + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot put " + path + " in place: " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace dl
