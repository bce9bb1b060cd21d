// Typed reads of the settings: a number an int cannot hold reads as the
// default (converting it would be undefined), one it can reads as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Settings.h"

namespace dl::test {
namespace {

TEST(Settings, AnIntOutsideItsRangeReadsAsTheDefault) {
  struct Case {
    nlohmann::json value;
    int expected;  // with the default 7
  } cases[] = {{1e300, 7},       {-1e300, 7},           {2147483648.0, 7}, {-2147483649.0, 7},
               {9223372036854775807LL, 7}, {18446744073709551615ULL, 7}, {2147483647, 2147483647},
               {-2147483648LL, -2147483648LL}, {640.0, 640}, {-3.5, -3}, {"wide", 7}, {nullptr, 7}};
  for (const Case& c : cases) {
    Settings::SetJson({{"window_width_px", c.value}});
    EXPECT_EQ(Settings::GetInt("window_width_px", 7), c.expected) << c.value.dump();
    // A read with a range goes through the same check, then into the range.
    EXPECT_EQ(Settings::GetIntIn("window_width_px", 7, -5, 5), std::clamp(c.expected, -5, 5)) << c.value.dump();
  }
  Settings::SetJson(nlohmann::json::object());
}

}  // namespace
}  // namespace dl::test
