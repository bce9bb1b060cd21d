// The exit statuses of the driftline executable, one set for everything that
// ends a run: the runner (app/main.cpp), the loading screen, the tables'
// reader, the content and road checks, the monkey and the replay checker.
// --help and docs/cli.md name the same numbers.
#pragma once

namespace dl {

enum ExitStatus : int {
  kExitOk = 0,
  kExitFailed = 1,             // anything else: no window or GL context, no screenshot, a monkey's broken invariant
  kExitBadArgument = 2,        // a bad option, unknown scene, malformed scenario or settings override, unusable --data-dir
  kExitBadContent = 3,         // broken content: a table, asset, scene, road, the shipped settings, the pass phrase
  kExitReplayDiffers = 4,      // --replay --verify: the race came out otherwise
  kExitReplayUnreadable = 5,   // --replay: an unreadable or damaged file
  kExitReplayOtherBuild = 6,   // --replay: a replay of another version of the game or other content
  kExitDataDirTaken = 7,       // another copy of the game runs on the same data dir
  kExitReplayBreaksRules = 8,  // --replay --verify: a replay that breaks the game's rules (car, level, continues)
};

}  // namespace dl
