// The fast block pipeline against the plain ordered loops, bit for bit: every instruction-set path
// this processor runs, all five transforms, every mode, N = 1..8, PLUS on and off, extents that are
// and are not multiples of 8, threaded runs, and what the scratch matrices hold afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/transform/masks_for_tests.h"
#include "transform/pipeline.h"
#include "transform/pipeline_paths.h"

namespace blocklab::transform {
namespace {

using picture::ConstMatrixView;
using picture::DynamicMatrix;
using picture::Extent;
using picture::MatrixView;
using testing::mask_where;

constexpr Mode kAllModes[] = {Mode::Transform, Mode::Roundtrip, Mode::None};

std::string describe(const Settings& s) {
  const char* mode = s.mode == Mode::Transform   ? "transform"
                     : s.mode == Mode::Roundtrip ? "roundtrip"
                                                 : "none";
  return std::string(kind_info(s.kind).caption) + " " + mode + " N=" + std::to_string(s.keep) +
         (s.plus ? " PLUS" : "");
}

// Every setting a run can have.
std::vector<Settings> all_settings() {
  std::vector<Settings> list;
  for (Kind kind : kAllKinds)
    for (Mode mode : kAllModes)
      for (int keep = 1; keep <= 8; ++keep)
        for (bool plus : {false, true}) list.push_back({kind, mode, keep, plus});
  return list;
}

// Inputs as a picture gives them. Gray levels are multiples of 1/256 from 0 to 255: smooth
// shading, a hard edge, a dark corner (coefficients just below zero truncate to -0.0) and noise.
double gray_level(int x, int y) {
  const double smooth = 100.0 + 70.0 * std::sin(x * 0.09) * std::cos(y * 0.045);
  const double edge = (x + y) % 97 > 60 ? 60.0 : 0.0;
  const unsigned noise =
      (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u);
  double v = smooth + edge + static_cast<double>(noise % 4096u) / 256.0;
  if (x < 24 && y < 24) v = (x + y) % 3 == 0 ? 0.0 : 0.5;  // dark corner
  return std::clamp(std::floor(v * 256.0) / 256.0, 0.0, 255.0);
}

// Whole numbers, as after a second gray conversion, with flat blocks of 0 and 255.
double whole_level(int x, int y) {
  if (x / 8 % 5 == 1) return 255.0;
  if (y / 8 % 4 == 2) return 0.0;
  return std::trunc(gray_level(x, y));
}

// Values no picture gives but a caller may pass: negative, beyond 255, huge and tiny (whose
// products round to +0.0 and -0.0), and sums that overflow to infinities and NaN.
double wild_level(int x, int y) {
  static const double kValues[] = {
      -3.5,    1e6,     -1e6,  300.25, 1e-300,  -0.0,
      255.0,   7.0,     1e300, 0.0,    -5e-324, 5e-324,  // products that underflow to zeros
      1.7e308, -1.7e308};
  if (x >= 48)
    return kValues[(x * 5 + y * 3 + x * y) % 14];          // the blocks from the seventh column on
  if (x >= 24 && y < 16) return kValues[9 + (x + y) % 3];  // blocks of zeros and the tiniest values
  if (x >= 24 && y < 24) return x < 40 ? -0.0 : 0.0;       // blocks of -0.0 and of +0.0
  return kValues[(x * 5 + y * 3 + x * y) % 12];
}

DynamicMatrix picture_of(int width, int height, double (*level)(int, int)) {
  DynamicMatrix m(width, height);
  const MatrixView v = m.view();
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) v(x, y) = level(x, y);
  return m;
}

struct InputCase {
  const char* name;
  double (*level)(int, int);
};
constexpr InputCase kInputs[] = {
    {"gray levels", gray_level}, {"whole numbers", whole_level}, {"wild values", wild_level}};

// One side of the comparison: the matrices and scratch of a run.
struct Side {
  DynamicMatrix in, out;
  RealMatrix8 work{}, coefficients{};
  ComplexMatrix8 complex_work{}, complex_coefficients{};

  explicit Side(const DynamicMatrix& input) : in(input), out(input.width(), input.height()) {
    reset();
  }

  // Puts back the input and the marks in out and scratch, in the storage already held.
  void reset(const DynamicMatrix& input) {
    in = input;
    reset();
  }
  void reset() {
    const MatrixView o = out.view();
    for (int x = 0; x < o.width; ++x)
      for (int y = 0; y < o.height; ++y) o(x, y) = -1234.5 - x - 0.25 * y;  // kept outside blocks
    for (int s = 0; s < 8; ++s)
      for (int t = 0; t < 8; ++t) {
        work[s][t] = 11.0 + s;
        coefficients[s][t] = 13.0 + t;
        complex_work[s][t] = Complex(17.0, -s);
        complex_coefficients[s][t] = Complex(-t, 19.0);
      }
  }

  template <class Run>
  void run(Run runner, Extent extent, const KernelRefs& kernels, const Settings& settings) {
    Scratch scratch{work, coefficients, complex_work, complex_coefficients};
    const ConstMatrixView i = in.view();
    const MatrixView o = out.view();
    runner(ConstMatrixView{i.data, extent.width, extent.height, i.stride},
           MatrixView{o.data, extent.width, extent.height, o.stride}, kernels, settings, scratch);
  }
};

std::string bits(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// The first cell or scratch element whose bits differ, or "" when all agree.
std::string first_difference(const Side& fast, const Side& plain) {
  const ConstMatrixView f = fast.out.view(), p = plain.out.view();
  for (int x = 0; x < f.width; ++x)
    for (int y = 0; y < f.height; ++y)
      if (std::bit_cast<std::uint64_t>(f(x, y)) != std::bit_cast<std::uint64_t>(p(x, y)))
        return "out(" + std::to_string(x) + ", " + std::to_string(y) + "): " + bits(f(x, y)) +
               " instead of " + bits(p(x, y));
  const auto same = [](double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  };
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      const auto at = [s, t](std::string name) {
        return name.append("[")
            .append(std::to_string(s))
            .append("][")
            .append(std::to_string(t))
            .append("]");
      };
      if (!same(fast.work[s][t], plain.work[s][t])) return at("Work_Matrix");
      if (!same(fast.coefficients[s][t], plain.coefficients[s][t])) return at("Coefficient_Matrix");
      if (!same(fast.complex_work[s][t].re, plain.complex_work[s][t].re) ||
          !same(fast.complex_work[s][t].im, plain.complex_work[s][t].im))
        return at("Complex_Work");
      if (!same(fast.complex_coefficients[s][t].re, plain.complex_coefficients[s][t].re) ||
          !same(fast.complex_coefficients[s][t].im, plain.complex_coefficients[s][t].im))
        return at("Complex_Coefficient");
    }
  return "";
}

struct Kernels {
  RealMatrix8 kernel{};
  ComplexMatrix8 forward{}, inverse{};
  explicit Kernels(Kind kind) { build_kernels(kind, kernel, forward, inverse); }
  KernelRefs refs() const { return {kernel, forward, inverse}; }
};

// Runs both pipelines on the same input and settings; "" when they agree bit for bit.
// The matrices are made once per input and reused, since fresh pages are slow to come by.
struct Comparison {
  const DynamicMatrix& input;
  Side fast{input}, plain{input};
  explicit Comparison(const DynamicMatrix& picture) : input(picture) {}

  std::string run(Extent extent, const Settings& settings) {
    const Kernels k(settings.kind);
    fast.reset(input);
    plain.reset(input);
    fast.run(run_blocks, extent, k.refs(), settings);
    plain.run(run_blocks_plain, extent, k.refs(), settings);
    return first_difference(fast, plain);
  }
};

std::string compare(const DynamicMatrix& input, Extent extent, const Settings& settings) {
  return Comparison(input).run(extent, settings);
}

// The same on every path, against one plain run.
std::string compare_paths(Comparison& c, const Settings& settings) {
  const Kernels k(settings.kind);
  const Extent extent{c.input.width(), c.input.height()};
  Side& plain = c.plain;
  Side& fast = c.fast;
  plain.reset(c.input);
  plain.run(run_blocks_plain, extent, k.refs(), settings);
  for (const auto& path : pipeline_paths()) {
    fast.reset(c.input);
    use_pipeline_path(path);
    fast.run(run_blocks, extent, k.refs(), settings);
    use_pipeline_path("");
    if (auto difference = first_difference(fast, plain); !difference.empty())
      return path + " " + difference;
  }
  return "";
}

// Pins one instruction-set path for the life of the guard.
struct PinnedPath {
  explicit PinnedPath(const std::string& name) { ok = use_pipeline_path(name); }
  ~PinnedPath() { use_pipeline_path(""); }
  bool ok = false;
};

TEST(PipelineFast, TheBestPathIsTheDefault) {
  const auto paths = pipeline_paths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(active_pipeline_path(), paths.front());
  for (const auto& name : paths) {
    const PinnedPath pin(name);
    ASSERT_TRUE(pin.ok) << name;
    EXPECT_EQ(active_pipeline_path(), name);
  }
  EXPECT_EQ(active_pipeline_path(), paths.front());
  EXPECT_FALSE(use_pipeline_path("no such path"));
}

// Every setting on every path, on an input of 8 x 5 whole blocks plus a margin.
TEST(PipelineFast, EverySettingOnEveryPathMatchesThePlainLoops) {
  for (const auto& input : kInputs) {
    const DynamicMatrix picture = picture_of(69, 43, input.level);
    Comparison comparison(picture);
    for (const auto& settings : all_settings()) {
      SCOPED_TRACE(std::string(input.name) + " " + describe(settings));
      EXPECT_EQ(compare_paths(comparison, settings), "");
    }
  }
}

struct ExtentCase {
  const char* name;
  int width, height;
  bool every_keep;  // N = 1..8, or only 1, 3 and 8 where a run is long
};
constexpr ExtentCase kExtents[] = {
    {"the window's whole matrix", 400, 300, false},
    {"one block", 8, 8, true},
    {"one block with a margin", 15, 15, true},
    {"one column of blocks", 8, 300, false},
    {"one row of blocks", 400, 9, false},
    {"narrower than a block", 7, 300, true},
    {"lower than a block", 400, 7, true},
    {"empty", 0, 0, true},
    {"odd sizes", 37, 83, true},
};

TEST(PipelineFast, ExtentsMatchThePlainLoops) {
  for (const auto& e : kExtents) {
    const DynamicMatrix picture =
        picture_of(std::max(e.width, 1), std::max(e.height, 1), gray_level);
    Comparison comparison(picture);
    for (const auto& settings : all_settings()) {
      if (!e.every_keep && settings.keep != 1 && settings.keep != 3 && settings.keep != 8) continue;
      SCOPED_TRACE(std::string(e.name) + " " + describe(settings));
      EXPECT_EQ(comparison.run({e.width, e.height}, settings), "");
    }
  }
}

// A view onto part of a larger matrix: the stride is not the height.
TEST(PipelineFast, AViewWithALongerStrideMatchesThePlainLoops) {
  for (Kind kind : kAllKinds)
    for (Mode mode : kAllModes) {
      const Settings settings{kind, mode, 5, true};
      SCOPED_TRACE(describe(settings));
      EXPECT_EQ(compare(picture_of(120, 90, gray_level), {61, 43}, settings), "");
    }
}

// A row-major array read where it lies (a C-ordered NumPy array: stride 1, step its width) gives
// bit for bit what the column-major matrix gives to the plain loops, on every path: runs with
// every setting, and the forward coefficient steps.
TEST(PipelineFast, ARowMajorViewMatchesThePlainLoops) {
  for (const auto& input : kInputs) {
    const DynamicMatrix picture = picture_of(69, 43, input.level);
    const ConstMatrixView v = picture.view();
    std::vector<double> cells(static_cast<std::size_t>(v.width) * v.height);
    for (int x = 0; x < v.width; ++x)
      for (int y = 0; y < v.height; ++y) cells[static_cast<std::size_t>(y) * v.width + x] = v(x, y);
    const ConstMatrixView row_major{cells.data(), v.width, v.height, 1, v.width};
    Side plain(picture), fast(picture);
    for (const auto& settings : all_settings()) {
      const Kernels k(settings.kind);
      plain.reset();
      plain.run(run_blocks_plain, v.extent(), k.refs(), settings);
      for (const auto& path : pipeline_paths()) {
        const PinnedPath pin(path);
        fast.reset();
        Scratch scratch{fast.work, fast.coefficients, fast.complex_work, fast.complex_coefficients};
        run_blocks(row_major, fast.out.view(), k.refs(), settings, scratch);
        EXPECT_EQ(first_difference(fast, plain), "")
            << input.name << " " << path << " " << describe(settings);
      }
    }
    const std::size_t n = (69 / 8) * (43 / 8) * 64;
    for (Kind kind : kAllKinds) {
      const Kernels k(kind);
      std::vector<double> plain_re(n), plain_im(n);
      forward_blocks_plain(v, k.refs(), kind, {plain_re.data(), plain_im.data()});
      for (const auto& path : pipeline_paths()) {
        const PinnedPath pin(path);
        std::vector<double> re(n), im(n);
        forward_blocks(row_major, k.refs(), kind, {re.data(), im.data()});
        for (std::size_t i = 0; i < n; ++i) {
          ASSERT_EQ(std::bit_cast<std::uint64_t>(re[i]), std::bit_cast<std::uint64_t>(plain_re[i]))
              << input.name << " " << path << " element " << i;
          if (kind == Kind::Dft) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(im[i]),
                      std::bit_cast<std::uint64_t>(plain_im[i]))
                << input.name << " " << path << " element " << i;
          }
        }
      }
    }
  }
}

// Enough blocks to be split across threads: 129 x 130 blocks, with a margin.
TEST(PipelineFast, ThreadedRunsMatchThePlainLoops) {
  ASSERT_GE(129L * 130L, kThreadedBlocks);
  const Settings kCases[] = {{Kind::Dct, Mode::Roundtrip, 3, false},
                             {Kind::Walsh, Mode::Transform, 3, true},
                             {Kind::Dft, Mode::Roundtrip, 6, false},
                             {Kind::Dht, Mode::Transform, 1, false}};
  const DynamicMatrix picture = picture_of(1037, 1043, gray_level);
  Comparison comparison(picture);
  for (const auto& settings : kCases) {
    SCOPED_TRACE(describe(settings));
    EXPECT_EQ(comparison.run({1037, 1043}, settings), "");
  }
}

// The window's 1850 blocks and anything below the threshold run on the calling thread; from the
// threshold on, a run takes every core the processor has, or as many as the limit allows.
TEST(PipelineFast, ThreadsOnlyForLargeRuns) {
  struct LimitReset {
    ~LimitReset() { support::limit_threads(0); }
  } reset;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  struct Case {
    const char* name;
    int limit;
    long blocks;
    int threads;
  };
  const Case cases[] = {
      {"the window's picture", 0, 1850, 1},
      {"just below the threshold", 0, kThreadedBlocks - 1, 1},
      {"at the threshold", 0, kThreadedBlocks, cores},
      {"4000 x 3000", 0, 187500, cores},
      {"limited to one", 1, 187500, 1},
      {"limited to two", 2, 187500, std::min(cores, 2)},
      {"a limit never raises a small run", 2, 1850, 1},
      {"a negative limit is no limit", -3, 187500, cores},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    support::limit_threads(c.limit);
    EXPECT_EQ(pipeline_threads(c.blocks), c.threads);
  }
}

// What the window never passes still gives the plain loops' results: a mask size outside 1..8,
// and a kernel with a non-finite entry (whose zero products the fast sums could not leave out).
TEST(PipelineFast, UnusualSettingsAndKernelsMatchThePlainLoops) {
  const DynamicMatrix picture = picture_of(40, 24, gray_level);
  for (Kind kind : kAllKinds)
    for (int keep : {0, 9, -1}) {
      const Settings settings{kind, Mode::Roundtrip, keep, false};
      SCOPED_TRACE(describe(settings));
      EXPECT_EQ(compare(picture, {40, 24}, settings), "");
    }
  const double inf = std::numeric_limits<double>::infinity();
  for (Kind kind : {Kind::Dct, Kind::Dft})
    for (Mode mode : kAllModes) {
      const Settings settings{kind, mode, 2, false};
      SCOPED_TRACE(describe(settings) + " with an infinite kernel entry");
      Kernels k(kind);
      k.kernel[5][6] = inf;
      k.forward[5][6] = Complex(0.0, inf);
      k.inverse[6][5] = Complex(inf, 0.0);
      Side fast(picture), plain(picture);
      fast.run(run_blocks, {40, 24}, k.refs(), settings);
      plain.run(run_blocks_plain, {40, 24}, k.refs(), settings);
      EXPECT_EQ(first_difference(fast, plain), "");
    }
}

struct MaskCase {
  const char* name;
  KeepMask mask;
};
const MaskCase kMasks[] = {
    {"N = 3 as a mask", zonal_mask(3)},
    {"nothing", KeepMask{}},
    {"everything", zonal_mask(8)},
    {"one coefficient", mask_where([](int s, int t) { return s == 7 && t == 0; })},
    {"triangle", mask_where([](int s, int t) { return s + t < 4; })},
    {"diagonal", mask_where([](int s, int t) { return s == t; })},
    {"first row", mask_where([](int s, int) { return s == 0; })},
    {"high frequencies", mask_where([](int s, int t) { return s >= 5 || t == 7; })},
    {"checkerboard", mask_where([](int s, int t) { return (s + t) % 2 == 0; })},
    {"rows 1 and 6, columns 2 to 4",
     mask_where([](int s, int t) { return (s == 1 || s == 6) && t >= 2 && t <= 4; })},
};

// Any keep-mask: the fast pipeline leaves out the rows and columns the mask drops entirely.
TEST(PipelineFast, AnyMaskOnEveryPathMatchesThePlainLoops) {
  for (const auto& input : kInputs) {
    const DynamicMatrix picture = picture_of(69, 43, input.level);
    Comparison comparison(picture);
    for (Kind kind : kAllKinds)
      for (Mode mode : kAllModes)
        for (const auto& m : kMasks) {
          Settings settings{kind, mode, 5, true};
          settings.mask = m.mask;
          SCOPED_TRACE(std::string(input.name) + " " + describe(settings) + " mask " + m.name);
          EXPECT_EQ(compare_paths(comparison, settings), "");
        }
  }
}

// The forward and inverse steps on their own, through a coefficient store, against their plain
// loops; and forward, mask, inverse together give Run's output.
TEST(PipelineFast, CoefficientStepsMatchThePlainLoops) {
  const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i]))
        return "element " + std::to_string(i);
    return std::string();
  };
  for (const auto& input : kInputs) {
    const DynamicMatrix picture = picture_of(69, 43, input.level);
    const std::size_t n = (69 / 8) * (43 / 8) * 64;
    for (Kind kind : kAllKinds) {
      SCOPED_TRACE(std::string(input.name) + " " + std::string(kind_info(kind).caption));
      const Kernels k(kind);
      std::vector<double> plain_re(n), plain_im(n);
      forward_blocks_plain(picture.view(), k.refs(), kind, {plain_re.data(), plain_im.data()});
      for (const auto& path : pipeline_paths()) {
        const PinnedPath pin(path);
        std::vector<double> re(n), im(n);
        forward_blocks(picture.view(), k.refs(), kind, {re.data(), im.data()});
        EXPECT_EQ(same(re, plain_re), "") << path;
        if (kind == Kind::Dft) {
          EXPECT_EQ(same(im, plain_im), "") << path;
        }
        // Masked with the diagonal, rebuilt: the inverse's plain loops and Run's output.
        for (std::size_t i = 0; i < n; ++i)
          if (i % 64 / 8 != i % 8) re[i] = im[i] = 0.0;
        DynamicMatrix fast_out(69, 43), plain_out(69, 43), run_out(69, 43);
        inverse_blocks({re.data(), im.data()}, k.refs(), kind, fast_out.view());
        inverse_blocks_plain({re.data(), im.data()}, k.refs(), kind, plain_out.view());
        Side run(picture);
        Settings settings{kind, Mode::Roundtrip, 8, false};
        settings.mask = kMasks[5].mask;
        run.run(run_blocks_plain, {69, 43}, k.refs(), settings);
        for (int x = 0; x < 64; ++x)
          for (int y = 0; y < 40; ++y) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(fast_out.view()(x, y)),
                      std::bit_cast<std::uint64_t>(plain_out.view()(x, y)))
                << path << " " << x << ", " << y;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(fast_out.view()(x, y)),
                      std::bit_cast<std::uint64_t>(run.out.view()(x, y)))
                << path << " " << x << ", " << y;
          }
      }
    }
  }
}

// The inverse rebuilds a block whose coefficients lie in its top-left 2 x 2 or 4 x 4 from those
// terms alone: stores whose blocks reach every extent, with -0.0, NaN, infinities and huge values
// just inside and just outside, against the plain loops on every path.
TEST(PipelineFast, SparseBlocksInverseMatchThePlainLoops) {
  constexpr int kAcross = 9, kDown = 10;
  const std::size_t n = kAcross * kDown * 64;
  const double kOdd[] = {-0.0, NAN, INFINITY, -1e300, 5e-324, 1.5};
  std::vector<double> re(n, 0.0), im(n, 0.0);
  for (int b = 0; b < kAcross * kDown; ++b) {
    // Block b holds values in its top-left e x e, e = 1..8, and one odd value at (s, t).
    const int e = b % 8 + 1;
    for (int s = 0; s < e; ++s)
      for (int t = 0; t < e; ++t) {
        re[b * 64 + 8 * s + t] = 100.0 / (1 + s + 2 * t) - b;
        im[b * 64 + 8 * s + t] = (s - t) * 3.25 + b % 3;
      }
    const int s = b / 8 % 8, t = (b * 3) % 8;
    if (b % 4 != 3) (b % 2 ? re : im)[b * 64 + 8 * s + t] = kOdd[b / 3 % 6];
    if (b % 11 == 0) std::fill(re.begin() + b * 64, re.begin() + b * 64 + 64, 0.0);
    if (b % 11 == 0) std::fill(im.begin() + b * 64, im.begin() + b * 64 + 64, -0.0);
  }
  for (Kind kind : kAllKinds) {
    const Kernels k(kind);
    DynamicMatrix plain_out(8 * kAcross + 3, 8 * kDown + 5);
    inverse_blocks_plain({re.data(), im.data()}, k.refs(), kind, plain_out.view());
    for (const auto& path : pipeline_paths()) {
      const PinnedPath pin(path);
      DynamicMatrix fast_out(8 * kAcross + 3, 8 * kDown + 5);
      inverse_blocks({re.data(), im.data()}, k.refs(), kind, fast_out.view());
      for (int x = 0; x < 8 * kAcross; ++x)
        for (int y = 0; y < 8 * kDown; ++y)
          ASSERT_EQ(std::bit_cast<std::uint64_t>(fast_out.view()(x, y)),
                    std::bit_cast<std::uint64_t>(plain_out.view()(x, y)))
              << kind_info(kind).caption << " " << path << " " << x << ", " << y;
    }
  }
}

// Output and input the same matrix: each block reads its samples before it writes them.
TEST(PipelineFast, RunningInPlaceMatchesThePlainLoops) {
  for (Kind kind : kAllKinds)
    for (Mode mode : {Mode::Transform, Mode::Roundtrip}) {
      const Settings settings{kind, mode, 4, false};
      SCOPED_TRACE(describe(settings));
      const Kernels k(kind);
      const DynamicMatrix picture = picture_of(100, 60, gray_level);
      Side fast(picture), plain(picture);
      fast.out = fast.in;
      plain.out = plain.in;
      const auto in_place = [](auto runner, Side& side, const KernelRefs& refs, const Settings& s) {
        Scratch scratch{side.work, side.coefficients, side.complex_work, side.complex_coefficients};
        const MatrixView o = side.out.view();
        runner(picture::as_const(o), o, refs, s, scratch);
      };
      in_place(run_blocks, fast, k.refs(), settings);
      in_place(run_blocks_plain, plain, k.refs(), settings);
      EXPECT_EQ(first_difference(fast, plain), "");
    }
}

}  // namespace
}  // namespace blocklab::transform
