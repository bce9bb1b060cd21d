/*
 * Takes one fixture world from the lobby into a race, checking the car's height at rest, then
 * ground state and distance after 600 frames.
 */
#include "support/RaceFixture.h"

namespace dl {
namespace {

TEST(RaceSmoke, CarStandsOnTheLobbyRoadThenRaces) {
  test::RaceWorld w;
  w.Frames(2);
  ASSERT_NE(MyCarControl::instance, nullptr);
  ASSERT_NE(w.car().carGRScript, nullptr);
  // Settling comes first because the height must match within 1e-3.
  w.Settle();
  EXPECT_NEAR(w.car().transform().position().y, test::kRoadTop, 1e-3f);
  EXPECT_EQ(w.ground().groundState(), GroundState::LOBBY);
  w.StartRace();
  w.Frames(600);
  EXPECT_EQ(w.ground().groundState(), GroundState::INGAME);
  EXPECT_GT(w.car().runningDistance, 0.2f);
  EXPECT_EQ(w.car().gameState, MyGameState::None);
}

}  // namespace
}  // namespace dl
