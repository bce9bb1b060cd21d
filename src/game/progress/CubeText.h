// The texts of the two currencies as the lobby, garage and shop show them:
// blue cubes and red balances up to 99,999 as "{0:N0}", larger red balances
// as "{0:N0}k" of the whole thousands. Formats in the player's culture.
#pragma once

#include <string>

namespace dl {

std::string RedCubeText(int balance);
std::string BlueCubeText(int count);

}  // namespace dl
