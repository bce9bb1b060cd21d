// The simulated ad networks behind their contracts: where and in which order
// events arrive, what the viewer's choices report, the settings and the
// scenarios, and that a seed repeats a run's draws.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/ads/AdSim.h"
#include "engine/ads/Display.h"
#include "engine/ads/Offer.h"
#include "engine/ads/VideoNet.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"

namespace dl::ads {
namespace {

using display::AdEventArgs;
using display::AdSender;
using display::MobileAds;

// Drives the one shared ad service by hand: Reset fixes the scenario, the viewer's choice and the
// timings, and Step moves the simulated time on. The network tests attach handlers before they
// load, step until the load answers, show the ad, step through the viewing and compare the events
// with a list. Display events come on the service's own worker thread, while the Offer and
// VideoNet callbacks checked here come on the thread that steps. The service outlives each test,
// so TearDown resets it to default settings.
class AdServiceTest : public ::testing::Test {
 protected:
  // The per-kind values are written after ApplyScenario, so they hold whatever the scenario put
  // there. Every network and kind gets the same ones: an ad runs 2 s and can be closed after 1 s.
  // The tests' step lengths are chosen around these two numbers.
  void Reset(const std::string& scenario, ViewerAction viewer = ViewerAction::Watch, uint32_t seed = 1) {
    AdServiceSettings s;
    s.ApplyScenario(scenario);
    for (auto& net : s.networks)
      for (AdKind k : {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded}) {
        net.of(k).viewer = viewer;
        net.of(k).length = 2;
        net.of(k).closeAfter = 1;
      }
    // A watched video is over after 2 + 0.5 = 2.5 s, well inside the 4 or 5 s that tests step to
    // see a viewing through.
    s.endCardSeconds = 0.5f;
    AdService::Get().Reset(s, seed);
  }
  // The small tolerance keeps float rounding in the summed t from adding a step: Step(0.1f) makes
  // exactly one call and Step(1.1f) eleven. A length that is no multiple of dt is rounded up to
  // whole steps.
  void Step(float seconds, float dt = 0.1f) {
    for (float t = 0; t < seconds - 1e-4f; t += dt) AdService::Get().Step(dt);
  }
  void TearDown() override { AdService::Get().Reset(AdServiceSettings{}, 0); }

  // Records each event of a Display object with the thread it came on.
  struct Recorder {
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    // The handlers keep this recorder's address, so it must stay in place, uncopied, for as long
    // as the ad can raise events.
    void Attach(display::AdObject& ad) {
      auto rec = [this](const char* name) {
        return [this, name](const AdSender&, const AdEventArgs& a) {
          // A message is joined to the name, so a load refused with "No fill" is recorded as
          // "failed: No fill" and one comparison checks both.
          events.push_back(a.message.empty() ? name : std::string(name) + ": " + a.message);
          threads.push_back(std::this_thread::get_id());
        };
      };
      ad.OnAdLoaded.Add(rec("loaded"));
      ad.OnAdFailedToLoad.Add(rec("failed"));
      ad.OnAdOpening.Add(rec("opening"));
      ad.OnAdClosed.Add(rec("closed"));
      ad.OnAdLeavingApplication.Add(rec("left"));
      // Completed and rewarded exist on the rewarded video alone; banners and interstitials get
      // just the five handlers above.
      if (auto* v = dynamic_cast<display::RewardBasedVideoAd*>(&ad)) {
        v->OnAdCompleted.Add(rec("completed"));
        v->OnAdRewarded.Add(rec("rewarded"));
      }
    }
  };
};

TEST_F(AdServiceTest, DisplayEventsArriveInOrderOnTheNetworksOwnThread) {
  struct Case {
    ViewerAction viewer;
    std::vector<std::string> events;
  };
  // Only a video watched to its end completes and rewards. Skipping and closing early must leave
  // the same trace, with no reward before the close.
  const std::vector<Case> cases = {
      {ViewerAction::Watch, {"loaded", "opening", "completed", "rewarded", "closed"}},
      {ViewerAction::Skip, {"loaded", "opening", "closed"}},
      {ViewerAction::CloseEarly, {"loaded", "opening", "closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.viewer));
    Reset("always", c.viewer);
    Recorder rec;
    auto video = MobileAds::RewardBasedVideo();
    rec.Attach(*video);
    video->LoadAd(display::AdRequest{}, "unit");
    EXPECT_TRUE(rec.events.empty()) << "answers come later, never inside the call";
    Step(0.1f);
    ASSERT_TRUE(video->IsLoaded());
    video->Show();
    EXPECT_TRUE(AdService::Get().screen().fullscreen);
    EXPECT_FALSE(video->IsLoaded()) << "shown once per load";
    Step(4);
    EXPECT_FALSE(AdService::Get().screen().fullscreen);
    EXPECT_EQ(rec.events, c.events);
    // Recorder adds a thread for each event, so the comparison above also guarantees that this
    // loop has something to check.
    for (auto id : rec.threads) {
      EXPECT_EQ(id, AdService::Get().workerId());
      EXPECT_NE(id, std::this_thread::get_id());
    }
  }
}

TEST_F(AdServiceTest, InterstitialIsUsedOnceAndADestroyedObjectFallsSilent) {
  Reset("always");
  Recorder rec;
  auto first = MobileAds::CreateInterstitial("unit");
  rec.Attach(*first);
  first->LoadAd({});
  Step(0.1f);
  first->Show();
  EXPECT_FALSE(AdService::Get().ViewerClose()) << "the close button comes after a second";
  EXPECT_TRUE(AdService::Get().ViewerVisit());  // a tap through to the advertiser
  // 1.1 s is past the 1 s wait for the close button but short of the ad's 2 s, so it is the
  // ViewerClose below that ends the ad, not the automatic viewer.
  Step(1.1f);
  ASSERT_TRUE(AdService::Get().ViewerClose());
  // Had this load been taken, a second "loaded" would follow "closed" in the list below.
  first->LoadAd({});  // a used interstitial does not load again
  Step(0.5f);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"loaded", "opening", "left", "closed"}));
  Recorder rec2;
  auto second = MobileAds::CreateInterstitial("unit");
  rec2.Attach(*second);
  second->LoadAd({});
  // Destroyed while its load is still pending: the answer that would have come during the next
  // steps must not reach the handlers.
  second->Destroy();
  Step(0.5f);
  EXPECT_TRUE(rec2.events.empty());
}

TEST_F(AdServiceTest, ViewerButtonsWaitForTheirTime) {
  Reset("always");
  auto video = MobileAds::RewardBasedVideo();
  video->LoadAd({}, "unit");
  Step(0.1f);
  AdServiceSettings s = AdService::Get().settings();
  s.autoViewer = false;
  // Configure swaps the settings of the running service and keeps the loaded ad; a Reset here
  // would mean loading it again.
  AdService::Get().Configure(s);
  video->Show();
  EXPECT_FALSE(AdService::Get().ViewerSkip()) << "no skip before its time";
  EXPECT_FALSE(AdService::Get().screen().skipShown);
  // At 1.2 s the 2 s video is still playing, which is when a skip makes sense.
  Step(1.2f);
  EXPECT_TRUE(AdService::Get().screen().skipShown);
  // Now 3.2 s in, past the 2.5 s at which an automatic viewer would have closed the end card. That
  // the ad still fills the screen shows that it waits for ViewerClose.
  Step(2);  // played to its end: the end card, a close button, no skip
  EXPECT_TRUE(AdService::Get().screen().endCard);
  EXPECT_TRUE(AdService::Get().screen().closeShown);
  EXPECT_FALSE(AdService::Get().ViewerSkip());
  EXPECT_TRUE(AdService::Get().screen().fullscreen) << "without a viewer the end card waits";
  EXPECT_TRUE(AdService::Get().ViewerClose());
  EXPECT_FALSE(AdService::Get().screen().fullscreen);
}

// The monkey's measure of rewards earned: a rewarded advert counts once it
// has played to its end (its reward event comes then, before the close), an
// Offer one as it starts (that network pays then); skipped ones and
// interstitials never.
TEST_F(AdServiceTest, RewardableCountsVideosAtTheirEndAndOfferAtItsStart) {
  struct Case {
    AdNetworkId network;
    AdKind kind;
    bool skip;
    int atStart, atEnd;
  };
  for (const Case& c : {Case{AdNetworkId::Display, AdKind::Rewarded, false, 0, 1},
                        Case{AdNetworkId::House, AdKind::Rewarded, true, 0, 0},
                        Case{AdNetworkId::Display, AdKind::Interstitial, false, 0, 0},
                        Case{AdNetworkId::Offer, AdKind::Rewarded, true, 1, 1}}) {
    SCOPED_TRACE(std::string(AdNetworkName(c.network)) + " " + AdKindName(c.kind));
    Reset("always");
    AdServiceSettings s = AdService::Get().settings();
    s.autoViewer = false;
    AdService::Get().Configure(s);
    Presentation p;
    p.network = c.network;
    p.kind = c.kind;
    ASSERT_TRUE(AdService::Get().Present(std::move(p)));
    EXPECT_EQ(AdService::Get().rewardable(), c.atStart);
    if (c.skip) {
      Step(1.2f);
      EXPECT_TRUE(AdService::Get().ViewerSkip());
    }
    Step(2.5f);
    EXPECT_EQ(AdService::Get().rewardable(), c.atEnd) << "counted by the time its end card shows";
    AdService::Get().ViewerClose();
    EXPECT_EQ(AdService::Get().rewardable(), c.atEnd);
    EXPECT_EQ(AdService::Get().presented(c.network), 1);
  }
}

TEST_F(AdServiceTest, ScenariosAndTheSwitchDecideWhatFills) {
  struct Case {
    const char* scenario;
    bool enabled;
    std::string expect;
  };
  // The last case keeps the scenario that fills and turns the switch off, so it shows that the
  // switch wins over the scenario.
  const std::vector<Case> cases = {
      {"always", true, "loaded"},
      {"never", true, "failed: No fill"},
      {"always", false, "failed: ads disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    Reset(c.scenario);
    AdServiceSettings s = AdService::Get().settings();
    s.enabled = c.enabled;
    AdService::Get().Configure(s);
    Recorder rec;
    auto banner = MobileAds::CreateBanner("unit", display::AdSize::SmartBanner, display::AdPosition::Bottom);
    rec.Attach(*banner);
    banner->LoadAd({});
    Step(3);
    EXPECT_EQ(rec.events, std::vector<std::string>{c.expect});
    // A banner appears as soon as it loads, without a Show call. In the two failing cases Hide has
    // nothing to take down and must leave the screen as it was.
    EXPECT_EQ(AdService::Get().screen().banner, c.expect == "loaded");
    banner->Hide();
    EXPECT_FALSE(AdService::Get().screen().banner);
  }
  AdServiceSettings s;
  // An unknown scenario name is reported through the return value.
  EXPECT_FALSE(s.ApplyScenario("sometimes"));
}

TEST_F(AdServiceTest, SettingsReadPerNetworkAndKindWithDefaultsForBadValues) {
  // Good and bad values are mixed on purpose: a bad field falls back to its own default while its
  // neighbours are still read, as connect_delay_s is next to the broken "rewarded" entries.
  const auto given = nlohmann::json::parse(R"({
    "ads_enabled": true, "ads_scenario": "",
    "ads_display": {"interstitial": {"fill_rate": 0.25, "load_latency_s": 4, "viewer": "skip"}},
    "ads_offer": {"connect_delay_s": 7, "rewarded": {"fill_rate": "lots", "viewer": "stare"}},
    "ads_videonet": [1, 2]
  })");
  for (const auto& [key, value] : given.items()) Settings::Set(key, value);
  // Counted as a difference, since the log may already hold warnings from earlier tests.
  const int warnings = Log::WarningCount();
  const AdServiceSettings s = AdServiceSettings::FromSettings();
  EXPECT_FLOAT_EQ(s.of(AdNetworkId::Display).interstitial.fillRate, 0.25f);
  EXPECT_FLOAT_EQ(s.of(AdNetworkId::Display).interstitial.loadLatency, 4);
  EXPECT_EQ(s.of(AdNetworkId::Display).interstitial.viewer, ViewerAction::Skip);
  EXPECT_FLOAT_EQ(s.of(AdNetworkId::Offer).connectDelay, 7);
  EXPECT_FLOAT_EQ(s.of(AdNetworkId::Offer).rewarded.fillRate, AdKindBehaviour{}.fillRate);
  EXPECT_EQ(s.of(AdNetworkId::Offer).rewarded.viewer, ViewerAction::Watch);
  EXPECT_EQ(Log::WarningCount() - warnings, 3);  // the text fill rate, the viewer, the array
  // Settings outlive the test, so each key is set to null again. EXPECT failures do not leave the
  // function, so this runs even when a check above fails.
  for (const auto& [key, value] : given.items()) Settings::Set(key, nullptr);
}

TEST_F(AdServiceTest, ASeedRepeatsTheDrawsOfARun) {
  // Reset restarts the draws from the seed, so each call is a fresh run. A load that fills after
  // 1.25 s adds "112,": the 1 for the fill, then 12 tenths of a second.
  auto draws = [&](uint32_t seed) {
    Reset("flaky", ViewerAction::Watch, seed);
    std::string out;
    for (int i = 0; i < 64; ++i) {
      bool fills = false;
      float latency = 0;
      AdService::Get().DrawLoad(AdNetworkId::Display, AdKind::Rewarded, fills, latency);
      out += fills ? '1' : '0';
      out += std::to_string(static_cast<int>(latency * 10)) + ",";
    }
    return out;
  };
  EXPECT_EQ(draws(5), draws(5));
  EXPECT_NE(draws(5), draws(6));
}

TEST_F(AdServiceTest, OfferConnectsByItselfAndRaisesItsEventsOnTheFrameLoop) {
  Reset("always");
  AdServiceSettings s = AdService::Get().settings();
  s.of(AdNetworkId::Offer).connectDelay = 1;
  AdService::Get().Configure(s);
  // These events are shared by all placements, and the handlers refer to this test's locals, so
  // the whole flow has to finish before the test returns.
  auto& ev = offer::OfferSdk::events();
  std::vector<std::string> seen;
  std::thread::id where;
  ev.RequestFailure.Add([&](offer::Placement& p, const std::string& e) { seen.push_back(p.GetName() + " failed: " + e); });
  ev.RequestSuccess.Add([&](offer::Placement& p) {
    seen.push_back(p.GetName() + " success");
    where = std::this_thread::get_id();
  });
  ev.ContentShow.Add([&](offer::Placement& p) { seen.push_back(p.GetName() + " show"); });
  ev.ContentDismiss.Add([&](offer::Placement& p) { seen.push_back(p.GetName() + " dismiss"); });
  bool completed = false;
  // The reward counts as granted once the handler calls Completed on the request. It is not added
  // to seen, so its place between show and dismiss is left open.
  ev.RewardRequest.Add([&](offer::Placement&, offer::ActionRequest& r, const std::string&, int quantity) {
    EXPECT_EQ(quantity, 1);
    r.Completed();
    completed = r.completed();
  });

  auto early = offer::OfferSdk::CreatePlacement("rewarded_early");
  EXPECT_FALSE(offer::OfferSdk::IsConnected());
  // Asked before the 1 s connection delay is over, this request fails for good: it is not retried
  // on connecting, or seen would hold a success for rewarded_early.
  early->RequestContent();
  Step(1.1f);
  EXPECT_TRUE(offer::OfferSdk::IsConnected());
  auto placement = offer::OfferSdk::CreatePlacement("rewarded_placement");
  placement->RequestContent();
  Step(0.1f);
  ASSERT_TRUE(placement->IsContentReady());
  placement->ShowContent();
  Step(5);
  EXPECT_EQ(seen, (std::vector<std::string>{"rewarded_early failed: not connected", "rewarded_placement success",
                                            "rewarded_placement show", "rewarded_placement dismiss"}));
  EXPECT_EQ(where, std::this_thread::get_id());
  EXPECT_TRUE(completed);
}

TEST_F(AdServiceTest, VideoNetResultsSayWhatTheViewerDid) {
  struct Case {
    const char* placement;
    bool ready;
    ViewerAction viewer;
    videonet::ShowResult result;
  };
  // Closing early is reported as Skipped, just like a skip. The last row never fills, and its Show
  // must still answer, with Failed.
  const std::vector<Case> cases = {
      {"rewardedVideo", true, ViewerAction::Watch, videonet::ShowResult::Finished},
      {"rewardedVideo", true, ViewerAction::Skip, videonet::ShowResult::Skipped},
      {"rewardedVideo", true, ViewerAction::CloseEarly, videonet::ShowResult::Skipped},
      {"video", true, ViewerAction::Watch, videonet::ShowResult::Finished},
      {"rewardedVideo", false, ViewerAction::Watch, videonet::ShowResult::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.placement) + " " + videonet::ShowResultName(c.result));
    Reset(c.ready ? "always" : "never", c.viewer);
    videonet::VideoNetSdk::Initialize("1", false);
    // IsReady both asks and starts the load, so this call is needed even though its answer is
    // false; the step after it lets the load finish.
    EXPECT_FALSE(videonet::VideoNetSdk::IsReady(c.placement)) << "the first question starts its load";
    Step(0.1f);
    EXPECT_EQ(videonet::VideoNetSdk::IsReady(c.placement), c.ready);
    std::vector<videonet::ShowResult> results;
    std::thread::id where;
    videonet::ShowOptions options;
    options.resultCallback = [&](videonet::ShowResult r) {
      results.push_back(r);
      where = std::this_thread::get_id();
    };
    videonet::VideoNetSdk::Show(c.placement, options);
    Step(5);
    // Comparing the whole list also proves that the callback ran exactly once.
    EXPECT_EQ(results, std::vector<videonet::ShowResult>{c.result});
    EXPECT_EQ(where, std::this_thread::get_id());
  }
}

}  // namespace
}  // namespace dl::ads
