// Currency texts: whole numbers in the culture's grouping, thousands of red
// cubes with a "k" above 99,999.
#include <gtest/gtest.h>

#include "engine/services/Culture.h"
#include "game/progress/CubeText.h"

namespace dl {
namespace {

TEST(CubeText, RedBalancesAbove99999ShowWholeThousands) {
  struct Case {
    const char* culture;
    int balance;
    const char* red;
  };
  const Case cases[] = {
      {"en-US", 0, "0"},           {"en-US", 99'999, "99,999"},  {"en-US", 100'000, "100k"},
      {"en-US", 100'999, "100k"},  {"en-US", 1'234'567, "1,234k"}, {"de-DE", 1'234'567, "1.234k"},
      {"de-DE", 12'345, "12.345"},
  };
  for (const Case& c : cases) {
    Culture::Set(c.culture);
    EXPECT_EQ(RedCubeText(c.balance), c.red) << c.culture << " " << c.balance;
  }
  Culture::Set("en-US");
  EXPECT_EQ(BlueCubeText(1'234'567), "1,234,567") << "blue cubes never shorten";
}

}  // namespace
}  // namespace dl
