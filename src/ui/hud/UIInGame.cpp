/*
 * Overwrites each read-out with its latest value and counts booster starts; SetBoosterGauge
 * ignores its flag.
 */
#include "ui/hud/UIInGame.h"

namespace dl {

DL_REGISTER_COMPONENT(UIInGame);

void UIInGame::SetDistance(float dis) { distance = dis; }
void UIInGame::ShowDirftPoint(float dis) { driftPoint = dis; }
void UIInGame::SetBoosterGauge(int cnt, bool) { boosterGauge = cnt; }
void UIInGame::SetBoosterUseGauge() { ++boosterUseGaugeCalls; }

}  // namespace dl
