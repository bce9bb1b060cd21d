// What the preference store's three files share (only they include this):
// the value and queue types, the file inspection and salvage that Open runs
// (PrefsStoreFile.cpp), and the writer thread with its queue and the
// player's notices (PrefsStoreWriter.cpp). The in-memory store and Open are
// in PrefsStore.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace dl::prefs {

struct Value {
  bool isInt = false;
  std::int64_t i = 0;
  std::string s;
};

// One queued change: a value, or a deletion (nullopt).
using Change = std::optional<Value>;
// Rows of `prefs` under their key; `prefs_meta` rows go under a tagged key.
using Rows = std::map<std::string, Value, std::less<>>;
using Queue = std::map<std::pair<bool, std::string>, Change>;  // (meta?, key)

// =============================================================================
// [SECTION] The file at Open (PrefsStoreFile.cpp)
// =============================================================================

enum class Found { Ok, Damaged, Unreadable };

struct Inspection {
  Found found = Found::Ok;
  std::string why;
  Rows rows, meta;
  bool someUnreadable = false;
};

// Reads the store file as it stands (never writing it): whether it is ours
// and whole, its rows, and of a damaged one what could be salvaged.
Inspection Inspect(const std::string& file);

// =============================================================================
// [SECTION] The writer thread (PrefsStoreWriter.cpp)
// =============================================================================

// Opens the writer's connection to `file` (creating it, WAL, the schema);
// false with the reason in `error`. Later commits retry it.
bool Connect(const std::string& file, std::string& error);
void StartWriter();
// Stops the writer (saving what it can within `closeWaitMs`), closes the
// connection and forgets the queue.
void StopWriter(int closeWaitMs);
void Enqueue(bool meta, const std::string& key, Change c);
void DropQueue();
void WantCheckpoint();
bool WaitIdle(int timeoutMs);
int Pending();
bool Failing();

// The player's notices, each kind once a session.
enum class Notice { Damaged, CannotSave, Refused };
void Tell(Notice kind, std::string text);
void ResetNotices();
std::string TakeNotice();

}  // namespace dl::prefs
