// The coin template (Prefabs/Coin) and the catch volume below the road
// (Prefabs/CatchVolume): the layers, triggers and behaviours the car's
// contacts rely on. Called by the content check's entry point.
#pragma once

#include <string>

namespace dl {

class ContentProblems;
class GameObject;

void CheckCoinTemplate(GameObject& coin, const std::string& file, ContentProblems& out);
void CheckCatchVolume(GameObject& g, const std::string& file, ContentProblems& out);

}  // namespace dl
