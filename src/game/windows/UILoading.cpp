/*
 * Brings up the game scene beside the running one in a coroutine that moves state_ from Idle to
 * Done. StartLoadingGameScene starts it; Update runs apart from it and records a press in b_touch,
 * which the coroutine reads only in its last wait, so an earlier press lets it straight through.
 * The coroutine, the progress text and the trace read-outs all look at the same load through
 * sceneLoadOp.
 */
#include "game/windows/UILoading.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/os/Application.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ExitStatus.h"

namespace dl {

DL_DEFINE_COMPONENT(UILoading);

namespace {
const char* StateName(UILoading::State s) {
  switch (s) {
    case UILoading::State::Idle: return "idle";
    case UILoading::State::Loading: return "loading";
    case UILoading::State::Activating: return "activating";
    case UILoading::State::WaitingForTouch: return "waiting for touch";
    case UILoading::State::Done: return "done";
  }
  return "?";
}
}  // namespace

void UILoading::DescribeFields(FieldTable<UILoading>& t) {
  t.Add("coverImg", &UILoading::coverImg);
  t.Add("cntText", &UILoading::cntText);
  t.Add("mainImg", &UILoading::mainImg);
  t.Add("g_TouchText", &UILoading::g_TouchText);
  t.Add("preloadFolders", &UILoading::preloadFolders);
  t.Add("gameScene", &UILoading::gameScene);
  t.Add("startScene", &UILoading::startScene);
}

std::string UILoading::ProgressText(float progress) {
  // Rounded down, so a load is not shown further on than it is: 0.509 gives "50%".
  const int percent = static_cast<int>(std::floor(progress * 100.0f));
  return std::to_string(percent) + "%";
}

void UILoading::Awake() {
  Readouts::Add(this, "loading.progress", [this](TraceWriter& w) {
    // The read-out can be sampled before the coroutine has created the load, and then reports 0.
    if (sceneLoadOp) w.Number(sceneLoadOp->progress());
    else w.Number(0);
  });
  Readouts::Add(this, "loading.state", [this](TraceWriter& w) { w.String(StateName(state_)); });
}

// Both read-outs capture this component, so they must be gone before it is.
void UILoading::OnDestroy() { Readouts::RemoveOwner(this); }

void UILoading::Update() {
  if (!Input::PrimaryPointerDown() && !Input::AnyButtonDown()) return;  // a key or pad button counts as the touch
  b_touch = true;
  if (g_TouchText) g_TouchText->SetActive(false);
  if (cntText) {
    if (Transform* parent = cntText->gameObject().transform.parent()) parent->gameObject().SetActive(true);
  }
}

void UILoading::StartLoadingGameScene() {
  // The flag is never cleared: a second coroutine would add the scene again and replace
  // sceneLoadOp under the first.
  if (started_) {
    Log::Warn("the loading screen is already loading \"%s\"", gameScene.c_str());
    return;
  }
  started_ = true;
  StartRoutine(ILoadGameScene());
}

void UILoading::UpdateProgressText() {
  if (cntText && sceneLoadOp) cntText->text = ProgressText(sceneLoadOp->progress());
}

Routine UILoading::ILoadGameScene() {
  // 1. One frame first.
  co_await NextFrame();

  // 2. The load, added to the running scenes, activation held back.
  std::vector<std::string> preload;
  for (const std::string& folder : preloadFolders)
    for (std::string& path : Resources::ListTemplates(folder)) preload.push_back(std::move(path));
  sceneLoadOp = SceneManager::Get().LoadSceneAsync(gameScene, LoadSceneMode::Additive, std::move(preload));
  // Set right after the call, with no wait between, so the scene cannot come alive before step 4
  // allows it.
  sceneLoadOp->allowSceneActivation = false;
  if (coverImg) coverImg->gameObject().SetActive(false);
  state_ = State::Loading;

  // 3. Loading until done or held at 0.9.
  for (;;) {
    if (sceneLoadOp->isDone()) {
      co_await NextFrame();
      break;
    }
    Log::Debug("Loading %g", static_cast<double>(sceneLoadOp->progress()));
    co_await NextFrame();
    UpdateProgressText();
    // A held load rests at 0.9 without being done, so this test is what ends the loop while
    // activation is held back.
    if (sceneLoadOp->progress() >= 0.9f) {
      co_await NextFrame();
      break;
    }
  }
  // Checked before activation, because a load that ended in failure also counts as done; returning
  // here leaves the start scene loaded.
  if (sceneLoadOp->failed()) {
    state_ = State::Done;
    Application::Fatal(kExitBadContent, "the game scene \"%s\" cannot be loaded: %s", gameScene.c_str(),
                       sceneLoadOp->error().c_str());
    co_return;
  }

  // 4. Activation.
  state_ = State::Activating;
  sceneLoadOp->allowSceneActivation = true;
  while (!sceneLoadOp->isDone()) {
    co_await NextFrame();
    UpdateProgressText();
  }

  // 5. The touch, then "Start" goes (this screen with it).
  state_ = State::WaitingForTouch;
  while (!b_touch) co_await NextFrame();
  // Set ahead of the unload, since this component belongs to the scene that is about to go.
  state_ = State::Done;
  SceneManager::Get().UnloadScene(startScene);
}

}  // namespace dl
