// The full-screen touch panel that steers the car: hands its pointer down,
// up, begin-drag and end-drag events to the game panel's touch handlers.
// Sits on the "TouchPanel" object with the ray-cast image UIGamePanel switches.
//
// Keys and gamepads steer through it too, so the game keeps one path: each
// frame it reads the input layer's steering state and turns a newly held side
// into a press on that half of the panel (wherever a finger could press it:
// touch input on and the panel topmost there), a let-go into its release, the
// booster key into the swipe's booster under the swipe's own checks, and the
// pause key into the pause button. It also takes the touch geometry again
// after the screen changes size, and pauses a race when the application
// loses focus or is minimised, as the pause button would.
#pragma once

#include "engine/os/Input.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/UiEvents.h"

namespace dl {

class UIGamePanel;

class UITouchPanel : public Behaviour,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
  DL_COMPONENT(UITouchPanel)

 public:
  UIGamePanel* panel = nullptr;  // default: the scene's game panel

  static void DescribeFields(FieldTable<UITouchPanel>& t);

  void Update() override;
  void OnApplicationPause(bool paused) override;

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData&) override {}
  void OnEndDrag(const PointerEventData& e) override;

  // The side a key or pad press holds on the panel now (None: no such press).
  SteerSide keyPress() const { return keyPress_; }
  // The input's side as this panel last saw it (a replay takes it as its race
  // begins and puts it back: a key held since before then presses nothing).
  SteerSide lastSide() const { return lastSide_; }
  void SetLastSide(SteerSide side) { lastSide_ = side; }

 private:
  UIGamePanel* Target() const;
  void KeepGeometry(UIGamePanel& p) const;
  bool FreePoint(const UIGamePanel& p, SteerSide side, Vec2& out) const;
  void Press(UIGamePanel& p, SteerSide side);
  void Release(UIGamePanel& p);

  SteerSide lastSide_ = SteerSide::None;  // the input's side last frame
  SteerSide keyPress_ = SteerSide::None;
  Vec2 keyPressAt_{0, 0};
};

}  // namespace dl
