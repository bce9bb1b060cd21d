#include "engine/ads_ui/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ads/AdSim.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace dl {

DL_DEFINE_COMPONENT(AdOverlay);

AdOverlay* AdOverlay::instance = nullptr;

namespace {

using ads::AdKind;
using ads::AdNetworkId;

// Reference pixels of the 1080 x 1920 canvas.
constexpr float kBannerHeight = 110;  // a phone banner's height at the reference width
constexpr float kButtonWidth = 300, kButtonHeight = 120;

// With equal anchors the size is the full size; with anchors apart it is added to the span between
// them, so a zero size fills that span exactly.
RectTransform* Rect(GameObject& g, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos, Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
  auto* r = g.AddComponent<RectTransform>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->anchoredPosition = pos;
  r->sizeDelta = size;
  r->pivot = pivot;
  return r;
}

Text* Label(GameObject& parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size, int fontSize, bool bold) {
  GameObject* g = World::Get().CreateChild(parent, name);
  Rect(*g, anchor, anchor, pos, size);
  auto* t = g->AddComponent<Text>();
  t->fontSize = fontSize;
  t->bold = bold;
  return t;
}

Image* Panel(GameObject& g, Color c, const char* sprite = "white") {
  auto* img = g.AddComponent<Image>();
  img->sprite = sprite;
  if (std::string(sprite) == "rounded") img->type = ImageType::Sliced;
  img->color = c;
  return img;
}

// press is a plain function pointer, so only lambdas without captures fit; they reach the service
// through AdService::Get().
GameObject* ButtonObj(GameObject& parent, const char* name, const char* label, Vec2 anchor, Vec2 pos,
                      void (*press)()) {
  GameObject* g = World::Get().CreateChild(parent, name);
  Rect(*g, anchor, anchor, pos, {kButtonWidth, kButtonHeight});
  Panel(*g, Color{0.1f, 0.1f, 0.12f, 0.85f}, "rounded");
  auto* b = g->AddComponent<Button>();
  b->onClick.AddListener([press] { press(); });
  Text* t = Label(*g, "Label", {0.5f, 0.5f}, {0, 0}, {kButtonWidth, kButtonHeight}, 48, true);
  t->text = label;
  return g;
}

// Each network's advert in its own colour, so a screenshot says who is showing.
Color NetworkColor(AdNetworkId n) {
  switch (n) {
    case AdNetworkId::Display: return {0.16f, 0.45f, 0.95f, 1};
    case AdNetworkId::Offer: return {0.95f, 0.55f, 0.12f, 1};
    case AdNetworkId::VideoNet: return {0.62f, 0.2f, 0.85f, 1};
    case AdNetworkId::House: return {0.1f, 0.72f, 0.62f, 1};
  }
  return Color::White();
}

const char* NetworkTitle(AdNetworkId n) {
  switch (n) {
    case AdNetworkId::Display: return "Display";
    case AdNetworkId::Offer: return "Offer";
    case AdNetworkId::VideoNet: return "VideoNet";
    case AdNetworkId::House: return "Driftline";
  }
  return "";
}

// The frame system: steps the service once per frame, after drawing, and
// takes the back key while a full-screen advert is up (before any window
// reads it), doing with it what the advert's buttons do: skip a video while
// its skip shows, close when the close shows, otherwise nothing.
class AdsFrame : public EngineSystem {
 public:
  void ProcessInput() override {
    ads::AdService& service = ads::AdService::Get();
    if (!service.presenting() || !Input::TakeKeyDown(Key::Escape)) return;
    const ads::ScreenState s = service.screen();
    if (s.skipShown) service.ViewerSkip();
    else if (s.closeShown) service.ViewerClose();
  }
  void EndFrame(float unscaledDt) override { ads::AdService::Get().Step(unscaledDt); }
};

// One object for the whole process: Attach compares its address to find out whether a world
// already has it.
AdsFrame& Frame() {
  static AdsFrame frame;
  return frame;
}

}  // namespace

void AdOverlay::Awake() {
  instance = this;
  Build();
}

void AdOverlay::OnDestroy() {
  // The check leaves instance alone if a newer overlay has already taken it over.
  if (instance == this) instance = nullptr;
}

void AdOverlay::Build() {
  GameObject& root = gameObject();
  auto* canvas = root.AddComponent<Canvas>();
  canvas->sortOrder = kSortOrder;

  // The full-screen advert: a backdrop that takes every touch below it.
  fullScreen = World::Get().CreateChild(root, "AdFullScreen");
  Rect(*fullScreen, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  Panel(*fullScreen, Color{0.03f, 0.03f, 0.05f, 0.96f});

  GameObject* bodyObj = World::Get().CreateChild(*fullScreen, "AdBody");
  Rect(*bodyObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {900, 1100});
  body = Panel(*bodyObj, Color::White(), "rounded");
  // A tap on the advert takes the viewer to the advertiser.
  bodyObj->AddComponent<Button>()->onClick.AddListener([] { ads::AdService::Get().ViewerVisit(); });
  networkText = Label(*bodyObj, "AdNetworkText", {0.5f, 1}, {0, -160}, {860, 140}, 96, true);
  kindText = Label(*bodyObj, "AdKindText", {0.5f, 1}, {0, -300}, {860, 90}, 56, false);
  Text* sample = Label(*bodyObj, "AdSampleText", {0.5f, 0.5f}, {0, -60}, {820, 300}, 60, true);
  sample->text = "Your brand here";
  countText = Label(*fullScreen, "AdCountText", {0.5f, 1}, {0, -110}, {900, 100}, 56, true);

  endCard = World::Get().CreateChild(*bodyObj, "AdEndCard");
  Rect(*endCard, {0.5f, 0}, {0.5f, 0}, {0, 200}, {820, 220});
  Panel(*endCard, Color{0, 0, 0, 0.45f}, "rounded");
  endCardText = Label(*endCard, "AdEndCardText", {0.5f, 0.5f}, {0, 0}, {800, 200}, 52, true);

  closeBtn = ButtonObj(*fullScreen, "AdCloseBtn", "Close", {1, 1}, {-190, -250}, [] { ads::AdService::Get().ViewerClose(); });
  skipBtn = ButtonObj(*fullScreen, "AdSkipBtn", "Skip", {1, 0}, {-190, 150}, [] { ads::AdService::Get().ViewerSkip(); });

  // The banner strip at the bottom of the screen; it takes its own touches.
  banner = World::Get().CreateChild(root, "AdBanner");
  Rect(*banner, {0, 0}, {1, 0}, {0, kBannerHeight / 2}, {0, kBannerHeight});
  Panel(*banner, Color::White());
  bannerText = Label(*banner, "AdBannerText", {0.5f, 0.5f}, {0, 0}, {1040, kBannerHeight - 20}, 40, true);

  fullScreen->SetActive(false);
  banner->SetActive(false);
}

void AdOverlay::LateUpdate() {
  const ads::ScreenState s = ads::AdService::Get().screen();
  if (fullScreen->activeSelf() != s.fullscreen) fullScreen->SetActive(s.fullscreen);
  if (s.fullscreen) {
    networkText->text = NetworkTitle(s.network);
    kindText->text = s.kind == AdKind::Rewarded ? "Rewarded video" : "Advert";
    body->color = NetworkColor(s.network);
    const int secs = static_cast<int>(std::ceil(s.remaining));
    const bool video = s.kind == AdKind::Rewarded;
    // The line says what the viewer can do now: wait out the count, or, at
    // the end card, take the reward or close the advert.
    if (secs != shownCount_ || s.endCard) {
      shownCount_ = secs;
      char line[48];
      if (s.endCard) std::snprintf(line, sizeof line, video ? "Reward earned" : "Advert over");
      else if (video) std::snprintf(line, sizeof line, "Reward in %d s", std::max(secs, 1));
      else std::snprintf(line, sizeof line, "Advert ends in %d s", std::max(secs, 1));
      countText->text = line;
      endCardText->text = video ? "Thanks for watching!" : "Tap Close to go back";
    }
    if (closeBtn->activeSelf() != s.closeShown) closeBtn->SetActive(s.closeShown);
    if (skipBtn->activeSelf() != s.skipShown) skipBtn->SetActive(s.skipShown);
    if (endCard->activeSelf() != s.endCard) endCard->SetActive(s.endCard);
  } else {
    shownCount_ = -1;
  }
  // A full-screen advert covers the banner, as its own screen would.
  const bool bannerShown = s.banner && !s.fullscreen;
  if (banner->activeSelf() != bannerShown) banner->SetActive(bannerShown);
  if (s.banner && shownBanner_ != static_cast<int>(s.bannerNetwork)) {
    shownBanner_ = static_cast<int>(s.bannerNetwork);
    bannerText->text = std::string(NetworkTitle(s.bannerNetwork)) + " advert  -  Sponsored";
    banner->GetComponent<Image>()->color = NetworkColor(s.bannerNetwork);
  }
}

// The frame system is checked per world but the overlay per process: while one lives, no other is
// built. DontDestroyOnLoad carries it across scene loads.
void AdScreen::Attach(World& world) {
  const auto& systems = world.systems();
  if (std::find(systems.begin(), systems.end(), &Frame()) == systems.end()) world.AddSystem(&Frame());
  if (AdOverlay::instance) return;
  GameObject* obj = world.CreateObject("AdOverlay");
  world.DontDestroyOnLoad(*obj);
  obj->AddComponent<AdOverlay>();
}

}  // namespace dl
