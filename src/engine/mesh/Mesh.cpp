/*
 * Hands out mesh serials from one atomic counter, starting at 1.
 */
#include "engine/mesh/Mesh.h"

#include <atomic>

namespace dl {

uint64_t Mesh::NextSerial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace dl
