/*
 * Keeps the source pointers found below a window and sets one volume on them, skipping null
 * entries; ApplyFxSwitch searches only if Collect has not yet run.
 */
#include "game/windows/WindowAudio.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "game/sound/SoundManager.h"

namespace dl {

void WindowAudio::Collect(const GameObject& window) {
  window.GetComponentsInChildren<AudioSource>(sources_, true);
  collected_ = true;
}

void WindowAudio::ApplyFxSwitch(const GameObject& window) {
  if (!collected_) Collect(window);
  const float volume = SoundManager::WindowFxVolume();
  for (AudioSource* s : sources_)
    if (s) s->SetVolume(volume);
}

}  // namespace dl
