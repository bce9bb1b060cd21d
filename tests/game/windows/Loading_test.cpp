// The loading screen of the start scene, on a small asset tree of its own: a
// start scene, a game scene with one marker and two templates to preload.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/ads_ui/AdOverlay.h"
#include "engine/core/Paths.h"
#include "engine/os/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/windows/UILoading.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace dl::test {
namespace {

// The parent folders are made first because an output stream creates only the file itself. The
// temporary stream closes at the end of its statement, so the text is on disk before a loader
// reads it.
void Write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// Each test starts with the Start scene loaded and the load not yet begun; a test calls
// StartLoadingGameScene and then drives the world frame by frame.
class LoadingScreen : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The asset directory is shared by the whole process, so the old one is kept here for TearDown
    // to put back; otherwise later tests would look in this temporary tree.
    oldAssets_ = Paths::AssetDir();
    const auto root = assets_.path();
    Write(root / "Prefabs/Road/A.json", R"({"name": "A"})");
    Write(root / "Prefabs/Road/B.json", R"({"name": "B"})");
    Write(root / "Scenes/D.json", R"({"name": "D", "objects": [{"name": "GameMarker"}]})");
    // The component refers to its children by name, so these names must match. Progress starts
    // inactive, which lets a test tell that the screen itself switched it on.
    Write(root / "Scenes/Start.json", R"({"name": "Start", "objects": [
      {"name": "LoadingUI", "components": [{"type": "UILoading", "cntText": "CntText", "g_TouchText": "TouchText",
                                            "coverImg": "Cover", "preloadFolders": ["Prefabs/Road"]}],
       "children": [{"name": "Cover", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                    {"name": "TouchText"},
                    {"name": "Progress", "active": false, "children": [
                      {"name": "CntText", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]}]})");
    Paths::SetAssetDir(root.string());
    scenes_ = std::make_unique<SceneManager>(world);
    std::string error;
    ASSERT_TRUE(scenes_->LoadScene("Start", LoadSceneMode::Single, &error)) << error;
    loading_ = world.FindByPath("LoadingUI")->GetComponent<UILoading>();
    ASSERT_NE(loading_, nullptr);
  }
  void TearDown() override { Paths::SetAssetDir(oldAssets_); }

  // Both events are only queued; a test must run a frame before the screen can react to them.
  void Touch() {
    Input::Enqueue({InputEventType::PointerDown, 0, {10, 10}});
    Input::Enqueue({InputEventType::PointerUp, 0, {10, 10}});
  }
  // Frames until `pred` holds (at most 200); the number of frames run.
  template <class P>
  int Until(P pred) {
    // The condition is tested before each frame, so one that already holds costs 0 frames. A
    // condition that never holds gives 200, which is why a bound such as "at most 3 frames" also
    // proves that the event happened.
    int n = 0;
    while (!pred() && n < 200) {
      world.Tick(1.0f / 60);
      ++n;
    }
    return n;
  }
  // A marker that is absent and one that is present but inactive both count as a game scene not
  // yet activated.
  bool GameActive() const {
    const GameObject* g = world.FindByPath("GameMarker");
    return g && g->activeInHierarchy();
  }

  TempDir assets_;
  std::string oldAssets_;
  std::unique_ptr<SceneManager> scenes_;
  // Not owned: it belongs to an object of the Start scene, so it must not be used once that scene
  // has gone.
  UILoading* loading_ = nullptr;
};

TEST(LoadingText, TheProgressIsTheWholePercentBelowIt) {
  // 0.899 must give 89%, so the value is cut, not rounded. As a float, 0.9 lies slightly below
  // nine tenths, and cutting it at higher precision would give 89%; its case pins 90%.
  const std::pair<float, const char*> cases[] = {{0, "0%"}, {0.5f, "50%"}, {0.899f, "89%"}, {0.9f, "90%"},
                                                 {0.999f, "99%"}, {1, "100%"}};
  for (const auto& [progress, text] : cases) EXPECT_EQ(UILoading::ProgressText(progress), text) << progress;
}

TEST_F(LoadingScreen, PreloadsTheTemplatesThenHoldsAtNinetyAndActivatesTheFrameAfter) {
  loading_->StartLoadingGameScene();
  // The operation is null until the routine begins the load, so progress can be read only after
  // this wait.
  Until([&] { return loading_->sceneLoadOp != nullptr; });
  EXPECT_FALSE(world.FindByPath("LoadingUI/Cover")->activeSelf()) << "the cover goes when the load begins";
  std::vector<float> seen;
  Until([&] {
    seen.push_back(loading_->sceneLoadOp->progress());
    return loading_->sceneLoadOp->progress() >= 0.9f;
  });
  // The templates (as many a frame as fit in its time share), then the scene at 0.9.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0 && p < 0.9f; }))
      << "the progress shows the preloading before the scene is built";
  // Equal neighbours pass: progress may stand still for a frame but must not fall.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // The loop stopped at 0.9 or more, so this adds the upper bound: progress goes no further while
  // activation is held back.
  EXPECT_NEAR(loading_->sceneLoadOp->progress(), 0.9f, 1e-6);
  EXPECT_FALSE(GameActive()) << "activation is held back while loading";
  EXPECT_EQ(loading_->state(), UILoading::State::Loading);
  world.Tick(1.0f / 60);  // the routine sees 0.9 and waits this frame
  world.Tick(1.0f / 60);  // activation allowed
  EXPECT_EQ(loading_->state(), UILoading::State::Activating);
  Until([&] { return GameActive(); });
  EXPECT_TRUE(GameActive());
  world.Tick(1.0f / 60);
  EXPECT_EQ(world.FindByPath("LoadingUI/Progress/CntText")->GetComponent<Text>()->text, "100%");
}

TEST_F(LoadingScreen, WithoutATouchTheStartSceneStaysUntilTheFirstTouch) {
  loading_->StartLoadingGameScene();
  Until([&] { return loading_->state() == UILoading::State::WaitingForTouch; });
  ASSERT_TRUE(GameActive());
  // Half a second without input, during which both scenes stay loaded.
  for (int i = 0; i < 30; ++i) world.Tick(1.0f / 60);
  EXPECT_NE(world.FindScene("Start"), nullptr);
  EXPECT_TRUE(world.FindByPath("LoadingUI/TouchText")->activeSelf());
  Touch();
  const int frames = Until([&] { return world.FindScene("Start") == nullptr; });
  EXPECT_LE(frames, 3);
  EXPECT_TRUE(GameActive());
}

TEST_F(LoadingScreen, ATouchDuringLoadingShowsTheProgressAndLeavesRightAfterActivation) {
  loading_->StartLoadingGameScene();
  world.Tick(1.0f / 60);
  Touch();
  world.Tick(1.0f / 60);
  EXPECT_TRUE(loading_->b_touch);
  EXPECT_FALSE(world.FindByPath("LoadingUI/TouchText")->activeSelf());
  EXPECT_TRUE(world.FindByPath("LoadingUI/Progress")->activeSelf());
  // No second touch is sent: the one made during loading must be remembered until activation.
  Until([&] { return GameActive(); });
  const int frames = Until([&] { return world.FindScene("Start") == nullptr; });
  EXPECT_LE(frames, 3) << "the start scene goes as soon as the game scene is in";
}

TEST_F(LoadingScreen, TheProgressShowsAsItLoadsThenThePromptAndNoBannerCoversIt) {
  GameObject* prompt = world.FindByPath("LoadingUI/TouchText");
  GameObject* progress = world.FindByPath("LoadingUI/Progress");
  EXPECT_TRUE(AdOverlay::bannerHeld());
  EXPECT_FALSE(prompt->activeSelf()) << "nothing to touch for yet";
  loading_->StartLoadingGameScene();
  Until([&] { return loading_->state() == UILoading::State::Loading; });
  EXPECT_TRUE(progress->activeSelf());
  EXPECT_FALSE(prompt->activeSelf());
  Until([&] { return loading_->state() == UILoading::State::WaitingForTouch; });
  // One more frame lets the screen swap the two children after its state has changed.
  world.Tick(1.0f / 60);
  EXPECT_TRUE(prompt->activeSelf());
  EXPECT_FALSE(progress->activeSelf());
  EXPECT_TRUE(AdOverlay::bannerHeld());
  Touch();
  Until([&] { return world.FindScene("Start") == nullptr; });
  world.Tick(1.0f / 60);
  EXPECT_FALSE(AdOverlay::bannerHeld()) << "the lobby may show its banner";
}

TEST_F(LoadingScreen, ASecondStartDoesNotLoadTwice) {
  loading_->StartLoadingGameScene();
  loading_->StartLoadingGameScene();
  Touch();
  Until([&] { return world.FindScene("Start") == nullptr; });
  int games = 0;
  // Counted by name once Start has gone; a second load would leave two scenes called D.
  for (const auto& s : world.scenes()) games += s->name() == "D";
  EXPECT_EQ(games, 1);
}

}  // namespace
}  // namespace dl::test
