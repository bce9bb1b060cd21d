// Counts heap allocations in a benchmark binary (global operator new is
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// replaced), so a benchmark can report allocations per frame.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace dl::bench {
inline std::atomic<long long> gAllocations{0};
}

void* operator new(std::size_t n) {
  ++dl::bench::gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  ++dl::bench::gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
