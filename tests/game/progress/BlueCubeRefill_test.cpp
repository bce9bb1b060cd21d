// The blue cube refill arithmetic with T = 300 s and M = 5.
#include <gtest/gtest.h>

#include "game/progress/BlueCubeRefill.h"

namespace dl {
namespace {

// The cases reach tick precision through this constant: 7'005'000'000 ticks are 700.5 s, so one
// second is ten million ticks.
constexpr Ticks kSec = BlueCubeRefill::kTicksPerSecond;
constexpr Ticks kNow = 1'710'436'029LL * kSec;  // a whole second
const RefillRules kRules{300.0f, 5};

struct Case {
  const char* name;
  int count;
  std::optional<double> stampAgo;  // seconds before now; none = no stamp
  int expectCount;
  float expectRemain;
  bool expectCountWrite;
  std::optional<double> expectStampAgo;  // none = the stamp is not rewritten
};

TEST(BlueCubeRefill, RefreshCases) {
  // Traced for 700.5 s: two whole intervals of 300 s fit, so 2 + 2 = 4, and the 100.5 s left over
  // leave 300 - 100.5 = 199.5 s to wait. From 2 cubes the deficit is (5 - 2) * 300 = 900 s: at
  // exactly 900 s the stamp still moves, to 300 s ago, while past it the stamp is left alone.
  const Case cases[] = {
      {"100 s into the first interval", 2, 100.0, 2, 200.0f, true, 100.0},
      {"700.5 s: two gained, 100.5 s into the third", 2, 700.5, 4, 199.5f, true, 100.5},
      {"1000 s: the deficit of 900 s has gone by", 2, 1000.0, 5, 0.0f, true, std::nullopt},
      {"exactly the deficit: full, no count-down", 2, 900.0, 5, 0.0f, true, 300.0},
      {"exact multiple below full: a new interval starts now", 2, 600.0, 4, 300.0f, true, 0.0},
      {"exactly one interval from 4", 4, 300.0, 5, 0.0f, true, 300.0},
      {"hundredths: 599.999 s counts as 599.99", 2, 599.999, 3, 0.01f, true, 299.99},
      {"above full with a stamp: no write", 7, 100.0, 7, 0.0f, false, std::nullopt},
      {"full with a stamp: no write", 5, 10000.0, 5, 0.0f, false, std::nullopt},
      {"no stamp fills to M", 2, std::nullopt, 5, 0.0f, true, std::nullopt},
      {"no stamp above full keeps what was bought", 7, std::nullopt, 7, 0.0f, true, std::nullopt},
      {"stamp in the future: a whole interval again", 2, -3600.0, 2, 300.0f, false, 0.0},
      {"stamp exactly now", 2, 0.0, 2, 300.0f, false, 0.0},
      {"a negative count is read as 0", -3, 100.0, 0, 200.0f, true, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Ticks> stamp;
    // Half a tick is added so that a product such as 599.999 s rounds to the nearest tick before
    // the cast cuts it. The negative offset ends one tick short, which still leaves that stamp in
    // the future.
    if (c.stampAgo) stamp = kNow - static_cast<Ticks>(*c.stampAgo * kSec + 0.5);
    const RefillResult r = BlueCubeRefill::Refresh(kRules, c.count, stamp, kNow);
    EXPECT_EQ(r.count, c.expectCount);
    EXPECT_NEAR(r.remainTime, c.expectRemain, 1e-3);  // single precision: 300 - (599.99f - 300) is 0.01001
    EXPECT_EQ(r.writeCount, c.expectCountWrite);
    // Fatal on a mismatch, because the block below dereferences expectStampAgo whenever a new
    // stamp exists.
    ASSERT_EQ(r.newStamp.has_value(), c.expectStampAgo.has_value());
    if (r.newStamp) {
      EXPECT_NEAR(static_cast<double>(kNow - *r.newStamp) / kSec, *c.expectStampAgo, 1e-4);
    }
  }
}

// The comparisons are exact, so the function must return the same float as the literal. Rounding
// down instead of toward zero would make the last value -0.20.
TEST(BlueCubeRefill, ElapsedIsHundredthsTruncatedInSinglePrecision) {
  EXPECT_EQ(BlueCubeRefill::ElapsedSeconds(7'005'000'000LL), 700.5f);
  EXPECT_EQ(BlueCubeRefill::ElapsedSeconds(99'999), 0.0f);       // below a hundredth
  EXPECT_EQ(BlueCubeRefill::ElapsedSeconds(1'999'999), 0.19f);    // 0.1999999 s -> 0.19
  EXPECT_EQ(BlueCubeRefill::ElapsedSeconds(-1'999'999), -0.19f);  // toward zero
}

}  // namespace
}  // namespace dl
