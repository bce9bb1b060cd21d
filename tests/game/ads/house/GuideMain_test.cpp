// The house ad test screen on the real Java bridge: each callback as one
// line, written on the frame loop; the latest line shown; what it never
// prints; the banner and the point window drawn while it reports them shown.
// With the library off, the screen says so instead of offering its buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/ads/AdSim.h"
#include "engine/ads_ui/AdOverlay.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/ads/house/GuideMain.h"
#include "game/ads/house/HouseLibrary.h"
#include "support/EngineFixture.h"

namespace dl::test {
namespace {

class HouseTestScreenOnJvm : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Settings::SetJson({{"house_library", true}, {"house_latency_ms", 0}, {"house_fill", 1.0}});
    std::promise<bool> up;
    HouseLibrary::Start([&up](bool ok, const std::string&) { up.set_value(ok); });
    auto f = up.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_TRUE(f.get());
    GameObject* root = world.CreateObject("GuideMain");
    GameObject* line = world.CreateObject("CallbackText");
    line->SetParent(root);
    text_ = line->AddComponent<Text>();
    guide_ = root->AddComponent<GuideMain>();
    guide_->text = text_;
    Frames(1);  // the first frame builds the client and inits it
  }
  void TearDown() override { Settings::SetJson(nlohmann::json::object()); }

  // Frames until the text shows `line` (the library answers on its own thread).
  bool Shows(const std::string& line) {
    for (int i = 0; i < 2000; ++i) {
      Frames(1);
      if (text_->text == line) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "still showing \"" << text_->text << "\", not \"" << line << "\"";
    return false;
  }

  Text* text_ = nullptr;
  GuideMain* guide_ = nullptr;
};

TEST_F(HouseTestScreenOnJvm, EachCallbackIsOneLineInTheLogAndTheLatestIsShown) {
  ASSERT_TRUE(Shows("OnInit : True : ready"));
  EXPECT_EQ(Log::LastLine(), "OnInit : True : ready");

  guide_->CreateAd();  // the banner is not ready: nothing at all
  for (int i = 0; i < 20; ++i) Frames(1);
  EXPECT_EQ(text_->text, "OnInit : True : ready");

  guide_->ReadyAd();
  ASSERT_TRUE(Shows(std::string("OnReady : 0 : True : ") + GuideMain::kBannerPlaceholder));
  guide_->CreateAd();
  ASSERT_TRUE(Shows("OnCreate : 0 : True : shown"));

  // The banner it reports shown is drawn, on the advert overlay.
  ASSERT_NE(AdOverlay::instance, nullptr);
  Frames(1);
  EXPECT_TRUE(ads::AdService::Get().screen().banner);
  EXPECT_TRUE(AdOverlay::instance->banner->activeInHierarchy());

  // Removing it answers with a success, then the banner's close; it is gone.
  guide_->RemoveBanner();
  ASSERT_TRUE(Shows("OnClose : 0 : med-0-1"));
  EXPECT_FALSE(AdOverlay::instance->banner->activeInHierarchy());

  // The point window covers the screen until its viewer is done, then reports back.
  guide_->CreatePoint();
  ASSERT_TRUE(Shows("OnSuccess : 3 : point window : opened"));
  EXPECT_TRUE(ads::AdService::Get().screen().fullscreen);
  ASSERT_TRUE(Shows("OnClose : 3 : med-3-2"));
  EXPECT_FALSE(ads::AdService::Get().screen().fullscreen);
  EXPECT_EQ(guide_->pendingLines(), 0u);
}

using HouseTestScreen = WorldTest;

TEST_F(HouseTestScreen, WithTheLibraryOffItHidesItsButtonsAndSaysWhy) {
  Settings::SetJson({{"house_library", false}});
  GameObject* root = world.CreateObject("GuideMain");
  GameObject* button = world.CreateChild(*root, "CreatePointBtn");
  auto* text = world.CreateChild(*root, "CallbackText")->AddComponent<Text>();
  root->AddComponent<GuideMain>()->text = text;
  Frames(2);
  EXPECT_FALSE(button->activeSelf());
  EXPECT_NE(text->text.find("house library is off"), std::string::npos) << text->text;
  Settings::SetJson(nlohmann::json::object());
}

}  // namespace
}  // namespace dl::test
