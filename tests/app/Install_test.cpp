// `cmake --install` of this build into a scratch prefix, then the installed
// executable run from another directory: it finds its assets beside itself.
#include <algorithm>

#include "support/RunnerHelpers.h"
#include "support/TempDir.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

int Shell(const std::string& cmd, std::string* output = nullptr) {
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  std::string out;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  if (output) *output = out;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(Install, TheInstalledGameRunsHeadlessFromAnotherDirectory) {
  const test::TempDir scratch;
  const fs::path root = scratch.path();
  const fs::path prefix = root / "prefix", elsewhere = root / "elsewhere";
  fs::create_directories(elsewhere);
  std::string out;
  ASSERT_EQ(Shell(std::string("\"") + DL_CMAKE_COMMAND + "\" --install \"" + DL_BUILD_DIR + "\" --prefix \"" +
                      prefix.string() + "\"",
                  &out),
            0)
      << out;
  for (const char* f : {"bin/driftline", "share/driftline/settings.json", "share/driftline/Scenes/D.json",
                        "share/applications/driftline.desktop", "share/icons/hicolor/16x16/apps/driftline.png",
                        "share/icons/hicolor/48x48/apps/driftline.png", "share/icons/hicolor/512x512/apps/driftline.png"})
    EXPECT_TRUE(fs::is_regular_file(prefix / f)) << f;

  // From another directory, with the source tree's assets pointed away: the
  // installed copy must be the one it reads.
  const std::string exe = (prefix / "bin" / "driftline").string();
  const std::string run = "cd \"" + elsewhere.string() + "\" && DRIFTLINE_ASSETS=/nonexistent \"" + exe + "\" ";
  EXPECT_EQ(Shell(run + "--headless --frames 60 --data-dir \"" + (root / "data").string() + "\"", &out), 0) << out;
  const auto log = test::ReadLines(root / "data" / "driftline.log");
  ASSERT_FALSE(log.empty());
  const std::string from = "assets from " + (prefix / "share" / "driftline").string();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(from) != l.npos; }))
      << "the log names where the assets came from";
  EXPECT_EQ(Shell(run + "--check-assets", &out), 0) << out;
  EXPECT_EQ(Shell(run + "--version", &out), 0);
  EXPECT_EQ(out.rfind("driftline ", 0), 0u) << out;
  fs::remove_all(root);
}

}  // namespace
}  // namespace dl
