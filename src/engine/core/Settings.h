// Every value the game leaves to its makers (identifiers, addresses, the
// store's pass phrase, switches): assets/settings.json, overridden key by key
// by `--settings FILE`. Read by any subsystem at start-up.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace dl {

class Settings {
 public:
  // Loads the shipped file, then merges the override (if not empty) over it.
  // Returns false with `error` set when a file is missing or malformed.
  static bool Load(const std::string& shippedPath, const std::string& overridePath, std::string& error);
  // Replaces everything (tests).
  static void SetJson(const nlohmann::json& all);
  static void Set(const std::string& key, const nlohmann::json& value);

  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static bool GetBool(const std::string& key, bool fallback = false);
  static int GetInt(const std::string& key, int fallback = 0);
  static double GetDouble(const std::string& key, double fallback = 0.0);
  static bool Has(const std::string& key);
  // A whole value (an object or an array); null when absent.
  static nlohmann::json GetJson(const std::string& key);
};

}  // namespace dl
