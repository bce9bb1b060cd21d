// What the overlay tells the viewer of a full-screen advert agrees with what
// the viewer can do: the count-down counts only while the advert runs, and
// at its end the end card and the close button take over (never "0 s" beside
// a close that is the only way on).
#include <gtest/gtest.h>

#include <string>

#include "engine/ads/AdSim.h"
#include "engine/ads_ui/AdOverlay.h"
#include "engine/ui/Text.h"
#include "support/EngineFixture.h"

namespace dl::test {
namespace {

using ads::AdKind;

class AdOverlayTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ads::AdServiceSettings s;
    s.autoViewer = false;  // a player in front of the window: only the buttons end it
    for (auto& net : s.networks)
      for (AdKind k : {AdKind::Interstitial, AdKind::Rewarded}) {
        net.of(k).length = 6;
        net.of(k).closeAfter = 3;
      }
    ads::AdService::Get().Reset(s, 1);
    AdScreen::Attach(world);
  }
  void TearDown() override { ads::AdService::Get().Reset(ads::AdServiceSettings{}, 0); }
  AdOverlay& overlay() { return *AdOverlay::instance; }
};

TEST_F(AdOverlayTest, TheCountDownAndTheEndCardAgreeWithWhatTheViewerCanDo) {
  struct Case {
    AdKind kind;
    const char* counting;  // the count line's start while the advert runs
    const char* atEnd;     // the count line once it has run its length
  };
  for (const Case& c : {Case{AdKind::Interstitial, "Advert ends in ", "Advert over"},
                        Case{AdKind::Rewarded, "Reward in ", "Reward earned"}}) {
    SCOPED_TRACE(ads::AdKindName(c.kind));
    ads::Presentation p;
    p.network = ads::AdNetworkId::Display;
    p.kind = c.kind;
    ASSERT_TRUE(ads::AdService::Get().Present(std::move(p)));
    for (int frame = 0; frame < 60 * 15; ++frame) {  // well past its end: the viewer has not closed it
      Frames(1);
      const float t = static_cast<float>(frame + 1) / 60;
      const std::string line = overlay().countText->text;
      SCOPED_TRACE("at " + std::to_string(t) + " s: \"" + line + "\"");
      ASSERT_TRUE(overlay().fullScreen->activeSelf());
      ASSERT_EQ(line.find(" 0 s"), std::string::npos) << "a count-down at 0 that ends nothing";
      if (t < 5.9f) {
        ASSERT_EQ(line.rfind(c.counting, 0), 0u);
        ASSERT_FALSE(overlay().endCard->activeSelf());
      } else if (t > 6.1f) {
        ASSERT_EQ(line, c.atEnd);
        ASSERT_TRUE(overlay().endCard->activeSelf());
        ASSERT_TRUE(overlay().closeBtn->activeSelf()) << "the end card's only way on is shown";
        ASSERT_FALSE(overlay().skipBtn->activeSelf());
      }
    }
    ASSERT_TRUE(ads::AdService::Get().ViewerClose());
    Frames(2);
    EXPECT_FALSE(overlay().fullScreen->activeSelf());
  }
}

}  // namespace
}  // namespace dl::test
