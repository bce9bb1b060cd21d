// The key-value settings store: string and int values under byte-string keys
// (U+0000 and control characters kept), in "prefs.sqlite" of the data dir;
// every Set is durable (WAL, synchronous FULL) when it returns. Called by
// SaveLoadScript and the owners of plain settings; SQLite stays behind it.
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
