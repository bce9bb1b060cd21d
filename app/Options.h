// The command line of the driftline executable.
#pragma once

#include <optional>
#include <string>

namespace dl {

struct Options {
  bool headless = false;
  float dt = 1.0f / 60.0f;            // headless fixed step, unscaled seconds
  std::optional<long long> frames;    // end after this many frames
  std::optional<double> seconds;      // end after this much unscaled time
  std::string scene = "Start";       // the race sandbox starts in "D" unless told
  bool sceneGiven = false;
  std::string dataDir;                // empty: the default
  std::optional<int> seed;
  std::string scenario;
  std::string trace;
  int traceEvery = 1;
  std::string settings;
  std::string webviewScript;          // navigation script of the desktop web view
  std::string screenshot;
  std::string sandbox;                // "race"
  bool autopilot = false;
  bool humanDriver = false;           // --autopilot human
  bool autoplay = false;
  int runs = 1;
  int monkey = 0;  // actions of the monkey; 0: no monkey
  bool runsGiven = false;
  bool checkAssets = false;
  bool checkRoads = false;
  std::string patience;               // --patience: the autoplay's, when out of blue cubes
  int car = 0;                        // --car: the autoplay's car (0: the one in use)
  int level = 0;                      // --level: that car's level
  std::string logLevel;
  std::string replay;                 // --replay FILE: play a race's replay back
  bool verify = false;                // --verify: re-simulate it and compare
  bool help = false;
  bool version = false;
};

// Parses argv; false with `error` set (one line naming the option and what
// it takes). One table of options drives both this and the help text.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
// --help: the controls, then every option with its value and what it does.
std::string UsageText();

}  // namespace dl
