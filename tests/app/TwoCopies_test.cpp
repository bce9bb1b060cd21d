// Two copies of the game on one data dir: the second must refuse to run,
// since each would keep its own progress in memory and the last to save
// would drop the other's earnings.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "engine/core/DirLock.h"
#include "support/RunnerHelpers.h"

namespace dl::test {
namespace {

TEST(TwoCopies, TheSecondCopyOnADataDirSaysSoAndExitsWhileTheFirstPlaysOn) {
  const TempDir scratch;
  const std::string data = (scratch.path() / "data").string();
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    ::execl(DL_DRIFTLINE_EXE, DL_DRIFTLINE_EXE, "--headless", "--autoplay", "--runs", "1000", "--seconds", "40",
            "--log-level", "off", "--data-dir", data.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The first copy holds the dir once its id is in the lock file.
  const std::filesystem::path lock = std::filesystem::path(data) / DirLock::kFileName;
  const std::string firstId = std::to_string(first);
  bool held = false;
  for (int i = 0; i < 600 && !held; ++i) {
    const auto lines = ReadLines(lock);
    held = !lines.empty() && lines[0] == firstId;
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(held) << "the first copy never took the data dir";

  const RunResult second = RunDriftline("--headless --autoplay --runs 3 --data-dir " + data);
  EXPECT_EQ(second.status, 7) << second.output;
  EXPECT_NE(second.output.find("another copy of Driftline (process " + firstId + ") is running on the data dir"),
            std::string::npos)
      << second.output;

  ::kill(first, SIGTERM);
  int st = 0;
  ASSERT_EQ(::waitpid(first, &st, 0), first);
  // Once the first has gone (any exit lets the lock go), the dir is free again.
  const RunResult after = RunDriftline("--headless --frames 5 --data-dir " + data);
  EXPECT_EQ(after.status, 0) << after.output;
}

// The lock is the file's, not the path's: a copy in another dir is not stopped.
TEST(TwoCopies, ACopyOnAnotherDataDirRuns) {
  const TempDir a, b;
  std::string holder, why;
  ASSERT_EQ(DirLock::Acquire(a.path().string(), holder, why), DirLock::Result::Held) << why;
  EXPECT_EQ(RunDriftline("--headless --frames 5 --data-dir " + a.path().string()).status, 7);
  EXPECT_EQ(RunDriftline("--headless --frames 5 --data-dir " + b.path().string()).status, 0);
  DirLock::Release();
  EXPECT_EQ(RunDriftline("--headless --frames 5 --data-dir " + a.path().string()).status, 0);
}

}  // namespace
}  // namespace dl::test
