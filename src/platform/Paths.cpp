/*
 * Resolves the asset and data directories on first use and remembers them in two globals, where an
 * empty string means not yet chosen. Setting either to an empty string therefore makes the next
 * read work it out again.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Log.h"

namespace dl {
namespace {
std::string gAssets;
std::string gData;
}  // namespace

const std::string& Paths::AssetDir() {
  if (gAssets.empty()) {
    const char* env = std::getenv("DRIFTLINE_ASSETS");
    gAssets = env && *env ? env : DL_ASSET_DIR;
  }
  return gAssets;
}

void Paths::SetAssetDir(std::string dir) { gAssets = std::move(dir); }

std::string Paths::DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An empty variable counts as unset. With only HOME=/home/player the result is
  // /home/player/.local/share/driftline; with neither variable it starts at the working directory.
  if (xdg && *xdg) return std::string(xdg) + "/driftline";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/driftline";
}

const std::string& Paths::DataDir() {
  if (gData.empty()) gData = DefaultDataDir();
  return gData;
}

void Paths::SetDataDir(std::string dir) { gData = std::move(dir); }

bool Paths::EnsureDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    Log::Error("cannot create directory %s: %s", dir.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace dl
