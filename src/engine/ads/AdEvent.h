// A list of handlers for one event of an ad network (loaded, closed, a
// placement shown ...). Game code attaches handlers; the network raises the
// event on whatever thread it delivers on, so attaching, detaching and
// raising are safe from any thread. A handler may attach to or raise other
// events, never detach from the one that is running it.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace dl::ads {

template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  void Add(Handler h) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.push_back(std::move(h));
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.clear();
  }
  bool empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handlers_.empty();
  }
  // Calls every handler with a copy of the list taken under the lock, so a
  // handler that attaches another one does not deadlock.
  void Raise(Args... args) const {
    std::vector<Handler> copy;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      copy = handlers_;
    }
    for (auto& h : copy) h(args...);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

}  // namespace dl::ads
