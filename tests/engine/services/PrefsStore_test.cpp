// The SQLite key-value store: byte-exact keys, kinds, durability across a
// killed process, and a damaged file left as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/services/PrefsStore.h"
#include "support/TempDir.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

class PrefsStoreTest : public ::testing::Test {
 protected:
  void TearDown() override { PrefsStore::Close(); }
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
  // A checkpointed write sits in prefs.sqlite itself, the log is emptied.
  std::ifstream in(file(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(bytes.find("value-in-main-file"), std::string::npos);
  const fs::path wal = file().string() + "-wal";
  EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
}

// A writer process acknowledges each write once SetInt has returned, and is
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

TEST_F(PrefsStoreTest, DamagedFileIsLeftAloneAndTheSessionRunsInMemory) {
  const std::string junk = "this is not a database, but the player's file all the same";
  { std::ofstream(file(), std::ios::binary) << junk; }
  EXPECT_FALSE(PrefsStore::Open(dir()));
  PrefsStore::SetInt("k", 1);
  EXPECT_EQ(PrefsStore::GetInt("k", 0), 1);
  EXPECT_EQ(PrefsStore::FilePath(), "");
  PrefsStore::Close();
  std::ifstream in(file(), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), junk);
}

}  // namespace
}  // namespace dl
