// The game's physics and render layers: the numbers its code tests and the
// names its scene files, templates and masks use. Register() names them in
// the engine's layer table; RegisterGameComponents calls it first, before any
// scene is read.
#pragma once

namespace dl::GameLayers {

constexpr int Load = 8;             // the road surface
constexpr int GroundLoad = 9;       // shoulders: solid, but off the road
constexpr int GroundColl = 10;      // the catch volume below the road
constexpr int GroundBuilding = 11;  // roadside buildings
constexpr int Car = 12;
constexpr int Coin = 13;

void Register();

}  // namespace dl::GameLayers
