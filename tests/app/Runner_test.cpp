/*
 * Runs the driftline executable as a child process on chosen command lines, then judges it by its
 * exit status, its captured output and the files it leaves in its data dir. Scenario and settings
 * files are written into a scratch dir first, the run follows, and only after it has ended are the
 * trace, log or store read. Two tests also open what the child left behind inside the test
 * process, through static state: the data path is put back and the store closed afterwards.
 * Another edits the environment that the child inherits and restores it before checking anything.
 */
#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"
#include "engine/gameservices/LocalGameServices.h"
#include "support/RunnerHelpers.h"

namespace dl::test {
namespace {

// No --dt and no --trace-every are given, so this pins both defaults: a trace line for every
// frame, and a step of 1/60 s.
TEST(Runner, HeadlessFramesWriteOneTraceLinePerFrame) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  auto r = RunDriftline("--headless --frames 600 --data-dir " + dir.string() + " --trace " + (dir / "t.jsonl").string());
  ASSERT_EQ(r.status, 0) << r.output;
  auto lines = ReadLines(dir / "t.jsonl");
  ASSERT_EQ(lines.size(), 600u);
  auto first = nlohmann::json::parse(lines.front());
  auto last = nlohmann::json::parse(lines.back());
  EXPECT_EQ(first["frame"], 1);
  EXPECT_EQ(last["frame"], 600);
  // 600 frames at 1/60 s each make 10 s of game time; the tolerance leaves room for the rounding
  // of a summed step.
  EXPECT_NEAR(last["t"].get<double>(), 10.0, 1e-3);
  EXPECT_TRUE(last.contains("time.scale"));
  // Each frame's own work time: a number, never negative, together no more than the run took.
  double work = 0;
  for (const auto& line : lines) {
    const auto f = nlohmann::json::parse(line);
    ASSERT_TRUE(f["frame.ms"].is_number()) << line;
    EXPECT_GE(f["frame.ms"].get<double>(), 0) << line;
    // The sum is in milliseconds, hence the run's wall seconds times 1000 as its upper bound.
    // Single frames may read 0, but not all of them together.
    work += f["frame.ms"].get<double>();
  }
  EXPECT_GT(work, 0);
  EXPECT_LT(work, r.wallSeconds * 1000);
}

// Without the quit step, --seconds 30 would give 1800 frames and 180 lines at one in ten. Exactly
// 12 lines therefore show both that the scenario ended the run and that the thinning works.
TEST(Runner, TraceEveryAndSecondsAndAScenarioQuit) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  // Times are in game seconds. The touch, key, clock and pause steps are here to be accepted and
  // played through without ending the run early; only the quit has an effect that is checked.
  WriteFile(dir / "s.json", R"([{"at": 0.5, "down": [100, 200]}, {"at": 0.6, "up": [100, 200]},
                                {"at": 0.7, "key": "escape"}, {"at": 0.8, "clock": 3600},
                                {"at": 0.9, "pause": true}, {"at": 1.0, "pause": false}, {"at": 2.0, "quit": true}])");
  auto r = RunDriftline("--headless --seconds 30 --trace-every 10 --data-dir " + dir.string() + " --scenario " +
                        (dir / "s.json").string() + " --trace " + (dir / "t.jsonl").string());
  ASSERT_EQ(r.status, 0) << r.output;
  auto lines = ReadLines(dir / "t.jsonl");
  // The quit step at 2 s ends the run: frames 10, 20, ..., 120.
  ASSERT_EQ(lines.size(), 12u);
  // The second line being frame 20 shows that lines fall on multiples of ten, not on 1, 11, 21.
  EXPECT_EQ(nlohmann::json::parse(lines[1])["frame"], 20);
}

// The touch comes at 0.1 s, while the game scene is still loading, and nothing touches the screen
// later. Reaching the lobby thus depends on that early touch being remembered.
TEST(Runner, TheDefaultStartLoadsTheGameSceneWithRealProgressAndEntersTheLobbyOnATouch) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  WriteFile(dir / "touch.json", R"([{"at": 0.1, "down": [540, 960]}, {"at": 0.15, "up": [540, 960]}])");
  auto r = RunDriftline("--headless --seconds 3 --data-dir " + dir.string() + " --scenario " +
                        (dir / "touch.json").string() + " --trace " + (dir / "t.jsonl").string());
  ASSERT_EQ(r.status, 0) << r.output;
  double last = 0;
  int progressSteps = 0;
  bool sawLobbyWhileLoading = false, lobbyAtTheEnd = false;
  for (const auto& line : ReadLines(dir / "t.jsonl")) {
    auto f = nlohmann::json::parse(line);
    if (f.contains("loading.progress")) {  // the start scene is still loaded
      const double p = f["loading.progress"].get<double>();
      EXPECT_GE(p, last) << line;  // progress never goes back
      // Only a rise counts as a step, so frames that repeat a value are allowed but do not help
      // reach the five required below.
      if (p > last) ++progressSteps;
      last = p;
      if (f.contains("screen") && f["loading.state"] == "loading") sawLobbyWhileLoading = true;
    }
    // Overwritten on every line, so after the loop it speaks for the last frame alone. The
    // contains check must come before the index, since a frame may have no screen entry.
    lobbyAtTheEnd = !f.contains("loading.progress") && f.contains("screen") && f["screen"][0] == "lobby";
  }
  EXPECT_GE(progressSteps, 5) << "the progress climbs frame by frame, not in one jump";
  // Also catches a trace with no progress in it at all, where this would still be 0.
  EXPECT_DOUBLE_EQ(last, 1.0);
  EXPECT_FALSE(sawLobbyWhileLoading) << "the game scene stays inactive while it loads";
  EXPECT_TRUE(lobbyAtTheEnd) << "the touch during loading lets the start scene go once the lobby is in";
}

// Compares two records of the same race: the JSON line the autoplayer prints and the score kept in
// the data dir, read back here by a second LocalGameServices.
TEST(Runner, AnAutoplayedRaceFromTheStartSceneLandsOnTheLeaderboard) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  auto r = RunDriftline("--headless --autoplay --runs 1 --seed 5 --data-dir " + dir.string());
  ASSERT_EQ(r.status, 0) << r.output;
  const auto at = r.output.find("{\"race\":1");
  ASSERT_NE(at, std::string::npos) << r.output;
  // Cuts the one JSON line out of output that may hold other text. If no newline follows, the huge
  // length is clamped by substr and the rest of the output is taken.
  const auto race = nlohmann::json::parse(r.output.substr(at, r.output.find('\n', at) - at));
  // The data path is shared by the whole test process. It points at the run's dir for as long as
  // the services are made and asked, and is put back before the ASSERT below, which could leave
  // the test early.
  const std::string old = Paths::DataDir();
  Paths::SetDataDir(dir.string());
  LocalGameServices services;
  const auto top = services.TopScores("CgkI-driftline-ranking", 10);
  Paths::SetDataDir(old);
  ASSERT_EQ(top.size(), 1u) << r.output;
  // The board keeps whole metres with the fraction cut off, not rounded: 1234.9 m is a score of
  // 1234.
  EXPECT_EQ(top[0].score, static_cast<int64_t>(race["distance_m"].get<double>()));
}

// The pause at 4 s must end a session and the resume at 4.5 s start one; neither the launch nor
// the quit at 5 s may add a session entry of its own.
TEST(Runner, TheAttributionFileHoldsTheLaunchEventAndThePausesSessions) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  WriteFile(dir / "pause.json", R"([{"at": 4, "pause": true}, {"at": 4.5, "pause": false}, {"at": 5, "quit": true}])");
  auto r = RunDriftline("--headless --seconds 10 --data-dir " + dir.string() + " --scenario " +
                        (dir / "pause.json").string());
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::string> seen;
  // Both files are read into one list, so the expected order is that of the first file's lines,
  // then the queue's. Which file holds an entry is not checked.
  for (const char* path : {"attribution.jsonl", "attribution-queue.jsonl"})
    for (const auto& line : ReadLines(dir / path)) {
      auto e = nlohmann::json::parse(line);
      // An entry is either an event, kept by its name, or a session mark, prefixed here so the two
      // kinds cannot be confused.
      seen.push_back(e.contains("event") ? e["event"].get<std::string>() : "session " + e["session"].get<std::string>());
    }
  EXPECT_EQ(seen, (std::vector<std::string>{"start android", "session end", "session start"}));
}

TEST(Runner, BadInputIsOneLineAndStatusTwo) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  WriteFile(dir / "bad.json", R"([{"at": 1, "jump": true}])");
  WriteFile(dir / "broken.json", R"([{"at": 1, "click": )");
  const std::string dd = " --data-dir " + dir.string();
  // Besides malformed values, these cover values that parse but are out of range (a seed beyond 32
  // bits, a step of 1e-300), options that need a partner (--car without --level, --patience
  // without --autoplay), and pairs that exclude each other, such as --replay with --autoplay. The
  // file missing.json is deliberately never written, and --settings is given a directory.
  const std::string cases[] = {
      "--frames x", "--dt 0", "--bogus", "--scene NoSuchScene", "--scenario " + (dir / "bad.json").string(),
      "--scenario " + (dir / "broken.json").string(), "--scenario " + (dir / "missing.json").string(),
      "--seed 99999999999", "--trace-every 0", "--dt 1e-300", "--log-level ''", "--autoplay --sandbox race",
      "--settings " + dir.string(), "--autoplay --patience later", "--patience wait", "--autoplay --car 2",
      "--autoplay --car 0 --level 1", "--verify", "--replay", "--replay x.json --autoplay", "--replay x.json --seconds 3",
      "--replay x.json --scenario " + (dir / "bad.json").string(),
  };
  for (const auto& c : cases) {
    // The bad option goes last, after arguments that are valid by themselves, so status 2 can be
    // put down to it.
    auto r = RunDriftline("--headless --frames 1" + dd + " " + c);
    EXPECT_EQ(r.status, 2) << c << "\n" << r.output;
    EXPECT_NE(r.output.find("driftline: "), std::string::npos) << c;
  }
}

// A bad value names its option and what the option takes, also when the
// value is missing and the next option would have been read as one.
TEST(Runner, AnOptionsErrorNamesTheOptionAndWhatItTakes) {
  // The newline ending the second case matters: with nothing after --frames the message must stop
  // there, without a "not ..." part. The last case names a path under /dev/null, which is no
  // directory, so the dir cannot be made.
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--frames --data-dir /nowhere", "--frames takes a whole number >= 0, not the option \"--data-dir\""},
      {"--frames", "--frames takes a whole number >= 0\n"},
      {"--autopilot robot", "--autopilot takes nothing or \"human\", not \"robot\""},
      {"--patience later", "--patience takes stop, wait, ads or buy, not \"later\""},
      {"--bogus", "unknown option \"--bogus\""},
      {"--headless --frames 1 --data-dir /dev/null/progress", "--data-dir /dev/null/progress cannot be used: "},
  };
  for (const auto& c : cases) {
    auto r = RunDriftline(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.output.find(std::string("driftline: ") + c.says), std::string::npos) << c.args << "\n" << r.output;
  }
  auto help = RunDriftline("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* control : {"Controls:", "mouse", "Left/Right", "Escape", "gamepad", "--data-dir DIR"})
    EXPECT_NE(help.output.find(control), std::string::npos) << control;
}

// With no display at all the game draws off screen, and stderr holds its
// own line about that, no library's.
TEST(Runner, WithNoDisplayStderrHoldsOnlyTheGamesOwnLine) {
  const TempDir scratch;
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"}) {
    // The value is copied into a string before unsetenv, which may invalidate the pointer. A
    // variable that was not set is not saved, and so stays unset after the restore.
    if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
    ::unsetenv(name);
  }
  // Drawing off screen loads a GL driver that keeps (and partly unloads)
  // allocations of its own at exit, as in the display tests: under the
  // sanitizers the leak check would add its report to the output read here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Copied because setenv may invalidate the pointer; after that, asan serves only to tell a
  // variable that was unset from one that was empty. Options already present are kept, with the
  // new one appended after a colon.
  const std::string asanWas = asan ? asan : "";
  ::setenv("ASAN_OPTIONS", (asanWas.empty() ? std::string("detect_leaks=0") : asanWas + ":detect_leaks=0").c_str(), 1);
  auto r = RunDriftline("--frames 2 --data-dir " + scratch.path().string());
  if (asan) ::setenv("ASAN_OPTIONS", asanWas.c_str(), 1);
  else ::unsetenv("ASAN_OPTIONS");
  // Restored before the expectations, so that later tests in this process find their display again
  // whatever the outcome.
  for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "[warn] no display found: drawing off screen (screenshots still work)\n");
}

// A settings file's mistakes are each one warning naming the key: a key
// nothing reads, a value moved into its range, a frame cap that is no choice.
TEST(Runner, ASettingsFileSaysOnceOfAnUnknownKeyAndOfEachValueItMoved) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  WriteFile(dir / "s.json", R"({"bogus_key": 1, "window_width_px": 540, "music_level_percent": 150,
                                "frame_cap_fps": 45, "pad_dead_zone_of_travel": 3})");
  // The data dir is a subdirectory, apart from the settings file under test.
  auto r = RunDriftline("--headless --scene D --frames 30 --data-dir " + (dir / "data").string() + " --settings " +
                        (dir / "s.json").string());
  ASSERT_EQ(r.status, 0) << r.output;
  // Counts occurrences in the whole output, so that 1 rules out both a missing warning and one
  // repeated on later frames.
  auto count = [&](const std::string& s) {
    size_t n = 0;
    for (size_t at = r.output.find(s); at != std::string::npos; at = r.output.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("unknown key \"bogus_key\""), 1u) << r.output;
  EXPECT_EQ(count("window_width_px"), 0u) << "a setting the shipped file leaves out is still known";
  EXPECT_EQ(count("setting \"music_level_percent\" is 150; using 100"), 1u) << r.output;
  EXPECT_EQ(count("setting \"frame_cap_fps\" is 45, not one of 30, 60, 120, 0; using 60"), 1u) << r.output;
  EXPECT_EQ(count("setting \"pad_dead_zone_of_travel\" is 3; using 0.95"), 1u) << r.output;
}

}  // namespace
}  // namespace dl::test

#include "engine/core/Settings.h"
#include "engine/services/PrefsStore.h"
#include "game/progress/SaveLoadScript.h"

namespace dl::test {
namespace {

// Looks at the store from both sides once the child has exited: the raw bytes must not show the
// names, and the store opened with the right pass phrase must give the value.
TEST(Runner, AFirstStartStoresCarOneAtLevelOneEncrypted) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  auto r = RunDriftline("--headless --scene D --frames 5 --data-dir " + dir.string());
  ASSERT_EQ(r.status, 0) << r.output;
  // Nothing readable in the file: neither the key nor its value.
  std::ifstream in(dir / "prefs.sqlite", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty or missing file would pass the searches below without proving anything.
  ASSERT_FALSE(bytes.empty());
  // "CarLV" is the common start of the per-car keys, so it would also find "CarLV1", the key read
  // back below.
  for (const char* encrypted : {"CarLV", "MyCarID", "RedCube", "BlueCube"})
    EXPECT_EQ(bytes.find(encrypted), std::string::npos) << encrypted;
  // Read back through the store with the shipped pass phrase.
  std::string error;
  // The child loaded its settings in its own process; they must be loaded here too before the pass
  // phrase can be fetched.
  ASSERT_TRUE(Settings::Load(std::string(DL_TEST_SOURCE_DIR) + "/assets/settings.json", "", error)) << error;
  ASSERT_TRUE(PrefsStore::Open(dir.string()));
  const auto secret = SaveLoadScript::MakeSecret(Settings::GetString("prefs_passphrase"));
  // The fallback is 0, so a 1 has to come from the stored value.
  EXPECT_EQ(SaveLoadScript::GetInt("CarLV1", 0, secret), 1);
  PrefsStore::Close();
}

}  // namespace
}  // namespace dl::test

namespace dl::test {
namespace {

// No secret of the settings (the store's pass phrase, any ad or service key)
// reaches the log, at the most talkative level, on screen or in the file;
// nor when the store is refused for another pass phrase.
TEST(Runner, SecretsNeverReachTheLog) {
  std::ifstream in(std::string(DL_TEST_SOURCE_DIR) + "/assets/settings.json");
  const nlohmann::json settings = nlohmann::json::parse(in);
  std::vector<std::string> secrets;
  for (const auto& [key, value] : settings.items()) {
    const bool secretName = key.find("key") != std::string::npos || key.find("secret") != std::string::npos ||
                            key.find("pass") != std::string::npos || key.find("token") != std::string::npos;
    // Short values are left out: a few letters could turn up in a log by chance, and an empty
    // string is found in any text.
    if (secretName && value.is_string() && value.get<std::string>().size() >= 8) secrets.push_back(value);
  }
  ASSERT_FALSE(secrets.empty()) << "the pass phrase at least is a secret";
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  WriteFile(dir / "other.json", R"({"prefs_passphrase": "Another pass phrase, also fifty-three characters long"})");
  // The order matters: the first run creates the store under the shipped pass phrase, and the
  // second opens the same dir with another, which brings about the refusal.
  const std::string runs[] = {
      "--headless --autoplay --runs 1 --seconds 120 --log-level debug --data-dir " + dir.string(),
      "--headless --frames 30 --log-level debug --data-dir " + dir.string() + " --settings " +
          (dir / "other.json").string(),
  };
  for (const std::string& run : runs) {
    auto r = RunDriftline(run);
    // Read after each run, so the check holds for that run's log before the next one starts.
    std::ifstream logFile(dir / "driftline.log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), {});
    ASSERT_FALSE(log.empty());
    for (const std::string& s : secrets) {
      // A failure reports the command line and the position found, not the secret itself.
      EXPECT_EQ(r.output.find(s), std::string::npos) << run;
      EXPECT_EQ(log.find(s), std::string::npos) << run;
    }
  }
}

}  // namespace
}  // namespace dl::test
