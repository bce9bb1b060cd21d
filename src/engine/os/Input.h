// Input as the game reads it: the keys that went down this frame (Escape is
// the phone's back key), the primary pointer, and the event queue that real
// devices and scenario steps both feed. Pointer events are handed to the
// dispatcher the interface toolkit installs (topmost ray-cast target first).
// Positions are screen pixels with the origin at the bottom left.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/InlineFunction.h"
#include "engine/core/Math.h"
#include "engine/os/Screen.h"

namespace dl {

enum class Key : uint8_t { Escape, R, F11, Space, Count };

enum class InputEventType : uint8_t { PointerDown, PointerMove, PointerUp, KeyDown, Pause, Quit };

struct InputEvent {
  InputEventType type;
  int pointerId = 0;  // 0: mouse / first finger
  Vec2 position{0, 0};  // screen pixels, origin bottom left
  Key key = Key::Escape;
  bool flag = false;  // Pause: true paused, false resumed
};

class Input {
 public:
  static void Enqueue(const InputEvent& e);
  // Reads the queue: key and pointer state, pointer events to the dispatcher,
  // application pause to onPause (true paused, false resumed). Called first in
  // each frame by the frame system the runner registers (ui/InputSystem.h).
  using PauseSink = InlineFunction<void(bool), 16>;
  static void BeginFrame(const PauseSink& onPause);

  static bool GetKeyDown(Key k);
  // The primary pointer is the one that went down while no other was held:
  // the mouse, or the first finger on a touch screen.
  static bool PrimaryPointerDown() { return primaryDown_; }  // went down this frame
  static bool PrimaryPointerHeld() { return primaryHeld_; }
  static Vec2 PointerPosition() { return pointer_; }
  static bool QuitRequested() { return quit_; }
  static void ClearQuit() { quit_ = false; }

  using Dispatcher = InlineFunction<void(const InputEvent&), 32>;
  static void SetPointerDispatcher(Dispatcher d);
  static void Reset();

 private:
  static inline bool keys_[static_cast<int>(Key::Count)] = {};
  static inline bool primaryDown_ = false, primaryHeld_ = false, quit_ = false;
  static inline Vec2 pointer_{0, 0};
  static inline int primaryId_ = -1;
  static inline uint32_t held_ = 0;  // one bit per pointer id below 32
};

}  // namespace dl
