// The ads_ui group's component types, added to the registry by the program's
// start-up list (game/GameComponents.cpp); calling it again is harmless.
#pragma once

namespace dl {

void RegisterAdsUiComponents();

}  // namespace dl
