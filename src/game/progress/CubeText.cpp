/*
 * Red balances shorten from 100,000 up by integer division, so 100,999 reads as 100k.
 */
#include "game/progress/CubeText.h"

#include "engine/services/Culture.h"

namespace dl {

std::string RedCubeText(int balance) {
  if (balance > 99'999) return Culture::FormatN0(balance / 1000) + "k";
  return Culture::FormatN0(balance);
}

std::string BlueCubeText(int count) { return Culture::FormatN0(count); }

}  // namespace dl
