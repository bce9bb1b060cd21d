// The orchestrator on the real house library (its Java VM in process), the
// test library that misbehaves: rewards twice and floods unsolicited rewards
// from its own thread. Its callbacks reach the handlers on the frame loop
// only (the ThreadSanitizer build checks that nothing races), the watched
// video pays once, and the orchestrator goes while the flood goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/core/Settings.h"
#include "game/ads/AdsTestSupport.h"
#include "game/ads/house/HouseLibrary.h"

namespace dl::test {
namespace {

class AdsOnJvm : public AdsWorld {
 protected:
  void SetUp() override { Log::SetStderrLevel(LogLevel::Warn); }
  void TearDown() override {
    AdsWorld::TearDown();
    Settings::SetJson(nlohmann::json::object());
    Log::SetStderrLevel(LogLevel::Info);
  }
  // Frames in real time until `done` (the library answers on its own thread).
  template <class F>
  bool Until(F done) {
    for (int i = 0; i < 5000; ++i) {
      if (done()) return true;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
};

TEST_F(AdsOnJvm, AFloodingLibraryGetsOneRewardPerWatchedVideoAndStopsWithTheOrchestrator) {
  Settings::SetJson({{"house_library", true},
                     {"house_latency_ms", 0},
                     {"house_fill", 1.0},
                     {"house_library_class", "com.driftline.house.HostileHouseAds"},
                     {"house_hostile", "twice,unsolicited"}});
  std::promise<bool> up;
  HouseLibrary::Start([&up](bool ok, const std::string&) { up.set_value(ok); });
  auto vm = up.get_future();
  ASSERT_EQ(vm.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_TRUE(vm.get());
  Start("never", true, false);  // only the house network fills; the viewer watches
  ASSERT_TRUE(ads->client);
  int tries = 0;  // asked again now and then: a call before the client has the VM goes nowhere
  ASSERT_TRUE(Until([&] {
    if (tries++ % 50 == 0) ads->client->ReadyAd(Product::VIDEO, "video-media");
    return ads->IsRewardBasedVide();
  })) << "the house video never got ready";
  EXPECT_EQ(Readouts::IntOf("ads.rewardsRun"), 0) << "the flood paid with nothing asked for";

  int runs = 0;
  ads->adIndex = 0;
  ads->RewardBasedVideoShow([&] { ++runs; });
  ASSERT_TRUE(screen().fullscreen);
  EXPECT_EQ(screen().network, ads::AdNetworkId::House);
  ASSERT_TRUE(Until([&] { return runs > 0 && !screen().fullscreen; }));
  for (int i = 0; i < 300; ++i) {  // the flood goes on for a while
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(PrefsStore::GetInt(AdControll::kViewKovraKey, 0), 1);
  world.reset();  // the orchestrator goes while the library's thread floods
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace dl::test
