// The simulated networks' process state, forgotten by AdService::Reset.
#pragma once

namespace dl::ads::detail {

void ResetDisplay();
void ResetOffer();
void ResetVideoNet();

}  // namespace dl::ads::detail
