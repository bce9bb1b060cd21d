// Replay files, as --replay reads them: whatever the bytes, a verdict and a
// reason, never a crash; a file that reads writes back as it read, and its
// run is prepared as --replay prepares it (its own store, its car and level,
// the clock held at its start).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/WallClock.h"
#include "engine/os/Input.h"
#include "engine/services/PrefsStore.h"
#include "game/replay/ContentDigest.h"
#include "game/replay/RaceRecorder.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dl;
  Replay r;
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReplayLoad got = ParseReplay(text, r, error);
  if (got != ReplayLoad::Ok && error.empty()) std::abort();  // every refusal says why
  if (got == ReplayLoad::OtherBuild) {  // the rest as this build and content would have it, to go on to the run
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    doc["version"] = GameVersion();
    doc["content"] = ContentDigest();
    got = ParseReplay(doc.dump(), r, error);
    if (got == ReplayLoad::OtherBuild) std::abort();
  }
  if (got == ReplayLoad::Ok) {
    Replay again;
    if (ParseReplay(r.ToJson(), again, error) != ReplayLoad::Ok || again.ToJson() != r.ToJson()) std::abort();
    struct Scratch {  // one store dir for the process, removed at its end
      std::string dir;
      Scratch() {
        Log::SetStderrLevel(LogLevel::Off);
        char tmpl[] = "/tmp/driftline-fuzz-replay-XXXXXX";
        if (mkdtemp(tmpl)) dir = tmpl;
      }
      ~Scratch() {
        PrefsStore::Close();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
      }
    };
    static const Scratch scratch;
    if (scratch.dir.empty()) return 0;
    if (!PrepareReplayRun(r, scratch.dir, error) && error.empty()) std::abort();
    PrefsStore::Close();
    WallClock::Unfreeze();
    Input::SetReplaying(false);
    RaceRecorder::enabled = true;
  }
  return 0;
}
