/*
 * Turns queued input events into the state the game reads during a frame, and computes the game's
 * area within the window. Events pile up in a queue until BeginFrame clears the last frame's
 * presses, takes the whole queue and applies it in order, passing each event but quits to the
 * recorder first and pointer events on to the dispatcher. Keys and pad feed shared flags and one
 * steering side, recomputed after each change. BeginFrame therefore has to run before anything
 * reads this frame's presses. State can be saved and loaded as a block for replays.
 */
#include "engine/os/Input.h"

#include <algorithm>

namespace dl {
namespace {

// Queue and Batch trade buffers every frame, so both reserve space up front and keep what they
// grow to.
std::vector<InputEvent>& Queue() {
  static std::vector<InputEvent> q = [] {
    std::vector<InputEvent> v;
    v.reserve(256);
    return v;
  }();
  return q;
}
std::vector<InputEvent>& Batch() {
  static std::vector<InputEvent> b = [] {
    std::vector<InputEvent> v;
    v.reserve(256);
    return v;
  }();
  return b;
}
Input::Dispatcher gDispatcher;
Input::Recorder gRecorder;

}  // namespace

// Each axis scales on its own and the result is relative to the game's area: at 540 x 960, the
// reference point (1080, 1920) becomes (540, 960).
Vec2 Screen::FromReference(Vec2 ref) {
  return {ref.x * static_cast<float>(width_) / kReferenceWidth,
          ref.y * static_cast<float>(height_) / kReferenceHeight};
}

void Screen::SetDrawable(int w, int h) {
  drawableW_ = std::max(w, 1);
  drawableH_ = std::max(h, 1);
  // Wider than the portrait canvas: a centred 9:16 column, bars either side.
  int gw = drawableW_, gh = drawableH_;
  // Cross-multiplying in 64 bits compares the ratios without rounding or overflow. For 1920 x
  // 1080, 3686400 > 1166400, so the column is 607.5 rounded to 608 wide and starts at (1920 - 608)
  // / 2 = 656. A narrower window is filled whole.
  if (static_cast<long long>(drawableW_) * kReferenceHeight > static_cast<long long>(drawableH_) * kReferenceWidth)
    gw = std::max(1, static_cast<int>((static_cast<long long>(drawableH_) * kReferenceWidth + kReferenceHeight / 2) /
                                      kReferenceHeight));
  width_ = gw;
  height_ = gh;
  offsetX_ = (drawableW_ - gw) / 2;
  offsetY_ = 0;
  ++revision_;
}

// Unlike SetDrawable, this stores the sizes as given, so the caller passes positive ones.
void Screen::SetSize(int w, int h) {
  width_ = drawableW_ = w;
  height_ = drawableH_ = h;
  offsetX_ = offsetY_ = 0;
  ++revision_;
}

void Input::Enqueue(const InputEvent& e) {
  // Quit passes even during playback, so a replay can still be ended from the window.
  if (replaying_ && e.type != InputEventType::Quit) return;
  Queue().push_back(e);
}

void Input::EnqueueReplayed(const InputEvent& e) { Queue().push_back(e); }

void Input::SetRecorder(Recorder r) { gRecorder = std::move(r); }

void Input::SetReplaying(bool on) { replaying_ = on; }

void Input::SetPointerDispatcher(Dispatcher d) {
  gDispatcher = std::move(d);
}

void Input::SetPadTuning(float deadZone, float triggerPress) {
  // The upper limit leaves a fully pushed stick able to steer; the trigger's lower limit keeps a
  // trigger resting at 0 from counting as pressed.
  deadZone_ = std::clamp(deadZone, 0.0f, kMaxDeadZone);
  triggerPress_ = std::clamp(triggerPress, kMinTriggerPress, 1.0f);
}

bool Input::NavPressed(PadButton dpad) { return padDown_[static_cast<int>(dpad)]; }

void Input::KeyChanged(Key k, bool down) {
  const int i = static_cast<int>(k);
  if (down) {  // the window drops the keyboard's own repeats
    // keys_ lasts until the next BeginFrame while keysHeld_ follows the key, so a press and
    // release within one batch still shows as a press.
    keys_[i] = keysHeld_[i] = anyDown_ = true;
    if (k == Key::Down || k == Key::S || k == Key::Space) boost_ = true;
    if (k == Key::P) pausePressed_ = true;
  } else {
    keysHeld_[i] = false;
  }
  UpdateSteer();
}

void Input::PadChanged(PadButton b, bool down) {
  const int i = static_cast<int>(b);
  if (down) {
    padHeld_[i] = padDown_[i] = anyDown_ = true;
    switch (b) {
      case PadButton::A:
        boost_ = true;
        submit_ = true;
        break;
      case PadButton::B: keys_[static_cast<int>(Key::Escape)] = true; break;  // the back key
      case PadButton::Start:
        keys_[static_cast<int>(Key::P)] = true;
        pausePressed_ = true;
        break;
      default: break;
    }
  } else {
    padHeld_[i] = false;
  }
  UpdateSteer();
}

// Pads share one set of buttons and axes. This frame's presses in padDown_ stay, since they did
// happen.
void Input::ReleasePad() {
  for (bool& b : padHeld_) b = false;
  for (float& a : padAxis_) a = 0;
  triggerHeld_ = false;
  UpdateSteer();
}

// A stamp of 0 means the side is not held; otherwise the larger stamp is the later press. Holding
// left (stamp 1) and then right (stamp 2) steers right, and letting go of right steers left again.
// A second source for a side already held, such as A on top of the left arrow, gets no new stamp.
void Input::UpdateSteer() {
  auto key = [](Key k) { return keysHeld_[static_cast<int>(k)]; };
  auto pad = [](PadButton b) { return padHeld_[static_cast<int>(b)]; };
  const float x = padAxis_[static_cast<int>(PadAxis::LeftX)];
  const bool left = key(Key::Left) || key(Key::A) || pad(PadButton::DpadLeft) || x < -deadZone_;
  const bool right = key(Key::Right) || key(Key::D) || pad(PadButton::DpadRight) || x > deadZone_;
  // A side newly held (from any of its sources) is the latest press.
  const bool wasLeft = leftSince_ != 0, wasRight = rightSince_ != 0;
  if (left && !wasLeft) leftSince_ = ++stamp_;
  if (!left) leftSince_ = 0;
  if (right && !wasRight) rightSince_ = ++stamp_;
  if (!right) rightSince_ = 0;
  steer_ = !left && !right ? SteerSide::None
           : left && right ? (leftSince_ > rightSince_ ? SteerSide::Left : SteerSide::Right)
           : left          ? SteerSide::Left
                           : SteerSide::Right;
}

void Input::BeginFrame(const PauseSink& onPause) {
  for (bool& k : keys_) k = false;
  for (bool& b : padDown_) b = false;
  boost_ = pausePressed_ = submit_ = anyDown_ = false;
  primaryDown_ = false;
  // Handlers may enqueue more events; those wait for the next frame.
  auto& batch = Batch();
  // Clearing before the swap hands the queue an empty vector that keeps its capacity.
  batch.clear();
  batch.swap(Queue());
  for (const InputEvent& e : batch) {
    if (gRecorder && e.type != InputEventType::Quit) gRecorder(e);
    switch (e.type) {
      case InputEventType::KeyDown: KeyChanged(e.key, true); break;
      case InputEventType::KeyUp: KeyChanged(e.key, false); break;
      case InputEventType::PadButtonDown: PadChanged(e.button, true); break;
      case InputEventType::PadButtonUp: PadChanged(e.button, false); break;
      case InputEventType::PadAxisMotion: {
        const float v = std::clamp(e.value, -1.0f, 1.0f);
        padAxis_[static_cast<int>(e.axis)] = v;
        // With the default threshold of 0.5 the boost fires at 0.5, does not fire again while the
        // trigger hovers at 0.3, and is ready again below 0.25.
        if (e.axis == PadAxis::TriggerRight) {
          // Half the press threshold lets go: a resting trigger's jitter fires nothing twice.
          if (!triggerHeld_ && v >= triggerPress_) triggerHeld_ = boost_ = true;
          else if (triggerHeld_ && v < triggerPress_ * 0.5f) triggerHeld_ = false;
        }
        UpdateSteer();
        break;
      }
      case InputEventType::PadConnected:
        pads_ = std::max(0, pads_ + (e.flag ? 1 : -1));
        if (!e.flag) ReleasePad();  // an unplugged pad lets go of everything it held
        break;
      case InputEventType::Pause:
        if (onPause) onPause(e.flag);
        break;
      case InputEventType::Quit:
        quit_ = true;
        break;
      case InputEventType::PointerDown:
      case InputEventType::PointerMove:
      case InputEventType::PointerUp: {
        {
          // Ids outside 0 to 31 get no bit, as shifting by them would be undefined; they do not
          // count as held.
          const uint32_t bit = e.pointerId >= 0 && e.pointerId < 32 ? 1u << e.pointerId : 0u;
          if (e.type == InputEventType::PointerDown) {
            // No finger is promoted: if the first lifts while a second stays down, a third does
            // not become primary either, until a press finds no other pointer held. Masking out
            // the pointer's own bit lets a repeated press through.
            if (primaryId_ < 0 && (held_ & ~bit) == 0) {
              primaryId_ = e.pointerId;
              primaryDown_ = primaryHeld_ = true;
            }
            held_ |= bit;
          } else if (e.type == InputEventType::PointerUp) {
            held_ &= ~bit;
          }
        }
        // The position is stored before the id is cleared, so the release point stays readable
        // afterwards.
        if (e.pointerId == primaryId_) {
          pointer_ = e.position;
          if (e.type == InputEventType::PointerUp) {
            primaryHeld_ = false;
            primaryId_ = -1;
          }
        }
        if (gDispatcher) gDispatcher(e);
        break;
      }
    }
  }
}

namespace {
// The array may have at most 32 entries, one for each bit of the result.
template <size_t N>
uint32_t Bits(const bool (&a)[N]) {
  uint32_t m = 0;
  for (size_t i = 0; i < N; ++i) m |= a[i] ? 1u << i : 0u;
  return m;
}
template <size_t N>
void FromBits(bool (&a)[N], uint32_t m) {
  for (size_t i = 0; i < N; ++i) a[i] = (m >> i & 1u) != 0;
}
}  // namespace

// The pending queue, the quit request, the replaying flag and the pad tuning are not part of the
// state.
Input::State Input::SaveState() {
  State s;
  s.keysDown = Bits(keys_);
  s.keysHeld = Bits(keysHeld_);
  s.padHeld = Bits(padHeld_);
  s.padDown = Bits(padDown_);
  for (int i = 0; i < kPadAxes; ++i) s.padAxis[i] = padAxis_[i];
  s.triggerHeld = triggerHeld_;
  s.pads = pads_;
  s.leftSince = leftSince_;
  s.rightSince = rightSince_;
  s.stamp = stamp_;
  s.steer = steer_;
  s.flags = static_cast<uint8_t>((boost_ ? kFlagBoost : 0) | (pausePressed_ ? kFlagPause : 0) |
                                 (submit_ ? kFlagSubmit : 0) | (anyDown_ ? kFlagAnyDown : 0) |
                                 (primaryDown_ ? kFlagPrimaryDown : 0) | (primaryHeld_ ? kFlagPrimaryHeld : 0));
  s.pointer = pointer_;
  s.primaryId = primaryId_;
  s.held = held_;
  return s;
}

void Input::LoadState(const State& s) {
  FromBits(keys_, s.keysDown);
  FromBits(keysHeld_, s.keysHeld);
  FromBits(padHeld_, s.padHeld);
  FromBits(padDown_, s.padDown);
  for (int i = 0; i < kPadAxes; ++i) padAxis_[i] = s.padAxis[i];
  triggerHeld_ = s.triggerHeld;
  pads_ = s.pads;
  leftSince_ = s.leftSince;
  rightSince_ = s.rightSince;
  stamp_ = s.stamp;
  // The steering side is restored rather than recomputed, together with the stamps that later
  // presses are compared with.
  steer_ = s.steer;
  boost_ = (s.flags & kFlagBoost) != 0;
  pausePressed_ = (s.flags & kFlagPause) != 0;
  submit_ = (s.flags & kFlagSubmit) != 0;
  anyDown_ = (s.flags & kFlagAnyDown) != 0;
  primaryDown_ = (s.flags & kFlagPrimaryDown) != 0;
  primaryHeld_ = (s.flags & kFlagPrimaryHeld) != 0;
  pointer_ = s.pointer;
  primaryId_ = s.primaryId;
  held_ = s.held;
}

bool Input::GetKeyDown(Key k) {
  return keys_[static_cast<int>(k)];
}

bool Input::TakeKeyDown(Key k) {
  const bool down = keys_[static_cast<int>(k)];
  // Just the press is taken: GetKey still reports the key as held, and boost_ or pausePressed_ set
  // by the same key stay set.
  keys_[static_cast<int>(k)] = false;
  return down;
}

bool Input::GetKey(Key k) { return keysHeld_[static_cast<int>(k)]; }

// The pad tuning survives a reset, while the dispatcher and the recorder have to be installed
// again.
void Input::Reset() {
  Queue().clear();
  for (bool& k : keys_) k = false;
  for (bool& k : keysHeld_) k = false;
  for (bool& b : padHeld_) b = false;
  for (bool& b : padDown_) b = false;
  for (float& a : padAxis_) a = 0;
  triggerHeld_ = false;
  pads_ = 0;
  leftSince_ = rightSince_ = stamp_ = 0;
  steer_ = SteerSide::None;
  boost_ = pausePressed_ = submit_ = anyDown_ = false;
  primaryDown_ = primaryHeld_ = quit_ = false;
  primaryId_ = -1;
  held_ = 0;
  replaying_ = false;
  gDispatcher.Reset();
  gRecorder.Reset();
}

}  // namespace dl
