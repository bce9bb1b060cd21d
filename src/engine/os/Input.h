// Input as the game reads it: the keys that went down this frame (Escape is
// the phone's back key), the keys held, the primary pointer, the gamepad, and
// the event queue that real devices and scenario steps both feed. Pointer
// events are handed to the dispatcher the interface toolkit installs
// (topmost ray-cast target first). Positions are screen pixels with the
// origin at the bottom left.
//
// Keys and the gamepad are also merged into one steering state, the same
// one-finger vocabulary the touch panel speaks: a side held (Left/Right or
// A/D, the d-pad or the left stick past its dead zone; the side pressed last
// wins), a booster press (Down/S/Space, pad A, the right trigger), and the
// pause press (P, pad Start). Pad B arrives as Escape, Start as P. The game's
// touch glue reads it once per frame; nothing else in the game needs to know
// which device steered.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/InlineFunction.h"
#include "engine/core/Math.h"
#include "engine/os/Screen.h"

namespace dl {

enum class Key : uint8_t { Escape, R, F11, Space, Left, Right, Up, Down, A, D, S, W, P, Enter, Count };

enum class PadButton : uint8_t { A, B, X, Y, Back, Start, DpadUp, DpadDown, DpadLeft, DpadRight, Count };
enum class PadAxis : uint8_t { LeftX, LeftY, TriggerRight, Count };

enum class InputEventType : uint8_t {
  PointerDown,
  PointerMove,
  PointerUp,
  KeyDown,
  Pause,
  Quit,
  KeyUp,
  PadButtonDown,
  PadButtonUp,
  PadAxisMotion,  // value in [-1, 1] (sticks) or [0, 1] (triggers)
  PadConnected,   // flag: true plugged in, false unplugged (its state is released)
};

struct InputEvent {
  InputEventType type;
  int pointerId = 0;  // 0: mouse / first finger
  Vec2 position{0, 0};  // screen pixels, origin bottom left
  Key key = Key::Escape;
  bool flag = false;  // Pause: true paused, false resumed
  PadButton button = PadButton::A;
  PadAxis axis = PadAxis::LeftX;
  float value = 0;
};

// The side the keys and the pad hold.
enum class SteerSide : uint8_t { None, Left, Right };

class Input {
 public:
  static void Enqueue(const InputEvent& e);
  // Reads the queue: key and pointer state, pointer events to the dispatcher,
  // application pause to onPause (true paused, false resumed). Called first in
  // each frame by the frame system the runner registers (ui/InputSystem.h).
  using PauseSink = InlineFunction<void(bool), 16>;
  static void BeginFrame(const PauseSink& onPause);

  static bool GetKeyDown(Key k);  // went down this frame
  // Takes this frame's press of `k` for the caller: true when it went down,
  // and nobody reading after sees it (a full-screen advert takes the back key).
  static bool TakeKeyDown(Key k);
  static bool GetKey(Key k);      // held
  // The primary pointer is the one that went down while no other was held:
  // the mouse, or the first finger on a touch screen.
  static bool PrimaryPointerDown() { return primaryDown_; }  // went down this frame
  static bool PrimaryPointerHeld() { return primaryHeld_; }
  static Vec2 PointerPosition() { return pointer_; }
  static bool QuitRequested() { return quit_; }
  static void ClearQuit() { quit_ = false; }

  // ---- keys and pad as steering ----
  static SteerSide steerSide() { return steer_; }
  static bool BoostPressed() { return boost_; }    // this frame
  static bool PausePressed() { return pausePressed_; }  // this frame
  // Menu navigation this frame: the d-pad's direction (or none) and pad A.
  static bool NavPressed(PadButton dpad);
  static bool SubmitPressed() { return submit_; }
  // Any key or pad button went down this frame (a "touch to start" for keys and pads).
  static bool AnyButtonDown() { return anyDown_; }
  static bool PadButtonHeld(PadButton b) { return padHeld_[static_cast<int>(b)]; }
  static float PadAxisValue(PadAxis a) { return padAxis_[static_cast<int>(a)]; }
  static int padsConnected() { return pads_; }
  // Share of the stick's travel that steers nothing, and of the trigger's
  // travel that counts as a press (assets/settings.json sets both), each
  // moved into its range.
  static void SetPadTuning(float deadZone, float triggerPress);
  static constexpr float kMaxDeadZone = 0.95f;     // share of the stick's travel
  static constexpr float kMinTriggerPress = 0.05f;  // share of the trigger's travel

  using Dispatcher = InlineFunction<void(const InputEvent&), 32>;
  static void SetPointerDispatcher(Dispatcher d);

  // ---- recording and playback (replays) ----
  // What the queue has made of past events: what is held, the steering,
  // this frame's presses and the primary pointer. A replay takes it as its
  // race begins and puts it back before it plays the race.
  struct State {
    uint32_t keysDown = 0, keysHeld = 0, padHeld = 0, padDown = 0;  // one bit per Key / PadButton
    float padAxis[static_cast<int>(PadAxis::Count)] = {};
    bool triggerHeld = false;
    int pads = 0;
    uint32_t leftSince = 0, rightSince = 0, stamp = 0;
    SteerSide steer = SteerSide::None;
    uint8_t flags = 0;  // kFlag* below
    Vec2 pointer{0, 0};
    int primaryId = -1;
    uint32_t held = 0;  // pointers held, one bit per id below 32
  };
  static constexpr uint8_t kFlagBoost = 1, kFlagPause = 2, kFlagSubmit = 4, kFlagAnyDown = 8, kFlagPrimaryDown = 16,
                           kFlagPrimaryHeld = 32;
  static State SaveState();
  static void LoadState(const State& s);

  // The recorder sees every event BeginFrame takes, in order, before it acts
  // on it (quit requests excepted). One at a time; an empty one stops.
  using Recorder = InlineFunction<void(const InputEvent&), 16>;
  static void SetRecorder(Recorder r);
  // While a replay plays, only its own events (EnqueueReplayed) reach the
  // game: the devices' and scenario's are dropped, save for quitting.
  static void SetReplaying(bool on);
  static bool replaying() { return replaying_; }
  static void EnqueueReplayed(const InputEvent& e);
  static void Reset();

 private:
  static void KeyChanged(Key k, bool down);
  static void PadChanged(PadButton b, bool down);
  static void ReleasePad();
  static void UpdateSteer();

  static constexpr int kKeys = static_cast<int>(Key::Count);
  static constexpr int kPadButtons = static_cast<int>(PadButton::Count);
  static constexpr int kPadAxes = static_cast<int>(PadAxis::Count);
  static inline bool keys_[kKeys] = {};
  static inline bool keysHeld_[kKeys] = {};
  static inline bool padHeld_[kPadButtons] = {};
  static inline bool padDown_[kPadButtons] = {};
  static inline float padAxis_[kPadAxes] = {};
  static inline bool triggerHeld_ = false;
  static inline int pads_ = 0;
  static inline float deadZone_ = 0.25f, triggerPress_ = 0.5f;
  // When each side's sources last went from released to held (frame stamps).
  static inline uint32_t leftSince_ = 0, rightSince_ = 0, stamp_ = 0;
  static inline SteerSide steer_ = SteerSide::None;
  static inline bool boost_ = false, pausePressed_ = false, submit_ = false, anyDown_ = false;
  static inline bool primaryDown_ = false, primaryHeld_ = false, quit_ = false;
  static inline bool replaying_ = false;
  static inline Vec2 pointer_{0, 0};
  static inline int primaryId_ = -1;
  static inline uint32_t held_ = 0;  // one bit per pointer id below 32
};

}  // namespace dl
