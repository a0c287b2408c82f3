/*
 * Picks how many threads a piece of work gets from its pixel count, under a cap that limit_threads
 * stores atomically.
 */
#include "support/threads.h"

#include <atomic>

namespace blocklab::support {
namespace {
std::atomic<int> thread_limit{0};
}  // namespace

int threads_for(long pixels) {
  if (pixels < kThreadedPixels) return 1;
  // hardware_concurrency may report 0; the max makes that 1.
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (const int limit = thread_limit.load(); limit > 0) threads = std::min(threads, limit);
  return threads;
}

void limit_threads(int limit) { thread_limit.store(std::max(limit, 0)); }

}  // namespace blocklab::support
