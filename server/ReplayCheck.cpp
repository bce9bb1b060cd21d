/*
 * Learns which build the service verifies with and holds submitted replays against it.
 * GameBuild::Load runs the game for its version and content digest and reduces the car table to a
 * highest level per car; it must succeed before CheckReplay is given the build. CheckReplay parses
 * a replay and goes from its format through its version and content to its car, level and
 * continues, stopping at the first fault. When all hold, it hands back the claimed metres and a
 * digest that identifies the race.
 */
#include "server/ReplayCheck.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "server/Tokens.h"

namespace dl::server {
namespace {

using nlohmann::json;

// The output of a short command, "" with `error` set when it failed.
std::string Output(const std::string& command, std::string& error) {
  // The command goes through a shell. A program that does not exist therefore still gives a pipe,
  // and shows up as a non-zero exit status at pclose.
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    error = "cannot run " + command;
    return "";
  }
  std::string out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose waits for the command to end; output read from one that failed or was killed is
  // dropped.
  const int status = pclose(p);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = command + " failed";
    return "";
  }
  return out;
}

// Makes one shell word of a path. Inside single quotes just the quote itself is special, so it
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

// On false the fields may be partly filled, since version and content are set before the car table
// is read.
bool GameBuild::Load(const std::string& game, const std::string& assetDir, std::string& error) {
  const std::string out = Output(Quoted(game) + " --version", error);
  if (out.empty()) return false;
  char v[64] = {}, c[80] = {};
  // The widths leave room for the terminating zero: 63 of 64 and 79 of 80. Both words must be
  // found for sscanf to return 2.
  if (std::sscanf(out.c_str(), "driftline %63s content %79s", v, c) != 2) {
    error = game + " --version did not give a version and content digest: " + out;
    return false;
  }
  version = v;
  content = c;
  std::ifstream in(assetDir + "/Data/CarInfo.json");
  // A missing file also parses to a discarded value, so one test covers it and a malformed table.
  const json cars = json::parse(in, nullptr, false);
  if (!cars.is_object() || !cars.contains("CarInfos") || !cars["CarInfos"].is_array()) {
    error = "cannot read the car table " + assetDir + "/Data/CarInfo.json";
    return false;
  }
  // Entries without a whole-number ID or a CarTime list are skipped. Levels 1, 3 and 2 give a top
  // of 3; a car with an empty list keeps 0 and may be raced at level 0 alone. Of two entries with
  // the same ID the later one counts.
  for (const json& car : cars["CarInfos"]) {
    if (!car.contains("ID") || !car["ID"].is_number_integer() || !car.contains("CarTime") || !car["CarTime"].is_array())
      continue;
    int top = 0;
    for (const json& t : car["CarTime"])
      if (t.contains("Level") && t["Level"].is_number_integer()) top = std::max(top, t["Level"].get<int>());
    maxLevel[car["ID"].get<int>()] = top;
  }
  // With an empty table every replay would be refused for its car, so loading fails instead.
  if (maxLevel.empty()) {
    error = "the car table " + assetDir + "/Data/CarInfo.json has no cars";
    return false;
  }
  return true;
}

// The build is compared before the car and level are looked at, so a replay of another build is
// reported as that and not as breaking rules it was not made under. `out` is filled just before Ok
// is returned.
HeaderCheck CheckReplay(const std::string& text, const GameBuild& build, ReplayHeader& out, std::string& field,
                        std::string& error) {
  const json doc = json::parse(text, nullptr, false);
  field = "replay";
  if (doc.is_discarded() || !doc.is_object()) {
    error = "is not a JSON object";
    return HeaderCheck::Malformed;
  }
  // Passes `ok` through and notes the field when it is false. Chained with ||, the calls stop at
  // the first failure, so the error names that one.
  auto need = [&](const char* name, bool ok, const char* what) {
    if (ok) return true;
    field = name;
    error = what;
    return false;
  };
  if (!need("driftlineReplay", doc.value("driftlineReplay", json()) == 1, "is not 1 (not a replay file of this format)"))
    return HeaderCheck::Malformed;
  // value() gives null for a missing key, so one type test covers both a missing and a wrong
  // field.
  const json& version = doc.value("version", json());
  const json& content = doc.value("content", json());
  if (!need("version", version.is_string(), "is missing or not a string") ||
      !need("content", content.is_string(), "is missing or not a string"))
    return HeaderCheck::Malformed;
  if (version != build.version) {
    field = "version";
    error = "the replay is of version " + version.get<std::string>() + ", this service verifies " + build.version;
    return HeaderCheck::OtherVersion;
  }
  if (content != build.content) {
    field = "content";
    error = "the replay is of other content than this service verifies";
    return HeaderCheck::OtherVersion;
  }
  const json& car = doc.value("car", json());
  const json& level = doc.value("level", json());
  const json& continues = doc.value("continues", json());
  const json& result = doc.value("result", json());
  if (!need("car", car.is_number_integer(), "is missing or not a whole number") ||
      !need("level", level.is_number_integer(), "is missing or not a whole number") ||
      !need("continues", continues.is_array(), "is missing or not a list") ||
      !need("result", result.is_object(), "is missing or not an object"))
    return HeaderCheck::Malformed;
  // The type is tested first because get<double>() throws on a non-number. The bound of 1e6 keeps
  // the product with 1000 far inside int64_t; a distance of 12.3456 becomes 12345 metres.
  const json& distance = result.value("distance", json());
  if (!need("result.distance", distance.is_number() && std::isfinite(distance.get<double>()) &&
                                   distance.get<double>() >= 0 && distance.get<double>() < 1e6,
            "is missing or not a distance"))
    return HeaderCheck::Malformed;
  const auto it = build.maxLevel.find(car.get<int>());
  if (it == build.maxLevel.end()) {
    field = "car";
    error = "car " + std::to_string(car.get<int>()) + " is not in the car table";
    return HeaderCheck::AgainstRules;
  }
  // Both ends are allowed: with a highest level of 5, levels 0 to 5 pass and 6 is refused.
  if (level.get<int>() < 0 || level.get<int>() > it->second) {
    field = "level";
    error = "level " + std::to_string(level.get<int>()) + " is outside car " + std::to_string(it->first) +
            "'s levels (0 to " + std::to_string(it->second) + ")";
    return HeaderCheck::AgainstRules;
  }
  // With maxContinues at 1, a list of one entry passes and a list of two does not.
  if (continues.size() > static_cast<size_t>(build.maxContinues)) {
    field = "continues";
    error = std::to_string(continues.size()) + " continues taken, a race allows " + std::to_string(build.maxContinues);
    return HeaderCheck::AgainstRules;
  }
  // Thousands of world units; a world unit is a metre.
  out.metres = static_cast<int64_t>(std::floor(distance.get<double>() * 1000.0));
  // The parsed document is dumped, not the text hashed, because json keeps its keys sorted and
  // dumps without spaces: the same fields in another order or layout give the same digest, which
  // Store::Submit uses to find duplicates.
  out.digest = Sha256Hex(doc.dump());
  return HeaderCheck::Ok;
}

}  // namespace dl::server
