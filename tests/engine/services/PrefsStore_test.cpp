// The SQLite key-value store: byte-exact keys, kinds, durability across a
// killed process, damaged and foreign files kept aside, and a disk that is
// locked, full or not there.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/services/PrefsStore.h"
#include "support/TempDir.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

class PrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { PrefsStore::SetCloseWait(300); }
  void TearDown() override {
    PrefsStore::Close();
    PrefsStore::SetCloseWait(3000);
  }
  std::string dir() const { return tmp_.str(); }
  fs::path file() const { return tmp_.path() / PrefsStore::kFileName; }

  test::TempDir tmp_;
};

TEST_F(PrefsStoreTest, KeysKeepEveryByteAndKindsStayApart) {
  ASSERT_TRUE(PrefsStore::Open(dir()));
  EXPECT_TRUE(fs::exists(file()));
  const std::string nul("a\0b", 3);
  const std::string nul2("a\0c", 3);
  const std::string control = "\x01\x1f\x7f\xef\xbf\xbd";
  PrefsStore::SetString(nul, "first");
  PrefsStore::SetString(nul2, std::string("x\0y", 3));
  PrefsStore::SetInt(control, -7);
  PrefsStore::SetString("", "empty key");
  PrefsStore::SetString("blank", "");

  EXPECT_EQ(PrefsStore::GetString(nul), "first");
  EXPECT_EQ(PrefsStore::GetString(nul2), std::string("x\0y", 3));
  EXPECT_EQ(PrefsStore::GetString("a"), "") << "a key is not cut at U+0000";
  EXPECT_EQ(PrefsStore::GetInt(control, 0), -7);
  EXPECT_EQ(PrefsStore::GetString(""), "empty key");
  EXPECT_TRUE(PrefsStore::HasKey("blank"));
  EXPECT_EQ(PrefsStore::GetString("blank", "fallback"), "");

  // The other kind, or no row, reads as the fallback.
  EXPECT_EQ(PrefsStore::GetInt(nul, 42), 42);
  EXPECT_EQ(PrefsStore::GetString(control, "fb"), "fb");
  EXPECT_EQ(PrefsStore::GetInt("missing", 5), 5);
  // A write replaces value and kind.
  PrefsStore::SetInt(nul, 3);
  EXPECT_EQ(PrefsStore::GetInt(nul, 0), 3);
  EXPECT_EQ(PrefsStore::GetString(nul, "fb"), "fb");
  PrefsStore::DeleteKey(nul);
  EXPECT_FALSE(PrefsStore::HasKey(nul));

  auto keys = PrefsStore::Keys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"", control, nul2, "blank"}));

  // Everything is there after closing and reopening.
  PrefsStore::Flush();
  PrefsStore::Close();
  ASSERT_TRUE(PrefsStore::Open(dir()));
  EXPECT_EQ(PrefsStore::GetString(nul2), std::string("x\0y", 3));
  EXPECT_EQ(PrefsStore::GetInt(control, 0), -7);
}

TEST_F(PrefsStoreTest, FlushFoldsTheLogIntoTheFile) {
  ASSERT_TRUE(PrefsStore::Open(dir()));
  PrefsStore::SetString("flushed", "value-in-main-file");
  PrefsStore::Flush();
  ASSERT_TRUE(PrefsStore::WaitIdle(5000));
  // A checkpointed write sits in prefs.sqlite itself, the log is emptied.
  std::ifstream in(file(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(bytes.find("value-in-main-file"), std::string::npos);
  const fs::path wal = file().string() + "-wal";
  EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
}

// A writer process acknowledges each write once the store has it on disk, and is
// killed with SIGKILL mid-stream: every acknowledged write must be stored.
TEST_F(PrefsStoreTest, KilledWriterLosesNoAcknowledgedWrite) {
  PrefsStore::Close();  // no connection may cross the fork
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    if (!PrefsStore::Open(dir())) _exit(2);
    for (int i = 0;; ++i) {
      PrefsStore::SetInt("k" + std::to_string(i % 500), i);
      if (!PrefsStore::WaitIdle(10000)) _exit(4);
      if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(3);
    }
  }
  close(pipeFds[1]);
  int last = -1;
  for (int got = 0; got < 300;) {
    int i = 0;
    ASSERT_EQ(read(pipeFds[0], &i, sizeof i), static_cast<ssize_t>(sizeof i));
    last = i;
    ++got;
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  // Drain acknowledgements sent before the kill landed.
  int i = 0;
  while (read(pipeFds[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i)) last = i;
  close(pipeFds[0]);

  ASSERT_TRUE(PrefsStore::Open(dir()));
  ASSERT_GE(last, 299);
  for (int k = std::max(0, last - 499); k <= last; ++k) {
    const int v = PrefsStore::GetInt("k" + std::to_string(k % 500), -1);
    ASSERT_GE(v, k) << "write " << k << " was acknowledged but is lost";
  }
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Runs SQL on a file through a connection of its own (a foreign program).
void RunSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Each damaged or foreign file is kept aside byte for byte, a fresh store
// takes its place with every row that could be read, and the player is told
// once.
TEST_F(PrefsStoreTest, ADamagedOrForeignFileIsKeptAsideAndWhatCanBeReadCarriesOver) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::vector<std::pair<std::string, int>> carried;  // rows the fresh store must hold
  };
  const Case cases[] = {
      {"not a database", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "the player's file all the same"; },
       {}},
      {"a foreign schema",
       [](const fs::path& f) { RunSql(f, "CREATE TABLE scores (who TEXT, points INT); INSERT INTO scores VALUES ('a', 1);"); },
       {}},
      {"prefs without a primary key",
       [](const fs::path& f) {
         RunSql(f, "CREATE TABLE prefs (key BLOB, kind TEXT, value);"
                   "INSERT INTO prefs VALUES (CAST('MyCarID' AS BLOB), 'int', 2);");
       },
       {{"MyCarID", 2}}},
      {"one byte cut off the end",
       [](const fs::path& f) {
         ASSERT_TRUE(PrefsStore::Open(f.parent_path().string()));
         for (int i = 0; i < 400; ++i) PrefsStore::SetInt("key" + std::to_string(i), i);
         PrefsStore::SetInt("MyCarID", 2);
         PrefsStore::Close();
         fs::resize_file(f, fs::file_size(f) - 1);
       },
       {{"MyCarID", 2}, {"key0", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tmp_.path());
    fs::create_directories(tmp_.path());
    c.make(file());
    const std::string before = ReadAll(file());

    EXPECT_FALSE(PrefsStore::Open(dir()));
    const std::string aside = PrefsStore::keptAsidePath();
    ASSERT_NE(aside, "");
    EXPECT_NE(aside.find(".damaged-"), std::string::npos);
    EXPECT_EQ(ReadAll(aside), before) << "the kept file is exactly what was found";
    for (const auto& [key, value] : c.carried) EXPECT_EQ(PrefsStore::GetInt(key, -1), value) << key;
    EXPECT_NE(PrefsStore::TakePlayerNotice(), "");
    EXPECT_EQ(PrefsStore::TakePlayerNotice(), "") << "told once";

    PrefsStore::SetInt("earned", 7);
    PrefsStore::Close();
    ASSERT_TRUE(PrefsStore::Open(dir())) << "the fresh store is sound";
    EXPECT_EQ(PrefsStore::keptAsidePath(), "");
    EXPECT_EQ(PrefsStore::GetInt("earned", 0), 7);
    for (const auto& [key, value] : c.carried) EXPECT_EQ(PrefsStore::GetInt(key, -1), value) << key;
    PrefsStore::Close();
  }
}

// Another program holds a write transaction: writes go on in memory, the
// player is told once, and everything lands once the lock is gone.
TEST_F(PrefsStoreTest, ALockedStoreKeepsWritesAndSavesThemWhenItCan) {
  ASSERT_TRUE(PrefsStore::Open(dir()));
  PrefsStore::SetInt("RedCube", 100);
  ASSERT_TRUE(PrefsStore::WaitIdle(5000));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  for (int i = 1; i <= 5; ++i) PrefsStore::SetInt("RedCube", 100 + i);
  EXPECT_EQ(PrefsStore::GetInt("RedCube", 0), 105) << "memory is the truth meanwhile";
  EXPECT_FALSE(PrefsStore::WaitIdle(600));
  EXPECT_TRUE(PrefsStore::saveFailing());
  EXPECT_GE(PrefsStore::PendingWrites(), 1);
  EXPECT_NE(PrefsStore::TakePlayerNotice(), "");

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(PrefsStore::WaitIdle(10000));
  EXPECT_FALSE(PrefsStore::saveFailing());
  EXPECT_EQ(PrefsStore::TakePlayerNotice(), "") << "told once";
  PrefsStore::Close();
  ASSERT_TRUE(PrefsStore::Open(dir()));
  EXPECT_EQ(PrefsStore::GetInt("RedCube", 0), 105);
}

// The store's place is a directory, or the data dir is a file: the session
// plays in memory, nothing on disk is touched, the player is told once.
TEST_F(PrefsStoreTest, AStorePathThatIsNoFilePlaysInMemory) {
  fs::create_directories(file() / "inside");
  const fs::path plainFile = tmp_.path() / "data-dir-is-a-file";
  std::ofstream(plainFile) << "x";
  for (const std::string& d : {dir(), plainFile.string()}) {
    SCOPED_TRACE(d);
    EXPECT_FALSE(PrefsStore::Open(d));
    PrefsStore::SetInt("k", 1);
    EXPECT_EQ(PrefsStore::GetInt("k", 0), 1);
    EXPECT_NE(PrefsStore::TakePlayerNotice(), "");
    EXPECT_EQ(PrefsStore::TakePlayerNotice(), "");
    PrefsStore::Close();
  }
  EXPECT_TRUE(fs::is_directory(file() / "inside"));
  EXPECT_EQ(ReadAll(plainFile), "x");
}

// A mount namespace of a child process, where a small tmpfs can be mounted
// without touching the machine: false when the system allows none.
bool EnterMountNamespace() {
  if (unshare(CLONE_NEWNS) != 0) {
    // Not root: a user namespace of our own maps us to its root.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs `body` in a child with a tmpfs of `size` mounted on `dir`; its exit
// status is the step that failed (0: all held, 77: no namespace here).
int InTmpfsChild(const std::string& dir, const char* size, const std::function<int()>& body) {
  PrefsStore::Close();  // no writer thread may cross the fork
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (!EnterMountNamespace()) _exit(77);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, size) != 0) _exit(77);
    PrefsStore::SetCloseWait(200);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A full disk: the game keeps playing, writes wait in memory, and are saved
// once room is made.
TEST_F(PrefsStoreTest, AFullDiskKeepsWritesUntilThereIsRoom) {
  const int step = InTmpfsChild(dir(), "size=256k", [&] {
    if (!PrefsStore::Open(dir())) return 10;
    PrefsStore::SetInt("RedCube", 1);
    if (!PrefsStore::WaitIdle(5000)) return 11;
    const fs::path filler = tmp_.path() / "filler";
    {
      std::ofstream out(filler, std::ios::binary);
      const std::string block(4096, 'f');
      while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      }
    }
    // Values big enough to need new pages: the disk cannot take them.
    const std::string big(64 * 1024, 'v');
    PrefsStore::SetString("big", big);
    PrefsStore::SetInt("RedCube", 2);
    if (PrefsStore::WaitIdle(800)) return 12;
    if (!PrefsStore::saveFailing()) return 13;
    if (PrefsStore::GetInt("RedCube", 0) != 2) return 14;
    if (PrefsStore::TakePlayerNotice().empty()) return 15;
    fs::remove(filler);
    if (!PrefsStore::WaitIdle(10000)) return 16;
    PrefsStore::Close();
    if (!PrefsStore::Open(dir()) || PrefsStore::GetInt("RedCube", 0) != 2 || PrefsStore::GetString("big") != big) {
      return 17;
    }
    PrefsStore::Close();
    return 0;
  });
  if (step == 77) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
  EXPECT_EQ(step, 0) << "failed at step " << step;
}

// A read-only data dir holding good progress: it is read, never written over,
// the player is told once, and saving resumes once the dir is writable.
TEST_F(PrefsStoreTest, AReadOnlyDataDirIsReadAndSavedToOnceItIsWritable) {
  const int step = InTmpfsChild(dir(), "size=1m", [&] {
    if (!PrefsStore::Open(dir())) return 10;
    PrefsStore::SetInt("RedCube", 54321);
    PrefsStore::Close();
    const std::string before = ReadAll(file());
    if (mount("none", dir().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 77;
    PrefsStore::Open(dir());
    if (PrefsStore::GetInt("RedCube", 0) != 54321) return 11;
    PrefsStore::SetInt("RedCube", 54400);
    if (PrefsStore::WaitIdle(500)) return 12;
    if (PrefsStore::TakePlayerNotice().empty() || !PrefsStore::TakePlayerNotice().empty()) return 13;
    if (ReadAll(file()) != before) return 14;
    if (mount("none", dir().c_str(), nullptr, MS_REMOUNT, nullptr) != 0) return 15;
    if (!PrefsStore::WaitIdle(10000)) return 16;
    PrefsStore::Close();
    if (!PrefsStore::Open(dir()) || PrefsStore::GetInt("RedCube", 0) != 54400) return 17;
    PrefsStore::Close();
    return 0;
  });
  if (step == 77) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
  EXPECT_EQ(step, 0) << "failed at step " << step;
}

}  // namespace
}  // namespace dl
