// Display's events come from threads outside the frame loop. Here several
// threads fire them at the orchestrator while the frame loop runs (the
// ThreadSanitizer build checks that nothing races); every request's reward
// still runs exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "game/ads/AdsTestSupport.h"

namespace dl::test {
namespace {

// The handlers' log lines at this rate would only slow the test down.
class AdThreads : public AdsWorld {
 protected:
  void SetUp() override { Log::SetStderrLevel(LogLevel::Warn); }
  void TearDown() override {
    Log::SetStderrLevel(LogLevel::Info);
    AdsWorld::TearDown();
  }
};

TEST_F(AdThreads, DisplayCallbacksFromManyThreadsLoseNoRewardAndPayNoneTwice) {
  Start("never");
  Frames(2);
  const ads::display::AdSender video = ads->mRewardBasedVideoAd;
  const ads::display::AdSender interstitial = ads->mInterstitialAd;
  ASSERT_TRUE(video && interstitial);

  constexpr int kRequests = 200;
  std::vector<int> paid(kRequests, 0);
  std::atomic<int> rewardFor{-1};  // the request whose reward the network reports next
  std::atomic<bool> stop{false};

  // The noise: opening and closing, failures queued for a retry, loads, and
  // rewarded events with nothing asked for, all from other threads.
  std::vector<std::thread> noise;
  for (int t = 0; t < 3; ++t)
    noise.emplace_back([&, t] {
      const ads::display::AdEventArgs args{"No fill", {}};
      while (!stop) {
        ads->HandleOnAdOpened(t == 0 ? video : interstitial, args);
        ads->HandleOnAdFailedToLoad(t == 1 ? video : interstitial, args);
        ads->HandleOnAdLoaded(interstitial, args);
        ads->HandleOnAdRewarded(video, args);
        ads->HandleOnAdClosed(t == 2 ? interstitial : video, args);
      }
    });
  // The network's own reward for each request, from a thread of its own.
  std::thread reporter([&] {
    while (!stop)
      if (rewardFor.exchange(-1) >= 0) ads->HandleOnAdRewarded(video, {});
  });

  for (int i = 0; i < kRequests; ++i) {
    const size_t k = static_cast<size_t>(i);
    ads->RewardBasedVideoShow([&paid, k] { ++paid[k]; });
    rewardFor = i;
    // The frame loop runs until this request has paid (the reporter's event,
    // or a stray one, lands in some frame); it cannot pay for any other.
    for (int frame = 0; frame < 100000 && paid[k] == 0; ++frame) Frames(1);
    ASSERT_EQ(paid[k], 1) << "request " << i;
  }
  stop = true;
  for (auto& t : noise) t.join();
  reporter.join();
  Frames(3);
  for (size_t i = 0; i < paid.size(); ++i) EXPECT_EQ(paid[i], 1) << "request " << i;
  EXPECT_EQ(ads->rewardsRun, kRequests);
}

}  // namespace
}  // namespace dl::test
