// driftline: the game, its headless runner, and its developer modes.
// Exit status: 0 on a normal end, 2 for a bad argument, unknown scene or
// malformed scenario, 3 for broken content (a table or asset), 1 otherwise.
#include <cstdio>
#include <string>

#include "Options.h"
#include "platform/Application.h"
#include "platform/AudioDevice.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Scenario.h"
#include "platform/SceneManager.h"
#include "platform/Settings.h"
#include "platform/Time.h"
#include "platform/Trace.h"
#include "platform/World.h"

namespace {

int Fail(int status, const std::string& line) {
  std::fprintf(stderr, "driftline: %s\n", line.c_str());
  return status;
}

}  // namespace

// Runs the world until the frame or time limit, a quit step or a fatal error.
int RunGame(const dl::Options& opt, dl::Scenario& scenario) {
  using namespace dl;
  std::string error;
  World world;
  SceneManager scenes(world);
  world.AddSystem(&AudioDevice::FrameSystem());
  if (SceneManager::Exists(opt.scene)) {
    if (!scenes.LoadScene(opt.scene, LoadSceneMode::Single, &error)) return Fail(3, error);
  } else if (!opt.sceneGiven) {
    world.CreateScene(opt.scene);  // no content yet: an empty world
  } else {
    return Fail(2, "unknown scene \"" + opt.scene + "\"");
  }

  Trace trace;
  if (!opt.trace.empty() && !trace.Open(opt.trace, opt.traceEvery, error)) return Fail(2, error);

  long long frames = 0;
  while (!Application::quitRequested() && !Input::QuitRequested()) {
    if (opt.frames && frames >= *opt.frames) break;
    if (opt.seconds && Time::unscaledTime() >= *opt.seconds - 1e-9) break;
    scenario.PlayDue(Time::unscaledTime());
    if (Application::quitRequested()) break;
    world.Tick(opt.dt);
    ++frames;
    trace.Frame(Time::frameCount(), Time::unscaledTime(), Time::timeScale());
  }
  trace.Close();
  return Application::exitStatus();
}

int main(int argc, char** argv) {
  using namespace dl;
  Options opt;
  std::string error;
  if (!ParseOptions(argc, argv, opt, error)) return Fail(2, error);
  if (opt.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (!opt.logLevel.empty()) {
    LogLevel level;
    if (!Log::ParseLevel(opt.logLevel, level)) return Fail(2, "--log-level takes debug, info, warn, error or off");
    Log::SetStderrLevel(level);
  }

  if (!Settings::Load(Paths::AssetDir() + "/settings.json", opt.settings, error)) {
    // A missing override is the caller's mistake; broken shipped settings are broken content.
    return Fail(opt.settings.empty() ? 3 : 2, "settings: " + error);
  }

  Paths::SetDataDir(opt.dataDir.empty() ? Paths::DefaultDataDir() : opt.dataDir);
  if (!Paths::EnsureDir(Paths::DataDir())) return Fail(1, "cannot use the data dir " + Paths::DataDir());
  Log::OpenFile(Paths::DataDir() + "/driftline.log");

  const int seed = opt.seed.value_or(0);
  Random::SetRunSalt(static_cast<uint32_t>(seed));
  Random::InitState(seed);

  Scenario scenario;
  if (!opt.scenario.empty() && !scenario.Load(opt.scenario, error)) return Fail(2, error);

  Application::SetHeadless(true);
  if (!opt.headless) Log::Warn("no window backend in this build; running headless");

  AudioDevice::Init(Application::headless());
  const int status = RunGame(opt, scenario);
  Log::Close();
  AudioDevice::Shutdown();
  return status;
}
