/*
 * Routes creative requests from the Java side to the advert service and reports their end back to
 * the library. Install sets one hook: banners are switched on or off, and every other product
 * becomes a full-screen presentation whose closing calls Closed.
 */
#include "game/ads/house/HouseCreatives.h"

#include <atomic>

#include "engine/ads/AdSim.h"
#include "engine/android/JavaBridge.h"
#include "engine/core/Log.h"
#include "game/ads/house/Client.h"
#include "game/ads/house/ClientAOS.h"

namespace dl {

namespace {
// Tells the house library a creative is gone (its singleton, found once).
void Closed(int product, bool watched) {
  // Looked up on the first call and kept for later ones, so the VM must be running by then.
  static const JavaObject library =
      JavaClass(HouseLibraryNames::FromSettings().libraryClass).CallStatic("getInstance").AsObject();
  library.Call("creativeClosed", {product, watched});
}
}  // namespace

namespace {
std::atomic<bool> gInstalled{false};
}  // namespace

bool HouseCreatives::installed() { return gInstalled; }

void HouseCreatives::Install() {
  gInstalled = true;
  JavaBridge::SetCreativeHook([](const std::string& network, int product, float seconds) {
    using namespace ads;
    AdService& service = AdService::Get();
    if (product == static_cast<int>(Product::BANNER)) {
      // For a banner, negative seconds mean hide: -1 removes it, 0 shows it.
      service.SetBannerShown(AdNetworkId::House, seconds >= 0);
      return;
    }
    Presentation p;
    p.network = AdNetworkId::House;
    p.kind = product == static_cast<int>(Product::VIDEO) ? AdKind::Rewarded : AdKind::Interstitial;
    p.onClosed = [product](AdOutcome outcome) {
      Closed(product, outcome == AdOutcome::Completed || outcome == AdOutcome::Closed);
    };
    // A refused creative is reported as unwatched here, so the library still hears an end for it.
    if (!service.Present(std::move(p))) {
      Log::Warn("house ads: a creative (product %d) came while another advert was up; closed at once", product);
      Closed(product, false);
    }
  });
}

}  // namespace dl
