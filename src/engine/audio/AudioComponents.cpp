/*
 * Makes the AudioSource component type known to the ComponentRegistry when called.
 */
#include "engine/audio/AudioComponents.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

void RegisterAudioComponents() {
  ComponentRegistry::RegisterTypes<AudioSource>();
}

}  // namespace dl
