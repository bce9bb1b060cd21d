// Draws the house library's creatives on the game's advert overlay: a
// banner as the bottom strip, an interstitial, a video or the point window as
// a full-screen advert of the "house" network; when the viewer is done, the
// library hears of it (creativeClosed, with whether a video ran to its end).
// Installed when the house library's VM starts; the library asks from its own
// thread, which the advert service accepts.
#pragma once

namespace dl {

class HouseCreatives {
 public:
  static void Install();
  // The house library's creatives are drawn here (so their ends are known).
  static bool installed();
};

}  // namespace dl
