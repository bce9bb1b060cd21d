// The attribution start-up: the plug-in at creation, the configuration and
// the launch event 3 s later, sessions with pauses, the event once per launch.
#include <gtest/gtest.h>

#include "engine/analytics/AttributionSdk.h"
#include "engine/scene/GameObject.h"
#include "game/services/AttributionInit.h"
#include "support/EngineFixture.h"

namespace dl::test {
namespace {

// Checks which calls AttributionInit makes on the attribution SDK and in what order. The recorder
// turns each call it receives into a short string, so a whole start-up can be compared with a
// plain list. The fixture installs the recorder before the component is added, and the test then
// advances frames and feeds pauses in as input events. The delay before the setup is game time, so
// it is passed by counting frames and not by waiting on a clock.
class RecordingSdk final : public AttributionSdk {
 public:
  std::vector<std::string> calls;
  void InitPlugin() override { calls.push_back("init"); }
  void SetLogLevel(AttributionLogLevel l) override {
    calls.push_back(l == AttributionLogLevel::Error ? "log:error" : "log:other");
  }
  void InstallDeferredDeepLinkHandler() override { calls.push_back("deeplink"); }
  void SetCallbackObjectName(const std::string& n) override { calls.push_back("callback:" + n); }
  void SetUploadCountInterval(UploadCountLevel l) override {
    calls.push_back("count:" + std::to_string(static_cast<int>(l)));
  }
  void SetUploadTimeInterval(UploadTimeLevel l) override {
    calls.push_back("time:" + std::to_string(static_cast<int>(l)));
  }
  void SendEvent(const std::string& n) override { calls.push_back("event:" + n); }
  void StartSession() override { calls.push_back("session:start"); }
  void EndSession() override { calls.push_back("session:end"); }
};

class AttributionStartUp : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AttributionSdk::Install(&sdk);
  }
  // The installed pointer refers to a fixture member, so it is cleared before that member goes
  // away with the fixture.
  void TearDown() override { AttributionSdk::Install(nullptr); }
  void Pause(bool p) { Input::Enqueue({InputEventType::Pause, 0, {}, Key::Escape, p}); }
  RecordingSdk sdk;
};

TEST_F(AttributionStartUp, APauseBeforeThreeSecondsEndsASessionAndTheSetupStillFollowsOnce) {
  world.CreateObject("Attribution")->AddComponent<AttributionInit>();
  EXPECT_EQ(sdk.calls, (std::vector<std::string>{"init"}));
  Frames(60);  // 1 s
  Pause(true);
  Frames(1);
  Pause(false);
  Frames(1);
  EXPECT_EQ(sdk.calls, (std::vector<std::string>{"init", "session:end", "session:start"}));
  // With these the test has run 60 + 1 + 1 + 150 = 212 frames, about 3.5 s at 60 frames a second.
  Frames(150);  // past 3 s of game time
  const std::vector<std::string> setup = {"log:error", "deeplink", "callback:AOS-SampleObject", "count:30",
                                          "time:60", "event:start android"};
  // The size is asserted first because std::equal reads setup.size() entries from the recorded
  // list and would run past the end of a shorter one.
  ASSERT_EQ(sdk.calls.size(), 3 + setup.size());
  EXPECT_TRUE(std::equal(setup.begin(), setup.end(), sdk.calls.begin() + 3));
  Pause(true);
  Frames(1);
  Pause(false);
  Frames(120);
  EXPECT_EQ(std::count(sdk.calls.begin(), sdk.calls.end(), "event:start android"), 1) << "once per launch";
  EXPECT_EQ(sdk.calls.back(), "session:start");
}

}  // namespace
}  // namespace dl::test
