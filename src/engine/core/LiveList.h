// Lists of live components, joined in OnEnable and left in OnDisable or on
// deletion. LiveList: unordered, O(1) (each item keeps its slot), for
// renderers and emitters. OrderedLiveList: in the order items went live, for
// cameras and render settings, where "the first one" matters.
#pragma once

#include <algorithm>
#include <vector>

namespace dl {

template <class T, int T::*Slot>
class LiveList {
 public:
  explicit LiveList(size_t reserve) { items_.reserve(reserve); }
  void Add(T* item) {
    if (item->*Slot >= 0) return;
    item->*Slot = static_cast<int>(items_.size());
    items_.push_back(item);
  }
  void Remove(T* item) {
    const int i = item->*Slot;
    if (i < 0) return;
    T* last = items_.back();
    items_[static_cast<size_t>(i)] = last;
    last->*Slot = i;
    items_.pop_back();
    item->*Slot = -1;
  }
  const std::vector<T*>& items() const { return items_; }

 private:
  std::vector<T*> items_;
};

template <class T>
class OrderedLiveList {
 public:
  explicit OrderedLiveList(size_t reserve) { items_.reserve(reserve); }
  void Add(T* item) {
    if (std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
  }
  void Remove(T* item) { items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end()); }
  const std::vector<T*>& items() const { return items_; }

 private:
  std::vector<T*> items_;
};

}  // namespace dl
