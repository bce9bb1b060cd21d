// The key-value settings store: string and int values under byte-string keys
// (U+0000 and control characters kept), in "prefs.sqlite" of the data dir.
// Called by SaveLoadScript and the owners of plain settings; SQLite stays
// behind it.
//
// The values in memory are the truth while the game runs: every row is read
// once at Open, reads never touch the disk, and a Set changes memory at once
// and queues the write. A writer thread commits the queue (WAL, synchronous
// FULL) and retries for as long as the disk refuses it (locked, full,
// read-only), so the frame never waits on the disk and no write is lost
// while the game runs. A file that is not a store of ours, or is damaged, is
// kept aside under a timestamped name (never deleted), a fresh store is
// started and what could be read is carried over into it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dl {

class PrefsStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite";

  // Opens (creating) `dataDir`/prefs.sqlite; closes any store open before.
  // The first Get or Set without an Open opens the data dir's store. False
  // when this session's values cannot reach a file yet (kept in memory and
  // retried) or the file had to be kept aside; the log line says which.
  static bool Open(const std::string& dataDir);
  // Saves what is queued (waiting at most the close wait), then closes.
  static void Close();
  static bool IsOpen();
  // Path of the store file ("" before an Open).
  static std::string FilePath();

  // A key that is absent or holds the other kind reads as `fallback`.
  static std::string GetString(std::string_view key, std::string_view fallback = "");
  static int GetInt(std::string_view key, int fallback = 0);
  static bool HasKey(std::string_view key);

  static void SetString(std::string_view key, std::string_view value);
  static void SetInt(std::string_view key, int value);
  static void DeleteKey(std::string_view key);

  // Asks the writer to fold the write-ahead log into prefs.sqlite once the
  // queue is written. Never waits.
  static void Flush();
  // Waits until every queued write is committed (tests, tools and exit);
  // false when `timeoutMs` ran out first.
  static bool WaitIdle(int timeoutMs);
  // How long Close waits for a disk that refuses the queue (default 3000 ms).
  static void SetCloseWait(int ms);

  // Every stored key, in no particular order (tools and tests).
  static std::vector<std::string> Keys();

  // Values kept beside the `prefs` table, not among the player's values
  // (the check value of the cipher key).
  static std::optional<std::string> GetMeta(std::string_view name);
  static void SetMeta(std::string_view name, std::string_view value);

  // From now on nothing is written to the file (its values belong to
  // another key, or cannot be read); this session's values stay in memory.
  // `why` is logged; the player is told "... cannot be saved: " `playerWhy`.
  static void RefuseWrites(const std::string& why, const std::string& playerWhy);
  static bool writesRefused();

  // Writes queued and not yet committed.
  static int PendingWrites();
  // True while the disk refuses the queue (cleared by the next commit).
  static bool saveFailing();
  // The damaged or foreign file found at Open and kept aside ("" for none),
  // and whether some of its rows could not be read.
  static std::string keptAsidePath();
  static bool someRowsUnreadable();

  // The next message for the player about the store (each kind of trouble
  // once a session), or "" when there is none. Main thread.
  static std::string TakePlayerNotice();
};

}  // namespace dl
