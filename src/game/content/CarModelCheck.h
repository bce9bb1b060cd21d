// The car model templates (Prefabs/Cars/<Prefab>): the ground probe's root
// and its wheels where the probe's rays reach them, spinning forward and
// steering the right way, a body mesh that can stand for the car's collider,
// and the unlock particles. Called by the content check's entry point.
#pragma once

#include <string>

namespace dl {

class ContentProblems;
class GameObject;

void CheckCarModel(GameObject& model, const std::string& file, ContentProblems& out);

}  // namespace dl
