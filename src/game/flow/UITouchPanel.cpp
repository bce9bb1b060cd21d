#include "game/flow/UITouchPanel.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFocus.h"
#include "game/flow/UIGamePanel.h"
#include "game/hud/UIInGame.h"

namespace dl {

DL_DEFINE_COMPONENT(UITouchPanel);

void UITouchPanel::DescribeFields(FieldTable<UITouchPanel>& t) { t.Add("panel", &UITouchPanel::panel); }

UIGamePanel* UITouchPanel::Target() const { return panel ? panel : UIGamePanel::instance; }

void UITouchPanel::KeepGeometry(UIGamePanel& p) const {
  if (p.touchGeometryRevision != Screen::revision()) p.TakeTouchGeometry();
}

void UITouchPanel::OnPointerDown(const PointerEventData& e) {
  if (UIGamePanel* p = Target()) {
    KeepGeometry(*p);  // a resize in this very frame moves the midline first
    p->OnTouchDown(e);
  }
}

void UITouchPanel::OnPointerUp(const PointerEventData& e) {
  if (UIGamePanel* p = Target()) p->OnTouchUp(e);
}

void UITouchPanel::OnBeginDrag(const PointerEventData& e) {
  if (UIGamePanel* p = Target()) p->OnDragStart(e);
}

void UITouchPanel::OnEndDrag(const PointerEventData& e) {
  if (UIGamePanel* p = Target()) p->OnDragEnd(e);
}

// A point on that half of the screen where a finger would land on the panel
// itself, not on a window, popup or button over it.
bool UITouchPanel::FreePoint(const UIGamePanel& p, SteerSide side, Vec2& out) const {
  if (!p.touchRaycast()) return false;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  const float half = side == SteerSide::Left ? p.lrBasePos : w - p.lrBasePos;
  static constexpr float kAcross[] = {0.5f, 0.25f, 0.75f, 0.1f, 0.9f};  // of the half's width, from the midline
  static constexpr float kUp[] = {0.5f, 0.35f, 0.65f, 0.2f, 0.8f};      // of the screen's height
  for (float a : kAcross)
    for (float u : kUp) {
      const float dx = half * a;
      const Vec2 at(side == SteerSide::Left ? p.lrBasePos - std::max(dx, 1.0f) : p.lrBasePos + dx, h * u);
      if (!p.touchP) {  // a panel without its image: the switch alone decides
        out = at;
        return true;
      }
      if (UiEvents::Raycast(at) == &p.touchP->gameObject()) {
        out = at;
        return true;
      }
    }
  return false;
}

void UITouchPanel::Press(UIGamePanel& p, SteerSide side) {
  Vec2 at;
  if (!FreePoint(p, side, at)) return;
  PointerEventData e;
  e.pointerId = -1;  // not a pointer of the input queue
  e.position = e.pressPosition = at;
  keyPress_ = side;
  keyPressAt_ = at;
  p.OnTouchDown(e);
}

void UITouchPanel::Release(UIGamePanel& p) {
  PointerEventData e;
  e.pointerId = -1;
  e.position = e.pressPosition = keyPressAt_;
  keyPress_ = SteerSide::None;
  p.OnTouchUp(e);  // as a finger's: it comes even after touch input went off
}

void UITouchPanel::Update() {
  UIGamePanel* p = Target();
  if (!p) return;
  KeepGeometry(*p);
  // A side newly held presses; letting go (or the other side) releases. A
  // key held while touch input comes on presses nothing, as a resting finger.
  const SteerSide side = Input::steerSide();
  if (side != lastSide_) {
    lastSide_ = side;
    if (keyPress_ != SteerSide::None) Release(*p);
    if (side != SteerSide::None) Press(*p, side);
  }
  Vec2 free;
  const bool steering = FreePoint(*p, SteerSide::Right, free) || FreePoint(*p, SteerSide::Left, free);
  UiFocus::SetSuspended(steering);  // the same keys steer: no menu focus
  if (Input::BoostPressed() && steering && p->CanSwipeBoost()) {
    if (keyPress_ != SteerSide::None) Release(*p);  // the steering ends first, as a swipe's release ends it
    p->SwipeBoost();
  }
  if (Input::PausePressed() && p->inGameUI && p->inGameUI->gameObject().activeInHierarchy()) {
    if (p->IsPauseWinActive()) p->ContinueBtnOnClick();
    else p->GamePauseBtnOnClick();
  }
}

void UITouchPanel::OnApplicationPause(bool paused) {
  UIGamePanel* p = Target();
  if (!paused || !p || !p->inGameUI || !p->inGameUI->gameObject().activeInHierarchy()) return;
  if (!p->IsPauseWinActive()) p->GamePauseBtnOnClick();  // the race waits for the player's continue
}

}  // namespace dl
