#include "game/replay/RaceRecorder.h"

#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/gameservices/LocalGameServices.h"
#include "engine/os/Input.h"
#include "game/car/MyCarControl.h"
#include "game/flow/UIGamePanel.h"
#include "game/flow/UITouchPanel.h"
#include "game/progress/DataManager.h"
#include "game/services/GPGSManager.h"
#include "game/replay/ContentDigest.h"
#include "game/replay/RaceStart.h"
#include "game/replay/ReplayStore.h"
#include "game/track/GroundManager.h"

namespace dl {

DL_DEFINE_COMPONENT(RaceRecorder);

void RaceRecorder::Awake() {
  instance = this;
  replay_.frameTimes.reserve(kFramesReserved);
  replay_.inputs.reserve(kInputsReserved);
  replay_.scales.reserve(kFramesReserved / 4);
  replay_.continues.reserve(4);
  pending_.reserve(256);
  if (!enabled) return;
  ReplayStore::CleanUp();  // a write a kill cut off
  world_ = &World::Get();
  world_->AddSystem(this);
  registered_ = true;
  Input::SetRecorder([this](const InputEvent& e) {
    if (phase_ == Phase::Racing) pending_.push_back(ToReferenceEvent(e));
  });
  if (const UIGamePanel* panel = UIGamePanel::instance) {
    seenStarts_ = panel->raceStartCalls;
    seenEnds_ = panel->showGameEndCalls;
    seenContinues_ = panel->continueCalls;
  }
}

void RaceRecorder::OnDestroy() {
  if (registered_) {
    world_->RemoveSystem(this);
    Input::SetRecorder({});
  }
  registered_ = false;
  if (instance == this) instance = nullptr;
}

void RaceRecorder::BeginRace() {
  const UIGamePanel* panel = UIGamePanel::instance;
  const MyCarControl* car = MyCarControl::instance;
  const GroundManager* gm = GroundManager::instance;
  replay_.frameTimes.clear();
  replay_.inputs.clear();
  replay_.continues.clear();
  replay_.scales.clear();
  // Taken at the end of the previous frame, before the starting press could change anything; the
  // clocks and input below are then overwritten with current values.
  replay_.start = before_;
  // The clocks as this frame has them: the player sets them at the same point.
  replay_.start.clock = Time::time();
  replay_.start.unscaledClock = Time::unscaledTime();
  replay_.start.input = Input::SaveState();
  if (const UITouchPanel* touch = TouchPanel()) replay_.start.panelSide = touch->lastSide();
  // Wrapped in a move event only because the conversion to reference coordinates takes events.
  replay_.start.input.pointer = ToReferenceEvent(InputEvent{InputEventType::PointerMove, 0, replay_.start.input.pointer}).position;
  replay_.start.kind = gm && gm->groundState() == GroundState::CHANGE ? RaceStartKind::Lobby : RaceStartKind::Again;
  replay_.car = car ? car->curCarID : 1;
  replay_.level = DataManager::instance && car ? DataManager::instance->GetCarCurLV(car->curCarID) : 1;
  replay_.wallClockMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(WallClock::Now().time_since_epoch()).count();
  replay_.result = {};
  coinsAtStart_ = panel ? panel->boostGaugeIncreases : 0;
  // Brings both counters up to date, so an end or continue from before this race is not credited
  // to it.
  seenEnds_ = panel ? panel->showGameEndCalls : 0;
  seenContinues_ = panel ? panel->continueCalls : 0;
  frame_ = 0;
  clockHeld_ = false;
  phase_ = Phase::Racing;
}

void RaceRecorder::ProcessInput() {
  const UIGamePanel* panel = UIGamePanel::instance;
  if (!panel) return;
  // Tested before the phase, so a restart straight from the result window also begins a new
  // recording.
  if (panel->raceStartCalls != seenStarts_) {
    seenStarts_ = panel->raceStartCalls;
    BeginRace();  // the press that started it is not the race's
  } else if (phase_ != Phase::Idle) {
    const GroundManager* gm = GroundManager::instance;
    if (gm && gm->groundState() == GroundState::LOBBY) phase_ = Phase::Idle;  // home from the result window
    else if (phase_ == Phase::Ended && replay_.frameTimes.size() >= kFramesReserved) phase_ = Phase::Idle;  // left standing
    else ++frame_;
  }
  // Frame 0 is the starting frame and its events are dropped; an event in the next frame is stored
  // with number 1.
  if (phase_ == Phase::Racing && frame_ > 0)
    for (const InputEvent& e : pending_) replay_.inputs.push_back({frame_, e});
  pending_.clear();
  // One entry per frame from frame 0 on, ended frames included, so frame_ is also the index of its
  // time.
  if (phase_ != Phase::Idle) replay_.frameTimes.push_back(Time::unscaledDeltaTime());
}

void RaceRecorder::EndFrame(float) {
  const UIGamePanel* panel = UIGamePanel::instance;
  if (!panel) return;
  // Read before the continue below can leave Ended, so that frame's time scale is still kept.
  const bool endedBefore = phase_ == Phase::Ended;
  // Handled before the end check, so a continue and a new end seen in the same frame are both
  // recorded.
  if (phase_ != Phase::Idle && panel->continueCalls != seenContinues_) {
    seenContinues_ = panel->continueCalls;
    if (phase_ == Phase::Ended) {
      replay_.continues.push_back(frame_);
      phase_ = Phase::Racing;
    }
  }
  if (phase_ == Phase::Racing && panel->showGameEndCalls != seenEnds_) {
    seenEnds_ = panel->showGameEndCalls;
    phase_ = Phase::Ended;
    EndRun();
  }
  // While the run stands ended, the result window and an advert set the
  // time scale from outside the race: keep what each frame leaves. The
  // continue's reward comes while its advert is still up, holding the clock
  // (nothing in a race stops it) until the advert closes.
  if (endedBefore || phase_ == Phase::Ended || clockHeld_) replay_.scales.emplace_back(frame_, Time::timeScale());
  // Applies to the next frame: if the scale is 0 in frame 899 and 1 in frame 900, frame 900 is
  // still recorded, which marks the release.
  clockHeld_ = phase_ == Phase::Racing && !replay_.continues.empty() && Time::timeScale() == 0;
  before_ = CaptureRaceStart();
}

void RaceRecorder::EndRun() {
  replay_.result = CurrentRaceResult(coinsAtStart_);
  replay_.version = GameVersion();
  replay_.content = ContentDigest();
  const std::string name = ReplayStore::Save(replay_);
  if (name.empty()) return;
  lastSaved_ = name;
  ++saves_;
  // The result window reported this run's score just before: point it here.
  LocalGameServices::Instance().AttachReplay(GPGSIds::leaderboard_ranking, GPGSManager::ScoreOf(replay_.result.distance),
                                            name);
  // An online score service verifies the race before it ranks it.
  GameServices::Get().SubmitRace(ReplayStore::Dir() + "/" + name);
}

}  // namespace dl
