/*
 * Works out the asset and data directories on first use and keeps each in a function-local string.
 * An empty string means not chosen yet, so a setter called earlier prevents the lookup and one
 * called later replaces its result. The getters return references to these strings, so a caller
 * that keeps one sees later changes.
 */
#include "engine/core/Paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace dl {
namespace {
// Function-local, so other files' static initialisers may ask safely.
std::string& Assets() {
  static std::string s;
  return s;
}
std::string& Data() {
  static std::string s;
  return s;
}
}  // namespace

std::string Paths::InstalledAssetDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  // Two parents up from the executable: /opt/x/bin/game gives /opt/x/share/driftline.
  const std::filesystem::path dir = exe.parent_path().parent_path() / "share" / "driftline";
  return std::filesystem::is_regular_file(dir / "settings.json", ec) ? dir.string() : std::string();
}

const std::string& Paths::AssetDir() {
  std::string& a = Assets();
  if (a.empty()) {
    const char* env = std::getenv("DRIFTLINE_ASSETS");
    a = InstalledAssetDir();
    // An environment variable that is set but empty counts as unset, and the path built into the
    // program is used.
    if (a.empty()) a = env && *env ? env : DL_ASSET_DIR;
  }
  return a;
}

void Paths::SetAssetDir(std::string dir) { Assets() = std::move(dir); }

std::string Paths::DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/driftline";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/driftline";
}

const std::string& Paths::DataDir() {
  std::string& d = Data();
  if (d.empty()) d = DefaultDataDir();
  return d;
}

void Paths::SetDataDir(std::string dir) { Data() = std::move(dir); }

bool Paths::EnsureDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A directory that already exists sets no error, so repeated calls succeed.
  if (ec) {
    Log::Error("cannot create directory %s: %s", dir.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

std::string Paths::AsideName(const std::string& file, const std::string& tag) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string base = file + "." + tag + "-" + stamp;
  std::string name = base;
  struct stat st;
  // The first clash within the same second gets "-2". The name is only checked, not reserved, so
  // nothing exists under it yet.
  for (int n = 2; stat(name.c_str(), &st) == 0; ++n) name = base + "-" + std::to_string(n);
  return name;
}

}  // namespace dl
