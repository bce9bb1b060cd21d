// What a race's first frame depends on from before it: the random
// generator's state, the clocks and the time scale, the physics' carried step
// time (waits and fixed steps fall on frames by these), the input's held keys
// and steering with the touch panel's last side, and for a race begun from
// the lobby the lobby road's two segments and the car's speed and speed ramp
// (the lobby road keeps flowing under the car however long the player waits,
// so where it lies at Play differs from race to race). The recorder takes it
// at the end of every frame before a race (the clocks and input as the race's
// first frame has them); the player puts it back as it starts the race.
// Reads and writes GroundManager, MyCarControl, Physics, Input, Random, Time
// and the touch panel.
#pragma once

#include "game/replay/Replay.h"

namespace dl {

class UITouchPanel;

RaceStartState CaptureRaceStart();
void RestoreRaceStart(const RaceStartState& state);

// The touch panel that turns keys into presses (nullptr without one).
UITouchPanel* TouchPanel();

// The run's read-outs as they stand (coins counted since `coinsAtStart`).
RaceResult CurrentRaceResult(int coinsAtStart);

// Screen pixels to the reference canvas and back: replays keep positions
// independent of the window they were driven in.
InputEvent ToReferenceEvent(const InputEvent& e);
InputEvent FromReferenceEvent(const InputEvent& e);

}  // namespace dl
