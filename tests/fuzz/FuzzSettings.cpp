// Settings files: the shipped one with an override merged over it, and the
// typed reads the game makes of them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dl;
  static const bool quiet = (Log::SetStderrLevel(LogLevel::Off), true);
  (void)quiet;
  static const std::string path = "/tmp/driftline-fuzz-settings-" + std::to_string(getpid()) + ".json";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::string error;
  if (Settings::Load(path, path, error)) {
    for (const char* key : {"prefs_passphrase", "more_games_url", "dev_reset_key", "window_width_px",
                            "window_height_px", "house_latency_ms", "house_seed", "missing"}) {
      Settings::GetString(key);
      Settings::GetBool(key);
      Settings::GetInt(key);
      Settings::GetDouble(key);
    }
  }
  return 0;
}
