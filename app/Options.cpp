#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace dl {
namespace {

constexpr double kMinDt = 1e-4;  // seconds

bool ToDouble(const char* s, double& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtod(s, &end);
  return errno == 0 && end != s && *end == '\0' && std::isfinite(out);
}

bool ToLong(const char* s, long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(s, &end, 10);
  return errno == 0 && end != s && *end == '\0';
}

}  // namespace

const char* UsageText() {
  return "usage: driftline [options]\n"
         "  --headless            run without a window or sound, at a fixed step\n"
         "  --dt S                headless step in seconds, 0.0001 to 1 (default 1/60)\n"
         "  --frames N            stop after N frames\n"
         "  --seconds S           stop after S seconds of unscaled time\n"
         "  --scene NAME          first scene (default Start; the race sandbox: D)\n"
         "  --data-dir DIR        where progress and the log live\n"
         "  --seed N              seed the random generator\n"
         "  --scenario FILE       play a JSON list of timed input steps\n"
         "  --trace FILE          write one JSON line of read-outs per frame\n"
         "  --trace-every N       trace every Nth frame (default 1)\n"
         "  --settings FILE       settings overriding assets/settings.json\n"
         "  --webview-script FILE the pages the desktop web view plays (JSON steps)\n"
         "  --screenshot FILE     write the last frame as PNG (windowed)\n"
         "  --sandbox race        start a race at once, again after each end\n"
         "  --autopilot [human]   a bot drives the sandbox race (human: one that holds through bends)\n"
         "  --autoplay            a bot plays whole games from the lobby\n"
         "  --runs N              paid races for --autoplay (default 1); with --sandbox race: N timed\n"
         "                        races, then a JSON summary of the driver's races\n"
         "  --patience P          out of blue cubes, --autoplay stops (stop, the default), waits for\n"
         "                        the refill (wait), watches the advert offers (ads) or buys blue\n"
         "                        cubes with red ones when a race pays more than they cost, else\n"
         "                        waits (buy); patient, it drives every race to its end\n"
         "  --car ID --level L    --autoplay races car ID at level L (bought and raised first)\n"
         "  --monkey N            random presses, clicks, back keys, pauses and clock jumps,\n"
         "                        N of them (seeded by --seed), checking the game holds\n"
         "  --check-assets        verify every template, scene and table; exit 3 on a fault\n"
         "  --check-roads         drive every segment and joint of the road sets; exit 3 naming\n"
         "                        each with no line or too little room to the road's edge\n"
         "  --log-level L         debug, info, warn, error or off (stderr; default warn)\n"
         "  --version             print the version and exit\n"
         "  --replay FILE         play a race's replay back (saved under the data dir's replays/)\n"
         "  --verify              with --replay: re-simulate the race and compare distance, drift,\n"
         "                        coins and reward; exit 0 when identical, 4 naming the first that\n"
         "                        differs, 5 for an unreadable or damaged file, 6 for a replay of\n"
         "                        another version of the game or other content\n";
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char*& v) -> bool {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--headless") o.headless = true;
    else if (a == "--autopilot") {
      o.autopilot = true;
      if (i + 1 < argc && std::string(argv[i + 1]) == "human") {
        o.humanDriver = true;
        ++i;
      }
    }
    else if (a == "--autoplay") o.autoplay = true;
    else if (a == "--check-assets") o.checkAssets = true;
    else if (a == "--check-roads") o.checkRoads = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--verify") o.verify = true;
    else if (a == "--replay") {
      if (!value(v)) return false;
      o.replay = v;
      if (o.replay.empty()) {
        error = "--replay needs a replay file";
        return false;
      }
    }
    else if (a == "--version") o.version = true;
    else if (a == "--dt") {
      double d;
      if (!value(v)) return false;
      // Below a tenth of a millisecond a run would take forever to get anywhere
      // (and 1e-300 becomes 0 as a float).
      if (!ToDouble(v, d) || d < kMinDt || d > 1) {
        error = "--dt takes seconds in [0.0001, 1], not \"" + std::string(v) + "\"";
        return false;
      }
      o.dt = static_cast<float>(d);
    } else if (a == "--frames") {
      long long n;
      if (!value(v)) return false;
      if (!ToLong(v, n) || n < 0) {
        error = "--frames takes a whole number >= 0, not \"" + std::string(v) + "\"";
        return false;
      }
      o.frames = n;
    } else if (a == "--seconds") {
      double d;
      if (!value(v)) return false;
      if (!ToDouble(v, d) || d < 0) {
        error = "--seconds takes a number >= 0, not \"" + std::string(v) + "\"";
        return false;
      }
      o.seconds = d;
    } else if (a == "--scene") {
      if (!value(v)) return false;
      o.scene = v;
      o.sceneGiven = true;
      if (o.scene.empty() || o.scene.find('/') != std::string::npos || o.scene.find("..") != std::string::npos) {
        error = "--scene takes a scene name, not \"" + o.scene + "\"";
        return false;
      }
    } else if (a == "--webview-script") {
      if (!value(v)) return false;
      o.webviewScript = v;
    } else if (a == "--data-dir") {
      if (!value(v)) return false;
      o.dataDir = v;
      if (o.dataDir.empty()) {
        error = "--data-dir needs a directory";
        return false;
      }
    } else if (a == "--seed") {
      long long n;
      if (!value(v)) return false;
      if (!ToLong(v, n) || n < INT32_MIN || n > INT32_MAX) {
        error = "--seed takes a 32-bit whole number, not \"" + std::string(v) + "\"";
        return false;
      }
      o.seed = static_cast<int>(n);
    } else if (a == "--scenario") {
      if (!value(v)) return false;
      o.scenario = v;
    } else if (a == "--trace") {
      if (!value(v)) return false;
      o.trace = v;
    } else if (a == "--trace-every") {
      long long n;
      if (!value(v)) return false;
      if (!ToLong(v, n) || n < 1 || n > 1000000) {
        error = "--trace-every takes a whole number >= 1, not \"" + std::string(v) + "\"";
        return false;
      }
      o.traceEvery = static_cast<int>(n);
    } else if (a == "--settings") {
      if (!value(v)) return false;
      o.settings = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      o.screenshot = v;
    } else if (a == "--sandbox") {
      if (!value(v)) return false;
      o.sandbox = v;
      if (o.sandbox != "race") {
        error = "--sandbox takes \"race\", not \"" + o.sandbox + "\"";
        return false;
      }
    } else if (a == "--runs") {
      long long n;
      if (!value(v)) return false;
      if (!ToLong(v, n) || n < 1 || n > 1000000) {
        error = "--runs takes a whole number >= 1, not \"" + std::string(v) + "\"";
        return false;
      }
      o.runs = static_cast<int>(n);
      o.runsGiven = true;
    } else if (a == "--monkey") {
      long long n;
      if (!value(v)) return false;
      if (!ToLong(v, n) || n < 1 || n > 100000000) {
        error = "--monkey takes a number of actions >= 1, not \"" + std::string(v) + "\"";
        return false;
      }
      o.monkey = static_cast<int>(n);
    } else if (a == "--patience") {
      if (!value(v)) return false;
      o.patience = v;
      if (o.patience != "stop" && o.patience != "wait" && o.patience != "ads" && o.patience != "buy") {
        error = "--patience takes stop, wait, ads or buy, not \"" + o.patience + "\"";
        return false;
      }
    } else if (a == "--car" || a == "--level") {
      long long n;
      if (!value(v)) return false;
      if (!ToLong(v, n) || n < 1 || n > 1000) {
        error = a + " takes a whole number from 1 to 1000, not \"" + std::string(v) + "\"";
        return false;
      }
      (a == "--car" ? o.car : o.level) = static_cast<int>(n);
    } else if (a == "--log-level") {
      if (!value(v)) return false;
      o.logLevel = v;
      LogLevel level;
      if (!Log::ParseLevel(o.logLevel, level)) {
        error = "--log-level takes debug, info, warn, error or off, not \"" + o.logLevel + "\"";
        return false;
      }
    } else {
      error = "unknown argument \"" + a + "\" (see --help)";
      return false;
    }
  }
  if (o.monkey > 0 && (o.autoplay || !o.sandbox.empty())) {
    error = "--monkey plays on its own: drop --autoplay and --sandbox";
    return false;
  }
  if (o.autoplay && !o.sandbox.empty()) {
    error = "--autoplay plays from the lobby and --sandbox races at once: choose one";
    return false;
  }
  if (o.verify && o.replay.empty()) {
    error = "--verify checks a replay: add --replay FILE";
    return false;
  }
  if (!o.replay.empty() && (o.autoplay || !o.sandbox.empty() || o.monkey > 0 || !o.scenario.empty() || o.sceneGiven)) {
    error = "--replay plays the recorded race alone: drop --autoplay, --sandbox, --monkey, --scenario and --scene";
    return false;
  }
  if (!o.replay.empty() && o.seconds) {
    // The replay sets the clock to the race's own, so a limit in seconds means nothing.
    error = "--replay runs on the race's clock: limit it with --frames, not --seconds";
    return false;
  }
  if (!o.replay.empty()) o.scene = "D";
  if ((!o.patience.empty() || o.car || o.level) && !o.autoplay) {
    error = "--patience, --car and --level belong to --autoplay";
    return false;
  }
  if ((o.car == 0) != (o.level == 0)) {
    error = "--car and --level go together";
    return false;
  }
  if (!o.sceneGiven && !o.sandbox.empty()) o.scene = "D";
  if (o.autopilot && o.sandbox.empty()) {
    error = "--autopilot drives the race sandbox: add --sandbox race";
    return false;
  }
  return true;
}

}  // namespace dl
