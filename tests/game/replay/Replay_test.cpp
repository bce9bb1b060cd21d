// Replays through the real executable: races driven by a scenario are saved
// under the data dir's replays/ and verify; one input altered makes the
// verification fail naming the read-out; damaged files and files of another
// build are refused with their own exit codes. And the store's keeping rule.
#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "engine/core/Paths.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayStore.h"
#include "support/RunnerHelpers.h"

namespace dl::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json ReadJson(const fs::path& p) {
  json j;
  std::ifstream(p) >> j;
  return j;
}

// The executable on other content.
RunResult RunOn(const std::string& assets, const std::string& args) {
  const std::string cmd = "DRIFTLINE_ASSETS=" + assets + " " + DL_DRIFTLINE_EXE + " " + args + " 2>&1";
  RunResult r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

class Replays : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    assets_ = ShortRunAssets(dir_->path(), 6).string();
    // A touch through the loading screen (its scene signs in to the game
    // services), the tutorial, then a race from the lobby while the car still
    // gathers speed, steered both ways; then a second race from the result
    // window, begun with a key held down since before it.
    WriteFile(dir_->path() / "play.json", R"([
      {"at": 0.1, "down": [540, 960]}, {"at": 0.15, "up": [540, 960]},
      {"at": 2.0, "click": "PlayBtn"},
      {"at": 3.0, "click": "Tuto1Btn"}, {"at": 3.5, "click": "Tuto2Btn"},
      {"at": 4.0, "click": "Tuto3Btn"}, {"at": 4.5, "click": "Tuto4Btn"},
      {"at": 4.6, "click": "PlayBtn"},
      {"at": 6.0, "down": [200, 900]}, {"at": 6.5, "up": [200, 900]},
      {"at": 7.0, "down": [900, 900]}, {"at": 7.4, "up": [900, 900]},
      {"at": 8.0, "down": [150, 900]}, {"at": 8.3, "up": [150, 900]},
      {"at": 16.8, "key": "left", "hold": 0.5}, {"at": 17.0, "click": "ReplayBtn"},
      {"at": 18.0, "key": "right", "hold": 0.2},
      {"at": 29.0, "quit": true}])");
    const RunResult r = Run("--headless --seconds 40 --data-dir " + Data() + " --scenario " +
                            (dir_->path() / "play.json").string());
    ASSERT_EQ(r.status, 0) << r.output;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static RunResult Run(const std::string& args) { return RunOn(assets_, args); }
  static std::string Data() { return (dir_->path() / "data").string(); }
  static std::vector<fs::path> Saved() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_->path() / "data" / "replays")) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  static RunResult Verify(const fs::path& file) { return Run("--headless --replay " + file.string() + " --verify"); }
  static inline TempDir* dir_ = nullptr;
  static inline std::string assets_;
};

TEST_F(Replays, EveryRaceIsSavedAndVerifies) {
  const std::vector<fs::path> files = Saved();
  ASSERT_EQ(files.size(), 2u) << "two paid races; the tutorial keeps none";
  const json first = ReadJson(files[0]), second = ReadJson(files[1]);
  EXPECT_EQ(first["start"]["kind"], "lobby");
  EXPECT_TRUE(first["start"]["ramp"].is_array()) << "Play came while the car still gathered speed";
  EXPECT_EQ(second["start"]["kind"], "again");
  EXPECT_NE(second["start"]["input"]["keysHeld"], 0) << "the left key was down as the race began";
  EXPECT_GE(first["inputs"].size(), 6u) << "three presses and releases";
  EXPECT_GT(first["result"]["distance"].get<double>(), 0.0);
  EXPECT_GT(first["result"]["drift"].get<double>(), 0.0) << "the presses drifted";
  // Each race's score on the leaderboard points to its replay.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_->path() / "data" / "scores.sqlite").c_str(), &db), SQLITE_OK);
  std::vector<std::string> pointed;
  sqlite3_exec(
      db, "SELECT replay FROM scores ORDER BY id",
      [](void* out, int, char** v, char**) {
        static_cast<std::vector<std::string>*>(out)->push_back(v[0] ? v[0] : "");
        return 0;
      },
      &pointed, nullptr);
  sqlite3_close(db);
  const std::vector<std::string> names = {files[0].filename().string(), files[1].filename().string()};
  EXPECT_EQ(pointed, names);
  for (const fs::path& f : files) {
    const RunResult r = Verify(f);
    EXPECT_EQ(r.status, 0) << f << "\n" << r.output;
    EXPECT_NE(r.output.find("replay verified"), std::string::npos) << r.output;
  }
}

TEST_F(Replays, OneInputAlteredFailsNamingTheFirstDifferingReadout) {
  json doc = ReadJson(Saved()[0]);
  // The first press on the other half of the screen: the car turns the other way.
  json* press = nullptr;
  for (json& in : doc["inputs"])
    if (in[1] == static_cast<int>(InputEventType::PointerDown)) {
      press = &in;
      break;
    }
  ASSERT_NE(press, nullptr);
  (*press)[3] = 1080.0 - (*press)[3].get<double>();
  const fs::path altered = dir_->path() / "altered.json";
  WriteFile(altered, doc.dump());
  const RunResult r = Verify(altered);
  EXPECT_EQ(r.status, 4) << r.output;
  EXPECT_NE(r.output.find("differs"), std::string::npos) << r.output;
}

TEST_F(Replays, DamagedFilesAndOtherBuildsAreRefusedWithTheirOwnCodes) {
  const std::string text = [] {
    std::ifstream in(Saved()[0]);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  json doc = json::parse(text);
  struct Case {
    const char* what;
    std::string body;
    int status;
    const char* says;
  };
  json otherVersion = doc, otherContent = doc, badTime = doc, noInputs = doc, lastClock = doc, firstClock = doc;
  lastClock["wallClockMs"] = INT64_MAX;  // milliseconds past what the clock's nanoseconds hold
  firstClock["wallClockMs"] = INT64_MIN;
  otherVersion["version"] = "0.0.0-elsewhere";
  otherContent["content"] = std::string(64, '0');
  badTime["frameTimes"][3] = -1;
  noInputs.erase("inputs");
  const Case cases[] = {
      {"cut short", text.substr(0, text.size() / 2), 5, "not a replay"},
      {"not JSON at all", "\x01\x02 garbage", 5, "not a replay"},
      {"a negative frame time", badTime.dump(), 5, "damaged"},
      {"no inputs", noInputs.dump(), 5, "\"inputs\" is missing"},
      {"a start at the clock's upper limit", lastClock.dump(), 5, "\"wallClockMs\" is not a number"},
      {"a start at the clock's lower limit", firstClock.dump(), 5, "\"wallClockMs\" is not a number"},
      {"another version", otherVersion.dump(), 6, "0.0.0-elsewhere"},
      {"other content", otherContent.dump(), 6, "other content"},
  };
  for (const Case& c : cases) {
    const fs::path f = dir_->path() / "case.json";
    WriteFile(f, c.body);
    const RunResult r = Verify(f);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << "\n" << r.output;
  }
  EXPECT_EQ(Verify(dir_->path() / "no-such-file.json").status, 5);
}

// Hostile files are refused at once with the reason: what is not a regular
// file (a device never ends, a pipe blocks), and what is larger or longer
// than any real race.
TEST_F(Replays, FilesNoRaceCouldMakeAreRefusedUnreadWithTheReason) {
  const fs::path fifo = dir_->path() / "pipe.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = dir_->path() / "huge.json";
  { std::ofstream(huge) << "{"; }
  fs::resize_file(huge, static_cast<uintmax_t>(kMaxReplayBytes) + 1);  // sparse: no disk spent
  json longRace = ReadJson(Saved()[0]);
  longRace["frameTimes"] = std::vector<int>(static_cast<size_t>(kMaxReplayFrames) + 1, 0);
  const fs::path tooLong = dir_->path() / "too-long.json";
  WriteFile(tooLong, longRace.dump());
  struct Case {
    fs::path file;
    const char* says;
  } cases[] = {{"/dev/zero", "is not a regular file"},
               {fifo, "is not a regular file"},
               {dir_->path(), "is not a regular file"},
               {huge, "bytes; a replay is at most"},
               {tooLong, "frames; a race makes at most"}};
  for (const Case& c : cases) {
    const RunResult r = Verify(c.file);
    EXPECT_EQ(r.status, 5) << c.file << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.file << "\n" << r.output;
  }
}

// A write cut off by a kill leaves a temporary file: the next start removes it.
TEST(ReplayStore, TemporaryFilesAKillLeftAreRemovedAtStart) {
  const TempDir dir;
  fs::create_directories(dir.path() / "replays");
  WriteFile(dir.path() / "replays" / "race-000000000001000.json.tmp", "{\"cut");
  WriteFile(dir.path() / "replays" / "race-000000000001000.json", "{}");
  const RunResult r = RunDriftline("--headless --scene D --frames 5 --data-dir " + dir.str());
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists(dir.path() / "replays" / "race-000000000001000.json.tmp"));
  EXPECT_TRUE(fs::exists(dir.path() / "replays" / "race-000000000001000.json")) << "a replay stays";
}

// In a window the frames take what they take: the replay keeps each one's
// time, and the race re-simulated headless from them comes out the same.
TEST(ReplaysOnDisplay, ARaceDrivenInAWindowVerifiesHeadlessFromItsFrameTimes) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
  const TempDir here;
  const std::string assets = ShortRunAssets(here.path(), 6).string();
  // Other windowed tests may take the focus meanwhile: it must not pause this race.
  WriteFile(here.path() / "small.json",
            R"({"window_width_px": 270, "window_height_px": 480, "window_pause_on_focus_loss": false})");
  WriteFile(here.path() / "race.json", R"([
    {"at": 1.0, "click": "PlayBtn"},
    {"at": 2.0, "click": "Tuto1Btn"}, {"at": 2.5, "click": "Tuto2Btn"},
    {"at": 3.0, "click": "Tuto3Btn"}, {"at": 3.5, "click": "Tuto4Btn"},
    {"at": 4.0, "click": "PlayBtn"},
    {"at": 5.0, "down": [200, 900]}, {"at": 5.6, "up": [200, 900]},
    {"at": 20.0, "quit": true}])");  // the race ends by 14 s at the latest: its 6 s timer, the stop, the result
  const RunResult played = RunOn(assets, "--scene D --seconds 90 --settings " + (here.path() / "small.json").string() +
                               " --data-dir " + (here.path() / "data").string() + " --scenario " +
                               (here.path() / "race.json").string());
  ASSERT_EQ(played.status, 0) << played.output;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(here.path() / "data" / "replays")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const json doc = ReadJson(files[0]);
  const std::vector<float> times = doc["frameTimes"].get<std::vector<float>>();
  EXPECT_NE(*std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()))
      << "a window's frames are not all alike";
  const RunResult r = RunOn(assets, "--headless --replay " + files[0].string() + " --verify");
  EXPECT_EQ(r.status, 0) << r.output;
}

// The whole-game bot takes the continue advert after a run ends with time
// left: that race's replay holds the decision and verifies with it, and
// without it comes out otherwise.
TEST(ReplayContinue, ARaceContinuedAfterTheAdvertVerifiesWithTheDecisionAndFailsWithout) {
  const TempDir dir;
  const RunResult played = RunDriftline("--headless --autoplay --runs 6 --seed 1 --data-dir " + dir.str());
  ASSERT_EQ(played.status, 0) << played.output;
  fs::path continued;
  for (const auto& e : fs::directory_iterator(dir.path() / "replays"))
    if (!ReadJson(e.path())["continues"].empty()) continued = e.path();
  ASSERT_FALSE(continued.empty()) << "no race was continued";
  const RunResult ok = RunDriftline("--headless --replay " + continued.string() + " --verify");
  EXPECT_EQ(ok.status, 0) << ok.output;
  json doc = ReadJson(continued);
  doc["continues"] = json::array();
  WriteFile(dir.path() / "no-continue.json", doc.dump());
  const RunResult without = RunDriftline("--headless --replay " + (dir.path() / "no-continue.json").string() + " --verify");
  EXPECT_EQ(without.status, 4) << without.output;

  // A leaderboard trusts --verify: a replay edited to break the game's rules
  // is refused with its own status, naming the rule, whatever it replays to.
  const json original = ReadJson(continued);
  const int at = original["continues"][0].get<int>();
  struct Case {
    const char* what;
    const char* field;
    json value;
    const char* says;
  } cases[] = {
      {"eight continues", "continues", json::array({at, at, at, at, at, at, at, at}), "8 continues"},
      {"a second continue later", "continues", json::array({at, original["frameTimes"].size() - 2}), "2 continues"},
      {"a continue before the run ended", "continues", json::array({10}), "had not ended"},
      {"a car the table lacks", "car", 10, "car 10 is not in the car table"},
      {"car 0", "car", 0, "car 0 is not"},
      {"level 0", "level", 0, "level 0 of car"},
      {"a level past the table", "level", 999999, "level 999999 of car"},
  };
  for (const Case& c : cases) {
    json edited = original;
    edited[c.field] = c.value;
    WriteFile(dir.path() / "edited.json", edited.dump());
    const RunResult r = RunDriftline("--headless --replay " + (dir.path() / "edited.json").string() + " --verify");
    EXPECT_EQ(r.status, 8) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find("breaks the game's rules: "), std::string::npos) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << "\n" << r.output;
  }
}

TEST(ReplayStore, KeepsTheLastTwentyAndTheBestFiveByDistance) {
  const TempDir dir;
  const std::string old = Paths::DataDir();
  Paths::SetDataDir(dir.str());
  fs::create_directories(dir.path() / "replays");
  // 30 races, oldest first; the long ones are among the oldest ten.
  for (int i = 0; i < 30; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "race-%015d.json", 1000 + i);
    const double distance = i < 10 ? 5.0 + i : 1.0;
    WriteFile(dir.path() / "replays" / name, json{{"result", {{"distance", distance}}}}.dump());
  }
  WriteFile(dir.path() / "replays" / "race-000000000000001.json", "{broken");  // oldest, unreadable
  // Larger than any replay: not read (its distance would make it the best), counted by age.
  WriteFile(dir.path() / "replays" / "race-000000000000002.json",
            json{{"result", {{"distance", 1e6}}}, {"pad", std::string(static_cast<size_t>(kMaxReplayBytes), ' ')}}.dump());
  ReplayStore::Prune();
  const std::vector<std::string> kept = ReplayStore::List();
  Paths::SetDataDir(old);
  ASSERT_EQ(kept.size(), 25u);
  for (int i = 5; i < 10; ++i) {  // the five longest: distances 10 to 14
    char name[40];
    std::snprintf(name, sizeof name, "race-%015d.json", 1000 + i);
    EXPECT_NE(std::find(kept.begin(), kept.end(), name), kept.end()) << name;
  }
  EXPECT_EQ(kept.back(), "race-000000000001029.json");
  EXPECT_EQ(std::find(kept.begin(), kept.end(), "race-000000000000001.json"), kept.end());
  EXPECT_EQ(std::find(kept.begin(), kept.end(), "race-000000000000002.json"), kept.end());
}

}  // namespace
}  // namespace dl::test
