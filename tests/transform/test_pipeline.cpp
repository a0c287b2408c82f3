// The block pipeline's observable rules: block geometry, what each mode writes, clamping,
// truncation, the mask, and the round trip of every transform.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "transform/pipeline.h"

namespace blocklab::transform {
namespace {

using picture::Extent;
using picture::PictureMatrix;

// The matrices and scratch a run needs, as the window holds them.
struct Bench {
  // Each picture matrix is 400 x 300 doubles, 960,000 bytes, so it is held on the heap rather than
  // on the stack.
  std::unique_ptr<PictureMatrix> in = std::make_unique<PictureMatrix>();
  std::unique_ptr<PictureMatrix> out = std::make_unique<PictureMatrix>();
  // Kernels and scratch start at zero and persist across runs, so each run sees what the earlier
  // one left.
  RealMatrix8 kernel{}, work{}, coefficients{};
  ComplexMatrix8 forward{}, inverse{}, complex_work{}, complex_coefficients{};

  void build(Kind kind) { build_kernels(kind, kernel, forward, inverse); }
  // Both views cover the same matrices cut to the extent; cells beyond it keep what earlier runs
  // or fill_out left.
  void run(Extent extent, Settings settings) {
    Scratch scratch{work, coefficients, complex_work, complex_coefficients};
    run_blocks(picture::view(*in, extent), picture::view(*out, extent),
               KernelRefs{kernel, forward, inverse}, settings, scratch);
  }
  void fill_out(double v) {
    for (auto& column : *out) column.fill(v);
  }
  // The identity as kernel: the coefficients are then the samples themselves, exactly.
  void identity() {
    kernel = {};
    forward = {};
    for (int i = 0; i < 8; ++i) {
      kernel[i][i] = 1.0;
      // The diagonal goes into forward as well, because the DFT path reads forward and inverse,
      // not kernel.
      forward[i][i] = Complex(1.0, 0.0);
    }
    inverse = forward;
  }
};

// A picture-like gray level: smooth, with an edge and a little texture, a multiple of 1/256.
double level(int x, int y) {
  const double smooth = 96.0 + 60.0 * std::sin(x * 0.07) * std::cos(y * 0.05);
  const double edge = x > 150 ? 40.0 : 0.0;
  const int texture = (x * 7919 + y * 104729) % 23;
  // Flooring times 256 keeps whole 1/256ths; e.g. 100.3 gives 25676/256 = 100.296875.
  return std::floor((smooth + edge + texture) * 256.0) / 256.0;
}

void fill_picture(PictureMatrix& m) {
  for (int x = 0; x < picture::kColumns; ++x)
    for (int y = 0; y < picture::kRows; ++y) m[x][y] = level(x, y);
}

TEST(Pipeline, FullKeepRebuildsTheInput) {
  Bench b;
  fill_picture(*b.in);
  for (Kind kind : kAllKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    b.build(kind);
    b.run({400, 300}, {kind, Mode::Roundtrip, 8, false});
    // 300 rows hold 37 whole blocks, 296 rows, so rows 296 to 299 are never written and not
    // checked.
    for (int x = 0; x < 400; ++x)
      for (int y = 0; y < 296; ++y)
        ASSERT_NEAR((*b.out)[x][y], (*b.in)[x][y], 1e-5) << x << "," << y;
  }
}

TEST(Pipeline, KeepOneGivesBlockMeans) {
  Bench b;
  fill_picture(*b.in);
  for (Kind kind : kAllKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    b.build(kind);
    // Keeping one coefficient on 64 x 48, that is 8 x 6 blocks, leaves each rebuilt block flat at
    // the mean of its 64 samples.
    b.run({64, 48}, {kind, Mode::Roundtrip, 1, false});
    for (int q = 0; q < 8; ++q)
      for (int r = 0; r < 6; ++r) {
        double mean = 0.0;
        for (int i = 0; i < 8; ++i)
          for (int j = 0; j < 8; ++j) mean += (*b.in)[8 * q + i][8 * r + j];
        mean /= 64.0;
        for (int i = 0; i < 8; ++i)
          for (int j = 0; j < 8; ++j) ASSERT_NEAR((*b.out)[8 * q + i][8 * r + j], mean, 1e-6);
      }
  }
}

TEST(Pipeline, FirstBlockIndexRunsAlongX) {
  // Samples that change only along x have coefficients only in column t = 0 of each block.
  Bench b;
  // The samples are 0, 20 and so on up to 140 along x, with a mean of 70.
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) (*b.in)[x][y] = 20.0 * x;
  b.build(Kind::Dct);
  // Transform mode writes the coefficients, truncated, into the block with s along x and t along
  // y.
  b.run({8, 8}, {Kind::Dct, Mode::Transform, 8, false});
  EXPECT_EQ((*b.out)[0][0], 559.0);   // 8 * mean 70 lands a hair below 560 and truncates
  EXPECT_EQ((*b.out)[1][0], -364.0);  // first AC coefficient along x
  for (int t = 1; t < 8; ++t) EXPECT_EQ((*b.out)[0][t], 0.0) << t;
}

struct ClampCase {
  const char* name;
  double sample;
  bool plus;
  double real_path;  // Transform mode, real path: clamped only with PLUS, then truncated
  double dft_path;   // Transform mode, DFT path: always clamped, never truncated
};
// For example, -3.7 without PLUS truncates to -3 on the real path and clamps to 0 on the DFT path;
// 254.9 with PLUS truncates to 254 on the real path and stays 254.9 on the DFT path.
constexpr ClampCase kClamp[] = {
    {"negative fraction", -3.7, false, -3.0, 0.0},
    {"negative fraction, PLUS", -3.7, true, 0.0, 0.0},
    {"above 255", 300.9, false, 300.0, 255.0},
    {"above 255, PLUS", 300.9, true, 255.0, 255.0},
    {"just below 255, PLUS", 254.9, true, 254.0, 254.9},
    {"fraction kept on DFT", 12.75, false, 12.0, 12.75},
    {"large DFT coefficient", 2040.0, false, 2040.0, 255.0},
    {"negative whole", -5.0, true, 0.0, 0.0},
    {"small negative truncates to +0", -0.3, false, 0.0, 0.0},
};

TEST(Pipeline, TransformModeClampAndTruncate) {
  Bench b;
  b.identity();
  for (const auto& c : kClamp) {
    SCOPED_TRACE(c.name);
    (*b.in)[3][5] = c.sample;
    b.run({8, 8}, {Kind::Dct, Mode::Transform, 8, c.plus});
    EXPECT_EQ((*b.out)[3][5], c.real_path);
    // EXPECT_EQ takes -0.0 and +0.0 as equal, so the sign is checked apart; -0.3 must come out as
    // +0.
    EXPECT_EQ(std::signbit((*b.out)[3][5]), std::signbit(c.real_path));
    b.run({8, 8}, {Kind::Dft, Mode::Transform, 8, c.plus});
    EXPECT_EQ((*b.out)[3][5], c.dft_path);
  }
}

TEST(Pipeline, RoundtripMasksAlongBothAxesAndClamps) {
  Bench b;
  b.identity();
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) (*b.in)[x][y] = 10.0 * x + y + 0.25;
  (*b.in)[0][1] = 300.5;
  (*b.in)[1][0] = -2.5;
  // Neither kind is built here, so both use the identity set above, on the real path and on the
  // complex path.
  for (Kind kind : {Kind::Dht, Kind::Dft}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // Keep 2 leaves only x < 2 and y < 2; those four cells, 300.5 and -2.5 among them, come out as
    // clamp_level gives them, and the other 60 are 0.
    b.run({8, 8}, {kind, Mode::Roundtrip, 2, true});
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) {
        const double expected = x < 2 && y < 2 ? clamp_level((*b.in)[x][y]) : 0.0;
        EXPECT_EQ((*b.out)[x][y], expected) << x << "," << y;
      }
  }
}

TEST(Pipeline, TransformModeIgnoresKeepSize) {
  Bench b;
  fill_picture(*b.in);
  for (Kind kind : kAllKinds) {
    b.build(kind);
    b.run({40, 24}, {kind, Mode::Transform, 8, false});
    const PictureMatrix first = *b.out;
    b.run({40, 24}, {kind, Mode::Transform, 1, false});
    EXPECT_EQ(*b.out, first);
  }
}

TEST(Pipeline, OnlyWholeBlocksAreWritten) {
  Bench b;
  fill_picture(*b.in);
  b.build(Kind::Dct);
  b.fill_out(-7.0);
  // 100 x 60 holds 12 x 7 whole blocks, x < 96 and y < 56; each other cell keeps -7.
  b.run({100, 60}, {Kind::Dct, Mode::Roundtrip, 3, false});
  for (int x = 0; x < 400; ++x)
    for (int y = 0; y < 300; ++y) {
      const bool in_block = x < 96 && y < 56;
      ASSERT_EQ((*b.out)[x][y] == -7.0, !in_block) << x << "," << y;
    }
}

TEST(Pipeline, NothingIsWrittenWithoutBlocksOrMode) {
  Bench b;
  fill_picture(*b.in);
  b.build(Kind::Walsh);
  struct Case {
    const char* name;
    Extent extent;
    Mode mode;
  } cases[] = {{"narrower than a block", {7, 300}, Mode::Roundtrip},
               {"lower than a block", {400, 7}, Mode::Transform},
               {"no item selected", {400, 300}, Mode::None}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    b.fill_out(-7.0);
    // Seven columns or seven rows hold no whole block, and Mode::None writes nothing, so every -7
    // survives.
    b.run(c.extent, {Kind::Walsh, c.mode, 3, false});
    for (const auto& column : *b.out)
      for (double v : column) ASSERT_EQ(v, -7.0);
  }
}

TEST(Pipeline, SmallerRunKeepsTheLargerRunsCells) {
  Bench b;
  fill_picture(*b.in);
  b.build(Kind::Dht);
  // The full run writes 50 x 37 blocks; 250 x 170 then covers 31 x 21 blocks, x < 248 and y < 168.
  b.run({400, 300}, {Kind::Dht, Mode::Transform, 3, false});
  const PictureMatrix large = *b.out;
  b.run({250, 170}, {Kind::Dht, Mode::Roundtrip, 3, false});
  for (int x = 0; x < 400; ++x)
    for (int y = 0; y < 300; ++y)
      if (x >= 248 || y >= 168) {
        ASSERT_EQ((*b.out)[x][y], large[x][y]) << x << "," << y;
      }
  EXPECT_NE((*b.out)[0][0], large[0][0]);
}

TEST(Pipeline, LargerPicturesUseTheTopLeftPart) {
  // An extent beyond the matrix is clipped to 400 x 300: 50 x 37 blocks, rows 296..299 untouched.
  Bench b;
  fill_picture(*b.in);
  b.build(Kind::Hadamard);
  b.fill_out(-7.0);
  b.run({1000, 1000}, {Kind::Hadamard, Mode::Roundtrip, 8, false});
  // This is the last cell of the bottom-right block of the clipped 50 x 37.
  EXPECT_NEAR((*b.out)[399][295], (*b.in)[399][295], 1e-9);
  for (int x = 0; x < 400; ++x)
    for (int y = 296; y < 300; ++y) ASSERT_EQ((*b.out)[x][y], -7.0);
}

TEST(Pipeline, ScratchHoldsTheLastBlock) {
  Bench b;
  fill_picture(*b.in);
  b.identity();
  // The scratch coefficients are masked by keep 2 even in Transform mode, whose output ignores
  // keep.
  b.run({16, 16}, {Kind::Dct, Mode::Transform, 2, false});
  // Block (1, 1) runs last; its coefficients are its samples, masked to the top-left 2 x 2.
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t)
      EXPECT_EQ(b.coefficients[s][t], s < 2 && t < 2 ? (*b.in)[8 + s][8 + t] : 0.0);
}

}  // namespace
}  // namespace blocklab::transform
