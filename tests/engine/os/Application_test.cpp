// The one way out to an address: which addresses pass, and that the opener's
// real outcome is reported and its process reaped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/os/Application.h"
#include "support/TempDir.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

// The scheme must match in lower case. Behind a good scheme, a space or a byte outside ASCII still
// fails the address, and "--help" could be taken by an opener for an option.
TEST(Opener, OnlyPlainWebAndStoreAddressesPass) {
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://play.google.com/store/apps/dev?id=1", true},
      {"http://example.com/a", true},
      {"market://details?id=x", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://x.com/a b", false},
      {"https://x.com/$(reboot)\n", false},
      {"--help", false},
      {"HTTPS://X.COM", false},
      {"https://x.com/\xc3\xa9", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Application::IsOpenableAddress(c.url), c.ok) << c.url;
  EXPECT_FALSE(Application::OpenURL("file:///etc/passwd"));
}

// A stand-in xdg-open that fails, complaining as the real one does when its
// tools are missing: the failure is logged (not a success) with its first
// complaint, the complaints stay off the game's stderr, and no finished
// child is left behind.
TEST(Opener, TheOpenersOutcomeIsReportedAndItsProcessReaped) {
  test::TempDir tmp;
  const fs::path fake = tmp.path() / "xdg-open";
  {
    std::ofstream(fake) << "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/asked\"\n"
                           "for i in 1 2 3 4 5; do echo \"opener-tool $i: not found\" >&2; done\nexit 3\n";
  }
  // The game's stderr, into a file for this test.
  fflush(stderr);
  const int savedErr = dup(2);
  const fs::path errFile = tmp.path() / "stderr.txt";
  const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(errFd, 0);
  dup2(errFd, 2);
  close(errFd);
  fs::permissions(fake, fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (tmp.str() + ":" + oldPath).c_str(), 1);
  const bool wasHeadless = Application::headless();
  Application::SetHeadless(false);
  const std::string url = "https://example.com/more?x=1&y=2";
  EXPECT_TRUE(Application::OpenURL(url));
  Application::SetHeadless(wasHeadless);
  setenv("PATH", oldPath.c_str(), 1);

  bool reported = false;
  for (int i = 0; i < 500 && !reported; ++i) {
    reported = Log::LastLine().find("status 3") != std::string::npos;
    if (!reported) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  fflush(stderr);
  dup2(savedErr, 2);
  close(savedErr);
  EXPECT_TRUE(reported) << Log::LastLine();
  EXPECT_NE(Log::LastLine().find("opener-tool 1: not found"), std::string::npos) << Log::LastLine();
  std::ifstream errIn(errFile);
  const std::string err((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
  EXPECT_EQ(err.find("opener-tool 2"), std::string::npos) << "the opener's own output reached stderr:\n" << err;
  std::ifstream asked(tmp.path() / "asked");
  std::string got;
  std::getline(asked, got);
  EXPECT_EQ(got, url) << "the address arrives as one argument, untouched";
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child of ours is left to reap";
}

TEST(LogFile, GrowsToItsBoundThenRotates) {
  test::TempDir tmp;
  const fs::path file = tmp.path() / "driftline.log";
  Log::SetMaxFileBytes(4096);
  Log::OpenFile(file.string());
  // The lines come to over 10,000 bytes, more than two files of the permitted size can hold, so
  // the log rotates more than once.
  for (int i = 0; i < 400; ++i) Log::Info("line %d of a long session", i);
  Log::Debug("debug lines stay out of the file by default");
  Log::Close();
  Log::SetMaxFileBytes(Log::kDefaultMaxFileBytes);
  // The extra 256 bytes leave room for the line that crosses the bound.
  EXPECT_LE(fs::file_size(file), 4096u + 256u);
  ASSERT_TRUE(fs::exists(file.string() + ".1"));
  EXPECT_LE(fs::file_size(file.string() + ".1"), 4096u + 256u);
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("line 399"), std::string::npos);
  EXPECT_EQ(text.find("debug lines"), std::string::npos);
}

}  // namespace
}  // namespace dl
