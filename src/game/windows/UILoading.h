// The loading screen of scene "Start": loads the game scene "D" in the
// background (its templates first, so the progress is the real work), shows
// "{n}%" while it loads, then the touch prompt, and unloads "Start" once "D"
// is active and the player has touched the screen (a touch while loading
// counts). No advert banner covers it. Started once by
// WebViewScript::GameStart; reads the primary pointer every frame. Trace:
// "loading.progress" (0 to 1), "loading.state".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace dl {

class AsyncOperation;
class Image;
class Text;

class UILoading : public Behaviour {
  DL_COMPONENT(UILoading)

 public:
  enum class State { Idle, Loading, Activating, WaitingForTouch, Done };

  Image* coverImg = nullptr;       // shown until loading starts
  Text* cntText = nullptr;         // "{n}%"; its parent holds the progress display
  Image* mainImg = nullptr;        // the screen's picture (left alone)
  GameObject* g_TouchText = nullptr;  // the touch prompt: shown once the game is ready, hidden at the first touch
  bool b_touch = false;            // set at the first touch, never cleared
  std::shared_ptr<AsyncOperation> sceneLoadOp;
  // Asset folders whose templates are loaded before the scene ("Prefabs/Segments").
  std::vector<std::string> preloadFolders;
  std::string gameScene = "D";
  std::string startScene = "Start";

  static void DescribeFields(FieldTable<UILoading>& t);

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void StartLoadingGameScene();

  State state() const { return state_; }
  // The progress text for a load's progress (0 to 1): "50%".
  static std::string ProgressText(float progress);

 private:
  Routine ILoadGameScene();
  void UpdateProgressText();
  void ShowProgress(bool on);
  State state_ = State::Idle;
  bool started_ = false;
  bool holdsBanner_ = false;
};

}  // namespace dl
