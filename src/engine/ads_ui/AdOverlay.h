// What the player sees of the ad networks: the full-screen advert (network,
// kind, count-down, the close or skip button after a few seconds, a video's
// end card) above every window, and the banner strip at the bottom of the
// screen while a network's banner is up. Built in code on its own top canvas
// by AdScreen::Attach; reads AdService's screen state after every update and
// passes the buttons ("AdCloseBtn", "AdSkipBtn", the advert "AdBody") and the
// back key to the service's viewer.
#pragma once

#include "engine/scene/Behaviour.h"

namespace dl {

class Button;
class GameObject;
class Image;
class Text;
class World;

class AdOverlay : public Behaviour {
  DL_COMPONENT(AdOverlay)

 public:
  static constexpr int kSortOrder = 1000;  // above every window's canvas

  static AdOverlay* instance;

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  GameObject* fullScreen = nullptr;
  GameObject* banner = nullptr;
  GameObject* closeBtn = nullptr;
  GameObject* skipBtn = nullptr;
  GameObject* endCard = nullptr;
  Text* networkText = nullptr;
  Text* kindText = nullptr;
  Text* countText = nullptr;
  Text* endCardText = nullptr;
  Text* bannerText = nullptr;
  Image* body = nullptr;

 private:
  void Build();
  int shownCount_ = -1;   // the whole seconds last written to countText
  int shownBanner_ = -1;  // the network the banner strip was last written for
};

// Installs the ads service into a world: its frame step (after drawing, so
// the next frame's updates see what the networks answered) and the overlay.
// Safe to call again; a new world gets its own.
class AdScreen {
 public:
  static void Attach(World& world);
};

}  // namespace dl
