/*
 * Connects the local game services to their windows. LocalServicesUI registers presenters with the
 * LocalGameServices singleton; a consent request reaches Ask, which holds the callback until a
 * button or the back key passes the choice to Answer.
 */
#include "game/windows/UISignIn.h"

#include "engine/gameservices/LocalGameServices.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "game/windows/ButtonBinding.h"

namespace dl {

DL_DEFINE_COMPONENT(UISignIn);
DL_DEFINE_COMPONENT(LocalServicesUI);

void UISignIn::Awake() {
  BindButton(gameObject(), "SignInYesBtn", [this] { SignInYesBtnOnClick(); });
  BindButton(gameObject(), "SignInNoBtn", [this] { SignInNoBtnOnClick(); });
}

void UISignIn::Update() {
  if (Input::TakeBackKey()) Answer(false);
}

void UISignIn::Ask(GameServices::Answer answer) {
  if (answer_) answer_(false);  // a question left open is a no
  answer_ = std::move(answer);
  gameObject().SetActive(true);
}

void UISignIn::Answer(bool yes) {
  gameObject().SetActive(false);
  // Taken out first and called last, so a callback that asks again keeps its new question and the
  // reopened window.
  GameServices::Answer answer = std::move(answer_);
  answer_ = nullptr;
  if (answer) answer(yes);
}

void LocalServicesUI::DescribeFields(FieldTable<LocalServicesUI>& t) {
  t.Add("leaderboardWin", &LocalServicesUI::leaderboardWin);
  t.Add("signInWin", &LocalServicesUI::signInWin);
}

void LocalServicesUI::Awake() {
  LocalGameServices& gs = LocalGameServices::Instance();
  gs.SetLeaderboardPresenter([this] {
    if (leaderboardWin) leaderboardWin->SetActive(true);
  });
  gs.SetConsentPresenter([this](GameServices::Answer answer) {
    // With no window set, the request is refused at once rather than left waiting.
    if (signInWin) signInWin->Ask(std::move(answer));
    else answer(false);
  });
}

// Both presenters capture a raw `this`, so they must not outlive the component.
void LocalServicesUI::OnDestroy() {
  LocalGameServices& gs = LocalGameServices::Instance();
  gs.SetLeaderboardPresenter(nullptr);
  gs.SetConsentPresenter(nullptr);
}

}  // namespace dl
