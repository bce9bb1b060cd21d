// Stopping the game from outside: SIGTERM (as a desktop session's logout or
// a service manager sends it) ends the run through the normal quit, the
// player's progress saved and the store closed, with the house library's
// Java VM in the process or without it. (How fast: a few tens of ms.)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/RunnerHelpers.h"
#include "support/TempDir.h"

namespace dl::test {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the game headless into the lobby (with the house library's VM up when
// `house`), sends SIGTERM and checks the normal quit.
void SigtermEndsTheRunAndSavesTheProgress(bool house) {
  const std::string preset = std::string(DL_TEST_SOURCE_DIR) + "/assets/presets/house-always.json";
  const TempDir scratch;
  const std::filesystem::path data = scratch.path() / "data";
  const std::filesystem::path out = scratch.path() / "out.txt";
  std::vector<std::string> args = {DL_DRIFTLINE_EXE, "--headless", "--seconds", "100000", "--data-dir",
                                   data.string(), "--log-level", "info"};
  if (house) args.insert(args.end(), {"--settings", preset});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(outFd, 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {  // only async-signal-safe calls until exec
    ::dup2(outFd, 1);
    ::dup2(outFd, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(outFd);
  // Into the lobby (and the VM up), then the signal.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ReadAll(out).find(house ? "OnInit : True" : "offer: connected") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - sent < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "still running 5 s after SIGTERM\n" << ReadAll(out);
  }
  const std::string output = ReadAll(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << output;
  EXPECT_NE(output.find("quit on signal 15"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(data / "prefs.sqlite-wal")) << "the store was not closed";
}

TEST(Quit, SigtermEndsTheRunThroughTheNormalQuitAndSavesTheProgress) { SigtermEndsTheRunAndSavesTheProgress(false); }

// The VM's own signal handlers would exit at once (status 143) were it not started to leave them to the game.
TEST(QuitOnJvm, SigtermWithTheHouseLibraryStillEndsThroughTheNormalQuit) { SigtermEndsTheRunAndSavesTheProgress(true); }

}  // namespace
}  // namespace dl::test
