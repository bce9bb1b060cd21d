/*
 * Adds AdOverlay to the component registry as this group's one type.
 */
#include "engine/ads_ui/AdsUiComponents.h"

#include "engine/ads_ui/AdOverlay.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

void RegisterAdsUiComponents() { ComponentRegistry::RegisterTypes<AdOverlay>(); }

}  // namespace dl
