// The local game services' sign-in question ("services_signin": "ask"):
// shown by the platform when a sign-in needs the player's consent; its yes
// and no buttons (and the back key, a no) answer it once and close it.
#pragma once

#include "engine/gameservices/GameServices.h"
#include "engine/scene/Behaviour.h"

namespace dl {

class UISignIn : public Behaviour {
  DL_COMPONENT(UISignIn)

 public:
  void Awake() override;
  void Update() override;

  // Shows the question; `answer` gets the player's choice.
  void Ask(GameServices::Answer answer);
  void SignInYesBtnOnClick() { Answer(true); }
  void SignInNoBtnOnClick() { Answer(false); }

 private:
  void Answer(bool yes);
  GameServices::Answer answer_;
};

// Installs the two screens above as the local platform's: `leaderboard` and
// `signIn` are the windows' objects in the services' canvas.
class LocalServicesUI : public Behaviour {
  DL_COMPONENT(LocalServicesUI)

 public:
  GameObject* leaderboardWin = nullptr;
  UISignIn* signInWin = nullptr;

  static void DescribeFields(FieldTable<LocalServicesUI>& t);
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace dl
