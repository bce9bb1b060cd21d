/*
 * Turns the command line into an Options value by way of one table, whose rows hold an option's
 * spelling, its texts and a function that checks and stores its value. ParseOptions walks argv,
 * finds the row for each argument, decides whether the next argument is its value, and hands that
 * to the row. Combinations are judged by CheckTogether after the whole line is read, so the order
 * of the options does not matter to it. The first problem stops the parse with a one-line message,
 * and the Options may by then be partly filled. UsageText prints its option list from the same
 * table.
 */
#include "Options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/core/Log.h"

namespace dl {
namespace {

// The smallest step --dt accepts. The row's message and help text spell 0.0001 out by hand, so
// change all three together.
constexpr double kMinDt = 1e-4;  // seconds

// Takes the string as a number only if all of it is one: `end` must have moved (not so for "") and
// must stand at the terminator (not so for "1.5x"). errno is cleared first because strtod sets it
// on a range error and leaves it alone on success. "inf" and "nan" parse without an error, hence
// isfinite. `out` is written even when the result is false.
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

// A whole number in [lo, hi] into `out`.
template <class T>
bool WholeIn(const char* v, long long lo, long long hi, T& out) {
  long long n;
  // The range is tested while the number is still a long long, before it is narrowed. With --runs,
  // 4294967297 is refused against 1000000; cast to a 32-bit int first, it would have become 1. The
  // caller must pass bounds that fit T. On failure `out` keeps its old value.
  if (!ToLong(v, n) || n < lo || n > hi) return false;
  out = static_cast<T>(n);
  return true;
}

bool NotEmpty(const char* v, std::string& out) {
  out = v;
  return !out.empty();
}

bool Any(const char* v, std::string& out) {
  out = v;
  return true;
}

// One option of the command line: its name, the value it takes (for --help
// and for messages), its help text (lines after the first indented by \n) and
// what it does. `apply` gets the value (null for a flag) and returns false
// when the value is not what the option takes.
struct OptionRow {
  const char* name;
  const char* arg;    // the value's name in --help ("N"); null for a flag
  const char* takes;  // what the value must be, for messages ("a whole number >= 0")
  const char* help;
  bool (*apply)(Options& o, const char* v);
  bool optionalArg = false;  // the value may be left out (--autopilot [human])
};

// clang-format off
constexpr OptionRow kOptions[] = {
    {"--headless", nullptr, nullptr, "run without a window or sound, at a fixed step",
     [](Options& o, const char*) { return o.headless = true; }},
    {"--dt", "S", "seconds in [0.0001, 1]", "headless step in seconds, 0.0001 to 1 (default 1/60)",
     [](Options& o, const char* v) {
       // Below a tenth of a millisecond a run would take forever to get anywhere
       // (and 1e-300 becomes 0 as a float).
       double d;
       if (!ToDouble(v, d) || d < kMinDt || d > 1) return false;
       o.dt = static_cast<float>(d);
       return true;
     }},
    {"--frames", "N", "a whole number >= 0", "stop after N frames",
     [](Options& o, const char* v) {
       // Read into a plain long long first, because o.frames is an optional and must stay unset
       // unless the option is given. A given 0 is a real limit: RunGame then stops before its
       // first frame.
       long long n;
       if (!WholeIn(v, 0, INT64_MAX, n)) return false;
       o.frames = n;
       return true;
     }},
    {"--seconds", "S", "a number of seconds >= 0", "stop after S seconds of unscaled time",
     [](Options& o, const char* v) {
       double d;
       if (!ToDouble(v, d) || d < 0) return false;
       o.seconds = d;
       return true;
     }},
    {"--scene", "NAME", "a scene name", "first scene (default Start; the race sandbox: D)",
     [](Options& o, const char* v) {
       o.scene = v;
       // Remembers that the name came from the user, even if it is the default "Start".
       // CheckTogether needs this to know when it may put "D" in its place.
       o.sceneGiven = true;
       // A name with a slash or ".." is refused, so it cannot spell a path into another directory.
       return !o.scene.empty() && o.scene.find('/') == std::string::npos && o.scene.find("..") == std::string::npos;
     }},
    {"--data-dir", "DIR", "a directory", "where progress and the log live",
     [](Options& o, const char* v) { return NotEmpty(v, o.dataDir); }},
    {"--seed", "N", "a 32-bit whole number", "seed the random generator",
     [](Options& o, const char* v) {
       // Goes through an int so that o.seed stays unset without the option: main then falls back
       // to 0, but the monkey to 1.
       int n;
       if (!WholeIn(v, INT32_MIN, INT32_MAX, n)) return false;
       o.seed = n;
       return true;
     }},
    {"--scenario", "FILE", "a scenario file", "play a JSON list of timed input steps",
     [](Options& o, const char* v) { return Any(v, o.scenario); }},
    {"--trace", "FILE", "a file to write", "write one JSON line of read-outs per frame",
     [](Options& o, const char* v) { return Any(v, o.trace); }},
    {"--trace-every", "N", "a whole number >= 1", "trace every Nth frame (default 1)",
     [](Options& o, const char* v) { return WholeIn(v, 1, 1000000, o.traceEvery); }},
    {"--settings", "FILE", "a settings file", "settings overriding assets/settings.json",
     [](Options& o, const char* v) { return Any(v, o.settings); }},
    {"--webview-script", "FILE", "a script file", "the pages the desktop web view plays (JSON steps)",
     [](Options& o, const char* v) { return Any(v, o.webviewScript); }},
    {"--screenshot", "FILE", "a PNG file to write", "write the last frame as PNG (windowed)",
     [](Options& o, const char* v) { return Any(v, o.screenshot); }},
    {"--sandbox", "race", "\"race\"", "start a race at once, again after each end",
     [](Options& o, const char* v) {
       o.sandbox = v;
       return o.sandbox == "race";
     }},
    {"--autopilot", "[human]", "nothing or \"human\"",
     "a bot drives the sandbox race (human: one that holds through bends;\nwith --autoplay, human steers its paid races)",
     [](Options& o, const char* v) {
       o.autopilot = true;
       // A bare --autopilot arrives as null and means the ordinary bot. Any word sets this, and
       // the next line then refuses all but "human"; its null test must come before strcmp.
       o.humanDriver = v != nullptr;
       return !v || std::strcmp(v, "human") == 0;
     }, true},
    {"--autoplay", nullptr, nullptr, "a bot plays whole games from the lobby",
     [](Options& o, const char*) { return o.autoplay = true; }},
    {"--runs", "N", "a whole number >= 1",
     "paid races for --autoplay (default 1); with --sandbox race: N timed\n"
     "races, then a JSON summary of the driver's races",
     [](Options& o, const char* v) { return o.runsGiven = WholeIn(v, 1, 1000000, o.runs); }},
    {"--patience", "P", "stop, wait, ads or buy",
     "out of blue cubes, --autoplay stops (stop, the default), waits for\n"
     "the refill (wait), watches the advert offers (ads) or buys blue\n"
     "cubes with red ones when a race pays more than they cost, else\n"
     "waits (buy); patient, it drives every race to its end",
     [](Options& o, const char* v) {
       // Stays empty when the option is absent, so CheckTogether can tell a typed "stop" from the
       // default.
       o.patience = v;
       return o.patience == "stop" || o.patience == "wait" || o.patience == "ads" || o.patience == "buy";
     }},
    {"--car", "ID", "a whole number from 1 to 1000", "--autoplay races car ID (with --level; bought first)",
     [](Options& o, const char* v) { return WholeIn(v, 1, 1000, o.car); }},
    {"--level", "L", "a whole number from 1 to 1000", "--autoplay raises that car to level L first",
     [](Options& o, const char* v) { return WholeIn(v, 1, 1000, o.level); }},
    {"--monkey", "N", "a number of actions >= 1",
     "random presses, clicks, back keys, pauses and clock jumps,\n"
     "N of them (seeded by --seed), checking the game holds",
     [](Options& o, const char* v) { return WholeIn(v, 1, 100000000, o.monkey); }},
    {"--check-assets", nullptr, nullptr, "verify every template, scene and table; exit 3 on a fault",
     [](Options& o, const char*) { return o.checkAssets = true; }},
    {"--check-roads", nullptr, nullptr,
     "drive every segment and joint of the road sets; exit 3 naming\n"
     "each with no line or too little room to the road's edge",
     [](Options& o, const char*) { return o.checkRoads = true; }},
    {"--log-level", "L", "debug, info, warn, error or off", "debug, info, warn, error or off (stderr; default warn)",
     [](Options& o, const char* v) {
       // Needed just to test the word; the text is what gets stored, and main parses it again when
       // it sets the log levels.
       LogLevel level;
       o.logLevel = v;
       return Log::ParseLevel(o.logLevel, level);
     }},
    {"--replay", "FILE", "a replay file", "play a race's replay back (saved under the data dir's replays/)",
     [](Options& o, const char* v) { return NotEmpty(v, o.replay); }},
    {"--verify", nullptr, nullptr,
     "with --replay: re-simulate the race and compare distance, drift,\n"
     "coins and reward; exit 0 when identical, 4 naming the first that\n"
     "differs, 5 for an unreadable or damaged file, 6 for a replay of\n"
     "another version of the game or other content, 8 for one that\n"
     "breaks the game's rules (a car or level the tables lack, more\n"
     "than one continue, a continue where none was offered)",
     [](Options& o, const char*) { return o.verify = true; }},
    {"--version", nullptr, nullptr, "print the version and the content digest, and exit",
     [](Options& o, const char*) { return o.version = true; }},
    {"--help", nullptr, nullptr, "print this help and exit (also -h)",
     [](Options& o, const char*) { return o.help = true; }},
};
// clang-format on

const OptionRow* FindOption(std::string_view name) {
  if (name == "-h") name = "--help";
  // Names must match whole, so "--frame" and "--frames=5" are both unknown. The pointer returned
  // is into the constant table and stays valid.
  for (const OptionRow& r : kOptions)
    if (name == r.name) return &r;
  return nullptr;
}

// "--frames takes a whole number >= 0"
std::string Takes(const OptionRow& r) { return std::string(r.name) + " takes " + r.takes; }

// Two dashes mark an option, so "-5" still counts as a value and --seed -5 works. An empty string
// fails on its first character, before the second is looked at.
bool IsOptionLike(const char* s) { return s[0] == '-' && s[1] == '-'; }

// The combinations that make no sense, one line naming them; empty when fine.
std::string CheckTogether(Options& o) {
  if (o.monkey > 0 && (o.autoplay || !o.sandbox.empty())) return "--monkey plays on its own: drop --autoplay and --sandbox";
  if (o.autoplay && !o.sandbox.empty())
    return "--autoplay plays from the lobby and --sandbox races at once: choose one";
  if (o.verify && o.replay.empty()) return "--verify checks a replay: add --replay FILE";
  if (!o.replay.empty() && (o.autoplay || !o.sandbox.empty() || o.monkey > 0 || !o.scenario.empty() || o.sceneGiven))
    return "--replay plays the recorded race alone: drop --autoplay, --sandbox, --monkey, --scenario and --scene";
  // The replay sets the clock to the race's own, so a limit in seconds means nothing.
  if (!o.replay.empty() && o.seconds) return "--replay runs on the race's clock: limit it with --frames, not --seconds";
  // Overwrites just the default, since a scene given together with --replay was refused above.
  if (!o.replay.empty()) o.scene = "D";
  // 0 stands for "not given" in car and level, whose rows accept numbers from 1.
  if ((!o.patience.empty() || o.car || o.level) && !o.autoplay) return "--patience, --car and --level belong to --autoplay";
  if ((o.car == 0) != (o.level == 0)) return "--car and --level go together";
  if (!o.sceneGiven && !o.sandbox.empty()) o.scene = "D";
  // The bot needs the sandbox, or --autoplay with the human driver; a plain --autopilot beside
  // --autoplay is refused.
  if (o.autopilot && o.sandbox.empty() && !(o.autoplay && o.humanDriver))
    return "--autopilot drives the race sandbox (or, as --autopilot human, --autoplay's races): add --sandbox race";
  return {};
}

}  // namespace

std::string UsageText() {
  std::string out =
      "usage: driftline [options]\n"
      "With no options the game opens in a portrait window.\n"
      "\n"
      "Controls:\n"
      "  mouse                 the finger: hold the left or right half of the screen to\n"
      "                        turn (a hard turn drifts); a quick swipe down fires a full\n"
      "                        booster; click the buttons\n"
      "  Left/Right or A/D     hold a side; Down, S or Space fire the booster; P pauses\n"
      "  Escape                the back key: closes the top window, pauses a race, and in\n"
      "                        the lobby asks whether to quit\n"
      "  arrows and Enter      move the focus in menus and press; F11 toggles fullscreen\n"
      "  gamepad               left stick or d-pad steers, A or the right trigger boosts,\n"
      "                        B is back, Start pauses\n"
      "\n"
      "Options:\n";
  for (const OptionRow& r : kOptions) {
    std::string head = std::string("  ") + r.name;
    if (r.arg) head += std::string(" ") + r.arg;
    // Pads the option to 24 columns but leaves at least one space: "  --headless" is 12 characters
    // and gets 12 spaces, "  --webview-script FILE" is 23 and gets one. A longer one would push
    // its help text to the right.
    head.resize(std::max<size_t>(head.size() + 1, 24), ' ');
    out += head;
    for (const char* c = r.help; *c; ++c) {
      out += *c;
      // Indents continuation lines to the same column; keep this 24 equal to the one above.
      if (*c == '\n') out.append(24, ' ');
    }
    out += '\n';
  }
  return out;
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const OptionRow* r = FindOption(argv[i]);
    if (!r) {
      error = "unknown option \"" + std::string(argv[i]) + "\" (see --help)";
      return false;
    }
    const char* v = nullptr;
    if (r->arg) {
      const bool present = i + 1 < argc && !IsOptionLike(argv[i + 1]);
      // Moving `i` on consumes the value, so the loop does not look it up as an option.
      if (present) v = argv[++i];
      else if (!r->optionalArg) {
        // For "--frames --dt 0.1" the message names --dt as what stood in the value's place; at
        // the end of the line there is nothing to name.
        error = Takes(*r) + (i + 1 < argc ? ", not the option \"" + std::string(argv[i + 1]) + "\"" : "");
        return false;
      }
    }
    // The flags' functions all return true, so they never reach the message. A flag that could
    // fail would need a `takes` text, because Takes appends it and a null there is not allowed.
    if (!r->apply(o, v)) {
      error = Takes(*r) + ", not \"" + std::string(v ? v : "") + "\"";
      return false;
    }
  }
  // Assigned on success too, which clears old text in `error`: an empty message is what counts as
  // success.
  error = CheckTogether(o);
  return error.empty();
}

}  // namespace dl
