// The scenes under assets/Scenes: each builds, the game scene "D" is there
// and holds the singletons a run needs, and every animator's states file
// can be read, the result window's with the two states its buttons come from,
// and every sound clip a scene names is a WAV file under assets/Sounds.
// Called by the content check's entry point with its own world.
#pragma once

namespace dl {

class ContentProblems;
class World;

void CheckScenes(World& world, ContentProblems& out);

}  // namespace dl
