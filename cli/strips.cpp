// Strips are 64 columns wide (8 block columns) and start on a block boundary, so every block lies
// in exactly one strip; the columns after the last whole block go with the last strip.
#include "cli/strips.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "cli/progress.h"

namespace blocklab::cli {
namespace {

constexpr int kStripColumns = 64;
// Below this many cells a second thread costs more than it saves.
constexpr long long kThreadedCells = 1'000'000;
constexpr unsigned kMaxThreads = 8;

struct Scratches {
  transform::RealMatrix8 work{}, coefficient{};
  transform::ComplexMatrix8 complex_work{}, complex_coefficient{};
  transform::Scratch refs() { return {work, coefficient, complex_work, complex_coefficient}; }
};

template <typename View>
View columns(View v, int from, int to) {
  return {v.data + from * v.stride, to - from, v.height, v.stride};
}

}  // namespace

void run_in_strips(picture::ConstMatrixView in, picture::MatrixView out,
                   const transform::KernelRefs& kernels, const transform::Settings& settings,
                   Progress* progress, double progress_from, double progress_to) {
  const bool fits = in.width <= picture::kColumns && in.height <= picture::kRows;
  const int strips = (in.width + kStripColumns - 1) / kStripColumns;
  if (fits || strips <= 1) {
    Scratches scratch;
    auto refs = scratch.refs();
    transform::run_blocks(in, out, kernels, settings, refs);
    if (progress) progress->update(progress_to);
    return;
  }

  const auto strip = [&](int i, Scratches& scratch) {
    const int from = i * kStripColumns;
    const int to = i + 1 == strips ? in.width : from + kStripColumns;
    auto refs = scratch.refs();
    transform::run_blocks(columns(in, from, to), columns(out, from, to), kernels, settings, refs);
  };
  const auto report = [&](int done) {
    if (progress) progress->update(progress_from + (progress_to - progress_from) * done / strips);
  };

  const long long cells = static_cast<long long>(in.width) * in.height;
  const unsigned threads = cells < kThreadedCells
                               ? 1u
                               : std::clamp(std::thread::hardware_concurrency(), 1u,
                                            std::min<unsigned>(kMaxThreads, strips));
  if (threads == 1) {
    Scratches scratch;
    for (int i = 0; i < strips; ++i) {
      strip(i, scratch);
      report(i + 1);
    }
    return;
  }

  // Workers take the next strip from a shared counter; this thread joins in and reports.
  std::atomic<int> next{0}, done{0};
  const auto work = [&] {
    Scratches scratch;
    for (int i; (i = next.fetch_add(1)) < strips;) {
      strip(i, scratch);
      done.fetch_add(1);
    }
  };
  std::vector<std::jthread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  Scratches scratch;
  for (int i; (i = next.fetch_add(1)) < strips;) {
    strip(i, scratch);
    report(done.fetch_add(1) + 1);
  }
  helpers.clear();  // joins
  report(strips);
}

}  // namespace blocklab::cli
