// Resources by path inside the asset tree: "Data/CarInfo" is
// assets/Data/CarInfo.json. Text is read on demand; object templates
// ("Prefabs/Cars/Coupe") are parsed once (ahead, on a worker thread, when a
// loader asks) and kept in the template store.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dl {

class GameObject;

class Resources {
 public:
  // The file's text: `path` + ".json" if that exists, else `path` as given.
  static std::optional<std::string> LoadText(const std::string& path);
  // Full file path of a resource (with ".json" when the bare path is absent).
  static std::string FilePath(const std::string& path);
  // A template object tree (never active), or nullptr with a log line.
  static GameObject* LoadTemplate(const std::string& path);
  // Starts reading and parsing these templates' files, in order, on a worker
  // thread; LoadTemplate then builds from the parsed text (waiting for it if
  // need be). Only the files are touched off the caller's thread.
  static void ParseAhead(const std::vector<std::string>& paths);
  // Loads a template ahead of its first use (as LoadTemplate: parsed once and
  // kept); what its copies build on first use, such as meshes, is left to them.
  // False when it cannot be loaded.
  static bool Preload(const std::string& path);
  // The resource paths ("Prefabs/Cars/Coupe") of every template file below
  // `dir` inside the asset tree, sorted; empty when there is none.
  static std::vector<std::string> ListTemplates(const std::string& dir);
  // Forgets loaded templates (tests, or after the template store is gone).
  static void ClearCache();
};

}  // namespace dl
