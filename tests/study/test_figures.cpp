// The figures against references: Parseval's sums for the orthonormal kernels, the DCT basis
// against the closed-form cosines, entropy of known histograms, the rate of pictures whose
// symbols are known, distortion over whole blocks, and compaction's end points.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "study/figures.h"
#include "study/pictures.h"
#include "tests/study/pictures_for_tests.h"

namespace blocklab::study {
namespace {

using testing::photo;
using testing::picture_of;

TEST(StudyFigures, EntropyOfKnownHistograms) {
  struct Case {
    const char* name;
    std::vector<long> histogram;
    double bits;
  };
  const Case kCases[] = {
      {"empty", {}, 0.0},
      {"one symbol", {37}, 0.0},
      {"two equal", {5, 5}, 1.0},
      {"four equal, empty bins between", {3, 0, 3, 3, 0, 3}, 2.0},
      {"one in four", {1, 3}, 2.0 - 0.75 * std::log2(3.0)},
      {"256 equal", std::vector<long>(256, 2), 8.0},
  };
  for (const auto& c : kCases) EXPECT_NEAR(entropy_bits(c.histogram), c.bits, 1e-12) << c.name;
}

// The coefficients hold each block's energy: sum |C|^2 = sum B^2, to the precision of the
// ten-digit angle constants.
TEST(StudyFigures, ParsevalsSums) {
  const auto picture = photo(64, 40);
  const picture::ConstMatrixView in = picture.view();
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(transform::kind_info(kind).caption);
    const BlockCoefficients c = forward_blocks(in, kernels_of(kind));
    for (int q = 0; q < c.across; ++q)
      for (int r = 0; r < c.down; ++r) {
        double samples = 0.0, coefficients = 0.0;
        for (int x = 0; x < kBlock; ++x)
          for (int y = 0; y < kBlock; ++y)
            samples += in(8 * q + x, 8 * r + y) * in(8 * q + x, 8 * r + y);
        const std::size_t at = (static_cast<std::size_t>(q) * c.down + r) * kCoefficients;
        for (int p = 0; p < kCoefficients; ++p) {
          coefficients += c.re[at + p] * c.re[at + p];
          if (c.complex()) coefficients += c.im[at + p] * c.im[at + p];
        }
        ASSERT_NEAR(coefficients / samples, 1.0, 1e-8) << "block " << q << ", " << r;
      }
  }
}

TEST(StudyFigures, BasisPicturesAgainstClosedForms) {
  struct Case {
    Kind kind;
    Part part;
    double (*value)(int s, int t, int x, int y);
    double tolerance;
  };
  static const auto dct = [](int s, int t, int x, int y) {
    const double pi = std::numbers::pi;
    const auto w = [](int k) { return k == 0 ? std::sqrt(0.125) : 0.5; };
    return w(s) * std::cos((2 * x + 1) * s * pi / 16) * w(t) * std::cos((2 * y + 1) * t * pi / 16);
  };
  const Case kCases[] = {
      {Kind::Dct, Part::Real, [](int s, int t, int x, int y) { return dct(s, t, x, y); }, 1e-9},
      {Kind::Walsh, Part::Real,
       [](int s, int t, int x, int y) {
         return transform::Walsh_Table[s][x] * transform::Walsh_Table[t][y] / 8.0;
       },
       1e-15},
      {Kind::Hadamard, Part::Real,
       [](int s, int t, int x, int y) {
         return transform::Hadamard_Table[s][x] * transform::Hadamard_Table[t][y] / 8.0;
       },
       1e-15},
      // The DFT's inverse of a unit coefficient: e^{2 pi i (s x + t y) / 8} / 8, its angles up to
      // 49 times the ten-digit constant's excess.
      {Kind::Dft, Part::Real,
       [](int s, int t, int x, int y) {
         return std::cos(std::numbers::pi * (s * x + t * y) / 4) / 8;
       },
       1e-8},
      {Kind::Dft, Part::Imaginary,
       [](int s, int t, int x, int y) {
         return std::sin(std::numbers::pi * (s * x + t * y) / 4) / 8;
       },
       1e-8},
      {Kind::Dct, Part::Imaginary, [](int, int, int, int) { return 0.0; }, 0.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(transform::kind_info(c.kind).caption) +
                 (c.part == Part::Real ? " real" : " imaginary"));
    const auto pictures = basis_pictures(kernels_of(c.kind), c.part);
    for (int s = 0; s < kBlock; ++s)
      for (int t = 0; t < kBlock; ++t)
        for (int x = 0; x < kBlock; ++x)
          for (int y = 0; y < kBlock; ++y)
            ASSERT_NEAR(pictures[kBlock * s + t][kBlock * x + y], c.value(s, t, x, y), c.tolerance)
                << s << t << x << y;
  }
}

TEST(StudyFigures, RateCountsEachPositionsSymbols) {
  Coding dc_only;
  dc_only.mask = transform::zonal_mask(1);
  // Blocks of two levels in equal numbers: the DC symbol carries one bit, nothing else any.
  const auto halves = picture_of(32, 16, [](int x, int) { return x < 16 ? 0.0 : 100.0; });
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(transform::kind_info(kind).caption);
    const Kernels k = kernels_of(kind);
    const Rate rate = rate_of(code_blocks(forward_blocks(halves.view(), k), k, dc_only));
    EXPECT_DOUBLE_EQ(rate.position_bits[0], 1.0);
    EXPECT_DOUBLE_EQ(rate.bits_per_pixel, 1.0 / 64);
    EXPECT_DOUBLE_EQ(rate.nonzero_per_block, 0.5);  // the black blocks' DC is zero
  }
  // A real block's DFT repeats each coefficient at its conjugate partner, which counts nothing.
  const Kernels dft = kernels_of(Kind::Dft);
  Coding fine;
  fine.method = Method::Quantise;
  fine.step = 1.0;
  const Rate rate = rate_of(code_blocks(forward_blocks(photo(96, 64).view(), dft), dft, fine));
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t) {
      const int partner = kBlock * ((8 - s) % 8) + (8 - t) % 8;
      if (partner < kBlock * s + t)
        EXPECT_EQ(rate.position_bits[kBlock * s + t], 0.0) << s << t;
      else
        EXPECT_GT(rate.position_bits[kBlock * s + t], 0.0) << s << t;
    }
}

// The family's rates of mask and threshold codings, kept up to date from setting to setting,
// against rate_of of each coding on its own: settings that grow, shrink, repeat and switch between
// mask and threshold, on pictures with flat blocks and with noise, real kinds and the DFT.
TEST(StudyFigures, KeptRatesAreRateOfBitForBit) {
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  const auto mask_of = [](int n) {
    Coding c;
    c.method = Method::Mask;
    c.mask = transform::zonal_mask(n);
    return c;
  };
  const auto largest = [](int k) {
    Coding c;
    c.method = Method::Threshold;
    c.largest = k;
    return c;
  };
  Coding triangle = mask_of(1), scattered = mask_of(1);
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t) {
      triangle.mask[s][t] = s + t < 5;
      scattered.mask[s][t] = (s * 3 + t * 5) % 8 < 3;
    }
  const std::vector<Coding> settings = {
      mask_of(1), mask_of(2), mask_of(5), mask_of(8),  mask_of(3),  triangle,
      mask_of(8), scattered,  largest(1), largest(2),  largest(20), largest(64),
      largest(7), largest(7), mask_of(4), largest(33), mask_of(1)};
  // Large enough (over 250 blocks) that even the DC's symbols count densely.
  const auto flat_and_noise = picture_of(
      140, 131, [](int x, int y) { return x < 64 ? 128.0 : testing::photo_level(x, y); });
  const auto noise = photo(137, 133);
  for (const auto* picture : {&flat_and_noise, &noise}) {
    for (const Kind kind : kKinds) {
      SCOPED_TRACE(transform::kind_info(kind).caption);
      const Kernels k = kernels_of(kind);
      const auto c = forward_blocks(picture->view(), k);
      const auto ranks = magnitude_ranks(c);
      const auto symbols = coefficient_symbols(c);
      detail::KeptRate kept(c, symbols);
      ASSERT_TRUE(kept.usable());
      for (std::size_t i = 0; i < settings.size(); ++i) {
        const Coded coded = code_blocks(c, k, settings[i], ranks);
        if (settings[i].method == Method::Mask)
          kept.keep_mask(settings[i].mask);
        else
          kept.keep_largest(ranks, settings[i].largest);
        const Rate expected = rate_of(coded), rate = kept.rate(coded.nonzero);
        for (int p = 0; p < kCoefficients; ++p)
          ASSERT_EQ(bits(rate.position_bits[p]), bits(expected.position_bits[p]))
              << "setting " << i << ", position " << p;
        EXPECT_EQ(bits(rate.bits_per_pixel), bits(expected.bits_per_pixel)) << i;
        EXPECT_EQ(bits(rate.nonzero_per_block), bits(expected.nonzero_per_block)) << i;
      }
    }
  }
  // Symbols spread too wide to count densely: the family uses rate_of instead.
  const auto wide = picture_of(16, 8, [](int x, int y) { return (x + y) % 2 ? 1e12 : -1e12; });
  const Kernels dct = kernels_of(Kind::Dct);
  const auto c = forward_blocks(wide.view(), dct);
  EXPECT_FALSE(detail::KeptRate(c, coefficient_symbols(c)).usable());
}

TEST(StudyFigures, DistortionCountsWholeBlocksOnly) {
  // 100 everywhere on a 20 x 12 picture: one 16 x 8 block is coded; the margin's 112 cells are
  // 0.0 in the output and count in the window's figures only.
  const auto flat = picture_of(20, 12, [](int, int) { return 100.0; });
  picture::DynamicMatrix out(20, 12);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 8; ++y) out.view()(x, y) = 110.0;
  const Distortion d = distortion_of(flat.view(), out.view());
  EXPECT_EQ(d.cells, 128);
  EXPECT_DOUBLE_EQ(d.mse, 100.0);
  EXPECT_NEAR(d.psnr, 28.1308036, 1e-6);
  ASSERT_TRUE(d.window.has_value());
  const double window_mse = (128 * 100.0 + 112 * 10000.0) / 240;
  EXPECT_NEAR(d.window->psnr, 10 * std::log10(65535 / window_mse), 1e-9);
  // Equal pictures: the whole-block PSNR is infinite and the window stops with its error.
  const Distortion same = distortion_of(flat.view(), flat.view());
  EXPECT_EQ(same.mse, 0.0);
  EXPECT_TRUE(std::isinf(same.psnr));
  EXPECT_FALSE(same.window.has_value());
  EXPECT_EQ(same.window_error, analysis::text::kDivisionByZero);
  // No whole block: nothing is measured.
  const auto thin = picture_of(7, 30, [](int, int) { return 1.0; });
  EXPECT_TRUE(std::isnan(distortion_of(thin.view(), thin.view()).mse));
}

TEST(StudyFigures, CompactionEndsAtTheWholeEnergy) {
  const auto picture = photo(80, 48);
  const auto flat = picture_of(16, 16, [](int, int) { return 77.0; });
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(transform::kind_info(kind).caption);
    const Kernels k = kernels_of(kind);
    const Compaction c = compaction_of(forward_blocks(picture.view(), k));
    EXPECT_EQ(c.blocks, 60);
    EXPECT_NEAR(c.zonal[7], 1.0, 1e-12);
    EXPECT_NEAR(c.largest[63], 1.0, 1e-12);
    for (int n = 1; n < kBlock; ++n) EXPECT_LE(c.zonal[n - 1], c.zonal[n]);
    for (int n = 1; n <= kBlock; ++n) EXPECT_GE(c.largest[n * n - 1] + 1e-15, c.zonal[n - 1]);
    // A flat picture's energy is all in the DC coefficient.
    EXPECT_NEAR(compaction_of(forward_blocks(flat.view(), k)).zonal[0], 1.0, 1e-9);
  }
}

}  // namespace
}  // namespace blocklab::study
