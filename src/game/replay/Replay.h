// One race as a replay file: the build and content it was driven on, the
// generator's state and the road and car at its start, every frame's time,
// every input with its frame, the continues taken, and the read-outs it
// ended with. Written by the RaceRecorder at every run end, read by the
// ReplayPlayer (--replay) and by the replay store when it keeps the best.
//
// A continue is a decision of the player's, taken on the result window: the
// replay keeps it as an input (the frame at which the run went on) and
// leaves out the window's own presses and the advert itself; the frames the
// window and the advert stood are kept, with the time scale they left, so the
// road and the car stand or coast exactly as they did.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/os/Input.h"

namespace dl {

// How a race began: Play in the lobby (the car drives on from the lobby road)
// or the result window's replay button (the road laid afresh).
enum class RaceStartKind : uint8_t { Lobby, Again };

struct ReplayInput {
  int frame = 0;  // race frame the event was taken in (0: the start's frame)
  InputEvent event{InputEventType::PointerDown};  // positions in reference canvas pixels
};

// What stood before the race's first frame.
struct RaceStartState {
  RaceStartKind kind = RaceStartKind::Lobby;
  std::array<uint32_t, 4> random{};  // the generator's state
  float timeScale = 1;
  double clock = 0, unscaledClock = 0;  // seconds of game and real time since start-up, in the race's first frame
  float physicsCarry = 0;  // scaled seconds the physics carried to its next fixed step
  // Lobby start: the two lobby segments, shown or not, and where they lay.
  std::array<bool, 2> lobbyActive{};
  std::array<Vec3, 2> lobbyPosition{};
  float accelator = 0;  // the car's speed value
  // The input as the race's first frame had it (a key held through the
  // press that started it steers on); the pointer in reference pixels.
  Input::State input;
  SteerSide panelSide = SteerSide::None;  // the input's side as the touch panel last saw it
  // The car's speed ramp under way, if one is: from, to (speed values), and
  // seconds of it gone by.
  bool ramp = false;
  float rampFrom = 0, rampTo = 0, rampElapsed = 0;
};

// The read-outs a race is judged by, compared as they are, bit for bit.
struct RaceResult {
  float distance = 0;  // thousands of world units (x1000: metres)
  float drift = 0;     // same unit
  int coins = 0;       // coins taken
  int reward = 0;      // red cubes
};

struct Replay {
  static constexpr int kFormat = 1;

  std::string version;  // the game's version
  std::string content;  // digest of the content the simulation reads
  int car = 1;
  int level = 1;
  RaceStartState start;
  std::vector<float> frameTimes;  // unscaled seconds, one per race frame
  std::vector<ReplayInput> inputs;
  std::vector<int> continues;  // race frames in whose update the run went on
  // After a run end: the time scale each frame left behind (the result
  // window sets it to 1, an advert to 0), as [race frame, scale].
  std::vector<std::pair<int, float>> scales;
  RaceResult result;
  int64_t wallClockMs = 0;  // when the race began, ms since 1970 (UTC)

  std::string ToJson() const;
};

enum class ReplayLoad : uint8_t { Ok, Unreadable, Corrupt, OtherBuild };

// What a real race can make, with room to spare: a file past these is
// refused unread. The recorder's frames run while the race is paused too,
// so the frame cap is hours of play, not the longest timer.
inline constexpr int kMaxReplayFrames = 1'000'000;          // 4.6 hours at 60 frames a second
inline constexpr int kMaxReplayInputs = 1'000'000;          // presses, releases and keys
inline constexpr int64_t kMaxReplayBytes = 24ll << 20;      // bytes: a million frames and inputs fit in half
inline constexpr int64_t kMaxWallClockMs = 253402300799999;  // ms since 1970: the last of the year 9999

// Reads a replay file's text: a regular file (never a pipe, device or
// folder, which could block or never end) of at most kMaxReplayBytes; false
// with `error` saying why.
bool ReadReplayText(const std::string& path, std::string& text, std::string& error);

// Reads and checks a replay file; anything but Ok leaves `error` saying why.
// OtherBuild: another version of the game or other content.
ReplayLoad LoadReplay(const std::string& path, Replay& out, std::string& error);
ReplayLoad ParseReplay(const std::string& text, Replay& out, std::string& error);
// The version this build writes and accepts.
const char* GameVersion();

}  // namespace dl
