#include "game/ads/house/Client.h"

#include "engine/core/Log.h"
#include "game/ads/house/ClientAOS.h"
#include "game/ads/house/HouseLibrary.h"

namespace dl {

std::shared_ptr<Client> KovraClient::BuildClient() {
  std::string why;
  if (!HouseLibrary::enabled()) why = "the house library is off (setting house_library)";
  else if (HouseLibrary::failed(&why)) why = "the Java VM could not start: " + why;
  if (!why.empty()) {
    static bool told = false;
    if (!told) Log::Info("house ads: %s; the house network shows nothing", why.c_str());
    told = true;
    client = std::make_shared<ClientDummy>();
    return client;
  }
  auto aos = std::make_shared<ClientAOS>();
  if (!JavaBridge::running()) {  // the VM is starting: the client joins when it is up
    std::weak_ptr<ClientAOS> weak = aos;
    HouseLibrary::Start([weak](bool ok, const std::string& error) {
      if (!ok) Log::Warn("house ads: the Java VM could not start (%s); the house network shows nothing", error.c_str());
      else if (auto c = weak.lock()) c->Attach();
    });
  }
  client = aos;
  return client;
}

}  // namespace dl
