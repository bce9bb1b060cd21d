// The game's interface pictures: the cubes, the coin, the garage's car, the
// booster's bolt and the start screen's car, painted from the engine's shapes. Register() adds them
// to the interface's sprite atlas; RegisterGameComponents calls it first.
//
//   blue_cube        isometric cube, cyan (0.016, 0.965, 1), shaded faces
//   red_cube         isometric cube, pink (1, 0.43, 0.79), shaded faces
//   coin             gold coin with rim
//   icon_garage      a car seen from the side, 128 x 128
//   icon_booster     a lightning bolt, 128 x 128
//   car_lowpoly      the lobby's hatchback in the low-poly look, 256 x 160
#pragma once

namespace dl::GameSprites {

void Register();

}  // namespace dl::GameSprites
