// PrefsStore: the values in memory (the truth while the game runs) and
// Open, which reads the file once, keeps a damaged or foreign one aside and
// starts the writer. Reading the file is in PrefsStoreFile.cpp, the writer
// thread and its queue in PrefsStoreWriter.cpp.
//
// [SECTION] State
// [SECTION] Open and close
// [SECTION] Values

#include "engine/services/PrefsStore.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <limits>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/services/PrefsStoreInternal.h"

namespace dl {
namespace {

using prefs::Change;
using prefs::Found;
using prefs::Notice;
using prefs::Value;

constexpr const char* kNoticeDamaged =
    "Your saved progress was damaged. A copy was kept, and play goes on with what could be read.";
constexpr const char* kNoticeCannotSave =
    "Progress cannot be saved right now. It is kept and will be saved as soon as the device allows.";
constexpr const char* kNoticeRefused = "This session's progress cannot be saved: ";

// =============================================================================
// [SECTION] State
// =============================================================================

prefs::Rows gValues;  // main thread only
// Kept apart from gValues, so a meta name equal to a preference key does not clash, and HasKey and
// Keys do not see it.
prefs::Rows gMeta;    // main thread only
std::string gPath;
// True also for a session held in memory only. It says that the values can be used, not that a
// file is behind them.
bool gOpen = false;
// Once set it stays set, even through Close, until the next Open clears it.
bool gRefused = false;
std::string gAside;
bool gUnreadableRows = false;
int gCloseWaitMs = 3000;

void CloseAll() {
  prefs::StopWriter(gCloseWaitMs);
  gOpen = false;
}

// Closed at exit too: the queue is saved and the log folded into the file.
struct AtExit {
  // Objects of one source file are destroyed in reverse order of definition, so this runs while
  // the maps and strings above still exist.
  ~AtExit() { CloseAll(); }
} gAtExit;

// The setters and DeleteKey change memory before they call this, so under a refusal the new value
// still reads back and only the write is skipped.
void Enqueue(bool meta, std::string_view key, Change c) {
  if (gRefused) return;
  prefs::Enqueue(meta, std::string(key), std::move(c));
}

// Open's own result is ignored on purpose: it also returns false for a store that works in memory
// only, and callers need just that. With an unreadable file, for example, Open gives false but
// gOpen is true, so SetInt still works.
bool EnsureOpen() {
  if (gOpen) return true;
  const std::string& dir = Paths::DataDir();
  Paths::EnsureDir(dir);
  PrefsStore::Open(dir);
  return gOpen;
}

// The pointer leads into gValues and is good only until that entry is erased or the store is
// opened again, so callers copy the value out at once.
const Value* Find(std::string_view key) {
  if (!EnsureOpen()) return nullptr;
  auto it = gValues.find(key);
  return it == gValues.end() ? nullptr : &it->second;
}

}  // namespace

// =============================================================================
// [SECTION] Open and close
// =============================================================================

bool PrefsStore::Open(const std::string& dataDir) {
  // Comes first so that the old store's queue gets its chance to be saved before the path and the
  // values are replaced.
  CloseAll();
  gValues.clear();
  gMeta.clear();
  gRefused = false;
  gAside.clear();
  gUnreadableRows = false;
  prefs::ResetNotices();
  gPath = (dataDir.empty() ? std::string(".") : dataDir) + "/" + kFileName;
  // Set before the file is looked at: the early returns below then leave an open store in memory,
  // and later calls do not try to open it again.
  gOpen = true;

  bool fine = true;
  struct stat st;
  if (stat(gPath.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      // Not ours to move: nothing is read, and nothing is written over it.
      Log::Error("prefs: %s is not a file; this session's progress is kept in memory only", gPath.c_str());
      // The refusing paths return before StartWriter. Setting the refusal first keeps later Sets
      // from queueing changes that no writer would take.
      RefuseWrites("the store's path is taken by something that is not a file", "the save file's place is taken.");
      return false;
    }
    prefs::Inspection in = prefs::Inspect(gPath);
    if (in.found == Found::Unreadable) {
      // Locked or not readable: it may hold good progress, so it is never written.
      Log::Error("prefs: cannot read %s (%s); it is left untouched and this session's values are kept in memory",
                 gPath.c_str(), in.why.c_str());
      RefuseWrites("the stored progress could not be read", "the saved progress could not be read.");
      return false;
    }
    if (in.found == Found::Damaged) {
      const std::string aside = Paths::AsideName(gPath, "damaged");
      if (std::rename(gPath.c_str(), aside.c_str()) != 0) {
        Log::Error("prefs: %s is damaged (%s) and cannot be moved aside; it is left untouched", gPath.c_str(),
                   in.why.c_str());
        // What was salvaged is still usable this session, but it is not queued, since the damaged
        // file stays at this path.
        gValues = std::move(in.rows);
        gMeta = std::move(in.meta);
        RefuseWrites("the damaged store cannot be kept aside", "the damaged save file cannot be set aside.");
        return false;
      }
      // SQLite finds these companions by the database's name. They move along so that the kept
      // copy stays complete and the fresh store does not meet a log that belongs to the old file.
      for (const char* side : {"-wal", "-shm", "-journal"}) {
        const std::string from = gPath + side;
        if (stat(from.c_str(), &st) == 0) std::rename(from.c_str(), (aside + side).c_str());
      }
      gAside = aside;
      gUnreadableRows = in.someUnreadable;
      Log::Error("prefs: %s is damaged (%s); kept as %s, a fresh store holds the %zu rows that could be read%s",
                 gPath.c_str(), in.why.c_str(), aside.c_str(), in.rows.size(),
                 in.someUnreadable ? " (some could not)" : "");
      prefs::Tell(Notice::Damaged, kNoticeDamaged);
      // The fresh file starts empty, so the salvaged rows must be written again. They are copied
      // into the queue here, before the moves below empty `in`.
      for (const auto& [k, v] : in.rows) prefs::Enqueue(false, k, v);
      for (const auto& [k, v] : in.meta) prefs::Enqueue(true, k, v);
      fine = false;
    }
    gValues = std::move(in.rows);
    gMeta = std::move(in.meta);
  }
  std::string error;
  // A failure here does not end Open: the writer is started all the same and changes go on being
  // queued, unlike after a refusal.
  if (!prefs::Connect(gPath, error)) {
    Log::Error("prefs: cannot open %s for writing (%s); this session's values are kept in memory and saving is "
               "retried", gPath.c_str(), error.c_str());
    prefs::Tell(Notice::CannotSave, kNoticeCannotSave);
    fine = false;
  }
  prefs::StartWriter();
  return fine;
}

void PrefsStore::Close() { CloseAll(); }
bool PrefsStore::IsOpen() { return gOpen; }
std::string PrefsStore::FilePath() { return gPath; }

// =============================================================================
// [SECTION] Values
// =============================================================================

std::string PrefsStore::GetString(std::string_view key, std::string_view fallback) {
  const Value* v = Find(key);
  // Kinds are not converted: after SetInt("a", 5), GetString("a", "x") gives "x".
  return v && !v->isInt ? v->s : std::string(fallback);
}

int PrefsStore::GetInt(std::string_view key, int fallback) {
  const Value* v = Find(key);
  // The stored integer is wider than int. A row holding 3000000000 reads as the fallback instead
  // of being cut to a wrong number.
  if (!v || !v->isInt || v->i < std::numeric_limits<int>::min() || v->i > std::numeric_limits<int>::max()) {
    return fallback;
  }
  return static_cast<int>(v->i);
}

bool PrefsStore::HasKey(std::string_view key) { return Find(key) != nullptr; }

void PrefsStore::SetString(std::string_view key, std::string_view value) {
  if (!EnsureOpen()) return;
  Value v;
  v.s = value;
  // Stores a copy, because the next line moves `v` into the queue. An int under the same key is
  // replaced, kind included.
  gValues.insert_or_assign(std::string(key), v);
  Enqueue(false, key, std::move(v));
}

void PrefsStore::SetInt(std::string_view key, int value) {
  if (!EnsureOpen()) return;
  Value v;
  v.isInt = true;
  v.i = value;
  gValues.insert_or_assign(std::string(key), v);
  Enqueue(false, key, std::move(v));
}

void PrefsStore::DeleteKey(std::string_view key) {
  if (!EnsureOpen()) return;
  auto it = gValues.find(key);
  if (it != gValues.end()) gValues.erase(it);
  // Queued even when memory has no such key, because the file may hold a row that was skipped on
  // reading, such as one of kind "int" with a value that is not an integer. The nullopt stands for
  // removal.
  Enqueue(false, key, std::nullopt);
}

void PrefsStore::Flush() {
  // Unlike the getters and setters, this does not open a store that is closed.
  if (!gOpen || gRefused) return;
  prefs::WantCheckpoint();
}

bool PrefsStore::WaitIdle(int timeoutMs) { return prefs::WaitIdle(timeoutMs); }

void PrefsStore::SetCloseWait(int ms) { gCloseWaitMs = ms; }

std::vector<std::string> PrefsStore::Keys() {
  std::vector<std::string> keys;
  if (!EnsureOpen()) return keys;
  for (const auto& [k, v] : gValues) keys.push_back(k);
  return keys;
}

std::optional<std::string> PrefsStore::GetMeta(std::string_view name) {
  if (!EnsureOpen()) return std::nullopt;
  auto it = gMeta.find(name);
  if (it == gMeta.end()) return std::nullopt;
  return it->second.s;
}

void PrefsStore::SetMeta(std::string_view name, std::string_view value) {
  if (!EnsureOpen()) return;
  Value v;
  v.s = value;
  gMeta.insert_or_assign(std::string(name), v);
  Enqueue(true, name, std::move(v));
}

void PrefsStore::RefuseWrites(const std::string& why, const std::string& playerWhy) {
  // The first reason wins; later calls neither log nor tell the player again.
  if (gRefused) return;
  gRefused = true;
  Log::Error("prefs: nothing is written to %s this session: %s", gPath.c_str(), why.c_str());
  // Changes queued before the refusal are dropped as well, while gValues and gMeta keep them for
  // this session.
  prefs::DropQueue();
  prefs::Tell(Notice::Refused, kNoticeRefused + playerWhy);
}

bool PrefsStore::writesRefused() { return gRefused; }

int PrefsStore::PendingWrites() { return prefs::Pending(); }

bool PrefsStore::saveFailing() { return prefs::Failing(); }

std::string PrefsStore::keptAsidePath() { return gAside; }
bool PrefsStore::someRowsUnreadable() { return gUnreadableRows; }

std::string PrefsStore::TakePlayerNotice() { return prefs::TakeNotice(); }

}  // namespace dl
