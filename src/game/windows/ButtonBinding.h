// Buttons reach their handlers by object name: a window binds the button
// named after each of its handlers ("PlayBtn" for PlayBtnOnClick) under its
// own object. A missing button is one warning naming it, never a failure.
#pragma once

#include <string_view>

#include "engine/ui/UiEvent.h"

namespace dl {

class GameObject;
class Button;

// The Button on the object `name` at or below `root` (active or not), or null.
Button* FindButton(const GameObject& root, std::string_view name);
// Adds `handler` to that button's click; false (with a warning) without one.
bool BindButton(const GameObject& root, std::string_view name, UiEvent<>::Listener handler);

}  // namespace dl
