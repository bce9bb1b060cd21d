// What the front end checks in a submitted replay before it stores it: that
// it is a replay file at all, of the build and content this service verifies
// with, and that its header keeps the game's rules (a car and level in the
// car table, at most one continue per race). The worker's re-run decides the
// rest. Called by the Api; reads the game's car table once at start.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace dl::server {

// The build the service verifies with: its version ("driftline X" from the
// game's --version), its content digest and its car table.
struct GameBuild {
  std::string version;
  std::string content;
  std::map<int, int> maxLevel;  // car id -> highest level in the table
  int maxContinues = 1;         // a run may be continued once

  // Asks `game --version` and reads `assetDir`/Data/CarInfo.json; false with `error`.
  bool Load(const std::string& game, const std::string& assetDir, std::string& error);
};

struct ReplayHeader {
  int64_t metres = 0;   // the distance the replay claims, whole metres
  std::string digest;   // of the race itself (the file's JSON, whitespace and key order aside)
};

enum class HeaderCheck { Ok, Malformed, OtherVersion, AgainstRules };

// Checks `text`; anything but Ok leaves `field` naming the field at fault and
// `error` saying what is wrong with it.
HeaderCheck CheckReplay(const std::string& text, const GameBuild& build, ReplayHeader& out, std::string& field,
                        std::string& error);

}  // namespace dl::server
