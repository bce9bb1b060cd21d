/*
 * Keeps one process-wide JSON object of settings and answers typed reads from it, each with a
 * fallback the caller supplies. Load builds the object from the shipped file with the override
 * merged over it and puts it in place once both have parsed, so a failed load leaves the earlier
 * settings in force. The typed getters rely on Get, which turns a missing, null or wrongly typed
 * value into the fallback; the ranged ones then clamp the result. The record of keys already
 * warned about is also shared, and a successful Load clears it.
 */
#include "engine/core/Settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace dl {
namespace {

// Built at the first call and already an object then, so reads made before any Load find no key
// and give their fallbacks.
nlohmann::json& Store() {
  static nlohmann::json store = nlohmann::json::object();
  return store;
}

template <class T>
T Get(const std::string& key, T fallback);

LogOnce& Noted() {  // once per key for a value moved into range or replaced
  static LogOnce once;
  return once;
}

// `v` as read for `key`, moved into [lo, hi] with one warning per key.
template <class T>
T Within(const std::string& key, T v, T lo, T hi) {
  // The fallback passes through here as well. With 1 to 10 allowed, a stored 40 becomes 10 and
  // warns. `lo` must not exceed `hi`, or std::clamp is undefined.
  const T used = std::clamp(v, lo, hi);
  if (used != v)
    Noted().WarnFor(key, "setting \"%s\" is %g; using %g (it takes %g to %g)", key.c_str(), static_cast<double>(v),
                    static_cast<double>(used), static_cast<double>(lo), static_cast<double>(hi));
  return used;
}

bool ReadFile(const std::string& path, nlohmann::json& out, std::string& error) {
  std::error_code ec;
  // On some platforms a directory opens as a stream and fails later, so it is refused first. A
  // missing path gives false here without throwing and is reported by the open below.
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": is a directory, not a settings file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open";
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  try {
    out = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    error = path + ": " + e.what();
    return false;
  }
  // Valid JSON such as [1, 2] parses but has no keys, and merging it in Load would throw.
  if (!out.is_object()) {
    error = path + ": the top level must be an object";
    return false;
  }
  return true;
}

template <class T>
T Get(const std::string& key, T fallback) {
  const auto& s = Store();
  auto it = s.find(key);
  // Null counts as absent, so an override can write null over a shipped key to bring back the
  // reader's fallback.
  if (it == s.end() || it->is_null()) return fallback;
  try {
    return it->get<T>();
  } catch (const nlohmann::json::exception&) {
    Log::Warn("setting \"%s\" has the wrong type; using the default", key.c_str());
    return fallback;
  }
}

}  // namespace

bool Settings::Load(const std::string& shippedPath, const std::string& overridePath, std::string& error,
                    std::span<const std::string_view> overrideOnly) {
  nlohmann::json shipped;
  if (!ReadFile(shippedPath, shipped, error)) return false;
  if (!overridePath.empty()) {
    nlohmann::json over;
    if (!ReadFile(overridePath, over, error)) return false;
    // This must run before the merge, after which the override's keys would all be found in
    // `shipped`.
    for (const auto& [key, value] : over.items())
      if (!shipped.contains(key) && std::find(overrideOnly.begin(), overrideOnly.end(), key) == overrideOnly.end())
        Log::Warn("settings %s: unknown key \"%s\"; nothing reads it", overridePath.c_str(), key.c_str());
    // The merge is shallow: {"b": {"x": 5}} over {"b": {"x": 1, "y": 2}} leaves b without y.
    shipped.update(over);
  }
  Store() = std::move(shipped);
  Noted().Reset();
  return true;
}

void Settings::SetJson(const nlohmann::json& all) { Store() = all; }
void Settings::Set(const std::string& key, const nlohmann::json& value) { Store()[key] = value; }
std::string Settings::GetString(const std::string& key, const std::string& fallback) { return Get(key, fallback); }
bool Settings::GetBool(const std::string& key, bool fallback) { return Get(key, fallback); }
int Settings::GetInt(const std::string& key, int fallback) {
  // A number outside int's range (1e300, a 64-bit count) is no int: converting it is undefined.
  const nlohmann::json v = GetJson(key);
  if (v.is_number()) {
    const double d = v.get<double>();
    // Unsigned values are compared as unsigned, since 18446744073709551615 read as int64_t would
    // turn into -1 and pass. Fractions are cut towards zero, so the limits lie one further out:
    // 2147483647.5 fits, 2147483648.0 does not.
    const bool fits = v.is_number_integer()
                          ? (v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)
                                                    : v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX)
                          : std::isfinite(d) && d > static_cast<double>(INT_MIN) - 1 && d < static_cast<double>(INT_MAX) + 1;
    if (!fits) {
      Noted().WarnFor(key, "setting \"%s\" is outside the whole numbers it can hold; using the default", key.c_str());
      return fallback;
    }
  }
  return Get(key, fallback);
}
double Settings::GetDouble(const std::string& key, double fallback) { return Get(key, fallback); }
int Settings::GetIntIn(const std::string& key, int fallback, int lo, int hi) {
  return Within(key, GetInt(key, fallback), lo, hi);  // read through GetInt's range check
}
double Settings::GetDoubleIn(const std::string& key, double fallback, double lo, double hi) {
  return Within(key, GetDouble(key, fallback), lo, hi);
}
void Settings::NoteReplaced(const std::string& key, const std::string& given, const std::string& used, const char* why) {
  Noted().WarnFor(key, "setting \"%s\" is %s, %s; using %s", key.c_str(), given.c_str(), why, used.c_str());
}
// True for a key stored as null too, which the typed getters treat as absent.
bool Settings::Has(const std::string& key) { return Store().contains(key); }
nlohmann::json Settings::GetJson(const std::string& key) {
  const auto& s = Store();
  auto it = s.find(key);
  return it == s.end() ? nlohmann::json() : *it;
}

}  // namespace dl
