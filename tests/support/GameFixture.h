// The whole game for interface tests: the race fixture's scene "D" (real
// interface, car, track, data; small straight roads of its own), plus the
// pointer events, a frozen wall clock, the windows' animations and the shop's
// row template, and
// helpers that act as a player does: clicks by name, presses, swipes, keys.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdSim.h"
#include "engine/core/Paths.h"
#include "engine/core/WallClock.h"
#include "engine/os/Application.h"
#include "engine/os/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Layers.h"
#include "engine/services/Culture.h"
#include "engine/services/PrefsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvents.h"
#include "game/ads/AdControll.h"
#include "game/flow/UIGamePanel.h"
#include "game/hud/UIInGame.h"
#include "game/progress/DataManager.h"
#include "game/windows/UIMainWin.h"
#include "game/windows/UIResult.h"
#include "game/windows/UIShop.h"
#include "support/RaceFixture.h"

namespace dl::test {

// The house network's client for tests: ready or not as the test says; a
// shown video pays out only when the test calls WatchToTheEnd(). The
// simulated networks serve nothing in these tests (AdsServeNothing), so this
// one is the only network with adverts.
class FakeAdNetwork : public Client {
 public:
  bool rewardedReady = false;
  bool interstitialReady = false;
  int rewardedShown = 0;
  int interstitialsShown = 0;

  void Init() override {}
  void ReadyAd(Product, const std::string&) override {}
  bool IsReadyAd(Product p) override {
    return p == Product::VIDEO ? rewardedReady : p == Product::INTERSTITIAL && interstitialReady;
  }
  void CreateAd(Product p) override {
    if (p == Product::VIDEO) ++rewardedShown;
    if (p == Product::INTERSTITIAL) ++interstitialsShown;
    if (callbackCreate) callbackCreate(static_cast<int>(p), true, "shown");
    // An interstitial's viewer closes it at once; a video waits for WatchToTheEnd().
    if (p == Product::INTERSTITIAL && callbackClose) callbackClose(static_cast<int>(p), "next");
  }
  void RemoveBanner() override {}
  void CreatePointWindow() override {}
  void SetServer(Server, const std::vector<std::string>&) override {}
  int GetServer() override { return static_cast<int>(Server::TEST); }
  // The viewer watched to the end: reward, then the advert closes.
  static void WatchToTheEnd() {
    Client& c = *AdControll::I()->client;
    if (c.callbackReward) c.callbackReward(static_cast<int>(Product::VIDEO), "reward", 1);
    if (c.callbackClose) c.callbackClose(static_cast<int>(Product::VIDEO), "next");
  }
};

// The simulated ad networks fill nothing for as long as it lives; made before
// the orchestrator is, so its networks start from this.
struct AdsServeNothing {
  AdsServeNothing() {
    ads::AdServiceSettings s;
    s.ApplyScenario("never");
    ads::AdService::Get().Reset(s, 1);
  }
};

class GameWorld {
 public:
  // A lobby road long enough to idle on: the lobby tests wait in it for seconds.
  static RaceOptions Options() {
    RaceOptions o;
    o.lobbyLength = 1000;
    return o;
  }
  GameWorld() : GameWorld(Options()) {}
  explicit GameWorld(const RaceOptions& options) : w_(options), ui_(w_.world()) {
    Application::SetHeadless(true);
    Culture::Set("en-US");
    WallClock::Freeze(WallClock::TimePoint(std::chrono::seconds(1'710'417'600)));
    // The result window's animations load when it is first shown.
    namespace fs = std::filesystem;
    fs::copy(fs::path(DL_TEST_SOURCE_DIR) / "assets" / "Anim", fs::path(Paths::AssetDir()) / "Anim",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The shop builds its rows from its template at the panel's first frame.
    fs::copy(fs::path(DL_TEST_SOURCE_DIR) / "assets" / "Prefabs" / "UI", fs::path(Paths::AssetDir()) / "Prefabs" / "UI",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Time::SetTimeScale(1);
    w_.Frames(2);  // every first frame has run: the lobby is up
  }
  ~GameWorld() {
    WallClock::Unfreeze();
    WallClock::ResetOffset();
    Time::SetTimeScale(1);
  }

  RaceWorld& race() { return w_; }
  World& world() { return w_.world(); }
  MyCarControl& car() { return w_.car(); }
  GroundManager& ground() { return w_.ground(); }
  UIGamePanel& panel() { return w_.panel(); }
  UIInGame& hud() { return *panel().inGameUI; }
  UIResult& result() { return *panel().resultUI; }
  DataManager& data() { return *DataManager::instance; }

  void Frames(int n, float dt = 1.0f / 60) { w_.Frames(n, dt); }
  void Seconds(float s, float dt = 1.0f / 60) { Frames(static_cast<int>(s / dt + 0.5f), dt); }
  template <class F>
  bool RunUntil(F done, int maxFrames = 6000) {
    return w_.RunUntil(done, maxFrames);
  }

  // ---- the player's hands ----
  // A click on the named active object, delivered in the next frame.
  bool Click(const std::string& name) {
    if (!UiEvents::ClickByName(name)) return false;
    Frames(1);
    return true;
  }
  void Pointer(InputEventType type, Vec2 screenPx) {
    InputEvent e{type};
    e.position = screenPx;
    Input::Enqueue(e);
  }
  void Key(dl::Key k) {
    InputEvent e{InputEventType::KeyDown};
    e.key = k;
    Input::Enqueue(e);
    Frames(1);
  }

  // The shown windows and popups by name.
  std::vector<std::string> Screens() const {
    std::array<const char*, UIGamePanel::kScreens> names{};
    const int n = UIGamePanel::instance->ShownScreens(names);
    return {names.begin(), names.begin() + n};
  }

  // ---- set-ups ----
  void ClearTutorial() { PrefsStore::SetInt(UIGamePanel::kTutorialClearKey, 1); }
  void SpendAllBlueCubes() {
    float remain = 0;
    while (data().curBlueCube() > 0) data().UseBlueCube(remain);
  }
  // The tutorial cleared and a race started from the lobby's play button.
  void StartRace() {
    ClearTutorial();
    ASSERT_TRUE(Click("PlayBtn"));
    w_.Settle();
    Frames(10);
  }
  // Takes the road away: the car falls at its next frame; the result follows.
  void Fall() {
    for (GameObject* s : ground().loadParentObj->children()) s->SetActive(false);
  }
  // A roadside building at the car: a crash.
  void Crash() {
    GameObject* g = world().CreateObject("Building");
    g->SetLayer(LayerMask::NameToLayer("GroundBuilding"));
    g->transform.SetPosition(car().transform().position());
    auto* box = g->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {6, 6, 6};
  }
  bool WaitForResult(int maxFrames = 1200) {
    return RunUntil([&] { return result().gameObject().activeInHierarchy(); }, maxFrames);
  }
  // The run's clock runs out now (as if the race had lasted its whole time).
  void RunOutOfTime() { hud().timer = 0.01f; }

  // Our rewarded network, first in the rotation.
  FakeAdNetwork& Ads() {
    if (!fake_) {
      fake_ = std::make_shared<FakeAdNetwork>();
      AdControll::I()->UseClient(fake_);
    }
    return *fake_;
  }

 private:
  AdsServeNothing noAds_;  // before the world: its orchestrator starts on these networks
  RaceWorld w_;
  UiEvents ui_;
  std::shared_ptr<FakeAdNetwork> fake_;
};

}  // namespace dl::test
