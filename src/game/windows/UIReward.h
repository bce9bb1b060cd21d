// The reward popup: the amount just received with its cube icon and colour.
// Opened and filled by UIGamePanel::ShowRewardWindow; closes itself on its
// close button or the back key. Applies the effects switch to its sounds.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"
#include "game/windows/WindowAudio.h"

namespace dl {

class Image;
class Text;

class UIReward : public Behaviour {
  DL_COMPONENT(UIReward)

 public:
  static constexpr Color kRedCubeColor{1, 0.2667f, 0.7333f, 1};
  static constexpr Color kBlueCubeColor{0.015686f, 0.9647f, 1, 1};

  std::vector<std::string> rewardIconSprites;  // [0] red cube, [1] blue cube
  Text* rewardText = nullptr;
  Image* rewardIconImg = nullptr;

  static void DescribeFields(FieldTable<UIReward>& t);

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void SetRewardText(int r, bool isRedCube);
  void CloseBtnOnClick();
  void ResetSoundVolume();
  const WindowAudio& audioSources() const { return audio_; }

 private:
  WindowAudio audio_;
};

}  // namespace dl
