// The audio sources below a window, gathered once (at its creation, or at the
// first switch change if that comes first, while the window was never shown),
// and the effects switch applied to them: volume 1 when effects are on, else 0.
// Used by the result, shop and reward windows; reads SoundManager.
#pragma once

#include <vector>

namespace dl {

class AudioSource;
class GameObject;

class WindowAudio {
 public:
  void Collect(const GameObject& window);  // active or not
  void ApplyFxSwitch(const GameObject& window);
  const std::vector<AudioSource*>& sources() const { return sources_; }

 private:
  std::vector<AudioSource*> sources_;
  bool collected_ = false;
};

}  // namespace dl
