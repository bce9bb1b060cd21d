/*
 * Drives a recorded race through the live game and judges whether it comes out the same.
 * PrepareReplayRun sets up the store, the input and the wall clock before the scene loads;
 * SetupReplayPlayer then hooks a component into the world and the frame clock. In a frame,
 * NextFrameTime advances tick_ and hands out the recorded time, ProcessInput starts the race once,
 * Update takes continues, and EndFrame sets time scales, spots run ends and queues the next
 * frame's input. These paths meet in Finish, which settles the verdict and the exit status.
 */
#include "game/replay/ReplayPlayer.h"

#include <chrono>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/os/Application.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/services/PrefsStore.h"
#include "game/ExitStatus.h"
#include "game/car/MyCarControl.h"
#include "game/flow/UIGamePanel.h"
#include "game/progress/DataManager.h"
#include "game/progress/SaveLoadScript.h"
#include "game/replay/RaceRecorder.h"
#include "game/replay/RaceStart.h"
#include "game/sound/SoundManager.h"
#include "game/track/CameraControl.h"
#include "game/track/GroundManager.h"
#include "game/windows/UIMainWin.h"

namespace dl {

DL_DEFINE_COMPONENT(ReplayPlayer);

namespace {
constexpr float kLobbyStep = 1.0f / 60.0f;  // seconds per frame before the race

// Nine significant digits tell any two different floats apart, so a mismatch in the last bit still
// shows in the verdict.
std::string Show(float v) {
  char b[48];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
  return b;
}
}  // namespace

ReplayPlayer* SetupReplayPlayer(World& world, Replay replay, bool verify, bool quitAtEnd) {
  GameObject* obj = world.CreateObject("ReplayPlayer");
  auto* player = obj->AddComponent<ReplayPlayer>();
  player->replay = std::move(replay);
  player->verify = verify;
  player->quitAtEnd = quitAtEnd;
  player->Install();
  return player;
}

// Must run before the scene loads. Both failures return before the recorder, input and wall clock
// are switched over, so a refused replay leaves those three as they were.
bool PrepareReplayRun(const Replay& replay, const std::string& scratchDir, std::string& error) {
  // The clock counts finer than milliseconds: a time past its range would overflow it.
  if (replay.wallClockMs < 0 || replay.wallClockMs > kMaxWallClockMs) {
    error = "the replay's start time " + std::to_string(replay.wallClockMs) + " ms is not a date the game can hold";
    return false;
  }
  // The store is opened before the writes below so that car, level and tutorial flag land in the
  // scratch store.
  if (!PrefsStore::Open(scratchDir)) {
    error = "cannot make the replay's own store in " + scratchDir;
    return false;
  }
  const SaveLoadScript::Secret secret = SaveLoadScript::MakeSecret(Settings::GetString("prefs_passphrase"));
  SaveLoadScript::SetInt("CarLV" + std::to_string(replay.car), replay.level, secret);
  SaveLoadScript::SetInt("MyCarID", replay.car, secret);
  PrefsStore::SetInt("TutorialClear", 1);
  RaceRecorder::enabled = false;
  Input::SetReplaying(true);
  WallClock::Freeze(WallClock::TimePoint(std::chrono::milliseconds(replay.wallClockMs)));
  return true;
}

void ReplayPlayer::Install() {
  world_ = &World::Get();
  world_->AddSystem(this);
  registered_ = true;
  // The clock callback holds this object's address, so OnDestroy has to clear it before the player
  // goes away.
  Application::SetFrameClock([this](float& dt) { return NextFrameTime(dt); });
}

void ReplayPlayer::OnDestroy() {
  // Without Install there is no world to leave, and world_ is still null.
  if (!registered_) return;
  world_->RemoveSystem(this);
  Application::SetFrameClock({});
  registered_ = false;
}

bool ReplayPlayer::NextFrameTime(float& dt) {
  // tick_ starts at -1, so the first three calls give ticks 0 to 2 of lobby time and the fourth,
  // tick 3, is race frame 0.
  ++tick_;
  if (tick_ < kStartTick) {
    dt = kLobbyStep;
    return true;
  }
  const int k = RaceFrame();
  if (k >= static_cast<int>(replay.frameTimes.size())) return false;  // over: the runner's own time again
  dt = replay.frameTimes[static_cast<size_t>(k)];
  return true;
}

void ReplayPlayer::StartRace() {
  UIGamePanel* panel = UIGamePanel::instance;
  if (!panel || !MyCarControl::instance || !GroundManager::instance) {
    verdict_ = "replay: the scene has no game panel, car or track to race with";
    Finish(false);
    return;
  }
  if (const std::string rule = StartProblem(); !rule.empty()) {
    BreaksRules(rule);
    return;
  }
  // The start buttons report nothing back, so the panel's counter is noted here and compared after
  // the press to learn whether a race began.
  const int starts = panel->raceStartCalls;
  RestoreRaceStart(replay.start);
  if (replay.start.kind == RaceStartKind::Lobby) {
    panel->PlayBtnOnClick();
  } else {
    // As the result window left them: no lobby, the race's camera and music.
    if (panel->mainUI) panel->mainUI->gameObject().SetActive(false);
    if (CameraControl::instance) CameraControl::instance->SetGameCamera();
    if (SoundManager::instance) SoundManager::instance->PlayRacingBGM();
    panel->ReplayBtnOnClick();
  }
  started_ = panel->raceStartCalls != starts;
  if (!started_) {
    verdict_ = "replay: the race did not start (no blue cube or the tutorial stood in the way)";
    Finish(false);
    return;
  }
  // Baselines for this race: later ends and coins count as differences from these values.
  seenEnds_ = panel->showGameEndCalls;
  coinsAtStart_ = panel->boostGaugeIncreases;
}

void ReplayPlayer::ProcessInput() {
  if (tick_ == kStartTick && !started_ && !finished_) StartRace();
}

std::string ReplayPlayer::StartProblem() const {
  const DataManager* data = DataManager::instance;
  if (!data) return "no car table to check the car against";
  // The ID is compared with the number asked for, so a lookup that answers with another car's row
  // is refused.
  if (data->GetCarInfoData(replay.car).ID != replay.car || replay.car < 1)
    return "car " + std::to_string(replay.car) + " is not in the car table";
  if (replay.level < 1 || replay.level > data->maxLevel())
    return "level " + std::to_string(replay.level) + " of car " + std::to_string(replay.car) +
           " is not a level the car table holds (1 to " + std::to_string(data->maxLevel()) + ")";
  if (replay.continues.size() > static_cast<size_t>(kMaxContinues))
    return std::to_string(replay.continues.size()) + " continues, where a race has " + std::to_string(kMaxContinues) +
           " at most";
  return "";
}

// The flag and the verdict are set before Finish, which skips the comparison when a verdict stands
// and picks the exit status from the flag.
void ReplayPlayer::BreaksRules(const std::string& rule) {
  rulesBroken_ = true;
  verdict_ = "breaks the game's rules: " + rule;
  Finish(false);
}

void ReplayPlayer::Continue() {
  UIGamePanel* panel = UIGamePanel::instance;
  if (!panel) return;
  // As the result window offers it: after a run end, with time left, once.
  const int k = RaceFrame();
  // Each continue needs a run end of its own: with no end yet 0 <= 0 refuses, after the first end
  // 1 > 0 passes, and another continue before a second end meets 1 <= 1.
  if (ends_ <= continuesTaken_) {
    BreaksRules("a continue at frame " + std::to_string(k) + " while the run had not ended");
    return;
  }
  if (!(panel->GetIngameRemainTime() > 0 && panel->CanContinue())) {
    BreaksRules("a continue at frame " + std::to_string(k) + " where the run could not be continued");
    return;
  }
  ++continuesTaken_;
  // What the continue advert's reward does, without the advert.
  ++panel->continueCalls;
  if (MyCarControl::instance) MyCarControl::instance->StartRacing(true);
  if (GroundManager::instance) GroundManager::instance->TimeAddedStartRacing();
  panel->TimeAddedStartRacing();
}

void ReplayPlayer::Update() {
  if (!started_ || finished_) return;
  const int k = RaceFrame();
  // Frames must be in ascending order: an entry behind the current frame is passed over without
  // effect. A refused continue sets finished_, which stops the loop.
  while (!finished_ && nextContinue_ < replay.continues.size() && replay.continues[nextContinue_] <= k) {
    if (replay.continues[nextContinue_] == k) Continue();
    ++nextContinue_;
  }
}

void ReplayPlayer::EndFrame(float) {
  // The race's first frame runs at the time scale the recorded one found.
  if (tick_ == kStartTick - 1) Time::SetTimeScale(replay.start.timeScale);
  if (!started_ || finished_) return;
  const int k = RaceFrame();
  // Applied at the frame's end, so the scale holds for the frame that follows.
  while (nextScale_ < replay.scales.size() && replay.scales[nextScale_].first <= k) {
    if (replay.scales[nextScale_].first == k) Time::SetTimeScale(replay.scales[nextScale_].second);
    ++nextScale_;
  }
  if (const UIGamePanel* panel = UIGamePanel::instance; panel && panel->showGameEndCalls != seenEnds_) {
    seenEnds_ = panel->showGameEndCalls;
    ++ends_;
    // The recorded race ends after its last continue.
    if (ends_ > static_cast<int>(replay.continues.size())) {
      Finish(true);
      return;
    }
  }
  // Checked after the run end, so an end in the very last frame counts as one. With 100 frame
  // times this is reached at k = 99.
  if (k + 1 >= static_cast<int>(replay.frameTimes.size())) {
    Finish(false);
    return;
  }
  // Input is queued one frame ahead, to be waiting when frame k + 1 begins. Events of frame 0 are
  // stepped over, since the earliest pass here is at the end of that frame.
  while (nextInput_ < replay.inputs.size() && replay.inputs[nextInput_].frame <= k + 1) {
    const ReplayInput& in = replay.inputs[nextInput_++];
    if (in.frame == k + 1) Input::EnqueueReplayed(FromReferenceEvent(in.event));
  }
}

void ReplayPlayer::Finish(bool ended) {
  // Set first: Update, EndFrame and ProcessInput do nothing more once it holds.
  finished_ = true;
  if (verdict_.empty()) {
    const RaceResult now = CurrentRaceResult(coinsAtStart_);
    const RaceResult& was = replay.result;
    const int k = RaceFrame();
    const int last = static_cast<int>(replay.frameTimes.size()) - 1;
    // Only the first difference is named. The end frame comes last, so equal read-outs still fail
    // when the run ended at another frame or not at all.
    if (now.distance != was.distance)
      verdict_ = "distance differs: recorded " + Show(was.distance) + ", replayed " + Show(now.distance);
    else if (now.drift != was.drift)
      verdict_ = "drift differs: recorded " + Show(was.drift) + ", replayed " + Show(now.drift);
    else if (now.coins != was.coins)
      verdict_ = "coins differ: recorded " + std::to_string(was.coins) + ", replayed " + std::to_string(now.coins);
    else if (now.reward != was.reward)
      verdict_ = "reward differs: recorded " + std::to_string(was.reward) + ", replayed " + std::to_string(now.reward);
    else if (!ended || k != last)
      verdict_ = "race end differs: recorded at frame " + std::to_string(last) + ", replayed " +
                 (ended ? "at frame " + std::to_string(k) : std::string("without an end"));
    else {
      matched_ = true;
      char b[160];
      std::snprintf(b, sizeof b, "replay verified: %.2f m driven, %.2f m drifted, %d coins, %d red cubes, %d frames",
                    static_cast<double>(now.distance) * 1000, static_cast<double>(now.drift) * 1000, now.coins,
                    now.reward, last + 1);
      verdict_ = b;
    }
  }
  if (matched_) Log::Info("%s", verdict_.c_str());
  else Log::Warn("replay: %s", verdict_.c_str());
  std::printf("%s\n", matched_ ? verdict_.c_str() : ("replay " + verdict_).c_str());
  std::fflush(stdout);
  // verify takes precedence over quitAtEnd, which exits with kExitOk whatever the verdict. Under
  // verify, a race that could not start leaves with kExitReplayDiffers too.
  if (verify) Application::Quit(matched_ ? kExitOk : rulesBroken_ ? kExitReplayBreaksRules : kExitReplayDiffers);
  else if (quitAtEnd) Application::Quit(kExitOk);
  else Input::SetReplaying(false);  // in the window, the player takes over the result window
}

}  // namespace dl
