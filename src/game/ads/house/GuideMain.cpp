/*
 * Turns the callbacks of a house ad client into lines of text, and drives that client from a row
 * of buttons. Awake reads the test IDs and binds the buttons, Start builds the client and fills
 * its callback slots, and Update writes out what has been queued. The slots and the On... methods
 * share one set of formatters and one Lines queue, whose mutex stands between the calling threads
 * and the frame loop. ReadyAd, CreateAd, RemoveBanner and CreatePoint use the client without a
 * null check, so Start must have run before them.
 */
#include "game/ads/house/GuideMain.h"

#include "engine/ads/AdSim.h"
#include "engine/ads_ui/AdOverlay.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "game/ads/house/HouseLibrary.h"
#include "game/windows/ButtonBinding.h"

namespace dl {

DL_DEFINE_COMPONENT(GuideMain);

namespace {
const char* Flag(bool b) { return b ? "True" : "False"; }
std::string N(int v) { return std::to_string(v); }

// One line per callback; products as their ints, flags as True or False.
std::string InitLine(bool ok, const std::string& m) { return std::string("OnInit : ") + Flag(ok) + " : " + m; }
std::string ErrorLine(int p, const std::string& m, const std::string& d) {
  return "OnError : " + N(p) + " : " + m + " : " + d;
}
std::string SuccessLine(int p, const std::string& m, const std::string& d) {
  return "OnSuccess : " + N(p) + " : " + m + " : " + d;
}
// The buttons Start hides when the library cannot be used. BackBtn is left out of the list, so it
// stays as a way off the screen.
constexpr const char* kButtons[] = {"ReadyAdBtn", "CreateAdBtn", "RemoveBannerBtn", "CreatePointBtn"};
// For example, product 2, false and "x" give "OnReady : 2 : False : x".
std::string ReadyLine(int p, bool ok, const std::string& m) { return "OnReady : " + N(p) + " : " + Flag(ok) + " : " + m; }
std::string CreateLine(int p, bool ok, const std::string& m) {
  return "OnCreate : " + N(p) + " : " + Flag(ok) + " : " + m;
}
std::string RewardLine(int p, const std::string& r, int n) { return "OnReward : " + N(p) + " : " + r + " : " + N(n); }
std::string CloseLine(int p, const std::string& m) { return "OnClose : " + N(p) + " : " + m; }
}  // namespace

void GuideMain::DescribeFields(FieldTable<GuideMain>& t) { t.Add("text", &GuideMain::text); }

void GuideMain::Awake() {
  BANNER_ID = Settings::GetString("house_test_banner_id", kBannerPlaceholder);
  INTERSTITIAL_ID = Settings::GetString("house_test_interstitial_id", kInterstitialPlaceholder);
  VIDEO_ID = Settings::GetString("house_test_video_id", kVideoPlaceholder);
  BindButton(gameObject(), "ReadyAdBtn", [this] { ReadyAd(); });
  BindButton(gameObject(), "CreateAdBtn", [this] { CreateAd(); });
  BindButton(gameObject(), "RemoveBannerBtn", [this] { RemoveBanner(); });
  BindButton(gameObject(), "CreatePointBtn", [this] { CreatePoint(); });
  BindButton(gameObject(), "BackBtn", [this] { Leave(); });
}

void GuideMain::Start() {
  AdScreen::Attach(World::Get());  // the banner and the full-screen creatives are drawn on the advert overlay
  client = KovraClient::BuildClient();
  std::string why;
  // With the library off, failed() is not reached and `why` stays empty. A VM that is still
  // starting counts as not failed, so the screen goes on to Init in that case.
  if (!HouseLibrary::enabled() || HouseLibrary::failed(&why)) {
    // Nothing here can answer: say so instead of four buttons that do nothing.
    for (const char* name : kButtons)
      if (GameObject* b = gameObject().FindDeep(name)) b->SetActive(false);
    lines_->Print(HouseLibrary::enabled() ? "The house library could not start: " + why
                                          : "The house library is off: run with the setting house_library true "
                                            "(--settings assets/presets/house-always.json). Escape goes back.");
    return;
  }
  // The slots capture this pointer by value and not `this`, so the queue and its mutex live as
  // long as any slot that may still print to them.
  std::shared_ptr<Lines> lines = lines_;
  client->callbackInit = [lines](bool ok, const std::string& m) { lines->Print(InitLine(ok, m)); };
  client->callbackError = [lines](int p, const std::string& m, const std::string& d) { lines->Print(ErrorLine(p, m, d)); };
  client->callbackSuccess = [lines](int p, const std::string& m, const std::string& d) {
    lines->Print(SuccessLine(p, m, d));
  };
  client->callbackReady = [lines](int p, bool ok, const std::string& m) { lines->Print(ReadyLine(p, ok, m)); };
  client->callbackCreate = [lines](int p, bool ok, const std::string& m) { lines->Print(CreateLine(p, ok, m)); };
  client->callbackReward = [lines](int p, const std::string& r, int n) { lines->Print(RewardLine(p, r, n)); };
  client->callbackClose = [lines](int p, const std::string& m) { lines->Print(CloseLine(p, m)); };
  // Init comes after the slots are filled, so that its answer finds callbackInit already set.
  client->Init();
}

void GuideMain::Update() {
  // The back key leaves the test screen for the game, through its start
  // screen; not while a creative covers it (that has its own close button).
  if (!ads::AdService::Get().screen().fullscreen && Input::TakeBackKey()) Leave();
  {
    // The lock covers only the swap, so a thread calling Print does not wait for the logging
    // below. draining_ was cleared at the end of the previous Update, so pending gets an empty
    // vector back.
    std::lock_guard<std::mutex> lock(lines_->mutex);
    draining_.swap(lines_->pending);
  }
  for (const std::string& line : draining_) {
    Log::Info("%s", line.c_str());
    // Three lines queued in one frame give three log entries, but the widget ends up showing just
    // the third.
    if (text) text->text = line;
  }
  draining_.clear();
}

size_t GuideMain::pendingLines() {
  std::lock_guard<std::mutex> lock(lines_->mutex);
  return lines_->pending.size();
}

void GuideMain::Lines::Print(std::string line) {
  std::lock_guard<std::mutex> lock(mutex);
  pending.push_back(std::move(line));
}

void GuideMain::Leave() {
  // The scene check comes before the flag is set, so a missing "Start" scene leaves a later press
  // free to try again. Once the flag is set, further presses do nothing.
  if (leaving_ || !SceneManager::Exists("Start")) return;
  leaving_ = true;
  // The banner is drawn on the advert overlay and not by this scene, so it is taken down
  // explicitly before the load. The client is still null if this runs before Start.
  if (client) client->RemoveBanner();
  SceneManager::Get().LoadScene("Start", LoadSceneMode::Single);
}

void GuideMain::ReadyAd() { client->ReadyAd(Product::BANNER, BANNER_ID); }

void GuideMain::CreateAd() {
  // A press before a banner is ready does nothing and queues no line.
  if (client->IsReadyAd(Product::BANNER)) client->CreateAd(Product::BANNER);
}

void GuideMain::RemoveBanner() { client->RemoveBanner(); }

void GuideMain::CreatePoint() { client->CreatePointWindow(); }

// These handlers only queue, like the slots do: the text widget changes at the next Update, even
// when one is called on the frame loop.
void GuideMain::OnInit(bool isInit, const std::string& message) { lines_->Print(InitLine(isInit, message)); }
void GuideMain::OnError(int product, const std::string& message, const std::string& detail) {
  lines_->Print(ErrorLine(product, message, detail));
}
void GuideMain::OnReady(int product, bool success, const std::string& message) {
  lines_->Print(ReadyLine(product, success, message));
}
void GuideMain::OnCreate(int product, bool success, const std::string& message) {
  lines_->Print(CreateLine(product, success, message));
}
void GuideMain::OnReward(int product, const std::string& reward, int count) {
  lines_->Print(RewardLine(product, reward, count));
}
void GuideMain::OnClose(int product, const std::string& medID) { lines_->Print(CloseLine(product, medID)); }

}  // namespace dl
