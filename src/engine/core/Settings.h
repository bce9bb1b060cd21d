// Every value the game leaves to its makers (identifiers, addresses, the
// store's pass phrase, switches): assets/settings.json, overridden key by key
// by `--settings FILE`. Read by any subsystem at start-up.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <span>
#include <string>
#include <string_view>

namespace dl {

class Settings {
 public:
  // Loads the shipped file, then merges the override (if not empty) over it.
  // Returns false with `error` set when a file is missing or malformed. A key
  // of the override that the shipped file lacks, and that is not among
  // `overrideOnly` (settings whose defaults live in the code that reads
  // them), is one warning naming it: nothing reads it.
  static bool Load(const std::string& shippedPath, const std::string& overridePath, std::string& error,
                   std::span<const std::string_view> overrideOnly = {});
  // Replaces everything (tests).
  static void SetJson(const nlohmann::json& all);
  static void Set(const std::string& key, const nlohmann::json& value);

  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static bool GetBool(const std::string& key, bool fallback = false);
  static int GetInt(const std::string& key, int fallback = 0);
  static double GetDouble(const std::string& key, double fallback = 0.0);
  // The value within [lo, hi]; one warning per key (until the next Load) when
  // a given value had to be moved into it.
  static int GetIntIn(const std::string& key, int fallback, int lo, int hi);
  static double GetDoubleIn(const std::string& key, double fallback, double lo, double hi);
  // One warning per key (until the next Load) that the setting's value `given`
  // is replaced by `used`, and why ("not one of 30, 60, 120 or 0").
  static void NoteReplaced(const std::string& key, const std::string& given, const std::string& used, const char* why);
  static bool Has(const std::string& key);
  // A whole value (an object or an array); null when absent.
  static nlohmann::json GetJson(const std::string& key);
};

}  // namespace dl
