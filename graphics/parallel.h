// Work on large pictures split across the processor's threads: [0, count) is cut into equal runs
// of whole steps, one per thread, and the calling thread takes the last. Small work runs on the
// calling thread alone, where a second thread would cost about as much as it saves.
#pragma once

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace blocklab::graphics {

// Pictures of at least this many pixels (a 1024 x 1024 picture) are split.
inline constexpr long kThreadedPixels = 1L << 20;

// 0: as many threads as the processor has; otherwise at most this many. For benchmarks.
inline std::atomic<int> picture_thread_limit{0};

inline int picture_threads(long pixels) {
  if (pixels < kThreadedPixels) return 1;
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (const int limit = picture_thread_limit.load(); limit > 0) threads = std::min(threads, limit);
  return threads;
}

// Calls run(begin, end) for runs that cover [0, count), each a multiple of step long (but the
// last), on up to `threads` threads; returns when all are done.
template <class Run>
void in_parts(int count, int step, int threads, const Run& run) {
  const int steps = (count + step - 1) / step;
  threads = std::clamp(threads, 1, std::max(steps, 1));
  if (threads == 1) {
    run(0, count);
    return;
  }
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(threads - 1));
  int begin = 0;
  for (int i = 0; i < threads; ++i) {
    const int end = std::min(count, static_cast<int>(static_cast<long>(steps) * (i + 1) / threads) * step);
    if (i + 1 == threads) {
      run(begin, end);
    } else {
      try {
        workers.emplace_back([&run, begin, end] { run(begin, end); });
      } catch (const std::system_error&) {
        run(begin, end);  // no thread to be had: do it here
      }
    }
    begin = end;
  }
  for (auto& worker : workers) worker.join();
}

}  // namespace blocklab::graphics
