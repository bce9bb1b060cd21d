// The windowed start-up as a player meets it, run by the suite under Xvfb
// (and so under ASan+UBSan in its sanitizer stage): a touch through the
// loading screen into the lobby, a start page that fails, and a short
// monkey. Headless runs never switch scenes inside a walk of the frame's
// systems, which is how a use after free on every windowed start went
// unseen; each run here must end cleanly with no sanitizer report.
#include <cstdlib>

#include "support/RunnerHelpers.h"

namespace dl::test {
namespace {

// A sanitizer's report in the run's output ("" when there is none).
std::string SanitizerReport(const std::string& output) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
    const size_t at = output.find(mark);
    if (at != std::string::npos) return output.substr(at, 2000);
  }
  return "";
}

void RunCleanly(const std::string& args, const char* shows = nullptr) {
  const TempDir dir;
  const RunResult r = RunDriftline("--log-level info --data-dir " + dir.str() + " " + args);
  EXPECT_EQ(SanitizerReport(r.output), "");
  EXPECT_EQ(r.status, 0) << r.output;
  if (shows) {
    EXPECT_NE(r.output.find(shows), std::string::npos) << r.output;
  }
}

class StartUpOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
  }
  TempDir files_;
};

TEST_F(StartUpOnDisplay, ATouchOnTheLoadingScreenEntersTheLobby) {
  WriteFile(files_.path() / "touch.json", R"([{"at": 2, "down": [540, 960]}, {"at": 2.1, "up": [540, 960]}])");
  RunCleanly("--seconds 10 --scenario " + (files_.path() / "touch.json").string(), "first lobby frame shown");
}

TEST_F(StartUpOnDisplay, AStartPageThatFailsHandsOverToTheGame) {
  WriteFile(files_.path() / "page.json", R"([{"error": "x"}])");
  RunCleanly("--seconds 10 --webview-script " + (files_.path() / "page.json").string(), "err [x]");
}

TEST_F(StartUpOnDisplay, AShortMonkeyPlaysThroughTheWindowedStart) {
  RunCleanly("--monkey 60 --seed 3 --seconds 30", "{\"monkey\": \"done\"");
}

}  // namespace
}  // namespace dl::test
