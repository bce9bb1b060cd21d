/*
 * Fails if the shared math stops wrapping negative angles into positive degrees.
 */
#include <gtest/gtest.h>
#include "platform/Math.h"
TEST(Smoke, Builds) { EXPECT_EQ(dl::WrapAngle(-90.0f), 270.0f); }
