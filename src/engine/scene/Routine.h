// Timed routines on C++20 coroutines. A behaviour starts one with
// StartRoutine(SomeRoutine()); it runs at once up to its first suspension,
// then resumes in the frame's routine pass when its wait is over:
//   co_await NextFrame();          // the next frame's routine pass
//   co_await WaitSeconds(1.0f);    // after 1 s of scaled time
//   co_await WaitRealtime(0.5f);   // after 0.5 s of unscaled time
// Every routine belongs to a behaviour; it is stopped through its handle, by
// StopAllRoutines, or when the behaviour's object is deactivated or destroyed.
// Coroutine frames come from a block pool, so a steady frame never allocates.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>

namespace dl {

class Behaviour;

enum class RoutineWait : uint8_t { None, Frame, Scaled, Unscaled };

class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::None;
    double wakeAt = 0;  // seconds of the clock named by `wait`

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
  };

  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&&) = delete;
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  // Hands the coroutine to the scheduler.
  std::coroutine_handle<promise_type> Release() {
    auto h = h_;
    h_ = {};
    return h;
  }

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
  std::coroutine_handle<promise_type> h_;
};

// Handle to a started routine; stays safe to use after the routine ends.
struct RoutineHandle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: no routine
  explicit operator bool() const { return generation != 0; }
  void Clear() { generation = 0; }
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
    h.promise().wait = RoutineWait::Frame;
  }
  void await_resume() const noexcept {}
};

struct WaitSeconds {
  float seconds;
  explicit WaitSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};

struct WaitRealtime {
  float seconds;
  explicit WaitRealtime(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};

// The scheduler behind StartRoutine; the World runs its pass once a frame.
class RoutineScheduler {
 public:
  static RoutineHandle Start(Behaviour& owner, Routine routine);
  static void Stop(RoutineHandle& handle);
  static void StopAll(const Behaviour& owner);
  static bool IsRunning(RoutineHandle handle);
  // Resumes every routine whose wait is over (not those started this frame).
  static void RunPass(uint64_t frame);
  static int LiveCount();
  static void Clear();  // ends every routine (engine shutdown)
};

}  // namespace dl
