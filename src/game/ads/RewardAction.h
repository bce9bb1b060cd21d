// What a rewarded advert pays with: the caller's action, kept by the ad
// orchestrator until the advert shown for it reports the reward. Its own
// header so the windows that only hand one over need not see the
// orchestrator. Used by AdControll, the game panel and the advert popup.
#pragma once

#include "engine/core/InlineFunction.h"

namespace dl {

using RewardAction = InlineFunction<void(), 32>;

}  // namespace dl
