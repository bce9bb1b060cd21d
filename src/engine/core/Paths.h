// Where things are on disk: the asset tree (read-only content) and the data
// dir (the player's store and the log). Set once by the runner.
#pragma once

#include <string>

namespace dl {

class Paths {
 public:
  // The installed game's share/driftline beside its bin/ when there is one,
  // else DRIFTLINE_ASSETS, else assets/ of the source tree; SetAssetDir
  // overrides them all.
  static const std::string& AssetDir();
  // <executable's dir>/../share/driftline if it holds the game's settings, else "".
  static std::string InstalledAssetDir();
  static void SetAssetDir(std::string dir);
  // `--data-dir`, else $XDG_DATA_HOME/driftline, else ~/.local/share/driftline.
  static const std::string& DataDir();
  static void SetDataDir(std::string dir);
  static std::string DefaultDataDir();
  // Creates the directory and its parents; false with a log line on failure.
  static bool EnsureDir(const std::string& dir);
  // A free name to keep `file` aside under: "<file>.<tag>-20261224-231500"
  // (local time; "-2", "-3"... added while the name is taken).
  static std::string AsideName(const std::string& file, const std::string& tag);
};

}  // namespace dl
