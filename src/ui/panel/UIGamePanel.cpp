/*
 * Takes calls made through the static instance, records them in public fields and passes the HUD
 * values on to inGameUI. Recording comes before the null check, so the record stays right with no
 * HUD assigned.
 */
#include "ui/panel/UIGamePanel.h"

#include "game/car/MyCarControl.h"
#include "game/track/GroundManager.h"
#include "platform/GameObject.h"
#include "ui/hud/UIInGame.h"

namespace dl {

DL_REGISTER_COMPONENT(UIGamePanel);

void UIGamePanel::DescribeFields(FieldTable<UIGamePanel>& t) {
  t.Add("inGameUI", &UIGamePanel::inGameUI);
  t.Add("boosterEffect", &UIGamePanel::boosterEffect);
}

void UIGamePanel::Awake() { instance = this; }

void UIGamePanel::OnDestroy() {
  // If another panel's Awake has already taken over instance, destroying this one must leave it
  // alone.
  if (instance == this) instance = nullptr;
}

void UIGamePanel::SetTouchRaycast(bool isEnable) {
  touchRaycast_ = isEnable;
  if (!isEnable) touchState = MyCarDriftState::None;
}

// Counts calls with either flag, not just openings.
void UIGamePanel::ShowGameEnd(bool) { ++showGameEndCalls; }

void UIGamePanel::TutorialRestart() {
  ++tutorialRestartCalls;
  // Car and ground are each restarted only if present; touch comes back on in either case.
  if (MyCarControl::instance) MyCarControl::instance->StartRacing(false);
  if (GroundManager::instance) GroundManager::instance->ReStartRacing(GroundState::TUTORIAL);
  SetTouchRaycast(true);
}

void UIGamePanel::SetDistance(float dis) {
  lastDistance = dis;
  if (inGameUI) inGameUI->SetDistance(dis);
}

void UIGamePanel::ShowDirftPoint(float dis) {
  lastDriftPoint = dis;
  if (inGameUI) inGameUI->ShowDirftPoint(dis);
}

void UIGamePanel::SetIngameBoostGauge(int cnt, bool isIncrease) {
  lastBoostGauge = cnt;
  // Only increases are counted: (3, true) then (0, false) leaves lastBoostGauge 0 and
  // boostGaugeIncreases 1.
  if (isIncrease) ++boostGaugeIncreases;
  if (inGameUI) inGameUI->SetBoosterGauge(cnt, isIncrease);
}

void UIGamePanel::SetBoosterUseGauge() {
  ++boosterUseGaugeCalls;
  if (inGameUI) inGameUI->SetBoosterUseGauge();
}

void UIGamePanel::ShowBoosterEffect(bool isShow) {
  boosterEffectShown = isShow;
  if (boosterEffect) boosterEffect->SetActive(isShow);
}

}  // namespace dl
