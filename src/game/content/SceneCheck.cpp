#include "game/content/SceneCheck.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Paths.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Animator.h"
#include "game/car/MyCarControl.h"
#include "game/content/ContentProblems.h"
#include "game/content/ContentTree.h"
#include "game/flow/UIGamePanel.h"
#include "game/progress/DataManager.h"
#include "game/sound/SoundManager.h"
#include "game/track/GroundManager.h"
#include "game/windows/UIResult.h"

namespace dl {

namespace {

namespace fs = std::filesystem;

constexpr const char* kGameScene = "D";  // the scene the runner opens

// The path of `g` from its scene root, quoted.
std::string InScene(const GameObject& g) {
  const GameObject* top = &g;
  while (top->parent()) top = top->parent();
  return ContentTree::Where(*top, g);
}

template <class T>
std::vector<T*> AllOf(const Scene& scene) {
  std::vector<T*> all, some;
  for (const GameObject* root : scene.roots()) {
    root->GetComponentsInChildren<T>(some, true);
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

// The singletons a run cannot do without: one each.
void CheckGameScene(const Scene& scene, const std::string& file, ContentProblems& out) {
  auto one = [&](size_t count, const char* type, const char* why) {
    if (count == 0) out.Add(file, std::string("no ") + type + " (" + why + ")");
    else if (count > 1) out.Add(file, std::to_string(count) + " " + type + "s; the game keeps one");
  };
  one(AllOf<DataManager>(scene).size(), "DataManager", "the tables and the player's progress");
  one(AllOf<GroundManager>(scene).size(), "GroundManager", "the road");
  one(AllOf<MyCarControl>(scene).size(), "MyCarControl", "the player's car");
  one(AllOf<UIGamePanel>(scene).size(), "UIGamePanel", "the screens and the run");
  one(AllOf<UIResult>(scene).size(), "UIResult", "the result window");
}

// Every animator's states file can be read and holds states; the result
// window's holds the count-down and the result view, whose clips switch its
// buttons on.
void CheckAnimators(const Scene& scene, const std::string& file, ContentProblems& out) {
  for (Animator* ani : AllOf<Animator>(scene)) {
    const std::string who = "animator on " + InScene(ani->gameObject());
    if (ani->controller.empty()) continue;  // states added by code
    if (!Resources::LoadText(ani->controller)) {
      out.Add(file, who + ": its states file \"" + ani->controller + "\" (" + Resources::FilePath(ani->controller) +
                        ".json) cannot be read");
      continue;
    }
    if (!ani->gameObject().GetComponent<UIResult>()) continue;
    for (const char* state : {UIResult::kCountState, UIResult::kResultState})
      if (!ani->HasState(state))
        out.Add(file, who + ": \"" + ani->controller + "\" has no state \"" + state +
                          "\"; the result window would open without its buttons");
  }
  for (UIResult* result : AllOf<UIResult>(scene))
    if (!result->gameObject().GetComponent<Animator>())
      out.Add(file, "the result window " + InScene(result->gameObject()) +
                        " has no Animator; it would open without its buttons");
}

// What a clip name stands for: assets/Sounds/<name>.wav, a RIFF WAVE file.
// Empty when it is one, else what is wrong with it.
std::string ClipFault(const std::string& name) {
  const std::string path = Paths::AssetDir() + "/Sounds/" + name + ".wav";
  std::ifstream in(path, std::ios::binary);
  if (!in) return path + " cannot be read";
  char head[12] = {};
  in.read(head, sizeof head);
  if (in.gcount() != sizeof head || std::string(head, 4) != "RIFF" || std::string(head + 8, 4) != "WAVE")
    return path + " is not a WAV file";
  return "";
}

// Every clip the scene's sound manager and audio sources name is there: a
// missing one would only be silent, which no test hears.
void CheckClips(const Scene& scene, const std::string& file, ContentProblems& out) {
  auto check = [&](const GameObject& g, const char* field, const std::string& name) {
    if (name.empty()) return;
    const std::string fault = ClipFault(name);
    if (!fault.empty())
      out.Add(file, InScene(g) + " " + field + " \"" + name + "\": " + fault);
  };
  // The sound manager's clips are its text fields named "...Clip": a new
  // one is checked without a word here.
  for (SoundManager* sm : AllOf<SoundManager>(scene))
    for (const FieldInfo& f : sm->Type().fields) {
      const std::string_view name = f.name;
      if (f.kind == FieldKind::String && name.size() > 4 && name.substr(name.size() - 4) == "Clip")
        check(sm->gameObject(), f.name.c_str(), *static_cast<const std::string*>(f.address(*sm)));
    }
  for (AudioSource* src : AllOf<AudioSource>(scene)) check(src->gameObject(), "clip", src->clipName());
}

}  // namespace

void CheckScenes(World& world, ContentProblems& out) {
  const std::string dir = Paths::AssetDir() + "/Scenes";
  bool game = false;
  for (const std::string& file : ContentTree::JsonFiles(dir)) {
    const std::string name = fs::path(file).stem().string();
    Scene& scene = world.CreateScene("check:" + name, false);
    std::vector<std::string> lines;
    std::string error;
    game = game || name == kGameScene;
    if (!SceneManager::BuildInto(world, name, scene, lines, error)) {
      out.Add(file, error);
    } else {
      if (name == kGameScene) CheckGameScene(scene, file, out);
      CheckAnimators(scene, file, out);
      CheckClips(scene, file, out);
    }
    out.AddLoaderLines(file, lines);
    world.UnloadScene(scene);
  }
  if (!game)
    out.Add(dir + "/" + kGameScene + ".json", "missing: the game scene, which the game opens at start");
}

}  // namespace dl
