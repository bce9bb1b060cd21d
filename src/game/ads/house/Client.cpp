#include "game/ads/house/Client.h"

namespace dl {

std::shared_ptr<Client> KovraClient::BuildClient() {
  // No Android library on this platform: the client that does nothing.
  client = std::make_shared<ClientDummy>();
  return client;
}

}  // namespace dl
