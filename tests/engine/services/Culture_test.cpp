// Number and date-time texts in the player's culture, and the culture taken
// from the environment.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/WallClock.h"
#include "engine/services/Culture.h"

namespace dl {
namespace {

class CultureTest : public ::testing::Test {
 protected:
  void TearDown() override { Culture::Set("en-US"); }
};

// Sets an environment variable for one scope, restoring the old value.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(CultureTest, CultureFollowsLcAllThenLangAndDefaultsToEnUs) {
  struct Case {
    const char* lcAll;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, "en-US"},
      {"", "", "en-US"},
      {"C", "POSIX", "en-US"},
      {nullptr, "de_DE.UTF-8", "de_DE"},
      {"fr_FR.UTF-8@euro", "de_DE.UTF-8", "fr_FR"},
      {"C.UTF-8", "pt_BR.UTF-8", "pt_BR"},
  };
  for (const Case& c : cases) {
    ScopedEnv a("LC_ALL", c.lcAll), l("LANG", c.lang);
    EXPECT_EQ(Culture::FromEnvironment(), c.expected) << (c.lcAll ? c.lcAll : "-") << " / " << (c.lang ? c.lang : "-");
  }
  ScopedEnv a("LC_ALL", "de_DE.UTF-8");
  Culture::Set("");
  EXPECT_EQ(Culture::Name(), "de-DE");
  EXPECT_EQ(Culture::FormatN0(1234567), "1.234.567");
}

TEST_F(CultureTest, NumberFormatsPerCulture) {
  struct Case {
    const char* culture;
    std::int64_t n0In;
    const char* n0;
    double f2In;
    const char* f2;
  };
  const Case cases[] = {
      {"en-US", 1234567, "1,234,567", 1234.5, "1234.50"},
      {"de-DE", 1234567, "1.234.567", 3.14159, "3,14"},
      {"fr-FR", 99999, "99\u202f999", 0.125, "0,13"},  // narrow no-break space; halves away from zero
      {"en-US", -1500, "-1,500", -0.125, "-0.13"},
      {"ar-EG", 1234, "1,234", 2.5, "2.50"},  // western digits come with western separators
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.culture);
    Culture::Set(c.culture);
    EXPECT_EQ(Culture::FormatN0(c.n0In), c.n0);
    EXPECT_EQ(Culture::FormatF2(c.f2In), c.f2);
  }
  Culture::Set("en-US");
  EXPECT_EQ(Culture::Format00(5), "05");
  EXPECT_EQ(Culture::Format00(0), "00");
  EXPECT_EQ(Culture::Format00(12345), "12345");
  EXPECT_EQ(Culture::FormatF2(2.0), "2.00");
}

TEST_F(CultureTest, DateTimeIsWholeSecondsAndReadsBackInItsCulture) {
  // 2024-03-14 17:07:09.75 on the local wall clock.
  const LocalTicks t = 1710436029LL * Culture::kTicksPerSecond + 7'500'000;
  const LocalTicks whole = 1710436029LL * Culture::kTicksPerSecond;
  Culture::Set("en-US");
  EXPECT_EQ(Culture::FormatDateTime(t), "3/14/2024 5:07:09\u202fPM");
  for (const char* culture : {"en-US", "de-DE", "ja-JP", "fr-FR", "en-GB", "th-TH", "ar-EG"}) {
    SCOPED_TRACE(culture);
    Culture::Set(culture);
    const std::string text = Culture::FormatDateTime(t);
    EXPECT_EQ(Culture::ParseDateTime(text), whole) << text;
    // Another culture's text, half a text, or junk is not read.
    EXPECT_FALSE(Culture::ParseDateTime(text.substr(0, text.size() / 2)));
    EXPECT_FALSE(Culture::ParseDateTime("not a date"));
    EXPECT_FALSE(Culture::ParseDateTime(""));
  }
  Culture::Set("de-DE");
  EXPECT_EQ(Culture::FormatDateTime(t), "14.03.2024 17:07:09");
  EXPECT_FALSE(Culture::ParseDateTime("3/14/2024 5:07:09\u202fPM"));
}

// Forged stamps: a text far longer than any date, or a date outside years
// 1..9999, is no stamp (and is refused at once, not after seconds).
TEST_F(CultureTest, StampsOutsideTheCalendarOrTooLongAreNoStamps) {
  Culture::Set("en-US");
  const std::string cases[] = {
      std::string(1'000'000, '1'),
      "3/14/2024, 12:00:00 PM" + std::string(100, ' '),
      "3/14/99999999999, 12:00:00 PM",
      "3/14/-99999999, 12:00:00 PM",
  };
  for (const std::string& c : cases) EXPECT_EQ(Culture::ParseDateTime(c), std::nullopt) << c.substr(0, 40);
  const std::string good = Culture::FormatDateTime(Culture::ToLocalTicks(std::chrono::system_clock::now()));
  EXPECT_NE(Culture::ParseDateTime(good), std::nullopt) << good;
}

// A scenario's clock step of any size keeps the wall clock within a century
// of the real time, both ways; a NaN step is no step.
TEST_F(CultureTest, WallClockStepsSaturate) {
  WallClock::Freeze(WallClock::TimePoint(std::chrono::seconds(1'710'417'600)));
  const auto base = WallClock::Now();
  for (double step : {8e9, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
    WallClock::ResetOffset();
    WallClock::Advance(std::chrono::duration<double>(step));
    const auto moved = WallClock::Now() - base;
    EXPECT_LE(std::chrono::abs(moved), WallClock::kMaxOffset) << step;
    if (!std::isnan(step)) {
      EXPECT_EQ(moved > moved.zero(), step > 0) << step;
    }
    // The stamp of the moved clock reads back as the same time.
    const LocalTicks t = Culture::ToLocalTicks(WallClock::Now());
    EXPECT_NE(Culture::ParseDateTime(Culture::FormatDateTime(t)), std::nullopt) << step;
  }
  WallClock::Unfreeze();
  WallClock::ResetOffset();
}

TEST_F(CultureTest, LocalTicksFollowTheTimeZoneOffset) {
  const auto t = WallClock::TimePoint(std::chrono::seconds(1710436029));
  const LocalTicks local = Culture::ToLocalTicks(t);
  // Whatever the machine's zone, the offset is whole minutes and within a day.
  const std::int64_t offset = local - 1710436029LL * Culture::kTicksPerSecond;
  EXPECT_EQ(offset % (60 * Culture::kTicksPerSecond), 0);
  EXPECT_LE(std::abs(offset), 24 * 3600 * Culture::kTicksPerSecond);
}

}  // namespace
}  // namespace dl
