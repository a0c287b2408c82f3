// The program's one threading policy. Large work is split across the processor's threads:
// [0, count) is cut into equal runs of whole steps, one per thread, and the calling thread takes
// the last. Small work runs on the calling thread alone, where a second thread would cost about as
// much as it saves (the window's 400 x 300 picture takes well under a millisecond on one thread,
// and on a busy machine a second one costs more).
#pragma once

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace blocklab::support {

// Work over at least this many pixels (a 1024 x 1024 picture, 16384 blocks of 8 x 8) is split.
inline constexpr long kThreadedPixels = 1L << 20;

// The threads for work over this many pixels: 1 below kThreadedPixels, else as many as the
// processor has, at most the limit.
int threads_for(long pixels);

// Caps the threads of later work (1: one thread; 0, the default: as many as the processor has).
// For benchmarks that measure how work scales.
void limit_threads(int limit);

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
    const int end =
        std::min(count, static_cast<int>(static_cast<long>(steps) * (i + 1) / threads) * step);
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

}  // namespace blocklab::support
