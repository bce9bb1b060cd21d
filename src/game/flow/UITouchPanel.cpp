#include "game/flow/UITouchPanel.h"

#include "game/flow/UIGamePanel.h"

namespace dl {

DL_DEFINE_COMPONENT(UITouchPanel);

void UITouchPanel::DescribeFields(FieldTable<UITouchPanel>& t) { t.Add("panel", &UITouchPanel::panel); }

UIGamePanel* UITouchPanel::Target() const { return panel ? panel : UIGamePanel::instance; }

void UITouchPanel::OnPointerDown(const PointerEventData& e) {
  if (UIGamePanel* p = Target()) p->OnTouchDown(e);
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

}  // namespace dl
