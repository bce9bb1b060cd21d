#include "game/windows/UINoAdPopUp.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

namespace dl {

DL_DEFINE_COMPONENT(UINoAdPopUp);

void UINoAdPopUp::DescribeFields(FieldTable<UINoAdPopUp>& t) { t.Add("text", &UINoAdPopUp::text); }

void UINoAdPopUp::Show(const std::string& message) {
  if (!text) {
    gameObject().SetActive(true);
    return;
  }
  if (!keptLine_) {  // the line it was made with: the no-advert notice
    noAdvertLine_ = text->text;
    keptLine_ = true;
  }
  const std::string& line = message.empty() ? noAdvertLine_ : message;
  if (gameObject().activeSelf() && text->text == line) return;  // already up: its time goes on
  text->text = line;
  gameObject().SetActive(false);  // another line: its own whole time
  gameObject().SetActive(true);
}

void UINoAdPopUp::OnEnable() { StartRoutine(IHide()); }

Routine UINoAdPopUp::IHide() {
  co_await WaitSeconds(kShowSeconds);
  gameObject().SetActive(false);
}

}  // namespace dl
