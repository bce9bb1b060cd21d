// What every window does with its parts. Buttons reach their handlers by
// object name: a window binds the button named after each of its handlers
// ("PlayBtn" for PlayBtnOnClick) under its own object, from one table of
// rows. A missing button is one warning naming it, never a failure. Parts a
// scene may lack are shown, asked after and written through pointers that may
// be null. Used by the lobby panel and the windows.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/ui/UiEvent.h"

namespace dl {

class GameObject;
class Button;
class Text;

// The Button on the object `name` at or below `root` (active or not), or null.
Button* FindButton(const GameObject& root, std::string_view name);
// Adds `handler` to that button's click; false (with a warning) without one.
bool BindButton(const GameObject& root, std::string_view name, UiEvent<>::Listener handler);

// One row of a window's button table: the button's object name, its handler.
template <class Owner>
struct ButtonRow {
  const char* name;
  void (Owner::*handler)();
};

// Binds every row of `rows` under `root` to `owner`'s handler.
template <class Owner>
void BindButtons(const GameObject& root, Owner& owner, std::span<const ButtonRow<Owner>> rows) {
  for (const ButtonRow<Owner>& r : rows) {
    auto handler = r.handler;
    BindButton(root, r.name, [&owner, handler] { (owner.*handler)(); });
  }
}

// Shows or hides `g` (nothing when null).
void Show(GameObject* g, bool on);
// A window component's object.
template <class W>
void Show(W* w, bool on) {
  if (w) Show(&w->gameObject(), on);
}
// Whether `g` is shown: active with all its parents (false when null).
bool Shown(const GameObject* g);
template <class W>
bool Shown(const W* w) {
  return w && Shown(&w->gameObject());
}
// Sets the text of `t` (nothing when null).
void Write(Text* t, std::string s);

}  // namespace dl
