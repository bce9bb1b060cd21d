// driftline: the game, its headless runner, and its developer modes.
// Exit statuses: game/ExitStatus.h.
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unistd.h>

#include "Options.h"
#include "dev/DevComponents.h"
#include "dev/Scenario.h"
#include "dev/Trace.h"
#include "dev/bots/GameAutoplay.h"
#include "dev/bots/Monkey.h"
#include "dev/bots/RaceSandbox.h"
#include "dev/bots/StartTouch.h"
#include "dev/roads/RoadCheck.h"
#include "engine/ads/AdSim.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/DirLock.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/os/Application.h"
#include "engine/os/Display.h"
#include "engine/os/Input.h"
#include "engine/os/Window.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "engine/ui/InputSystem.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/UiFocus.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/UiSprites.h"
#include "game/ExitStatus.h"
#include "game/content/AssetCheck.h"
#include "game/flow/UIGamePanel.h"
#include "game/hud/UIInGame.h"
#include "game/settings/PlayerSettings.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayPlayer.h"
#include "game/windows/UIMainWin.h"

namespace {

int Fail(int status, const std::string& line) {
  std::fprintf(stderr, "driftline: %s\n", line.c_str());
  return status;
}

// Settings a --settings file may give that assets/settings.json leaves out:
// their defaults live in the code that reads them.
constexpr std::string_view kOverrideOnlySettings[] = {
    "window_width_px", "window_height_px", "window_gl_path", "window_pause_on_focus_loss",
    "java_class_path", "java_vm_library", "house_seed", "house_test_banner_id", "house_test_interstitial_id",
    "house_test_video_id", dl::PlayerSettings::kMusicLevelSetting, dl::PlayerSettings::kEffectsLevelSetting,
    dl::PlayerSettings::kFrameCapSetting, dl::PlayerSettings::kRenderScaleSetting,
    dl::PlayerSettings::kReducedMotionSetting, dl::PlayerSettings::kVsyncSetting,
    dl::PlayerSettings::kAntiAliasingSetting};

// Why `dir` cannot hold progress and the log (made if missing); empty when it can.
std::string DataDirProblem(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return ec.message();
  if (!std::filesystem::is_directory(dir, ec)) return "it is not a directory";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return {};
}

// The lobby is what the player sees: its window is up and the loading screen gone.
bool LobbyShown(const dl::World& world) {
  const dl::UIGamePanel* panel = dl::UIGamePanel::instance;
  return panel && panel->mainUI && panel->mainUI->isActiveAndEnabled() && !world.FindScene("Start");
}

// The menus: the lobby or a window over it, no race on and the loading screen gone.
bool InMenus(const dl::World& world) {
  const dl::UIGamePanel* panel = dl::UIGamePanel::instance;
  return panel && !(panel->inGameUI && panel->inGameUI->isActiveAndEnabled()) && !world.FindScene("Start");
}

}  // namespace

// Runs the world until the frame or time limit, a quit step or a fatal error.
int RunGame(const dl::Options& opt, dl::Scenario& scenario, dl::Replay* replay) {
  using namespace dl;
  std::string error;
  World world;
  InputSystem input(world);  // reads the input queue first in every frame
  SceneManager scenes(world);
  Physics physics(world);
  UiEvents uiEvents(world);  // pointer dispatch and the scenario's clicks
  UiFocus uiFocus(world);    // menus by d-pad or keys
  world.AddSystem(&AudioDevice::FrameSystem());

  // The window and the 3D picture, unless headless.
  Window window;
  std::unique_ptr<Renderer> renderer;
  UiRenderer ui;
  if (!opt.headless) {
    UiSprites::PaintAhead();  // while the window opens
    WindowConfig config;
    config.width = Settings::GetInt("window_width_px", config.width);
    config.height = Settings::GetInt("window_height_px", config.height);
    config.maxFps = Display::frameCap();
    config.glPath = Settings::GetString("window_gl_path", config.glPath);
    config.pauseOnFocusLoss = Settings::GetBool("window_pause_on_focus_loss", config.pauseOnFocusLoss);
    if (!window.Open(config)) return Application::exitStatus() ? Application::exitStatus() : kExitFailed;
    renderer = std::make_unique<Renderer>();
    world.AddSystem(renderer.get());
    (void)UiSprites::all();  // paint the sprite atlas before the first frame
    renderer->AddOverlay(&ui);
  }
  if (SceneManager::Exists(opt.scene)) {
    if (!scenes.LoadScene(opt.scene, LoadSceneMode::Single, &error)) return Fail(kExitBadContent, error);
  } else if (!opt.sceneGiven) {
    world.CreateScene(opt.scene);  // no content yet: an empty world
  } else {
    return Fail(kExitBadArgument, "unknown scene \"" + opt.scene + "\"");
  }

  if (opt.sandbox == "race")
    SetupRaceSandbox(world, opt.autopilot, opt.humanDriver, opt.runsGiven ? opt.runs : 0)->reportOnExit = true;
  if (opt.autoplay) {
    AutoplayPlan plan{opt.runs, Patience::Stop, opt.car, opt.level};
    if (!opt.patience.empty()) ParsePatience(opt.patience, plan.patience);
    if (world.FindScene("Start")) SetupStartTouch(world, plan);  // touches through the loading screen first
    else SetupAutoplay(world, plan);
  }
  if (opt.monkey > 0) SetupMonkey(world, opt.monkey, static_cast<uint32_t>(opt.seed.value_or(1)));
  if (replay) SetupReplayPlayer(world, std::move(*replay), opt.verify, opt.headless);

  Trace trace;
  if (!opt.trace.empty() && !trace.Open(opt.trace, opt.traceEvery, error)) return Fail(kExitBadArgument, error);

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  long long frames = 0;
  bool shot = false;
  bool lobbyReported = false;
  int hiddenFrames = 0;
  auto limitReached = [&] {
    return (opt.frames && frames >= *opt.frames) || (opt.seconds && Time::unscaledTime() >= *opt.seconds - 1e-9);
  };
  while (!Application::quitRequested() && !Input::QuitRequested() && !limitReached()) {
    trace.BeginFrame();
    if (window.isOpen()) window.PollEvents();
    // Minimised: as a phone stops an app off screen, nothing runs or draws
    // once one frame has delivered the pause.
    hiddenFrames = window.isOpen() && window.hidden() ? hiddenFrames + 1 : 0;
    if (hiddenFrames > 1 && !Input::QuitRequested()) {
      window.WaitWhileHidden();
      last = Clock::now();  // the time away is not a frame
      continue;
    }
    scenario.PlayDue(Time::unscaledTime());
    if (Application::quitRequested()) break;
    float dt = opt.dt;
    if (window.isOpen()) {  // real time between frames
      const auto now = Clock::now();
      dt = frames == 0 ? opt.dt : std::chrono::duration<float>(now - last).count();
      last = now;
    }
    dt = Application::FrameTime(dt);  // a replay plays its recorded times back
    world.Tick(dt);
    ++frames;
    if (window.isOpen()) Display::SetInMenus(InMenus(world));  // the menus may run at a lower cap
    if (window.isOpen() && Input::GetKeyDown(Key::F11)) window.ToggleFullscreen();  // keyboard or scenario
    if (window.isOpen()) {
      const bool lastFrame = limitReached() || Application::quitRequested() || Input::QuitRequested();
      if (lastFrame && !opt.screenshot.empty()) shot = Screenshot::Capture(opt.screenshot);
      window.Present();
      if (!lobbyReported && LobbyShown(world)) {  // start-up's end, for bench/measure_exe.py
        lobbyReported = true;
        Log::Info("first lobby frame shown at %.6f s of the monotonic clock",
                  static_cast<double>(window.presentedNs()) * 1e-9);
      }
    }
    trace.EndFrame();  // "frame.ms": this frame's work and swap, the limiter's wait apart
    trace.Frame(Time::frameCount(), Time::unscaledTime(), Time::timeScale());
    if (window.isOpen()) window.PaceFrame();
  }
  trace.Close();
  if (renderer) {
    renderer->RemoveOverlay(&ui);
    ui.ReleaseGl();
    world.RemoveSystem(renderer.get());
  }
  if (!opt.screenshot.empty() && !shot && Application::exitStatus() == 0) return Fail(kExitFailed, "no screenshot was taken");
  return Application::exitStatus();
}

int main(int argc, char** argv) {
  using namespace dl;
  RegisterDevComponents();
  Options opt;
  std::string error;
  if (!ParseOptions(argc, argv, opt, error)) return Fail(kExitBadArgument, error);
  if (opt.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  if (opt.version) {
    std::printf("driftline %s\n", DL_VERSION);
    return kExitOk;
  }
  if (!opt.logLevel.empty()) {
    LogLevel level;
    if (!Log::ParseLevel(opt.logLevel, level)) return Fail(kExitBadArgument, "--log-level takes debug, info, warn, error or off");
    Log::SetStderrLevel(level);
    Log::SetFileLevel(level);
  }

  if (!Settings::Load(Paths::AssetDir() + "/settings.json", opt.settings, error, kOverrideOnlySettings)) {
    // A missing override is the caller's mistake; broken shipped settings are broken content.
    return Fail(opt.settings.empty() ? kExitBadContent : kExitBadArgument, "settings: " + error);
  }

  if (!opt.webviewScript.empty()) {  // a script to play: show the start-up page
    Settings::Set("webview_script", opt.webviewScript);
    Settings::Set("webview_at_start", true);
  }
  if (opt.checkAssets) return RunAssetCheck(std::cout);
  if (opt.checkRoads) {  // headless, on a scratch data dir of its own
    Application::SetHeadless(true);
    AudioDevice::Init(true);
    const int status = RunRoadCheck(std::cout);
    AudioDevice::Shutdown();
    return status;
  }
  Input::SetPadTuning(static_cast<float>(Settings::GetDoubleIn("pad_dead_zone_of_travel", 0.25, 0, Input::kMaxDeadZone)),
                      static_cast<float>(Settings::GetDoubleIn("pad_trigger_press_of_travel", 0.5, Input::kMinTriggerPress, 1)));

  // A replay is checked first, and runs on a store of its own: the player's
  // progress is neither read nor touched by it.
  Replay replay;
  std::string scratchDir;
  if (!opt.replay.empty()) {
    std::string why;
    const ReplayLoad loaded = LoadReplay(opt.replay, replay, why);
    if (loaded == ReplayLoad::OtherBuild) return Fail(kExitReplayOtherBuild, "replay " + opt.replay + " " + why);
    if (loaded != ReplayLoad::Ok) return Fail(kExitReplayUnreadable, "replay " + opt.replay + " " + why);
    std::string tmpl = (std::filesystem::temp_directory_path() / "driftline-replay-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return Fail(kExitFailed, "cannot make a scratch dir for the replay");
    scratchDir = tmpl;
  }
  // A data dir named on the command line must be usable: progress kept only
  // in memory is not what was asked for.
  if (scratchDir.empty() && !opt.dataDir.empty()) {
    if (const std::string why = DataDirProblem(opt.dataDir); !why.empty())
      return Fail(kExitBadArgument, "--data-dir " + opt.dataDir + " cannot be used: " + why);
  }
  Paths::SetDataDir(!scratchDir.empty() ? scratchDir : opt.dataDir.empty() ? Paths::DefaultDataDir() : opt.dataDir);
  // An unusable default data dir is no reason not to play: the store keeps
  // this session's progress in memory and tells the player it cannot be saved.
  if (!Paths::EnsureDir(Paths::DataDir())) Log::Error("cannot use the data dir %s", Paths::DataDir().c_str());
  // One copy of the game to a data dir: two would each keep their own
  // progress in memory and the last to save would drop the other's.
  std::string holder, lockWhy;
  switch (DirLock::Acquire(Paths::DataDir(), holder, lockWhy)) {
    case DirLock::Result::Held: break;
    case DirLock::Result::Taken:
      return Fail(kExitDataDirTaken, "another copy of Driftline" + (holder.empty() ? std::string() : " (process " + holder + ")") +
                         " is running on the data dir " + Paths::DataDir() +
                         "; this one exits so that neither loses progress. Close the other copy first, or give "
                         "this one a data dir of its own (--data-dir).");
    case DirLock::Result::Unavailable:
      Log::Warn("cannot lock the data dir (%s); a second copy of the game would not be stopped", lockWhy.c_str());
      break;
  }
  Log::OpenFile(Paths::DataDir() + "/driftline.log");
  Log::Info("assets from %s", Paths::AssetDir().c_str());

  const int seed = opt.seed.value_or(0);
  Random::SetRunSalt(static_cast<uint32_t>(seed));
  Random::InitState(seed);

  Scenario scenario;
  if (!opt.scenario.empty() && !scenario.Load(opt.scenario, error)) return Fail(kExitBadArgument, error);
  if (!scratchDir.empty() && !PrepareReplayRun(replay, scratchDir, error)) return Fail(kExitFailed, error);

  if (opt.headless && !opt.screenshot.empty()) return Fail(kExitBadArgument, "--screenshot needs the window: drop --headless");
  Application::SetHeadless(opt.headless);

  AudioDevice::Init(Application::headless());
  // The ad networks: their behaviour from the settings, their draws from the seed;
  // headless, or when the settings say so, the viewer acts by itself.
  ads::AdServiceSettings adSettings = ads::AdServiceSettings::FromSettings();
  adSettings.autoViewer = Application::headless() || Settings::GetBool("ads_auto_viewer", false);
  if (!scratchDir.empty()) adSettings.enabled = false;  // a replay's continues are its own inputs
  ads::AdService::Get().Reset(adSettings, static_cast<uint32_t>(seed));
  const int status = RunGame(opt, scenario, scratchDir.empty() ? nullptr : &replay);
  PrefsStore::Close();  // saves what is queued while the log can still say so
  Log::Close();
  if (!scratchDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(scratchDir, ec);
  }
  AudioDevice::Shutdown();
  return status;
}
