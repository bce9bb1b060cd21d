/*
 * Builds a hidden label and shows the waiting messages on it one at a time. The label is a child
 * of the notice's object, so hiding it leaves the object that runs Update active. A new message is
 * taken when none is showing, the store's before the game services'.
 */
#include "game/progress/SaveNotice.h"

#include "engine/core/Time.h"
#include "engine/gameservices/LocalGameServices.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace dl {

DL_DEFINE_COMPONENT(SaveNotice);

SaveNotice* SaveNotice::Create(GameObject& canvas) {
  World& world = World::Get();
  GameObject* holder = world.CreateChild(canvas, "SaveNotice");
  auto* notice = holder->AddComponent<SaveNotice>();
  GameObject* label = world.CreateChild(*holder, "SaveNoticeText");
  auto* rt = label->AddComponent<RectTransform>();
  rt->anchorMin = {0.05f, 1};
  rt->anchorMax = {0.95f, 1};
  rt->pivot = {0.5f, 1};
  rt->anchoredPosition = {0, -140};
  rt->sizeDelta = {0, 200};
  notice->text_ = label->AddComponent<Text>();
  notice->text_->fontSize = 40;
  notice->text_->wrap = true;
  notice->text_->color = {1, 0.9f, 0.4f, 1};
  label->SetActive(false);
  return notice;
}

void SaveNotice::Update() {
  if (!text_) return;
  // Counted in unscaled time. On the frame the time runs out the code goes on to fetch the next
  // message, so a waiting one follows without an empty frame.
  if (left_ > 0) {
    left_ -= Time::unscaledDeltaTime();
    if (left_ > 0) return;
    shown_.clear();
    text_->gameObject().SetActive(false);
  }
  std::string next = PrefsStore::TakePlayerNotice();
  if (next.empty()) next = LocalGameServices::Instance().TakePlayerNotice();
  if (next.empty()) return;
  shown_ = std::move(next);
  text_->text = shown_;
  text_->gameObject().SetActive(true);
  left_ = kShowSeconds;
}

}  // namespace dl
