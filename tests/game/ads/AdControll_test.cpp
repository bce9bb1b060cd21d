// The ad orchestrator as the game's windows use it: no network linked in
// means no video, a rotation over the networks it is given, one pending
// reward action run once on the frame after the network's report, and the
// game clock stopped while a full-screen advert is up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/ads/AdControll.h"

namespace dl {
namespace {

// A network that is ready for whatever the test says and records what it showed.
class Network : public AdNetwork {
 public:
  Network(std::string n, std::vector<std::string>& shown) : name_(std::move(n)), shown_(shown) {}
  bool ready = true;
  const char* name() const override { return name_.c_str(); }
  bool IsRewardedReady() override { return ready; }
  bool ShowRewarded() override {
    shown_.push_back(name_ + " video");
    return true;
  }
  bool IsInterstitialReady() override { return ready; }
  bool ShowInterstitial() override {
    shown_.push_back(name_ + " interstitial");
    return true;
  }

 private:
  std::string name_;
  std::vector<std::string>& shown_;
};

class Ads : public ::testing::Test {
 protected:
  void SetUp() override { Time::SetTimeScale(1); }
  void TearDown() override { Time::SetTimeScale(1); }
  AdControll& ads() { return *AdControll::I(); }
  Network& Add(const char* name) {
    return static_cast<Network&>(ads().AddNetwork(std::make_unique<Network>(name, shown)));
  }
  World world;
  std::vector<std::string> shown;
};

TEST_F(Ads, FoundOrCreatedOnceAndASecondOneRemovesItself) {
  AdControll* first = AdControll::I();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(AdControll::I(), first);
  GameObject* extra = world.CreateObject("MoreAds");
  extra->AddComponent<AdControll>();
  world.Tick(1.0f / 60);
  EXPECT_EQ(AdControll::I(), first);
  EXPECT_EQ(world.FindActive("MoreAds"), nullptr);
}

TEST_F(Ads, WithoutANetworkNoVideoIsReadyAndARequestOnlyLogs) {
  EXPECT_FALSE(ads().IsRewardBasedVide());
  bool ran = false;
  ads().RewardBasedVideoShow([&] { ran = true; });
  EXPECT_EQ(Log::LastLine(), "광고 없음");
  ads().OnVideoRewarded();
  world.Tick(1.0f / 60);
  EXPECT_TRUE(ran);  // a report of a reward still finds the pending action: the networks decide
}

TEST_F(Ads, RequestsOfBothKindsShareOneRotation) {
  Add("A");
  Add("B");
  Network& c = Add("C");
  ads().InterstitialShow();
  ads().RewardBasedVideoShow([] {});
  c.ready = false;
  ads().InterstitialShow();  // C is skipped: A again
  ads().InterstitialShow();
  EXPECT_EQ(shown, (std::vector<std::string>{"A interstitial", "B video", "A interstitial", "B interstitial"}));
  EXPECT_EQ(ads().adIndex(), 2);
}

TEST_F(Ads, NobodyReadyWalksTheWholeRotationOnceAndLeavesTheIndex) {
  Network& a = Add("A");
  Network& b = Add("B");
  a.ready = b.ready = false;
  ads().InterstitialShow();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(ads().adIndex(), 0);
  EXPECT_EQ(Log::LastLine(), "광고 없음");
}

TEST_F(Ads, ARewardRunsOnceOnTheNextFrameAndTheClockStandsWhileTheAdvertIsUp) {
  Add("A");
  int runs = 0;
  ads().RewardBasedVideoShow([&] { ++runs; });
  ads().OnFullScreenOpened();
  world.Tick(1.0f / 60);
  EXPECT_EQ(Time::timeScale(), 0);
  ads().OnVideoRewarded();
  EXPECT_EQ(runs, 0);  // callbacks only set flags
  ads().OnFullScreenClosed();
  world.Tick(1.0f / 60);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Time::timeScale(), 1);
  ads().OnVideoRewarded();  // a second report for the same request
  world.Tick(1.0f / 60);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(ads().hasPendingReward());
}

TEST_F(Ads, StopAndRestartInOneFrameLeaveTheClockRunning) {
  ads().OnFullScreenOpened();
  ads().OnFullScreenClosed();
  world.Tick(1.0f / 60);
  EXPECT_EQ(Time::timeScale(), 1);
}

}  // namespace
}  // namespace dl
