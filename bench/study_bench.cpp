// Timings of the study's views on the window's 400 x 300 picture, each what one change of a
// control recomputes (a 60 Hz frame is 16.7 ms), and of the whole rate-distortion family
// (5 transforms x 3 methods x up to 20 settings). Also the pipeline with keep-masks other than
// the top-left N x N against the same N's zonal run, which the mask must not slow down.
// Run on one core: --blocklab_threads is not needed, nothing here starts a thread at this size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "process/memory.h"
#include "study/figures.h"
#include "study/pictures.h"
#include "study/rate_distortion.h"
#include "transform/pipeline.h"

namespace {

using namespace blocklab;
using study::Kind;

// Smooth shading, hard edges and noise in gray levels that are multiples of 1/256.
const picture::DynamicMatrix& window_picture() {
  static const picture::DynamicMatrix m = [] {
    picture::DynamicMatrix p(400, 300);
    const picture::MatrixView v = p.view();
    for (int x = 0; x < 400; ++x)
      for (int y = 0; y < 300; ++y) {
        const unsigned noise =
            (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u);
        const double level = 110.0 + 80.0 * std::sin(x * 0.021) * std::cos(y * 0.034) +
                             ((x / 50 + y / 40) % 2 ? 40.0 : 0.0) + (noise % 4096u) / 256.0;
        v(x, y) = std::floor(std::fmin(level, 255.0) * 256.0) / 256.0;
      }
    return p;
  }();
  return m;
}

picture::ConstMatrixView input() { return window_picture().view(); }

// 差異圖: a new transform or N: forward, code, figures and the difference picture.
void difference_view(benchmark::State& state) {
  const study::Kernels k = study::kernels_of(Kind::Dct);
  study::Coding coding;
  for (auto _ : state) {
    const auto c = study::forward_blocks(input(), k);
    const auto coded = study::code_blocks(c, k, coding);
    benchmark::DoNotOptimize(study::distortion_of(input(), coded.output.view()));
    benchmark::DoNotOptimize(study::rate_of(coded));
    benchmark::DoNotOptimize(study::difference_picture(input(), coded.output.view(), 4,
                                                       study::DifferenceStyle::Diverging));
  }
}

// 係數圖: forward and the log-magnitude picture (the DFT, the slowest forward).
void coefficients_view(benchmark::State& state) {
  const study::Kernels k = study::kernels_of(Kind::Dft);
  for (auto _ : state)
    benchmark::DoNotOptimize(study::coefficient_picture(study::forward_blocks(input(), k)));
}

// 基底圖: all five atlases, the DFT's two parts.
void basis_view(benchmark::State& state) {
  for (auto _ : state)
    for (const Kind kind : study::kKinds) {
      const auto k = study::kernels_of(kind);
      benchmark::DoNotOptimize(study::basis_atlas(k, study::Part::Real));
      if (kind == Kind::Dft)
        benchmark::DoNotOptimize(study::basis_atlas(k, study::Part::Imaginary));
    }
}

// 能量集中: the five transforms' compaction curves.
void compaction_view(benchmark::State& state) {
  const std::vector<Kind> kinds(std::begin(study::kKinds), std::end(study::kKinds));
  for (auto _ : state) benchmark::DoNotOptimize(study::compaction_family(input(), kinds));
}

// 率失真: the whole family.
void rate_distortion_view(benchmark::State& state) {
  const study::RdOptions options;
  std::size_t points = 0;
  for (auto _ : state) {
    const auto family = study::rate_distortion(input(), options);
    points = family.size();
    benchmark::DoNotOptimize(family.data());
  }
  state.counters["points"] = static_cast<double>(points);
}

// 係數遮罩: one toggle: code the cached coefficients with the new mask, figures, difference.
void mask_view(benchmark::State& state) {
  const study::Kernels k = study::kernels_of(Kind::Dft);
  const auto c = study::forward_blocks(input(), k);
  study::Coding coding;
  coding.mask = transform::zonal_mask(4);
  coding.mask[6][1] = true;
  for (auto _ : state) {
    const auto coded = study::code_blocks(c, k, coding);
    benchmark::DoNotOptimize(study::distortion_of(input(), coded.output.view()));
    benchmark::DoNotOptimize(study::rate_of(coded));
    benchmark::DoNotOptimize(
        study::difference_picture(input(), coded.output.view(), 4, study::DifferenceStyle::Gray));
  }
}

// The pipeline in Run's roundtrip mode with a mask given as N, or as a mask of its own.
transform::KeepMask mask_named(const std::string& name, int n) {
  transform::KeepMask m{};
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      if (name == "zonal") m[s][t] = s < n && t < n;
      if (name == "triangle") m[s][t] = s + t < n;
      if (name == "scattered") m[s][t] = (s * 3 + t * 5) % 8 < n;  // every row and column
    }
  return m;
}

void pipeline_mask(benchmark::State& state, Kind kind, const std::string& name, int n) {
  transform::RealMatrix8 kernel{}, work{}, coefficients{};
  transform::ComplexMatrix8 forward{}, inverse{}, complex_work{}, complex_coefficients{};
  transform::build_kernels(kind, kernel, forward, inverse);
  transform::Scratch scratch{work, coefficients, complex_work, complex_coefficients};
  transform::Settings settings{kind, transform::Mode::Roundtrip, n, false};
  if (name != "keep") settings.mask = mask_named(name, n);
  picture::DynamicMatrix out(400, 300);
  for (auto _ : state)
    transform::run_blocks(input(), out.view(), {kernel, forward, inverse}, settings, scratch);
}

const int registered = [] {
  benchmark::RegisterBenchmark("study/difference/400x300", difference_view)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("study/coefficients/400x300", coefficients_view)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("study/basis/400x300", basis_view)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("study/compaction/400x300", compaction_view)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("study/rate_distortion/400x300", rate_distortion_view)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("study/mask/400x300", mask_view)->Unit(benchmark::kMillisecond);
  for (const Kind kind : {Kind::Dct, Kind::Dft})
    for (const int n : {2, 4, 7})
      for (const char* name : {"keep", "zonal", "triangle", "scattered"})
        benchmark::RegisterBenchmark(
            ("pipeline_mask/" + std::string(transform::kind_info(kind).caption) + "/" + name +
             "/N=" + std::to_string(n) + "/400x300")
                .c_str(),
            pipeline_mask, kind, std::string(name), n)
            ->Unit(benchmark::kMicrosecond);
  return 0;
}();

}  // namespace

int main(int argc, char** argv) {
  blocklab::process::keep_freed_memory();  // as the window does
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
