// The proxy that implements the house library's listener interface (its
// fully qualified name is the setting "house_listener_class") and hands each
// call, with the same arguments, to its receiver. Calls arrive on whatever
// thread the library uses; the receiver must outlive the listener.
#pragma once

#include <memory>
#include <string>

#include "engine/android/JavaBridge.h"
#include "game/ads/house/IKovra.h"

namespace dl {

class KovraListener {
 public:
  KovraListener(const std::string& listenerInterface, IKovra& receiver);
  const JavaObject& object() const { return proxy_->object(); }
  IKovra& iKovra;

 private:
  void Dispatch(const std::string& method, const std::vector<JavaValue>& a);
  std::unique_ptr<JavaProxy> proxy_;
};

}  // namespace dl
