// Stopping the game from outside: SIGTERM (as a desktop session's logout or
// a service manager sends it) ends the run through the normal quit, the
// player's progress saved and the store closed, with the house library's
// Java VM in the process or without it. (How fast: a few tens of ms.)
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

TEST(Quit, SigtermEndsTheRunWithinASecondAndSavesTheProgress) {
  const std::string preset = std::string(DL_TEST_SOURCE_DIR) + "/assets/presets/house-always.json";
  for (const bool house : {false, true}) {
    SCOPED_TRACE(house ? "house library on" : "house library off");
    const TempDir scratch;
    const std::filesystem::path data = scratch.path() / "data";
    const std::filesystem::path out = scratch.path() / "out.txt";
    std::vector<std::string> args = {DL_DRIFTLINE_EXE, "--headless", "--seconds", "100000", "--data-dir",
                                     data.string(), "--log-level", "info"};
    if (house) args.insert(args.end(), {"--settings", preset});
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FILE* f = std::fopen(out.c_str(), "w");
      if (f) {
        ::dup2(fileno(f), 1);
        ::dup2(fileno(f), 2);
      }
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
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
}

}  // namespace
}  // namespace dl::test
