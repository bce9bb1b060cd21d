/*
 * Turns the Java listener's calls, which arrive as a method name and a list of values, into typed
 * calls on the receiver.
 */
#include "game/ads/house/KovraListener.h"

#include "engine/core/Log.h"

namespace dl {

KovraListener::KovraListener(const std::string& listenerInterface, IKovra& receiver) : iKovra(receiver) {
  // The proxy's callback holds this, so the listener must stay at its address while the proxy
  // lives.
  proxy_ = std::make_unique<JavaProxy>(listenerInterface, [this](const std::string& m, const std::vector<JavaValue>& a) {
    Dispatch(m, a);
  });
}

// Name and argument count are matched together, which keeps every index below in range. An
// "onInit" with three arguments reaches no receiver method, only the warning.
void KovraListener::Dispatch(const std::string& m, const std::vector<JavaValue>& a) {
  auto s = [&](size_t i) -> const std::string& { return a[i].AsString(); };
  if (m == "onInit" && a.size() == 2) iKovra.OnInit(a[0].AsBool(), s(1));
  else if (m == "onSuccess" && a.size() == 3) iKovra.OnSuccess(a[0].AsInt(), s(1), s(2));
  else if (m == "onError" && a.size() == 3) iKovra.OnError(a[0].AsInt(), s(1), s(2));
  else if (m == "onReady" && a.size() == 3) iKovra.OnReady(a[0].AsInt(), a[1].AsBool(), s(2));
  else if (m == "onCreate" && a.size() == 3) iKovra.OnCreate(a[0].AsInt(), a[1].AsBool(), s(2));
  else if (m == "onReward" && a.size() == 3) iKovra.OnReward(a[0].AsInt(), s(1), a[2].AsInt());
  else if (m == "onClose" && a.size() == 2) iKovra.OnClose(a[0].AsInt(), s(1));
  else Log::Warn("house ads: the listener got \"%s\" with %zu arguments; ignored", m.c_str(), a.size());
}

}  // namespace dl
