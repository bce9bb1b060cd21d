// The house ad network's test screen (scene "KovraTest"): builds its own
// client, four actions for its buttons (ask for a banner, show it, remove it,
// open the point window), and every callback of the library as one line in
// the log and in its text widget. The library calls back on its own thread;
// the lines are queued there and written out on the frame loop, in order.
// What the library shows is drawn on the advert overlay; with the library
// off the buttons hide and the text says why. The back key goes to the start
// screen (and so to the game). Nothing in the game calls it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "game/ads/house/Client.h"

namespace dl {

class Text;

class GuideMain : public Behaviour {
  DL_COMPONENT(GuideMain)

 public:
  // Media IDs to test with; the settings house_test_*_id replace the placeholders.
  static constexpr const char* kBannerPlaceholder = "BANNER ID를 입력해 주세요. - ANDROID";
  static constexpr const char* kInterstitialPlaceholder = "INTERSTITIAL ID를 입력해 주세요. - ANDROID";
  static constexpr const char* kVideoPlaceholder = "VIDEO ID를 입력해 주세요. - ANDROID";
  std::string BANNER_ID = kBannerPlaceholder;
  std::string INTERSTITIAL_ID = kInterstitialPlaceholder;
  std::string VIDEO_ID = kVideoPlaceholder;

  Text* text = nullptr;  // the latest callback line
  std::shared_ptr<Client> client;

  static void DescribeFields(FieldTable<GuideMain>& t);

  void Awake() override;
  void Start() override;
  void Update() override;

  void ReadyAd();
  void CreateAd();
  void RemoveBanner();
  void CreatePoint();
  void Leave();  // to the start screen (the back key, BackBtn)

  void OnInit(bool isInit, const std::string& message);
  void OnError(int product, const std::string& message, const std::string& detail);
  void OnReady(int product, bool success, const std::string& message);
  void OnCreate(int product, bool success, const std::string& message);
  void OnReward(int product, const std::string& reward, int count);
  void OnClose(int product, const std::string& medID);

  // Lines built so far and not yet written (tests).
  size_t pendingLines();

 private:
  // The lines the library's thread builds; shared with the client's slots,
  // so a callback after this screen is gone lands nowhere harmful.
  struct Lines {
    std::mutex mutex;
    std::vector<std::string> pending;
    void Print(std::string line);  // any thread
  };
  std::shared_ptr<Lines> lines_ = std::make_shared<Lines>();
  std::vector<std::string> draining_;
  bool leaving_ = false;
};

}  // namespace dl
