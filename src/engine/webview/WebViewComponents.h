// The web view group's component types, added to the registry by the
// program's start-up list (game/GameComponents.cpp); calling it again is harmless.
#pragma once

namespace dl {

void RegisterWebViewComponents();

}  // namespace dl
