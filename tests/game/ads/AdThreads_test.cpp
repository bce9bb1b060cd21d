// The networks call back from threads outside the frame loop: Display from
// the ad service's worker, the house library from a thread of its own. Here
// other threads fire those events at the orchestrator while the frame loop
// runs (the ThreadSanitizer build checks that nothing races): each shown
// video pays exactly once, unsolicited rewards pay nothing, and the house
// library's thread may go on calling after the orchestrator is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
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

TEST_F(AdThreads, DisplayCallbacksFromManyThreadsPayEachShownVideoOnceAndNothingElse) {
  Start("never");
  Frames(2);
  const ads::display::AdSender video = ads->mRewardBasedVideoAd;
  const ads::display::AdSender interstitial = ads->mInterstitialAd;
  ASSERT_TRUE(video && interstitial);

  constexpr int kRequests = 100;
  std::vector<int> paid(kRequests, 0);
  std::atomic<int> reportFor{-1};  // the request whose video the network reports next
  std::atomic<int> reported{-1};   // the last request whose reward and close were both sent
  std::atomic<bool> stop{false};

  // The noise: opening, failures queued for a retry, loads, the interstitial
  // closing, and rewarded events of both objects asked for by nobody.
  std::vector<std::thread> noise;
  for (int t = 0; t < 3; ++t)
    noise.emplace_back([&, t] {
      const ads::display::AdEventArgs args{"No fill", {}};
      while (!stop) {
        ads->HandleOnAdOpened(t == 0 ? video : interstitial, args);
        ads->HandleOnAdFailedToLoad(t == 1 ? video : interstitial, args);
        ads->HandleOnAdLoaded(interstitial, args);
        ads->HandleOnAdRewarded(t == 2 ? video : interstitial, args);
        ads->HandleOnAdClosed(interstitial, args);
        // Each close loads again: unpaced, the loads would pile up faster
        // than the frames below answer them.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
  // The network's own events for each shown video: its reward, then its close.
  std::thread reporter([&] {
    while (!stop)
      if (const int r = reportFor.exchange(-1); r >= 0) {
        ads->HandleOnAdRewarded(video, {});
        ads->HandleOnAdClosed(video, {});
        reported = r;
      }
  });

  for (int i = 0; i < kRequests; ++i) {
    const size_t k = static_cast<size_t>(i);
    ads->b_RewardBasedVideoLoaded = true;  // the video is loaded; Display's turn
    ads->adIndex = 1;
    ads->RewardBasedVideoShow([&paid, k] { ++paid[k]; });
    reportFor = i;
    for (int frame = 0; frame < 100000 && paid[k] == 0; ++frame) Frames(1);
    ASSERT_EQ(paid[k], 1) << "request " << i;
    // A network closes a video before the next one shows: wait for the close
    // (a busy machine may hold the reporter's thread between the two events).
    while (reported != i) std::this_thread::yield();
    Frames(3);  // the close has come; the noise's rewards go on
    ASSERT_FALSE(ads->hasPendingReward());
    ASSERT_EQ(Readouts::IntOf("ads.rewardsRun"), i + 1) << "an unsolicited reward paid";
  }
  stop = true;
  for (auto& t : noise) t.join();
  reporter.join();
  Frames(3);
  for (size_t i = 0; i < paid.size(); ++i) EXPECT_EQ(paid[i], 1) << "request " << i;
  EXPECT_EQ(Readouts::IntOf("ads.rewardsRun"), kRequests);
}

// The house library's thread calls the client's slots whenever it likes, also
// while the orchestrator goes away: the handlers run on the frame loop (the
// preference store is the frame loop's alone), a video pays once, and calls
// after the orchestrator is gone reach nothing.
TEST_F(AdThreads, HouseCallbacksRunOnTheFrameLoopAndStopWhenTheOrchestratorGoes) {
  Start("never");
  house->ready[2] = true;
  int runs = 0;
  ads->RewardBasedVideoShow([&] { ++runs; });
  ASSERT_EQ(house->count("create 2"), 1);

  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::thread library([&] {
    while (!stop) {
      house->callbackReady(2, true, "ready");
      house->callbackCreate(2, true, "up");
      house->callbackReward(2, "reward", 1);  // the shown video's, then a flood
      house->callbackError(1, "createAd", "no fill");
      ++calls;
    }
  });
  while (calls < 50) Frames(1);
  Frames(2);
  EXPECT_EQ(runs, 1) << "one video, one reward however many the library sends";
  EXPECT_EQ(PrefsStore::GetInt(AdControll::kViewKovraKey, 0), 1);
  world.reset();  // the orchestrator goes while the library's thread is calling
  const int before = calls;
  while (calls < before + 50) std::this_thread::yield();
  stop = true;
  library.join();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace dl::test
