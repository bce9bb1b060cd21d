/*
 * Drives coroutines from a table of slots and supplies the memory for their frames. Start takes
 * the coroutine out of a Routine, puts it in a slot and resumes it at once. From then on an
 * awaiter writes the wait kind and wake time into the promise, and RunPass reads them through
 * Ready to decide whom to resume. A slot index plus a generation forms the handle, so a reused
 * slot does not answer to an old handle. Tables, pool and counters are shared without locks, so
 * everything here must stay on one thread.
 */
#include "engine/scene/Routine.h"

#include <cstdlib>
#include <exception>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"

namespace dl {
namespace {

// =============================================================================
// [SECTION] Coroutine frame pool
// =============================================================================
// Size classes of 128 B to 8 KiB; freed frames go back to their class's list.
constexpr std::size_t kClassSizes[] = {128, 256, 512, 1024, 2048, 4096, 8192};
constexpr int kClasses = static_cast<int>(sizeof kClassSizes / sizeof kClassSizes[0]);

struct FreeBlock {
  FreeBlock* next;
};
FreeBlock* gFree[kClasses] = {};

// Picks the smallest class that fits: 300 bytes gives index 2 (512), 9000 bytes gives -1, meaning
// the block bypasses the pool.
int ClassOf(std::size_t size) {
  for (int i = 0; i < kClasses; ++i)
    if (size <= kClassSizes[i]) return i;
  return -1;
}

// Cuts one malloc into 32 blocks and pushes each on the class's list; a chunk is 4 KiB for the
// 128-byte class and 256 KiB for the largest.
void Refill(int cls) {
  constexpr int kPerChunk = 32;
  const std::size_t sz = kClassSizes[cls];
  auto* chunk = static_cast<unsigned char*>(std::malloc(sz * kPerChunk));  // kept for the process
  if (!chunk) throw std::bad_alloc();
  for (int i = 0; i < kPerChunk; ++i) {
    auto* b = reinterpret_cast<FreeBlock*>(chunk + sz * static_cast<std::size_t>(i));
    b->next = gFree[cls];
    gFree[cls] = b;
  }
}

// =============================================================================
// [SECTION] Scheduler
// =============================================================================

struct Slot {
  std::coroutine_handle<Routine::promise_type> h;
  Behaviour* owner = nullptr;
  uint32_t generation = 0;  // 0: free
  uint64_t startedFrame = 0;
  bool running = false;
  bool stopRequested = false;
};

std::vector<Slot>& Slots() {
  static std::vector<Slot> s = [] {
    std::vector<Slot> v;
    v.reserve(512);
    return v;
  }();
  return s;
}
std::vector<uint32_t>& FreeSlots() {
  static std::vector<uint32_t> f = [] {
    std::vector<uint32_t> v;
    v.reserve(512);
    return v;
  }();
  return f;
}
uint32_t gNextGeneration = 1;
int gLive = 0;

// Destroying the handle also destroys the locals of a suspended coroutine. The reset puts
// generation back to 0, which makes outstanding handles stale before the index is offered for
// reuse.
void Release(uint32_t i) {
  Slot& s = Slots()[i];
  if (s.h) s.h.destroy();
  s = Slot{};
  FreeSlots().push_back(i);
  --gLive;
}

void Resume(uint32_t i) {
  {
    Slot& s = Slots()[i];
    // While this is set, Stop and StopAll only leave a request, because a coroutine must not be
    // destroyed while it executes.
    s.running = true;
    // Cleared so that an old wait cannot linger: a suspension that sets no wait counts as ready in
    // the next pass.
    s.h.promise().wait = RoutineWait::None;
    s.h.resume();
  }
  Slot& s = Slots()[i];  // the vector may have grown while it ran
  s.running = false;
  // The final suspend keeps a finished frame alive, so done() can still be asked here and the
  // frame is destroyed by Release.
  if (s.h.done() || s.stopRequested) Release(i);
}

bool Ready(const Slot& s) {
  const auto& p = s.h.promise();
  switch (p.wait) {
    case RoutineWait::None:
    case RoutineWait::Frame: return true;
    case RoutineWait::Scaled: return Time::time() >= p.wakeAt;
    case RoutineWait::Unscaled: return Time::unscaledTime() >= p.wakeAt;
  }
  return true;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const int cls = ClassOf(size);
  if (cls < 0) return ::operator new(size);
  if (!gFree[cls]) Refill(cls);
  FreeBlock* b = gFree[cls];
  gFree[cls] = b->next;
  return b;
}

// The size is the one given to operator new, so ClassOf finds the same class and the block returns
// to the list it came from.
void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
  const int cls = ClassOf(size);
  if (cls < 0) {
    ::operator delete(p);
    return;
  }
  auto* b = static_cast<FreeBlock*>(p);
  b->next = gFree[cls];
  gFree[cls] = b;
}

// Ends the whole process, not just the routine that threw.
void Routine::promise_type::unhandled_exception() {
  Log::Error("a routine threw an exception; stopping");
  std::terminate();
}

// The deadline counts from the moment of suspension: 1.5 s awaited at time 10.0 resumes in the
// first pass at or after 11.5. Zero or less is ready at the next pass that considers the routine.
void WaitSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  h.promise().wait = RoutineWait::Scaled;
  h.promise().wakeAt = Time::time() + static_cast<double>(seconds);
}

void WaitRealtime::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  h.promise().wait = RoutineWait::Unscaled;
  h.promise().wakeAt = Time::unscaledTime() + static_cast<double>(seconds);
}

// Returns an empty handle when the owner is inactive or the Routine holds no coroutine. In the
// inactive case the parameter still owns the frame and destroys it on return.
RoutineHandle RoutineScheduler::Start(Behaviour& owner, Routine routine) {
  if (!owner.gameObject().activeInHierarchy()) {
    Log::Warn("routine not started: object \"%s\" is inactive", owner.gameObject().name().c_str());
    return {};
  }
  auto h = routine.Release();
  if (!h) return {};
  uint32_t i;
  auto& free = FreeSlots();
  if (!free.empty()) {
    i = free.back();
    free.pop_back();
  } else {
    i = static_cast<uint32_t>(Slots().size());
    Slots().emplace_back();
  }
  Slot& s = Slots()[i];
  s.h = h;
  s.owner = &owner;
  s.generation = gNextGeneration++;
  // Generation 0 marks a free slot and an empty handle, so the counter skips it on wrapping.
  if (gNextGeneration == 0) gNextGeneration = 1;
  s.startedFrame = Time::frameCount();
  ++gLive;
  // Copied before Resume, which may release the slot or grow the table. A routine that finishes in
  // its first run yields a handle that is already stale.
  const RoutineHandle handle{i, s.generation};
  Resume(i);
  return handle;
}

// False as soon as a stop is requested, even though the frame lives on until the routine suspends.
bool RoutineScheduler::IsRunning(RoutineHandle handle) {
  if (!handle) return false;
  const auto& slots = Slots();
  return handle.index < slots.size() && slots[handle.index].generation == handle.generation &&
         !slots[handle.index].stopRequested;
}

void RoutineScheduler::Stop(RoutineHandle& handle) {
  if (IsRunning(handle)) {
    Slot& s = Slots()[handle.index];
    if (s.running)
      s.stopRequested = true;  // destroyed as soon as it suspends
    else
      Release(handle.index);
  }
  handle.Clear();
}

void RoutineScheduler::StopAll(const Behaviour& owner) {
  auto& slots = Slots();
  for (uint32_t i = 0; i < slots.size(); ++i) {
    Slot& s = slots[i];
    if (s.generation == 0 || s.owner != &owner) continue;
    if (s.running)
      s.stopRequested = true;
    else
      Release(i);
  }
}

void RoutineScheduler::RunPass(uint64_t frame) {
  const uint64_t timeFrame = Time::frameCount();
  // Slots appended during the pass lie beyond this bound; a freed slot reused during the pass is
  // held back by its startedFrame.
  const uint32_t n = static_cast<uint32_t>(Slots().size());
  for (uint32_t i = 0; i < n; ++i) {
    const Slot& s = Slots()[i];
    if (s.generation == 0 || s.running || s.stopRequested || s.startedFrame == timeFrame) continue;
    if (Ready(s)) Resume(i);
  }
  (void)frame;
}

int RoutineScheduler::LiveCount() { return gLive; }

void RoutineScheduler::Clear() {
  auto& slots = Slots();
  for (uint32_t i = 0; i < slots.size(); ++i)
    if (slots[i].generation != 0) Release(i);
}

}  // namespace dl
