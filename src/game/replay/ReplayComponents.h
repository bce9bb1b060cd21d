// The replay subsystem's component types (the recorder that scene "D" places,
// the player the runner adds). RegisterDevComponents calls it.
#pragma once

namespace dl {

void RegisterReplayComponents();

}  // namespace dl
