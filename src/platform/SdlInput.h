// Turns SDL's events into the game's input queue (Input::Enqueue): the left
// mouse button as pointer 0, each finger as the lowest free pointer id (the
// first finger is the primary pointer, shared with the mouse), Escape and
// the Android back key as Key::Escape, R, F11 and Space, the window's close
// as Quit, and the app going to the background and back as Pause. The
// window's event pump calls it for every event it polls.
#pragma once

union SDL_Event;

namespace dl {

class SdlInput {
 public:
  // `windowW` x `windowH`: the window's size in the units of SDL's mouse
  // coordinates; positions are scaled to Screen's pixels, y flipped so the
  // origin is at the bottom left. True when the event was taken.
  static bool Translate(const SDL_Event& e, int windowW, int windowH);
  // Forgets held fingers and the mouse (a new window, or tests).
  static void Reset();
};

}  // namespace dl
