/*
 * Enters each layer number with the exact text that scene data uses, so number and name must
 * change together.
 */
#include "game/GameLayers.h"

#include "engine/scene/Layers.h"

namespace dl::GameLayers {

void Register() {
  LayerMask::Register(Load, "Load");
  LayerMask::Register(GroundLoad, "GroundLoad");
  LayerMask::Register(GroundColl, "GroundColl");
  LayerMask::Register(GroundBuilding, "GroundBuilding");
  LayerMask::Register(Car, "Car");
  LayerMask::Register(Coin, "Coin");
}

}  // namespace dl::GameLayers
