// The ad orchestrator on the simulated networks: the shared rotation over
// the four networks, reward delivery per network and viewer, the game clock
// around full-screen adverts, the banner's choice of network and the
// Display retry wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/scene/GameObject.h"
#include "game/ads/AdsTestSupport.h"

namespace dl::test {
namespace {

using ads::AdNetworkId;

class Ads : public AdsWorld {
 protected:
  // Who put the advert of the last request on screen: "house", a network's
  // name, or "none". Closes it again so the next request starts clean.
  std::string ShowAndClose(bool rewarded) {
    const int houseBefore = house->count("create 1") + house->count("create 2");
    if (rewarded) ads->RewardBasedVideoShow([] {});
    else ads->InterstitialShow();
    lastLine = Log::LastLine();
    std::string who = "none";
    if (house->count("create 1") + house->count("create 2") > houseBefore) who = "house";
    else if (screen().fullscreen) who = ads::AdNetworkName(screen().network);
    ads::AdService::Get().ViewerClose();
    house->ready[1] = house->ready[2] = true;  // the house network has the next one at once
    Seconds(0.5f);                              // the closed networks load again
    return who;
  }
  std::string lastLine;  // the log's last line right after the last request
};

TEST_F(Ads, FoundOrCreatedOnceAndASecondOneRemovesItself) {
  Start("never");
  EXPECT_EQ(AdControll::I(), ads);
  GameObject* extra = world->CreateObject("MoreAds");
  extra->AddComponent<AdControll>();
  Frames(1);
  EXPECT_EQ(AdControll::I(), ads);
  EXPECT_EQ(world->FindActive("MoreAds"), nullptr);
}

TEST_F(Ads, RotationIsSharedByBothKindsOfRequest) {
  struct Case {
    const char* name;
    const char* scenario;
    bool houseReady;
    int startIndex;
    std::vector<bool> rewarded;  // the requests, in order
    std::vector<std::string> shown;
    int endIndex;
  };
  const std::vector<Case> cases = {
      {"four interstitials in turn, the fifth back at the house", "always", true, 0,
       {false, false, false, false, false}, {"house", "display", "offer", "videonet", "house"}, 1},
      {"a Display video sends the next interstitial to Offer", "always", true, 1,
       {true, false}, {"display", "offer"}, 3},
      {"videos rotate like interstitials", "always", true, 2, {true, true, true}, {"offer", "videonet", "house"}, 1},
      {"the house network never ready is skipped", "always", false, 3, {false, true}, {"videonet", "display"}, 2},
      {"nobody ready: four attempts leave the index", "never", false, 2, {false, true}, {"none", "none"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.scenario);
    house->ready[1] = house->ready[2] = c.houseReady;
    Seconds(0.5f);  // every simulated network has answered its first loads
    ads->adIndex = c.startIndex;
    std::vector<std::string> shown;
    for (bool rewarded : c.rewarded) {
      if (!c.houseReady) house->ready[1] = house->ready[2] = false;
      shown.push_back(ShowAndClose(rewarded));
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(ads->adIndex, c.endIndex);
    if (c.shown.back() == "none") {
      EXPECT_EQ(lastLine, "광고 없음");
    }
  }
}

TEST_F(Ads, IsRewardBasedVideMeansTheNextRequestShowsAVideo) {
  Start("always");
  Seconds(0.5f);
  ads->adIndex = 0;  // the house is not ready: the rotation walks on to Display
  ASSERT_TRUE(ads->IsRewardBasedVide());
  ads->RewardBasedVideoShow([] {});
  EXPECT_TRUE(screen().fullscreen);
  EXPECT_EQ(screen().network, AdNetworkId::Display);
}

// Each network's video, watched, skipped or closed early by the viewer: the
// clock stands while it is up, the reward runs once or never.
TEST_F(Ads, RewardRunsOnlyForTheNetworksRewardAndAtMostOnce) {
  struct Case {
    int index;  // which network the rotation starts at
    const char* viewer;
    int rewards;
  };
  const std::vector<Case> cases = {
      {1, "watch", 1}, {1, "skip", 0}, {1, "close", 0},
      {3, "watch", 1}, {3, "skip", 0}, {3, "close", 0},
      {2, "watch", 1}, {2, "skip", 1},  // Offer pays as its content starts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("network ") + std::to_string(c.index) + ", viewer " + c.viewer);
    Start("always", true);
    for (auto& net : settings.networks) {
      ASSERT_TRUE(ads::ParseViewerAction(c.viewer, net.rewarded.viewer));
      net.rewarded.length = 2;
      net.rewarded.closeAfter = 1;
    }
    ads::AdService::Get().Configure(settings);
    Seconds(0.5f);
    ads->adIndex = c.index;
    int runs = 0;
    ads->RewardBasedVideoShow([&] { ++runs; });
    ASSERT_TRUE(screen().fullscreen);
    Frames(3);
    EXPECT_EQ(Time::timeScale(), 0) << "the clock stands under the advert";
    Seconds(5);  // the viewer has acted and the advert is gone
    EXPECT_FALSE(screen().fullscreen);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(runs, c.rewards);
    // Paid or not, nothing is left pending once the video is gone: a later
    // reward event of any network finds nothing to run.
    EXPECT_FALSE(ads->hasPendingReward());
    house->callbackReward(static_cast<int>(Product::VIDEO), "reward", 1);
    Frames(2);
    EXPECT_EQ(runs, c.rewards);
  }
}

// Offer pays as its video starts; a continue's reward restarts the run and
// the car sets the clock going again: it still stands until the advert closes.
TEST_F(Ads, ClockStandsUnderTheAdvertEvenWhenItsRewardRestartsIt) {
  Start("always", true);
  settings.of(AdNetworkId::Offer).rewarded.length = 3;
  ads::AdService::Get().Configure(settings);
  Seconds(0.5f);
  ads->adIndex = 2;
  int runs = 0;
  ads->RewardBasedVideoShow([&] {
    ++runs;
    Time::SetTimeScale(1.3f);  // as the car's restart does
  });
  Frames(3);
  ASSERT_EQ(runs, 1) << "paid as it started";
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    ASSERT_TRUE(screen().fullscreen);
    EXPECT_EQ(Time::timeScale(), 0);
  }
  Seconds(5);
  EXPECT_FALSE(screen().fullscreen);
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(Ads, HouseVideoRewardPaysOnTheNextFrameAndMarksViewKovraOnce) {
  Start("never");
  house->ready[2] = true;
  int runs = 0;
  ads->RewardBasedVideoShow([&] { ++runs; });
  EXPECT_EQ(house->count("create 2"), 1);
  house->callbackCreate(2, true, "up");
  Frames(1);
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_EQ(PrefsStore::GetInt(AdControll::kViewKovraKey, 0), 0);
  house->callbackReward(2, "reward", 1);
  EXPECT_EQ(runs, 0);  // callbacks only set flags
  house->callbackClose(2, "next-id");
  Frames(1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(PrefsStore::GetInt(AdControll::kViewKovraKey, 0), 1);
  EXPECT_EQ(house->calls.back(), "ready 2");  // the next video asked for with the close's id
}

// A video closed unwatched leaves nothing pending: the next full-screen event
// of any network (here each network's interstitial, which for Offer is a
// content start, this network's reward event) pays nothing.
TEST_F(Ads, AVideoClosedWithoutItsRewardLeavesNothingForTheNextAdvertToPay) {
  for (int video : {1, 2, 3}) {  // Display, Offer, VideoNet
    for (int interstitial : {1, 2, 3}) {
      SCOPED_TRACE("video of network " + std::to_string(video) + ", then the interstitial of " +
                   std::to_string(interstitial));
      Start("always");
      Seconds(0.5f);
      ads->adIndex = video;
      int runs = 0;
      ads->RewardBasedVideoShow([&] { ++runs; });
      ASSERT_TRUE(screen().fullscreen);
      Frames(1);
      ASSERT_TRUE(ads::AdService::Get().ViewerClose());  // closed before its end
      Seconds(0.5f);
      ASSERT_FALSE(screen().fullscreen);
      const int paid = video == 2 ? 1 : 0;  // Offer pays as its video starts
      EXPECT_EQ(runs, paid);
      ads->adIndex = interstitial;
      ads->InterstitialShow();
      ASSERT_TRUE(screen().fullscreen);
      Seconds(0.5f);
      ads::AdService::Get().ViewerClose();
      Seconds(0.5f);
      EXPECT_EQ(runs, paid) << "the interstitial paid for the closed video";
    }
  }
}

// The house library as a hostile one may behave: rewards late, twice, for
// nothing, for an advert of an earlier request. Only the advert on screen for
// the pending request pays, once.
TEST_F(Ads, OnlyTheAdvertOnScreenForTheRequestPaysAndOnlyOnce) {
  struct Case {
    const char* name;
    bool request;       // a video is asked for (and shown by the house)
    const char* steps;  // r: a reward event, c: the close, f: a frame, n: a new request with nothing ready
    int runs;
  };
  const std::vector<Case> cases = {
      {"reward, then the close", true, "rcf", 1},
      {"reward and close a frame apart", true, "rfcf", 1},
      {"close, then a late reward", true, "cfrf", 0},
      {"close and a late reward in one frame", true, "crf", 0},
      {"rewarded twice", true, "rrcf", 1},
      {"a flood before the close", true, "rfrfrfrfcf", 1},
      {"unsolicited: nothing asked for", false, "rfrfcf", 0},
      {"the earlier advert's reward after a new request showed nothing", true, "nfrcf", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start("never");
    house->ready[2] = true;
    int runs = 0;
    if (c.request) {
      ads->RewardBasedVideoShow([&] { ++runs; });
      ASSERT_EQ(house->count("create 2"), 1);
      house->callbackCreate(2, true, "up");
      Frames(1);
    }
    for (const char* step = c.steps; *step; ++step) {
      if (*step == 'r') house->callbackReward(2, "reward", 1);
      if (*step == 'c') house->callbackClose(2, "next-id");
      if (*step == 'f') Frames(1);
      if (*step == 'n') ads->RewardBasedVideoShow([&] { runs += 100; });  // the house has no second video
    }
    Frames(2);
    EXPECT_EQ(runs, c.runs);
    EXPECT_FALSE(ads->hasPendingReward());
    EXPECT_EQ(Readouts::IntOf("ads.rewardsRun"), c.runs);
  }
}

TEST_F(Ads, StopAndRestartInOneFrameLeaveTheClockRunning) {
  Start("never");
  ads->b_SoundOff = true;
  ads->b_SoundOn = true;
  Frames(1);
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(Ads, StandingInterstitialRequestWaitsForDisplayOrTheHouse) {
  Start("never");
  ads->b_Interstitial = true;
  Frames(5);
  EXPECT_TRUE(ads->b_Interstitial);
  house->ready[1] = true;
  Frames(1);
  EXPECT_FALSE(ads->b_Interstitial);
  EXPECT_EQ(house->count("create 1"), 1);
  Frames(1);
  EXPECT_EQ(Time::timeScale(), 0);
}

TEST_F(Ads, BannerGoesToDisplayFirstThenTheHouseOnEverySecondLoad) {
  Start("always");
  house->ready[0] = true;
  ads->BannerLoad();
  EXPECT_EQ(house->count("create 0"), 0) << "the first banner is Display's";
  Frames(2);
  EXPECT_TRUE(screen().banner);
  house->ready[0] = true;
  ads->BannerLoad();
  EXPECT_EQ(house->count("create 0"), 1);
  EXPECT_TRUE(ads->b_Kovra2BannerShowing);
  Frames(2);
  EXPECT_FALSE(screen().banner) << "the Display view is hidden under the house banner";
  // A load with the house banner up flips the bit and changes nothing else.
  const bool bit = ads->bannerRandom;
  ads->BannerLoad();
  EXPECT_EQ(ads->bannerRandom, !bit);
  EXPECT_EQ(house->count("create 0"), 1);
  EXPECT_TRUE(ads->b_Kovra2BannerShowing);
  ads->BannerHide();
  EXPECT_EQ(house->count("remove banner"), 1);
  EXPECT_FALSE(ads->b_Kovra2BannerShowing);
}

TEST_F(Ads, DisplayRetryWaitsThirtySecondsOfRunningGameTime) {
  Start("never");
  Frames(2);
  ASSERT_EQ(ads->retryQueueSize(), 2u);  // the interstitial and the video failed
  Switch("always");
  Time::SetTimeScale(0);
  const float waited = ads->retryTime();
  Seconds(40);
  EXPECT_EQ(ads->retryTime(), waited) << "the wait stands with the clock";
  EXPECT_EQ(ads->retryQueueSize(), 2u);
  Time::SetTimeScale(1);
  Seconds(29);
  EXPECT_FALSE(ads->b_InterstitialLoaded);
  Seconds(2);
  EXPECT_TRUE(ads->b_InterstitialLoaded) << "the oldest failure retried first";
  EXPECT_FALSE(ads->b_RewardBasedVideoLoaded);
  Seconds(31);
  EXPECT_TRUE(ads->b_RewardBasedVideoLoaded);
  EXPECT_EQ(ads->retryQueueSize(), 0u);
}

TEST_F(Ads, BannerRetryDueDuringARaceBringsTheBannerBack) {
  Start("never");
  ads->BannerLoad();  // the lobby
  Frames(2);
  EXPECT_FALSE(screen().banner);
  ads->BannerHide();  // a race starts
  Switch("always");
  Seconds(31);        // the interstitial's retry first
  Seconds(31);        // the video's
  Seconds(31);        // the banner's: a new load that wants itself shown
  EXPECT_TRUE(ads->b_BannerShow);
  EXPECT_TRUE(screen().banner);
}

TEST_F(Ads, OfferPlacementsWaitForTheConnectionAndReloadAfterAFailure) {
  settings.of(AdNetworkId::Offer).connectDelay = 2;
  Start("");
  settings.of(AdNetworkId::Offer).interstitial = {1, 0, 0, "No fill"};
  settings.of(AdNetworkId::Offer).rewarded = {0, 0, 0, "No fill"};
  ads::AdService::Get().Configure(settings);
  Seconds(1);
  EXPECT_EQ(ads->b_InterstitialPlacementLoaded, false) << "not connected yet";
  Seconds(1.5f);
  EXPECT_TRUE(ads->b_InterstitialPlacementLoaded);
  EXPECT_FALSE(ads->b_RewardedVideoPlacementLoaded);
  settings.of(AdNetworkId::Offer).rewarded.fillRate = 1;
  ads::AdService::Get().Configure(settings);
  Frames(6);  // the failed request was made again at once
  EXPECT_TRUE(ads->b_RewardedVideoPlacementLoaded);
}

}  // namespace
}  // namespace dl::test
