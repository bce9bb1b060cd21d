// The game's component types and the developer modes' (sandbox, autoplay,
// autopilot). The runner and the tests call it first.
#pragma once

namespace dl {

void RegisterDevComponents();

}  // namespace dl
