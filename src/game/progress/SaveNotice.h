// The one line on screen that tells the player when progress cannot be saved
// or a damaged save was set aside: each message the store hands over is shown
// for a few seconds of real time (adverts stop game time), then hidden. Made
// by DataManager at its creation, on top of the game panel's canvas; reads
// PrefsStore::TakePlayerNotice every frame.
#pragma once

#include <string>

#include "engine/scene/Behaviour.h"

namespace dl {

class Text;

class SaveNotice : public Behaviour {
  DL_COMPONENT(SaveNotice)

 public:
  static constexpr float kShowSeconds = 6;  // unscaled seconds

  static void DescribeFields(FieldTable<SaveNotice>&) {}

  // Builds the notice (hidden) under `canvas`: a text across the top.
  static SaveNotice* Create(GameObject& canvas);

  void Update() override;
  const std::string& shown() const { return shown_; }  // "" when hidden

 private:
  Text* text_ = nullptr;
  float left_ = 0;  // seconds the current message stays
  std::string shown_;
};

}  // namespace dl
