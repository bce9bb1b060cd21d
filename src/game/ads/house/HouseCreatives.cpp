#include "game/ads/house/HouseCreatives.h"

#include "engine/ads/AdSim.h"
#include "engine/android/JavaBridge.h"
#include "engine/core/Log.h"
#include "game/ads/house/Client.h"
#include "game/ads/house/ClientAOS.h"

namespace dl {

void HouseCreatives::Install() {
  JavaBridge::SetCreativeHook([](const std::string& network, int product, float seconds) {
    using namespace ads;
    AdService& service = AdService::Get();
    if (product == static_cast<int>(Product::BANNER)) {
      service.SetBannerShown(AdNetworkId::House, seconds >= 0);
      return;
    }
    Presentation p;
    p.network = AdNetworkId::House;
    p.kind = product == static_cast<int>(Product::VIDEO) ? AdKind::Rewarded : AdKind::Interstitial;
    const std::string libraryClass = HouseLibraryNames::FromSettings().libraryClass;
    p.onClosed = [product, libraryClass](AdOutcome outcome) {
      const bool watched = outcome == AdOutcome::Completed || outcome == AdOutcome::Closed;
      const JavaObject lib = JavaClass(libraryClass).CallStatic("getInstance").AsObject();
      lib.Call("creativeClosed", {product, watched});
    };
    if (!service.Present(std::move(p))) {
      Log::Warn("house ads: a creative (product %d) came while another advert was up; closed at once", product);
      const JavaObject lib = JavaClass(libraryClass).CallStatic("getInstance").AsObject();
      lib.Call("creativeClosed", {product, false});
    }
  });
}

}  // namespace dl
