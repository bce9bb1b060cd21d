/*
 * Answers the lobby's quit question: Yes logs the choice and ends the application with kExitOk,
 * while No and the back key share one handler that hides the popup.
 */
#include "game/windows/UIQuitPopUp.h"

#include "engine/core/Log.h"
#include "engine/os/Application.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "game/ExitStatus.h"
#include "game/sound/SoundManager.h"
#include "game/windows/ButtonBinding.h"

namespace dl {

DL_DEFINE_COMPONENT(UIQuitPopUp);

void UIQuitPopUp::Awake() {
  BindButton(gameObject(), "QuitYesBtn", [this] { YesBtnOnClick(); });
  BindButton(gameObject(), "QuitNoBtn", [this] { NoBtnOnClick(); });
}

void UIQuitPopUp::Update() {
  // Back means No here, so pressing it twice in the lobby does not quit.
  if (Input::TakeBackKey()) NoBtnOnClick();
}

void UIQuitPopUp::YesBtnOnClick() {
  SoundManager::Click();
  Log::Info("ui: the player quit from the lobby");
  Application::Quit(kExitOk);
}

void UIQuitPopUp::NoBtnOnClick() {
  SoundManager::Click();
  gameObject().SetActive(false);
}

}  // namespace dl
