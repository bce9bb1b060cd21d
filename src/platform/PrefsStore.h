// The key-value settings store: string and int values under byte-string keys
// (any bytes, U+0000 and control characters included), kept in
// "prefs.sqlite" in the data dir. Called by SaveLoadScript and by the parts
// that keep plain settings; SQLite stays behind this file.
//
// Every Set is committed (WAL, synchronous FULL) before it returns, so a
// killed process loses nothing it had written. Flush folds the write-ahead
// log into the main file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dl {

class PrefsStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite";

  // Opens (creating) `dataDir`/prefs.sqlite; closes any store open before.
  // The first Get or Set without an Open opens the data dir's store. When the
  // file cannot be opened or is not a store, logs an error naming it, leaves
  // it untouched and keeps this session's values in memory; returns false.
  static bool Open(const std::string& dataDir);
  static void Close();
  static bool IsOpen();
  // Path of the open store file ("" for none or the in-memory fallback).
  static std::string FilePath();

  // A key that is absent or holds the other kind reads as `fallback`.
  static std::string GetString(std::string_view key, std::string_view fallback = "");
  static int GetInt(std::string_view key, int fallback = 0);
  static bool HasKey(std::string_view key);

  static void SetString(std::string_view key, std::string_view value);
  static void SetInt(std::string_view key, int value);
  static void DeleteKey(std::string_view key);

  // Checkpoints the write-ahead log into prefs.sqlite.
  static void Flush();

  // Every stored key, in no particular order (tools and tests).
  static std::vector<std::string> Keys();
};

}  // namespace dl
