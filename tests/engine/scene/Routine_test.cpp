/*
 * Starts coroutines on a component and follows their progress through a list of strings that the
 * component keeps. StartRoutine runs a body up to its first wait; from then on Frames advances the
 * world, and the size of the log shows how often the body was resumed. The tests end routines by
 * handle, by owner, and by deactivating or destroying the object, and check that none of them goes
 * on afterwards.
 */
#include "support/EngineFixture.h"

#include "engine/scene/ComponentRegistry.h"

namespace dl {

class Runner : public Behaviour {
 public:
  DL_COMPONENT(Runner)
  std::vector<std::string> log;
  Routine Steps() {
    log.push_back("begin");
    co_await NextFrame();
    log.push_back("frame");
    co_await WaitSeconds(1.0f);
    log.push_back("after 1s");
  }
  Routine Forever() {
    for (;;) {
      co_await NextFrame();
      log.push_back("tick");
    }
  }
  Routine StopsItself() {
    log.push_back("first");
    // The routine stops itself here while its body is still running. The call returns and the body
    // goes on to its next wait, which is never resumed, so the log stays at one entry.
    StopAllRoutines();
    co_await NextFrame();
    log.push_back("never");
  }
};
DL_REGISTER_COMPONENT(Runner);

namespace {

using Routines = test::WorldTest;

TEST_F(Routines, ARoutineRunsAtOnceToItsFirstWaitThenByFramesAndScaledSeconds) {
  auto* r = world.CreateObject("R")->AddComponent<Runner>();
  RoutineHandle h = r->StartRoutine(r->Steps());
  EXPECT_EQ(r->log, (std::vector<std::string>{"begin"}));
  EXPECT_TRUE(RoutineScheduler::IsRunning(h));
  Frames(1, 0.25f);
  EXPECT_EQ(r->log.back(), "frame");
  Frames(3, 0.25f);  // 0.75 s of the second elapsed
  EXPECT_EQ(r->log.size(), 2u);
  Time::SetTimeScale(0);
  Frames(10, 0.25f);
  EXPECT_EQ(r->log.size(), 2u) << "scaled waits stand still at time scale 0";
  Time::SetTimeScale(1);
  // The 0.75 s waited before the pause still counts, so a single frame of 0.25 s completes the
  // second.
  Frames(1, 0.25f);
  EXPECT_EQ(r->log.back(), "after 1s");
  EXPECT_FALSE(RoutineScheduler::IsRunning(h));
}

TEST_F(Routines, RoutinesStopByHandleByOwnerAndOnDeactivation) {
  GameObject* g = world.CreateObject("R");
  auto* r = g->AddComponent<Runner>();
  RoutineHandle a = r->StartRoutine(r->Forever());
  RoutineHandle b = r->StartRoutine(r->Forever());
  Frames(1);
  EXPECT_EQ(r->log.size(), 2u);
  // Stopping clears the caller's handle too. Only b runs in the next frame, which takes the log
  // from 2 entries to 3.
  r->StopRoutine(a);
  EXPECT_FALSE(a);
  Frames(1);
  EXPECT_EQ(r->log.size(), 3u);
  g->SetActive(false);
  EXPECT_FALSE(RoutineScheduler::IsRunning(b)) << "deactivation ends every routine of the object";
  g->SetActive(true);
  Frames(2);
  EXPECT_EQ(r->log.size(), 3u) << "they do not come back";
  r->StartRoutine(r->Forever());
  r->StopAllRoutines();
  Frames(1);
  EXPECT_EQ(r->log.size(), 3u);
}

TEST_F(Routines, NoRoutineStartsOnAnInactiveObjectAndOneMayStopItself) {
  GameObject* g = world.CreateObject("R");
  auto* r = g->AddComponent<Runner>();
  g->SetActive(false);
  EXPECT_FALSE(r->StartRoutine(r->Forever()));
  g->SetActive(true);
  r->StartRoutine(r->StopsItself());
  Frames(2);
  EXPECT_EQ(r->log, (std::vector<std::string>{"first"}));
  EXPECT_EQ(RoutineScheduler::LiveCount(), 0);
}

TEST_F(Routines, DestroyingTheObjectEndsItsRoutines) {
  GameObject* g = world.CreateObject("R");
  auto* r = g->AddComponent<Runner>();
  r->StartRoutine(r->Forever());
  world.Destroy(g);
  Frames(2);
  EXPECT_EQ(RoutineScheduler::LiveCount(), 0);
}

}  // namespace
}  // namespace dl
