/*
 * Translates SDL events into queued InputEvents, using gSlots to remember which pointer ids are
 * held between calls. Mouse and fingers share pointer 0, so each checks the other's hold before
 * taking it. A press claims an id, moves reuse it and the release frees it, which keeps downs and
 * ups paired.
 */
#include "platform/SdlInput.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/Input.h"

namespace dl {
namespace {

constexpr int kMaxSlots = 10;

struct Slots {
  bool mouseHeld = false;
  bool used[kMaxSlots] = {};
  SDL_FingerID finger[kMaxSlots] = {};
};
Slots gSlots;

int FingerSlot(SDL_FingerID id) {
  for (int i = 0; i < kMaxSlots; ++i)
    if (gSlots.used[i] && gSlots.finger[i] == id) return i;
  return -1;
}

int NewFingerSlot(SDL_FingerID id) {
  for (int i = 0; i < kMaxSlots; ++i) {
    // Id 0 is passed over while the mouse holds it, so a finger landing then gets id 1.
    if (gSlots.used[i] || (i == 0 && gSlots.mouseHeld)) continue;
    gSlots.used[i] = true;
    gSlots.finger[i] = id;
    return i;
  }
  return -1;  // more fingers than we track
}

void Pointer(InputEventType type, int id, float x, float y) {
  InputEvent e{type};
  e.pointerId = id;
  e.position = {x, y};
  Input::Enqueue(e);
}

void PressKey(dl::Key k) {
  InputEvent e{InputEventType::KeyDown};
  e.key = k;
  Input::Enqueue(e);
}

}  // namespace

void SdlInput::Reset() { gSlots = Slots{}; }

bool SdlInput::Translate(const SDL_Event& e, int windowW, int windowH) {
  const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  // Scales window units to screen pixels, or by 1 if the window size is not positive. With an
  // 800x600 window and a 1600x1200 screen, a click at (100, 50) becomes (200, 1100) after the
  // flip.
  const float kx = windowW > 0 ? sw / windowW : 1, ky = windowH > 0 ? sh / windowH : 1;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;  // fingers come as fingers
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // Drops a repeated press or release, and a press while a finger owns id 0. That refused
      // press leaves mouseHeld false, so its release is dropped here too.
      if (down == gSlots.mouseHeld || (down && gSlots.used[0])) return false;
      gSlots.mouseHeld = down;
      Pointer(down ? InputEventType::PointerDown : InputEventType::PointerUp, 0, e.button.x * kx, sh - e.button.y * ky);
      return true;
    }
    case SDL_MOUSEMOTION:
      // Movement counts only while the button is held; hovering sends nothing.
      if (e.motion.which == SDL_TOUCH_MOUSEID || !gSlots.mouseHeld) return false;
      Pointer(InputEventType::PointerMove, 0, e.motion.x * kx, sh - e.motion.y * ky);
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int slot = FingerSlot(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN && slot < 0) slot = NewFingerSlot(e.tfinger.fingerId);
      // A finger that got no id when it went down stays ignored for its moves and its release.
      if (slot < 0) return false;
      const InputEventType type = e.type == SDL_FINGERDOWN   ? InputEventType::PointerDown
                                  : e.type == SDL_FINGERUP   ? InputEventType::PointerUp
                                                             : InputEventType::PointerMove;
      // The id is free for the next finger from here on, but slot still names it for the release
      // sent below.
      if (type == InputEventType::PointerUp) gSlots.used[slot] = false;
      // Finger positions are fractions of the window, y down.
      Pointer(type, slot, std::clamp(e.tfinger.x, 0.0f, 1.0f) * sw, (1 - std::clamp(e.tfinger.y, 0.0f, 1.0f)) * sh);
      return true;
    }
    case SDL_KEYDOWN:
      // Auto-repeat is dropped, so holding a key gives one KeyDown.
      if (e.key.repeat) return false;
      switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: PressKey(Key::Escape); return true;
        case SDLK_r: PressKey(Key::R); return true;
        case SDLK_F11: PressKey(Key::F11); return true;
        case SDLK_SPACE: PressKey(Key::Space); return true;
        default: return false;
      }
    case SDL_QUIT: {
      Input::Enqueue(InputEvent{InputEventType::Quit});
      return true;
    }
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERFOREGROUND: {
      InputEvent p{InputEventType::Pause};
      // True when going to the background, false on the return.
      p.flag = e.type == SDL_APP_WILLENTERBACKGROUND;
      Input::Enqueue(p);
      return true;
    }
    default: return false;
  }
}

}  // namespace dl
