// A long session through every screen and popup of the game, drawn as the
// window draws it after each step: every label that is drawn has all its
// letters, however many sizes the screens before it used.
#include <map>
#include <set>

#include "engine/os/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiRenderer.h"
#include "support/GameFixture.h"

namespace dl {
namespace {

class EveryLabel : public ::testing::Test {
 protected:
  // Draws the interface and checks the texts drawn since the last look.
  void Look(const std::string& step) {
    renderer_.Build(Screen::width(), Screen::height());
    std::vector<Text*> texts, under;
    for (const auto& scene : g.world().scenes())
      for (GameObject* root : scene->roots()) {
        root->GetComponentsInChildren(under);
        texts.insert(texts.end(), under.begin(), under.end());
      }
    int drawn = 0;
    for (Text* t : texts) {
      int& seen = emits_[t];
      if (t->emitCount() == seen) continue;
      seen = t->emitCount();
      ++drawn;
      EXPECT_EQ(t->undrawnLetters(), 0) << step << ": \"" << t->text << "\" in " << t->gameObject().name()
                                        << " at " << t->fontSize << " px";
      if (!t->text.empty()) labels_.insert(t->gameObject().name() + "=" + std::to_string(t->fontSize));
    }
    EXPECT_GT(drawn, 0) << step << ": nothing drawn";
  }
  void Click(const std::string& name) {
    ASSERT_TRUE(g.Click(name)) << name << " is not shown";
    g.Frames(30);
    Look(name);
  }

  void Session(bool tutorial);

  test::GameWorld g;
  UiRenderer renderer_;
  std::map<const Text*, int> emits_;
  std::set<std::string> labels_;  // name and size of each label drawn
};

// The tutorial (on the first pass), a paid race with a pause, its result,
// every window of the lobby with its sub-windows, and the popups.
void EveryLabel::Session(bool tutorial) {
  if (tutorial)
    for (const char* step : {"PlayBtn", "Tuto1Btn", "Tuto2Btn", "Tuto3Btn", "Tuto4Btn"}) Click(step);
  Click("PlayBtn");
  g.race().Settle();
  g.Frames(30);
  Look("race");
  Click("GamePauseBtn");
  Click("ContinueBtn");
  g.RunOutOfTime();
  ASSERT_TRUE(g.WaitForResult());
  g.Seconds(4);
  Look("result");
  Click("HomeBtn");
  for (const char* step : {"ShopBtn", "ShopCloseBtn", "CarPortBtn", "UpgradeOpenBtn", "UpgradeCloseBtn",
                           "NextCarSelectBtn", "UpgradeOpenBtn", "CarBuyCloseBtn", "CarportCloseBtn", "OptionBtn",
                           "SettingsBtn", "SettingsCloseBtn", "OptionCloseBtn"})
    Click(step);
  g.panel().ShowRewardWindow(1500, false);
  g.Frames(30);
  Look("reward");
  g.Key(Key::Escape);
  g.panel().ShowNoAdPopUp();
  g.Frames(30);
  Look("no advert");
  g.Seconds(4);
  g.panel().ShowAdViewPopUp();
  g.Frames(30);
  Look("advert offer");
  Click("CloseBtn");
  ASSERT_EQ(g.Screens(), std::vector<std::string>{"lobby"});
  g.Key(Key::Escape);  // the question whether to quit
  g.Frames(30);
  Look("quit?");
  Click("QuitNoBtn");
}

TEST_F(EveryLabel, ASessionThroughEveryScreenInTwoWindowSizesDrawsEveryLabel) {
  // The desktop window's first size, then the player makes it full size:
  // every size of every screen twice over, far more faces than stay open.
  Screen::SetSize(Screen::kReferenceWidth / 2, Screen::kReferenceHeight / 2);
  g.Frames(2);
  Look("lobby");
  if (labels_.empty()) GTEST_SKIP() << "DejaVu fonts are not installed";
  Session(true);
  Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
  g.Frames(2);
  Look("lobby, full size");
  Session(false);
  EXPECT_GT(labels_.size(), 100u);
}

}  // namespace
}  // namespace dl
