// A list of listeners that game code adds by code (a button's onClick, an
// animator's clip-end event, an event trigger's pointer events). Listeners
// are stored in place; one added while the list is being invoked joins
// after that invocation.
#pragma once

#include <vector>

#include "engine/core/InlineFunction.h"

namespace dl {

template <class... Args>
class UiEvent {
 public:
  using Listener = InlineFunction<void(Args...), 48>;

  void AddListener(Listener fn) {
    if (invoking_) pending_.push_back(std::move(fn));
    else listeners_.push_back(std::move(fn));
  }
  // Dropped after the current invocation when called from a listener.
  void RemoveAllListeners() {
    if (invoking_) clearAfter_ = true;
    else listeners_.clear();
    pending_.clear();
  }
  int listenerCount() const { return static_cast<int>(listeners_.size() + pending_.size()); }

  void Invoke(Args... args) {
    if (invoking_) return;  // a listener re-firing its own event would loop
    invoking_ = true;
    for (size_t i = 0; i < listeners_.size() && !clearAfter_; ++i) listeners_[i](args...);
    invoking_ = false;
    if (clearAfter_) {
      listeners_.clear();
      clearAfter_ = false;
    }
    for (Listener& l : pending_) listeners_.push_back(std::move(l));
    pending_.clear();
  }

 private:
  std::vector<Listener> listeners_;
  std::vector<Listener> pending_;
  bool invoking_ = false;
  bool clearAfter_ = false;
};

}  // namespace dl
