// The orchestrator on the simulated networks, through the real frame loop:
// a world, the ad service reset to a scenario (every button time 0 so a test
// can close adverts at once), a house client whose readiness the test sets
// and whose calls it records (or the one the orchestrator builds).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ads/AdSim.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "game/ads/AdControll.h"
#include "game/ads/house/Client.h"
#include "support/TempDir.h"

namespace dl::test {

class TestHouse : public Client {
 public:
  // By Product. Set by the test on the frame loop; the orchestrator may ask
  // from Display's thread, as it may ask a real client.
  std::atomic<bool> ready[4] = {false, false, false, false};
  std::vector<std::string> calls;  // "create 2", "remove banner", "ready 0" ...

  void Init() override { Record("init"); }
  void ReadyAd(Product p, const std::string&) override { Record("ready " + std::to_string(int(p))); }
  bool IsReadyAd(Product p) override { return ready[static_cast<int>(p)]; }
  void CreateAd(Product p) override {
    Record("create " + std::to_string(int(p)));
    ready[static_cast<int>(p)] = false;
  }
  void RemoveBanner() override { Record("remove banner"); }
  void CreatePointWindow() override { Record("point window"); }
  void SetServer(Server, const std::vector<std::string>&) override {}
  int GetServer() override { return static_cast<int>(Server::TEST); }
  void Record(std::string call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls.push_back(std::move(call));
  }
  int count(const std::string& call) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (auto& c : calls) n += c == call;
    return n;
  }

 private:
  mutable std::mutex mutex_;
};

class AdsWorld : public ::testing::Test {
 protected:
  // `scenario`: "always", "never" or "" (the defaults); the viewer acts by
  // itself when `autoViewer`.
  // `testHouse` false keeps the house client the orchestrator built itself.
  void Start(const std::string& scenario, bool autoViewer = false, bool testHouse = true) {
    settings.ApplyScenario(scenario);
    settings.autoViewer = autoViewer;
    for (auto& net : settings.networks)
      for (auto k : {ads::AdKind::Banner, ads::AdKind::Interstitial, ads::AdKind::Rewarded}) {
        net.of(k).closeAfter = 0;
        net.of(k).length = 1;
        net.of(k).loadLatency = 0;  // answered at the frame's end
        net.of(k).latencyJitter = 0;
      }
    // Offer asks again at once after a failure: a small latency keeps a
    // never-filling network from asking many times in one frame.
    for (auto k : {ads::AdKind::Interstitial, ads::AdKind::Rewarded})
      settings.of(ads::AdNetworkId::Offer).of(k).loadLatency = 0.05f;
    world.reset();  // a case of a table starts from a fresh process's networks
    ads::AdService::Get().Reset(settings, 7);
    Time::SetTimeScale(1);
    world = std::make_unique<World>();
    ads = AdControll::I();
    if (!testHouse) return;
    house = std::make_shared<TestHouse>();
    ads->UseClient(house);
  }
  // Other behaviour from now on (loads already asked for keep their answer).
  void Switch(const std::string& scenario) {
    ads::AdServiceSettings s = settings;
    s.ApplyScenario(scenario);
    ads::AdService::Get().Configure(s);
  }
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) world->Tick(dt);
  }
  void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
  ads::ScreenState screen() const { return ads::AdService::Get().screen(); }
  void TearDown() override {
    world.reset();
    Time::SetTimeScale(1);
    PrefsStore::Close();
  }

  TempDir dir;  // the preference store the house reward writes to
  bool prefsOpen = PrefsStore::Open(dir.str());
  std::unique_ptr<World> world;
  ads::AdServiceSettings settings;
  AdControll* ads = nullptr;
  std::shared_ptr<TestHouse> house;
};

}  // namespace dl::test
