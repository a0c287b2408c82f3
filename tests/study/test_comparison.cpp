// The comparison of the five transforms against plain readings: each block's coefficients from
// the closed-form basis functions and their mean magnitudes by a plain loop, the nearest rate
// from hand-made points, and the window's figures from plain sums over the whole extent of Run's
// own output.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/error_figures.h"
#include "study/comparison.h"
#include "tests/study/pictures_for_tests.h"
#include "transform/kernels.h"

namespace blocklab::study {
namespace {

using testing::photo;
using testing::picture_of;

constexpr double kPi = std::numbers::pi;

// The one-dimensional basis of each kind: coefficient [s][t] of block B is
// sum_x sum_y B(x, y) f(s, x) f(t, y).
std::complex<double> basis(Kind kind, int s, int x) {
  // Both the DFT and the DHT use this angle, 2πsx/8; for s = 1 and x = 2 it is π/2. The DCT builds
  // its own argument below.
  const double angle = 2.0 * kPi * s * x / 8.0;
  switch (kind) {
    case Kind::Dft:
      // The DFT basis is e^(-i·angle)/√8, so a DFT coefficient is complex, and direct_means takes
      // its modulus.
      return std::polar(1.0 / std::sqrt(8.0), -angle);
    case Kind::Dht:
      // The DHT's cos + sin over √8 is real; for s = 1 and x = 2 it gives (0 + 1)/√8.
      return (std::cos(angle) + std::sin(angle)) / std::sqrt(8.0);
    case Kind::Dct:
      // Orthonormal DCT-II weights: √(1/8) for the DC row and √(2/8) = 0.5 otherwise, with
      // argument (2x + 1)sπ/16. For s = 1 and x = 0 it gives 0.5·cos(π/16).
      return (s == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * s * kPi / 16);
    case Kind::Walsh:
      // Walsh and Hadamard take their entries from the transform library's own tables, scaled by
      // 1/√8 like the DFT and DHT.
      return transform::Walsh_Table[s][x] / std::sqrt(8.0);
    case Kind::Hadamard:
      return transform::Hadamard_Table[s][x] / std::sqrt(8.0);
  }
  // Reached only for a value outside the switch's cases, after every listed kind has returned.
  return 0.0;
}

// The mean |coefficient| of each position over the whole blocks of in, directly.
std::array<double, kCoefficients> direct_means(picture::ConstMatrixView in, Kind kind) {
  std::array<double, kCoefficients> sum{};
  // Integer division counts only whole blocks: 29 × 21 gives 3 × 2. Cells from x = 24 or y = 16 on
  // are never read.
  const int across = in.width / 8, down = in.height / 8;
  for (int q = 0; q < across; ++q)
    for (int r = 0; r < down; ++r)
      for (int s = 0; s < 8; ++s)
        for (int t = 0; t < 8; ++t) {
          // Each coefficient is a plain 64-term double sum, with no separable passes. Its index 8s
          // + t puts s, the frequency along x, first.
          std::complex<double> c = 0.0;
          for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
              c += in(8 * q + x, 8 * r + y) * basis(kind, s, x) * basis(kind, t, y);
          // std::abs is the complex modulus, so a DFT position adds its magnitude and a real kind
          // adds its absolute value.
          sum[8 * s + t] += std::abs(c);
        }
  // Divides by the whole-block count, 6 in the test below.
  for (double& v : sum) v /= across * down;
  return sum;
}

// The margin is set to 255, far from the photo levels, so a mean that read it would drift well
// past the tolerance.
TEST(StudyComparison, MeanMagnitudesAreThoseOfTheClosedFormTransforms) {
  // 3 x 2 whole blocks and cells outside them, which no mean may read.
  const auto picture = picture_of(
      29, 21, [](int x, int y) { return x >= 24 || y >= 16 ? 255.0 : testing::photo_level(x, y); });
  const picture::ConstMatrixView in = picture.view();
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(transform::kind_info(kind).caption);
    const MeanMagnitudes m = mean_magnitudes(forward_blocks(in, kernels_of(kind)));
    EXPECT_EQ(m.kind, kind);
    EXPECT_EQ(m.blocks, 6);
    const auto expected = direct_means(in, kind);
    // The kernels' ten-digit angle constants leave errors of about 1e-10 of the DC term.
    const double tolerance = 1e-9 * expected[0];
    for (int p = 0; p < kCoefficients; ++p)
      EXPECT_NEAR(m.mean[p], expected[p], tolerance) << "position " << p;
  }
  // A picture 7 wide holds no whole block. Its mean is 0/0, so the test expects 0 blocks and a NaN
  // mean.
  const auto small = photo(7, 30);
  const MeanMagnitudes none = mean_magnitudes(forward_blocks(small.view(), kernels_of(Kind::Dct)));
  EXPECT_EQ(none.blocks, 0);
  EXPECT_TRUE(std::isnan(none.mean[0]));
}

TEST(StudyComparison, SharedLogScale) {
  // Positions past the given values stay 0, so every map also holds zeros. The "nothing above
  // zero" case shows that zeros and NaN leave the scale undefined.
  const auto map = [](std::vector<double> values) {
    MeanMagnitudes m;
    m.mean.fill(0.0);
    for (std::size_t i = 0; i < values.size(); ++i) m.mean[i] = values[i];
    return m;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<MeanMagnitudes> maps;
    bool defined;
    double low, high;
  };
  // In the second case the low end is held six decades under the top: 1000/1e6 = 1e-3, not 1e-13.
  // A single positive value gives low = high = 5.
  const Case kCases[] = {
      {"two maps", {map({100.0, 10.0}), map({1.0, 4.0})}, true, 1.0, 100.0},
      {"rounding noise held to six decades", {map({1000.0, 1e-13})}, true, 1e-3, 1000.0},
      {"one value", {map({5.0}), map({})}, true, 5.0, 5.0},
      {"nothing above zero", {map({}), map({nan})}, false, 0.0, 0.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const LogScale s = shared_log_scale(c.maps);
    EXPECT_EQ(s.defined(), c.defined);
    if (!c.defined) continue;
    EXPECT_DOUBLE_EQ(s.low, c.low);
    EXPECT_DOUBLE_EQ(s.high, c.high);
  }
  const LogScale s{1.0, 100.0};
  const struct {
    double v, at;
  } kPositions[] = {{10.0, 0.5}, {1.0, 0.0}, {0.0, 0.0}, {1e-9, 0.0}, {100.0, 1.0}, {1e4, 1.0}};
  for (const auto& p : kPositions) EXPECT_NEAR(log_position(s, p.v), p.at, 1e-15) << p.v;
  // A scale with low == high maps its own value to 0 and anything above it to 1.
  EXPECT_EQ(log_position(LogScale{5.0, 5.0}, 5.0), 0.0);
  EXPECT_EQ(log_position(LogScale{5.0, 5.0}, 6.0), 1.0);
}

// Fills only the fields nearest_rate is tested on; the rest keep RdPoint's defaults.
RdPoint point(Kind kind, Method method, double setting, double bpp,
              Quantiser quantiser = Quantiser::Uniform) {
  RdPoint p;
  p.kind = kind;
  p.method = method;
  p.quantiser = quantiser;
  p.setting = setting;
  p.rate.bits_per_pixel = bpp;
  return p;
}

TEST(StudyComparison, NearestRate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The DCT threshold point of setting 8 has a NaN rate, so it must never be chosen.
  const std::vector<RdPoint> points = {
      point(Kind::Dct, Method::Threshold, 1, 0.5),
      point(Kind::Dct, Method::Threshold, 2, 0.9),
      point(Kind::Dct, Method::Threshold, 4, 1.1),
      point(Kind::Dct, Method::Threshold, 8, nan),
      point(Kind::Dft, Method::Threshold, 1, 1.0),
      point(Kind::Dct, Method::Quantise, 16, 1.0),
      point(Kind::Dct, Method::Quantise, 50, 0.98, Quantiser::JpegTable),
  };
  struct Case {
    const char* name;
    Kind kind;
    Method method;
    double target;
    Quantiser quantiser;
    double setting;  // NaN: no point
  };
  // Traces: 1.06 is 0.04 from 1.1 and 0.16 from 0.9, so setting 4 wins. 0.95 is 0.05 from 0.9, so
  // setting 2 wins. 1.0 sits 0.1 from both, and the lower rate wins. 9.0 skips the NaN point and
  // takes 1.1.
  const Case kCases[] = {
      {"nearest above", Kind::Dct, Method::Threshold, 1.06, Quantiser::Uniform, 4},
      {"nearest below", Kind::Dct, Method::Threshold, 0.95, Quantiser::Uniform, 2},
      {"a tie goes to the lower rate", Kind::Dct, Method::Threshold, 1.0, Quantiser::Uniform, 2},
      {"far above: the finest defined", Kind::Dct, Method::Threshold, 9.0, Quantiser::Uniform, 4},
      {"other kinds' points are not taken", Kind::Dft, Method::Threshold, 0.0, Quantiser::Uniform,
       1},
      {"the uniform quantiser only", Kind::Dct, Method::Quantise, 0.98, Quantiser::Uniform, 16},
      {"the JPEG table only", Kind::Dct, Method::Quantise, 2.0, Quantiser::JpegTable, 50},
      {"no point of that method", Kind::Walsh, Method::Mask, 1.0, Quantiser::Uniform, nan},
  };
  for (const Case& c : kCases) {
    // An empty optional means no point matched the kind, method and quantiser.
    const auto got = nearest_rate(points, c.kind, c.method, c.target, c.quantiser);
    if (std::isnan(c.setting)) {
      EXPECT_FALSE(got) << c.name;
    } else {
      ASSERT_TRUE(got) << c.name;
      EXPECT_EQ(got->setting, c.setting) << c.name;
      EXPECT_EQ(got->kind, c.kind) << c.name;
    }
  }
}

// coding_of gives back the coding a family point was made with: coding the picture with it gives
// the point's own rate and distortion.
TEST(StudyComparison, CodingOfAFamilyPointCodesItAgain) {
  const auto picture = photo(48, 32);
  const picture::ConstMatrixView in = picture.view();
  RdOptions options;
  // Two kinds with one setting of each listed method. With the JPEG run's single quality, the
  // assertion below expects seven points in all.
  options.kinds = {Kind::Dft, Kind::Dct};
  options.zonal = {2};
  options.largest = {5};
  options.steps = {12};
  std::vector<RdPoint> points = rate_distortion(in, options);
  RdOptions jpeg;
  jpeg.kinds = {Kind::Dct};
  jpeg.methods = {Method::Quantise};
  jpeg.jpeg_for_dct = true;
  jpeg.qualities = {40};
  for (const RdPoint& p : rate_distortion(in, jpeg)) points.push_back(p);
  ASSERT_EQ(points.size(), 7u);
  for (const RdPoint& p : points) {
    SCOPED_TRACE(std::string(transform::kind_info(p.kind).caption) + " " +
                 std::string(method_key(p.method)) + " " + std::to_string(p.setting));
    const Kernels k = kernels_of(p.kind);
    // coding_of must rebuild the exact Coding, since rate and whole-block MSE are then compared to
    // within a few ULPs.
    const Coded coded = code_blocks(forward_blocks(in, k), k, coding_of(p));
    EXPECT_DOUBLE_EQ(rate_of(coded).bits_per_pixel, p.rate.bits_per_pixel);
    EXPECT_DOUBLE_EQ(whole_block_mse(in, coded.output.view()), p.distortion.mse);
  }
}

// Run's output of one kind at the top-left keep x keep through the pipeline's plain reference,
// the cells outside whole blocks those of outside.
picture::DynamicMatrix plain_run(picture::ConstMatrixView in, picture::ConstMatrixView outside,
                                 Kind kind, int keep) {
  picture::DynamicMatrix out(in.width, in.height);
  // Cells outside whole blocks are prefilled from outside, because the pipeline writes only whole
  // blocks and leaves the rest as they were.
  for (int x = 0; x < in.width; ++x)
    for (int y = 0; y < in.height; ++y) out.view()(x, y) = outside(x, y);
  transform::RealMatrix8 kernel{}, work{}, coefficient{};
  transform::ComplexMatrix8 forward{}, inverse{}, complex_work{}, complex_coefficient{};
  // Fills the real kernel and the complex forward and inverse kernels, which are passed on in that
  // order.
  transform::build_kernels(kind, kernel, forward, inverse);
  transform::Scratch scratch{work, coefficient, complex_work, complex_coefficient};
  // Everything but kind and keep stays at Settings' defaults; keep keeps the top-left keep × keep
  // coefficients.
  transform::Settings settings;
  settings.kind = kind;
  settings.keep = keep;
  transform::run_blocks_plain(in, out.view(), {kernel, forward, inverse}, settings, scratch);
  return out;
}

struct PlainFigures {
  double sum_error, psnr, snr, block_mse, block_psnr, uncoded_share;
};

// The window's figures by their formulas over every cell, and the whole-block ones over the
// cells of whole blocks.
PlainFigures plain_figures(picture::ConstMatrixView in, picture::ConstMatrixView out) {
  // Rounds down to whole blocks: 43 × 27 gives a coded area of 40 × 24.
  const int coded_w = in.width / 8 * 8, coded_h = in.height / 8 * 8;
  double total = 0.0, power = 0.0, squared = 0.0, block_squared = 0.0, uncoded_squared = 0.0;
  for (int x = 0; x < in.width; ++x)
    for (int y = 0; y < in.height; ++y) {
      const double d = in(x, y) - out(x, y);
      // total sums the input levels, not their squares, so sum_error is the squared error divided
      // by the summed input.
      total += in(x, y);
      power += out(x, y) * out(x, y);
      squared += d * d;
      (x < coded_w && y < coded_h ? block_squared : uncoded_squared) += d * d;
    }
  const double cells = double(in.width) * in.height, mse = squared / cells;
  const double block_mse = block_squared / (double(coded_w) * coded_h);
  // The window figures use 65535 and 65536 over the MSE of every cell. The whole-block PSNR uses
  // 255² over the MSE of whole-block cells only. uncoded_share is the margin's part of all squared
  // error.
  return {squared / total,
          10 * std::log10(65535.0 / mse),
          10 * std::log10(power / cells / 65536.0 / mse),
          block_mse,
          10 * std::log10(255.0 * 255.0 / block_mse),
          uncoded_squared / squared};
}

TEST(StudyComparison, RunFiguresAreTheWindowsAndTheWholeBlocks) {
  // 5 x 3 whole blocks; rows 24..26 and columns 40..42 are never coded.
  const auto picture = photo(43, 27);
  const picture::ConstMatrixView in = picture.view();
  // A zero output stands for a fresh matrix. stale holds (7x + y) mod 200, which the margin keeps,
  // so those cells count in the window figures.
  const auto zero = picture::DynamicMatrix(43, 27);
  const auto stale = picture_of(43, 27, [](int x, int y) { return double((x * 7 + y) % 200); });
  struct Case {
    const char* name;
    picture::ConstMatrixView outside;
    int keep;
  };
  const Case kCases[] = {
      {"fresh output, N=1", zero.view(), 1},
      {"fresh output, N=3", zero.view(), 3},
      {"fresh output, N=8", zero.view(), 8},
      {"output left by a larger picture, N=5", stale.view(), 5},
  };
  std::vector<BlockCoefficients> coefficients;
  for (const Kind kind : kKinds) coefficients.push_back(forward_blocks(in, kernels_of(kind)));
  // Indexing by the enum value assumes coefficients was filled in kKinds order, which is the order
  // the rows are checked in.
  const auto coefficients_of = [&](Kind kind) -> const BlockCoefficients& {
    return coefficients[static_cast<std::size_t>(kind)];
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<RunFigures> rows = run_figures(in, c.outside, c.keep, coefficients_of);
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Kind kind = kKinds[i];
      SCOPED_TRACE(transform::kind_info(kind).caption);
      EXPECT_EQ(rows[i].kind, kind);
      const auto run = plain_run(in, c.outside, kind, c.keep);
      const PlainFigures want = plain_figures(in, run.view());
      const Distortion& d = rows[i].distortion;
      // The window figures are optional; when they are absent, window_error is printed as the
      // reason.
      ASSERT_TRUE(d.window) << d.window_error;
      EXPECT_NEAR(d.window->sum_error, want.sum_error, 1e-12 * want.sum_error);
      EXPECT_NEAR(d.window->psnr, want.psnr, 1e-9);
      EXPECT_NEAR(d.window->snr, want.snr, 1e-9);
      // The tolerance is scaled by 1 + MSE, so an exact rebuild with MSE near 0 still has a usable
      // bound.
      EXPECT_NEAR(d.mse, want.block_mse, 1e-9 * (1.0 + want.block_mse));
      EXPECT_NEAR(d.psnr, want.block_psnr, 1e-9);
      EXPECT_NEAR(rows[i].uncoded_share, want.uncoded_share, 1e-12);
    }
  }
  // keep = 0 is refused with a SettingError rather than coding nothing.
  EXPECT_THROW(run_figures(in, zero.view(), 0, coefficients_of), SettingError);
}

// The cells outside whole blocks of a photo whose height is no multiple of 8 hold the window's
// PSNR down for every transform and every N: it never exceeds the PSNR of those cells' error
// alone, and keeping all 64 coefficients reaches it while the whole blocks are exact.
TEST(StudyComparison, UncodedRowsBoundTheWindowsPsnr) {
  const auto picture = photo(400, 300);
  const picture::ConstMatrixView in = picture.view();
  const auto output = picture::DynamicMatrix(400, 300);
  // 300 is not a multiple of 8, so 296 rows are coded and 4 rows × 400 = 1600 cells are left
  // outside whole blocks.
  const Uncoded u = uncoded_part(in, output.view());
  EXPECT_EQ(u.coded_width, 400);
  EXPECT_EQ(u.coded_height, 296);
  EXPECT_EQ(u.cells, 400 * 4);
  EXPECT_TRUE(u.output_zero);
  // With a zero output the margin's error is its own input, so squared is the sum of in² over
  // those cells.
  double squared = 0.0;
  for (int x = 0; x < 400; ++x)
    for (int y = 296; y < 300; ++y) squared += in(x, y) * in(x, y);
  EXPECT_NEAR(u.squared, squared, 1e-9 * squared);
  // The ceiling is the window PSNR when every coded cell is exact: 65535 over the margin's squared
  // error spread across all 120000 cells.
  EXPECT_NEAR(u.window_psnr_ceiling, 10 * std::log10(65535.0 / (squared / (400.0 * 300))), 1e-9);

  std::vector<BlockCoefficients> coefficients;
  for (const Kind kind : kKinds) coefficients.push_back(forward_blocks(in, kernels_of(kind)));
  const auto coefficients_of = [&](Kind kind) -> const BlockCoefficients& {
    return coefficients[static_cast<std::size_t>(kind)];
  };
  for (const int keep : {1, 4, 8}) {
    for (const RunFigures& row : run_figures(in, output.view(), keep, coefficients_of)) {
      SCOPED_TRACE(std::string(transform::kind_info(row.kind).caption) +
                   " N=" + std::to_string(keep));
      ASSERT_TRUE(row.distortion.window);
      EXPECT_LE(row.distortion.window->psnr, u.window_psnr_ceiling + 1e-9);
      // Keeping all 64 coefficients rebuilds the whole blocks exactly, so the margin is the only
      // error. The window PSNR meets the ceiling, the block PSNR passes kOffScaleDb and the
      // uncoded share is 1.
      if (keep == 8) {
        EXPECT_NEAR(row.distortion.window->psnr, u.window_psnr_ceiling, 1e-6);
        EXPECT_GT(row.distortion.psnr, kOffScaleDb);
        EXPECT_NEAR(row.uncoded_share, 1.0, 1e-9);
      }
    }
  }
  auto stale = picture::DynamicMatrix(400, 300);
  // (399, 296) lies in the uncoded rows, and one nonzero cell there is enough to clear
  // output_zero.
  stale.view()(399, 296) = 1.0;
  EXPECT_FALSE(uncoded_part(in, stale.view()).output_zero);
  // 16 × 24 is entirely whole blocks: no cell is uncoded, and the ceiling is infinite.
  const Uncoded whole = uncoded_part(photo(16, 24).view(), picture::DynamicMatrix(16, 24).view());
  EXPECT_EQ(whole.cells, 0);
  EXPECT_TRUE(std::isinf(whole.window_psnr_ceiling));
}

// The data files read back: every number is the figure itself, the header names the columns.
TEST(StudyComparison, DataFilesReadBack) {
  const auto picture = photo(43, 27);
  const picture::ConstMatrixView in = picture.view();
  std::vector<BlockCoefficients> coefficients;
  std::vector<MeanMagnitudes> maps;
  for (const Kind kind : kKinds) {
    coefficients.push_back(forward_blocks(in, kernels_of(kind)));
    maps.push_back(mean_magnitudes(coefficients.back()));
  }
  const auto rows = run_figures(in, picture::DynamicMatrix(43, 27).view(), 2,
                                [&](Kind kind) -> const BlockCoefficients& {
                                  return coefficients[static_cast<std::size_t>(kind)];
                                });
  // A bare comma split with no quoting. Each comma opens a new cell, so "a," reads as {"a", ""}
  // and a trailing empty column is kept.
  const auto lines_of = [](const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> cells(1);
      for (const char c : line) {
        if (c == ',')
          cells.emplace_back();
        else
          cells.back().push_back(c);
      }
      out.push_back(cells);
    }
    return out;
  };
  std::ostringstream means, figures;
  write_mean_csv(means, maps);
  write_run_figures_csv(figures, rows, 2);
  const auto m = lines_of(means.str());
  // One header line, then one line for each of the 5 kinds × 64 positions.
  ASSERT_EQ(m.size(), 1u + 5 * 64);
  EXPECT_EQ(m[0], (std::vector<std::string>{"transform", "s", "t", "mean_magnitude"}));
  // The DCT's [3][1] is row 1 + 2 * 64 + 8 * 3 + 1.
  const auto& dct = m[1 + 2 * 64 + 8 * 3 + 1];
  EXPECT_EQ(dct[0], transform::kind_info(Kind::Dct).key);
  EXPECT_EQ(dct[1], "3");
  EXPECT_EQ(dct[2], "1");
  // Exact equality after std::stod holds only if the number was written with enough digits to read
  // back unchanged.
  EXPECT_EQ(std::stod(dct[3]), maps[2].mean[8 * 3 + 1]);
  const auto f = lines_of(figures.str());
  // One header line plus one line per kind, each with nine columns.
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[0].size(), 9u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(f[i + 1].size(), 9u);
    // Column 1 holds the N passed to the writer, 2 here. The checks below read columns 3, 6 and 7
    // as window PSNR, block PSNR and uncoded share, and expect column 8 to be empty.
    EXPECT_EQ(f[i + 1][1], "2");
    EXPECT_EQ(std::stod(f[i + 1][3]), rows[i].distortion.window->psnr);
    EXPECT_EQ(std::stod(f[i + 1][6]), rows[i].distortion.psnr);
    EXPECT_EQ(std::stod(f[i + 1][7]), rows[i].uncoded_share);
    EXPECT_EQ(f[i + 1][8], "");
  }
}

}  // namespace
}  // namespace blocklab::study
