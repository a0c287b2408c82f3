// Timings of the block pipeline against the plain ordered loops, of the gray conversion and
// drawing, and of a whole Run (load a BMP, gray conversion, kernel, pipeline, drawing), for the
// window's 400 x 300 and a 4000 x 3000 full-size picture. The flops counter counts what the plain
// loops compute (so the ratio of two rates is the speed-up), pixels counts picture pixels.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/picture.h"
#include "picture/gray.h"
#include "picture/matrix.h"
#include "process/memory.h"
#include "support/threads.h"
#include "transform/kinds.h"
#include "transform/pipeline.h"
#include "transform/pipeline_paths.h"

#if defined(BLOCKLAB_BENCH_WINDOW)
#include "window_run.h"
#endif

namespace {

using namespace blocklab;
using picture::DynamicMatrix;
using transform::Kind;
using transform::Mode;

struct Size {
  int width, height;
  std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
constexpr Size kWindow{400, 300};
constexpr Size kFull{4000, 3000};

// The flops of one block as the plain loops count them: a real product of two 8 x 8 matrices is
// 64 x 8 multiplications and additions; a complex one four multiplications and four additions per
// term, a complex-by-real one two of each.
double block_flops(Kind kind, Mode mode) {
  const double real = 64 * 8 * 2, complex = 64 * 8 * 8, complex_real = 64 * 8 * 4;
  if (mode == Mode::None) return 0;
  if (kind != Kind::Dft) return mode == Mode::Transform ? 2 * real : 4 * real;
  return mode == Mode::Transform ? complex_real + complex : complex_real + 3 * complex;
}

// A picture-like colour: smooth shading, edges and noise.
graphics::Colour colour_at(int x, int y) {
  const unsigned noise =
      (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u);
  const int r = static_cast<int>(128 + 100 * std::sin(x * 0.02) * std::cos(y * 0.03)) +
                static_cast<int>(noise % 16u);
  const int g = (x / 50 + y / 40) % 2 ? 200 : 40;
  const int b = static_cast<int>(noise >> 8 & 0xFF);
  return graphics::make_colour(static_cast<std::uint8_t>(std::clamp(r, 0, 255)),
                               static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
}

graphics::Bitmap make_bitmap(Size size) {
  graphics::Bitmap bitmap(size.width, size.height);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) bitmap.set_colour(x, y, colour_at(x, y));
  return bitmap;
}

// The input matrix of a picture, made once per size.
const DynamicMatrix& gray_picture(Size size) {
  static std::unique_ptr<DynamicMatrix> window, full;
  auto& slot = size.width == kFull.width ? full : window;
  if (!slot) {
    slot = std::make_unique<DynamicMatrix>(size.width, size.height);
    picture::gray_from(make_bitmap(size), slot->view());
  }
  return *slot;
}

struct Kernels {
  transform::RealMatrix8 kernel{}, work{}, coefficients{};
  transform::ComplexMatrix8 forward{}, inverse{}, complex_work{}, complex_coefficients{};
  explicit Kernels(Kind kind) { transform::build_kernels(kind, kernel, forward, inverse); }
  transform::KernelRefs refs() const { return {kernel, forward, inverse}; }
  transform::Scratch scratch() { return {work, coefficients, complex_work, complex_coefficients}; }
};

using RunFunction = void (*)(picture::ConstMatrixView, picture::MatrixView,
                             const transform::KernelRefs&, const transform::Settings&,
                             transform::Scratch&);

// Times the loop body by the wall clock, which also counts the pipeline's other threads, and sets
// counter `name` to `amount` per second of it.
template <class Body>
void timed(benchmark::State& state, const char* name, double amount, const Body& body) {
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    benchmark::ClobberMemory();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (seconds > 0)
    state.counters[name] = amount * static_cast<double>(state.iterations()) / seconds;
}

// Times run over in (of the picture's size) with the settings, counting the flops and threads.
void time_run(benchmark::State& state, RunFunction run, picture::ConstMatrixView in, Kind kind,
              Mode mode, int keep, Size size) {
  DynamicMatrix out(size.width, size.height);
  Kernels k(kind);
  auto scratch = k.scratch();
  const transform::Settings settings{kind, mode, keep, false};
  const double blocks = static_cast<double>(size.width / 8) * (size.height / 8);
  timed(state, "flops/s", blocks * block_flops(kind, mode),
        [&] { run(in, out.view(), k.refs(), settings, scratch); });
  state.counters["threads"] =
      run == transform::run_blocks ? transform::pipeline_threads(static_cast<long>(blocks)) : 1;
}

void pipeline_case(benchmark::State& state, RunFunction run, Kind kind, Mode mode, int keep,
                   Size size) {
  time_run(state, run, gray_picture(size).view(), kind, mode, keep, size);
}

// The same run reading a row-major copy of the picture in place, as the Python package reads a
// C-ordered NumPy array: the pipeline gathers each block before its products.
void row_major_case(benchmark::State& state, Kind kind, Mode mode, int keep, Size size) {
  const picture::ConstMatrixView v = gray_picture(size).view();
  std::vector<double> cells(static_cast<std::size_t>(v.width) * v.height);
  for (int x = 0; x < v.width; ++x)
    for (int y = 0; y < v.height; ++y) cells[static_cast<std::size_t>(y) * v.width + x] = v(x, y);
  time_run(state, transform::run_blocks, {cells.data(), v.width, v.height, 1, v.width}, kind, mode,
           keep, size);
}

double pixels(Size size) { return static_cast<double>(size.width) * size.height; }

void gray_case(benchmark::State& state, Size size) {
  const graphics::Bitmap bitmap = make_bitmap(size);
  DynamicMatrix m(size.width, size.height);
  picture::GrayTables tables;
  timed(state, "pixels/s", pixels(size), [&] { picture::gray_from(bitmap, m.view(), tables); });
}

void draw_case(benchmark::State& state, Size size) {
  graphics::Bitmap bitmap(size.width, size.height);
  const DynamicMatrix& m = gray_picture(size);
  picture::GrayTables tables;
  timed(state, "pixels/s", pixels(size), [&] { picture::draw_into(bitmap, m.view(), tables); });
}

std::filesystem::path bmp_file(const char* what, Size size) {
  return std::filesystem::temp_directory_path() /
         ("blocklab-bench-" + std::string(what) + "-" + std::to_string(::getpid()) + "-" +
          size.name() + ".bmp");
}

// Loading the BMP alone, the part of a Run that the picture layer does.
void load_case(benchmark::State& state, Size size) {
  const auto path = bmp_file("load", size);
  try {
    graphics::Picture(make_bitmap(size)).save(path.string());
    timed(state, "pixels/s", pixels(size), [&] {
      graphics::Picture picture;
      picture.load(path.string());
      benchmark::DoNotOptimize(picture.width());
    });
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  std::filesystem::remove(path);
}

// What the window's Run does: reload the output picture from its file, build the kernel, run the
// pipeline (DCT, mode 1, N = 3) on the input matrix and draw the output matrix into the reloaded
// bitmap. The gray conversion belongs to Gray/Load, not to Run.
void run_command_case(benchmark::State& state, Size size) {
  const auto path = bmp_file("run", size);
  try {
    graphics::Picture(make_bitmap(size)).save(path.string());
    DynamicMatrix in(size.width, size.height), out(size.width, size.height);
    picture::GrayTables tables;  // as the window keeps them
    {
      graphics::Picture input;
      input.load(path.string());
      picture::gray_from(input.bitmap(), in.view(), tables);
    }
    const transform::Settings settings{Kind::Dct, Mode::Roundtrip, 3, false};
    timed(state, "pixels/s", pixels(size), [&] {
      graphics::Picture output;
      output.load(path.string());
      Kernels k(settings.kind);
      auto scratch = k.scratch();
      transform::run_blocks(in.view(), out.view(), k.refs(), settings, scratch);
      picture::draw_into(output.bitmap(), out.view(), tables);
    });
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  std::filesystem::remove(path);
}

std::string pipeline_name(const char* prefix, Kind kind, Mode mode, int keep, Size size) {
  return std::string(prefix) + "/" + std::string(transform::kind_info(kind).caption) + "/" +
         std::to_string(static_cast<int>(mode)) + "/" + std::to_string(keep) + "/" + size.name();
}

// Registers a benchmark under exactly `name`, with the fastest repetition next to mean and
// median: on a shared machine the others' load only ever adds time (--benchmark_repetitions=N).
template <class... Args>
void add(const std::string& name, Size size, Args&&... args) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
      ->Unit(size.width == kWindow.width ? benchmark::kMicrosecond : benchmark::kMillisecond)
      ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
      });
}

void register_all() {
  struct Setting {
    Mode mode;
    int keep;
  };
  constexpr Setting kSettings[] = {
      {Mode::Transform, 3}, {Mode::Roundtrip, 1}, {Mode::Roundtrip, 3}, {Mode::Roundtrip, 8}};
  for (Kind kind : transform::kAllKinds)
    for (const auto& s : kSettings)
      for (const auto& [prefix, run] :
           {std::pair{"plain_loop", RunFunction{transform::run_blocks_plain}},
            std::pair{"pipeline", RunFunction{transform::run_blocks}}})
        add(pipeline_name(prefix, kind, s.mode, s.keep, kWindow), kWindow, pipeline_case, run, kind,
            s.mode, s.keep, kWindow);
  for (Kind kind : {Kind::Dct, Kind::Dft})
    add(pipeline_name("pipeline_row_major", kind, Mode::Roundtrip, 3, kWindow), kWindow,
        row_major_case, kind, Mode::Roundtrip, 3, kWindow);
  // The full-size picture: the common case and the heaviest ones, the plain loops for the ratio.
  for (Kind kind : {Kind::Dct, Kind::Dft}) {
    for (const auto& s :
         {Setting{Mode::Transform, 3}, Setting{Mode::Roundtrip, 3}, Setting{Mode::Roundtrip, 8}})
      add(pipeline_name("pipeline", kind, s.mode, s.keep, kFull), kFull, pipeline_case,
          RunFunction{transform::run_blocks}, kind, s.mode, s.keep, kFull);
    add(pipeline_name("plain_loop", kind, Mode::Roundtrip, 3, kFull), kFull, pipeline_case,
        RunFunction{transform::run_blocks_plain}, kind, Mode::Roundtrip, 3, kFull);
  }
  for (const Size size : {kWindow, kFull}) {
    add("gray/" + size.name(), size, gray_case, size);
    add("draw/" + size.name(), size, draw_case, size);
    add("load/" + size.name(), size, load_case, size);
    add("run_command/" + size.name(), size, run_command_case, size);
  }
}

// Takes --blocklab_path=NAME and --blocklab_threads=N out of the arguments.
bool take_own_flags(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--blocklab_path=", 0) == 0) {
      if (!transform::use_pipeline_path(arg.substr(16))) {
        std::fprintf(stderr, "unknown path %s; this processor runs:", arg.substr(16).c_str());
        for (const auto& name : transform::pipeline_paths())
          std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return false;
      }
    } else if (arg.rfind("--blocklab_threads=", 0) == 0) {
      const int limit = std::atoi(arg.c_str() + 19);
      support::limit_threads(limit);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  blocklab::process::keep_freed_memory();  // as the window does, which reloads a picture per Run
  if (!take_own_flags(argc, argv)) return 2;
  // A short default minimum time keeps the whole run well under two minutes; a full-size plain
  // run takes longer than it on its own and so runs once.
  std::vector<char*> args(argv, argv + argc);
  std::string min_time = "--benchmark_min_time=0.05";
  if (std::none_of(args.begin(), args.end(),
                   [](const char* a) { return std::strncmp(a, "--benchmark_min_time", 20) == 0; }))
    args.insert(args.begin() + 1, min_time.data());
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string paths;
  for (const auto& name : transform::pipeline_paths()) paths += (paths.empty() ? "" : " ") + name;
  benchmark::AddCustomContext("pipeline_path", transform::active_pipeline_path());
  benchmark::AddCustomContext("pipeline_paths", paths);
  register_all();
#if defined(BLOCKLAB_BENCH_WINDOW)
  const auto window_picture = bmp_file("window", kWindow);
  try {
    graphics::Picture(make_bitmap(kWindow)).save(window_picture.string());
    bench::register_window_run(argc, argv, window_picture.string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "window_run left out: %s\n", e.what());
  }
#endif
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
#if defined(BLOCKLAB_BENCH_WINDOW)
  bench::end_window_run();
  std::filesystem::remove(window_picture);
#endif
  return 0;
}
