// A callable stored in place (no heap): a lambda or function with captures
// up to Capacity bytes. Used for callbacks that the frame loop fires, so that
// starting a value animation or registering a read-out never allocates.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace dl {

template <class Sig, std::size_t Capacity = 48>
class InlineFunction;

template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
 public:
  InlineFunction() = default;
  InlineFunction(std::nullptr_t) {}

  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InlineFunction>>>
  InlineFunction(F&& f) {  // NOLINT: implicit by design, like std::function
    using Fn = std::decay_t<F>;
    static_assert(sizeof(Fn) <= Capacity, "callback captures too much for an InlineFunction");
    static_assert(alignof(Fn) <= alignof(std::max_align_t));
    static_assert(std::is_nothrow_move_constructible_v<Fn>);
    new (storage_) Fn(std::forward<F>(f));
    invoke_ = [](void* s, Args... args) -> R { return (*static_cast<Fn*>(s))(std::forward<Args>(args)...); };
    if constexpr (std::is_copy_constructible_v<Fn>)
      copy_ = [](void* dst, const void* src) { new (dst) Fn(*static_cast<const Fn*>(src)); };
    manage_ = [](void* dst, void* src, bool destroyOnly) {
      if (destroyOnly) {
        static_cast<Fn*>(src)->~Fn();
      } else {
        new (dst) Fn(std::move(*static_cast<Fn*>(src)));
        static_cast<Fn*>(src)->~Fn();
      }
    };
  }

  InlineFunction(InlineFunction&& o) noexcept { MoveFrom(o); }
  InlineFunction& operator=(InlineFunction&& o) noexcept {
    if (this != &o) {
      Reset();
      MoveFrom(o);
    }
    return *this;
  }
  InlineFunction(const InlineFunction&) = delete;
  InlineFunction& operator=(const InlineFunction&) = delete;
  ~InlineFunction() { Reset(); }

  explicit operator bool() const { return invoke_ != nullptr; }
  R operator()(Args... args) const { return invoke_(const_cast<unsigned char*>(storage_), std::forward<Args>(args)...); }

  void Reset() {
    if (manage_) manage_(nullptr, storage_, true);
    invoke_ = nullptr;
    manage_ = nullptr;
    copy_ = nullptr;
  }

  // A copy in `out` when the stored callable can be copied (an empty one
  // copies as empty); false, with `out` empty, when it cannot.
  bool CopyTo(InlineFunction& out) const {
    out.Reset();
    if (!invoke_) return true;
    if (!copy_) return false;
    copy_(out.storage_, storage_);
    out.invoke_ = invoke_;
    out.manage_ = manage_;
    out.copy_ = copy_;
    return true;
  }

 private:
  void MoveFrom(InlineFunction& o) {
    if (o.manage_) o.manage_(storage_, o.storage_, false);
    invoke_ = o.invoke_;
    manage_ = o.manage_;
    copy_ = o.copy_;
    o.invoke_ = nullptr;
    o.manage_ = nullptr;
    o.copy_ = nullptr;
  }

  alignas(std::max_align_t) unsigned char storage_[Capacity] = {};
  R (*invoke_)(void*, Args...) = nullptr;
  void (*manage_)(void*, void*, bool) = nullptr;
  void (*copy_)(void*, const void*) = nullptr;  // set for copyable callables
};

}  // namespace dl
