// Coding by mask, threshold and quantiser: every coding rebuilds from exactly the symbols it
// sends, Run's unrounded rebuild is the pipeline's bit for bit, the threshold keeps the largest
// coefficients with ties in zig-zag order (a DFT's conjugate pairs together), the quantiser
// rebuilds from multiples of its steps, and the JPEG table is Annex K's.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "study/coding.h"
#include "tests/study/pictures_for_tests.h"
#include "tests/transform/masks_for_tests.h"

namespace blocklab::study {
namespace {

using testing::photo;
using transform::testing::mask_where;

std::string first_difference(picture::ConstMatrixView a, picture::ConstMatrixView b) {
  for (int x = 0; x < a.width; ++x)
    for (int y = 0; y < a.height; ++y)
      if (std::bit_cast<std::uint64_t>(a(x, y)) != std::bit_cast<std::uint64_t>(b(x, y)))
        return std::to_string(x) + ", " + std::to_string(y);
  return "";
}

// Run's output for the mask: the plain pipeline into a fresh output matrix.
picture::DynamicMatrix run_output(picture::ConstMatrixView in, const Kernels& k,
                                  const KeepMask& mask) {
  picture::DynamicMatrix out(in.width, in.height);
  transform::RealMatrix8 work{}, coefficients{};
  transform::ComplexMatrix8 complex_work{}, complex_coefficients{};
  transform::Scratch scratch{work, coefficients, complex_work, complex_coefficients};
  transform::Settings settings{k.kind, transform::Mode::Roundtrip, 8, false, mask};
  transform::run_blocks_plain(in, out.view(), k.refs(), settings, scratch);
  return out;
}

struct MaskCase {
  const char* name;
  KeepMask mask;
};
const MaskCase kMasks[] = {
    {"N=1", transform::zonal_mask(1)},
    {"N=2", transform::zonal_mask(2)},
    {"N=3", transform::zonal_mask(3)},
    {"N=4", transform::zonal_mask(4)},
    {"N=5", transform::zonal_mask(5)},
    {"N=6", transform::zonal_mask(6)},
    {"N=7", transform::zonal_mask(7)},
    {"N=8", transform::zonal_mask(8)},
    {"nothing", KeepMask{}},
    {"triangle", mask_where([](int s, int t) { return s + t < 4; })},
    {"diagonal", mask_where([](int s, int t) { return s == t; })},
    {"first row only", mask_where([](int s, int) { return s == 0; })},
    {"high frequencies", mask_where([](int s, int t) { return s >= 5 || t == 7; })},
    {"checkerboard", mask_where([](int s, int t) { return (s + t) % 2 == 0; })},
};

TEST(StudyCoding, RunRebuildIsRunsOutputBitForBit) {
  const auto picture = photo(100, 60);  // 12 x 7 blocks and a margin that is not coded
  for (const Kind kind : kKinds) {
    const Kernels k = kernels_of(kind);
    const BlockCoefficients c = forward_blocks(picture.view(), k);
    for (const auto& m : kMasks) {
      SCOPED_TRACE(std::string(transform::kind_info(kind).name) + " " + m.name);
      EXPECT_EQ(first_difference(run_rebuild(c, k, m.mask).view(),
                                 run_output(picture.view(), k, m.mask).view()),
                "");
    }
  }
}

// What a decoder holds for coefficient i of a coding: its sent symbols times the step, or the
// conjugate of its DFT partner's when that partner is kept and earlier, or 0.
struct Expected {
  double re, im;
};
Expected decoded(const Coded& coded, const std::vector<bool>& kept, std::size_t i, double step) {
  const bool complex = coded.kept.complex();
  const int p = static_cast<int>(i % kCoefficients);
  const std::size_t block = i - p;
  const int partner = conjugate_partner(p);
  if (complex && partner < p && kept[i] && kept[block + partner])
    return {coded.kept.re[block + partner], -coded.kept.im[block + partner]};
  if (!kept[i]) return {0.0, 0.0};
  if (!complex) return {coded.symbols[i] * step, 0.0};
  return {coded.symbols[2 * i] * step, coded.symbols[2 * i + 1] * step};
}

// Every coding rebuilds from what it sends: the symbols its rate counts, and nothing more. Each
// kept coefficient is its rounded value (so a mask of everything is the quantiser of step 1), a
// DFT position whose partner is sent sends nothing, and the rebuild is the inverse of those
// values.
TEST(StudyCoding, EveryCodingRebuildsFromTheSymbolsItSends) {
  const auto picture = photo(64, 40);
  for (const Kind kind : kKinds) {
    const Kernels k = kernels_of(kind);
    const BlockCoefficients c = forward_blocks(picture.view(), k);
    std::vector<std::pair<std::string, Coding>> codings;
    for (const auto& m : kMasks) {
      Coding mask;
      mask.mask = m.mask;
      codings.emplace_back(m.name, mask);
    }
    for (const int n : {1, 2, 7, 30, 64}) {
      Coding largest;
      largest.method = Method::Threshold;
      largest.largest = n;
      codings.emplace_back("K=" + std::to_string(n), largest);
    }
    Coding step1;
    step1.method = Method::Quantise;
    step1.step = 1.0;
    codings.emplace_back("step 1", step1);
    const auto ranks = magnitude_ranks(c);
    for (const auto& [name, coding] : codings) {
      SCOPED_TRACE(std::string(transform::kind_info(kind).name) + " " + name);
      const Coded coded = code_blocks(c, k, coding);
      std::vector<bool> kept(c.re.size());
      for (std::size_t i = 0; i < kept.size(); ++i) {
        const int p = static_cast<int>(i % kCoefficients);
        kept[i] = coding.method == Method::Quantise ? true
                  : coding.method == Method::Mask   ? coding.mask[p / kBlock][p % kBlock]
                                                    : ranks[i] < coding.largest;
      }
      for (std::size_t i = 0; i < c.re.size(); ++i) {
        const Expected e = decoded(coded, kept, i, 1.0);
        ASSERT_EQ(coded.kept.re[i], e.re) << i;
        if (c.complex()) {
          ASSERT_EQ(coded.kept.im[i], e.im) << i;
        }
        // A sent symbol is the coefficient rounded, halves away from zero.
        const int p = static_cast<int>(i % kCoefficients), partner = conjugate_partner(p);
        const bool derived = c.complex() && partner < p && kept[i - p + partner];
        if (kept[i] && !derived) {
          ASSERT_EQ(coded.kept.re[i], std::round(c.re[i])) << i;
        }
      }
      for (int b = 0; b < c.blocks(); ++b) {
        const int per = c.complex() ? 2 : 1;
        int nonzero = 0;
        for (int j = 0; j < per * kCoefficients; ++j)
          nonzero += coded.symbols[static_cast<std::size_t>(b) * per * kCoefficients + j] != 0;
        ASSERT_EQ(coded.nonzero[b], nonzero) << "block " << b;
      }
      Coding all;
      all.mask = transform::zonal_mask(8);
      if (name == "step 1") {
        EXPECT_EQ(first_difference(coded.output.view(), code_blocks(c, k, all).output.view()), "");
      }
    }
  }
}

TEST(StudyCoding, ThresholdKeepsTheLargestCoefficients) {
  const auto picture = photo(64, 48);
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(transform::kind_info(kind).name);
    const Kernels k = kernels_of(kind);
    const BlockCoefficients c = forward_blocks(picture.view(), k);
    Coding all;
    all.mask = transform::zonal_mask(8);
    Coding largest;
    largest.method = Method::Threshold;
    largest.largest = 64;
    EXPECT_EQ(first_difference(code_blocks(c, k, largest).output.view(),
                               code_blocks(c, k, all).output.view()),
              "");
    const auto ranks = magnitude_ranks(c);
    for (const int n : {1, 2, 5, 20}) {
      largest.largest = n;
      const Coded coded = code_blocks(c, k, largest);
      for (int b = 0; b < c.blocks(); ++b) {
        ASSERT_LE(coded.nonzero[b], n);
        // Every kept magnitude is at least every dropped one (a DFT pair's by its earlier member);
        // a block keeps K, or K - 1 where the next is a DFT pair that does not fit; a DFT keeps a
        // pair or drops it whole.
        const std::size_t at = static_cast<std::size_t>(b) * kCoefficients;
        const auto magnitude = [&](int p) {
          if (c.complex()) p = std::min(p, conjugate_partner(p));
          return std::hypot(c.re[at + p], c.complex() ? c.im[at + p] : 0.0);
        };
        double smallest_kept = 1e300, largest_dropped = 0.0;
        int count = 0;
        for (int p = 0; p < kCoefficients; ++p) {
          const bool kept = ranks[at + p] < n;
          count += kept;
          if (c.complex()) {
            ASSERT_EQ(kept, ranks[at + conjugate_partner(p)] < n) << p;
          }
          if (kept)
            smallest_kept = std::min(smallest_kept, magnitude(p));
          else
            largest_dropped = std::max(largest_dropped, magnitude(p));
        }
        ASSERT_GE(smallest_kept, largest_dropped) << "block " << b << " K=" << n;
        ASSERT_LE(count, n);
        ASSERT_GE(count, c.complex() ? n - 1 : n);
      }
    }
  }
}

TEST(StudyCoding, ThresholdTiesGoInZigZagOrder) {
  // Equal magnitudes everywhere: the ranks are the zig-zag order itself.
  BlockCoefficients c;
  c.kind = Kind::Dct;
  c.extent = {8, 8};
  c.across = c.down = 1;
  c.re.assign(kCoefficients, 3.0);
  for (int p = 0; p < kCoefficients; p += 2) c.re[p] = -3.0;
  const auto ranks = magnitude_ranks(c);
  for (int i = 0; i < kCoefficients; ++i) EXPECT_EQ(ranks[zig_zag()[i]], i);
  // One larger coefficient goes first; the others keep their zig-zag order.
  c.re[kBlock * 2 + 5] = 10.0;
  EXPECT_EQ(magnitude_ranks(c)[kBlock * 2 + 5], 0);
  EXPECT_EQ(magnitude_ranks(c)[0], 1);
}

// The ranks by the rule as written: a stable sort of the zig-zag order by magnitude, larger first.
// A DFT sorts units instead, in the zig-zag order of their first member, each a position that is
// its own partner or a pair with the magnitude of its earlier member; each member's rank is the
// count of positions up to and including its unit, less one.
std::vector<std::uint8_t> ranks_by_the_rule(const BlockCoefficients& c) {
  std::vector<std::uint8_t> ranks(c.re.size());
  for (int b = 0; b < c.blocks(); ++b) {
    const std::size_t at = static_cast<std::size_t>(b) * kCoefficients;
    const auto magnitude = [&](int p) {
      if (c.complex()) p = std::min(p, conjugate_partner(p));
      const double im = c.complex() ? c.im[at + p] : 0.0;
      return c.re[at + p] * c.re[at + p] + im * im;
    };
    std::vector<int> order;  // a unit by its first member in zig-zag order
    for (const int p : zig_zag())
      if (!c.complex() ||
          std::find(order.begin(), order.end(), conjugate_partner(p)) == order.end())
        order.push_back(p);
    std::stable_sort(order.begin(), order.end(),
                     [&](int p, int q) { return magnitude(p) > magnitude(q); });
    int count = 0;
    for (const int p : order) {
      const int partner = c.complex() ? conjugate_partner(p) : p;
      count += partner == p ? 1 : 2;
      ranks[at + p] = ranks[at + partner] = static_cast<std::uint8_t>(count - 1);
    }
  }
  return ranks;
}

TEST(StudyCoding, MagnitudeRanksFollowTheRule) {
  // Blocks of one picture's kinds, and made-up blocks: magnitudes that differ only in their last
  // bits (which the ranking's keys leave out), zeros, the largest doubles and infinities.
  std::vector<std::pair<std::string, BlockCoefficients>> cases;
  for (const Kind kind : kKinds)
    cases.emplace_back(transform::kind_info(kind).key,
                       forward_blocks(photo(48, 40).view(), kernels_of(kind)));
  const auto made_up = [&](const std::string& name, bool complex, auto value) {
    BlockCoefficients c;
    c.kind = complex ? Kind::Dft : Kind::Dct;
    c.extent = {8 * 6, 8};
    c.across = 6;
    c.down = 1;
    c.re.resize(c.blocks() * kCoefficients);
    if (complex) c.im.resize(c.re.size());
    for (std::size_t i = 0; i < c.re.size(); ++i) {
      c.re[i] = value(static_cast<int>(i), 0);
      if (complex) c.im[i] = value(static_cast<int>(i), 1);
    }
    cases.emplace_back(name, c);
  };
  const auto near = [](double v, int steps) {
    for (int i = 0; i < steps; ++i) v = std::nextafter(v, 1e300);
    return v;
  };
  made_up("last bits", false, [&](int i, int) { return near(1000.0, (i * 37) % 200); });
  made_up("last bits, signs", false,
          [&](int i, int) { return (i % 3 ? -1.0 : 1.0) * near(1.0 + (i % 5), (i * 11) % 70); });
  made_up("last bits, complex", true, [&](int i, int part) { return near(3.0 + part, i % 97); });
  made_up("zeros and tiny", false, [](int i, int) {
    return i % 4 == 0 ? 0.0 : i % 4 == 1 ? -0.0 : 1e-160 * (i % 3);
  });
  made_up("largest", false, [](int i, int) { return i % 3 ? 1.3e154 : -1.3e154 * (i % 2); });
  made_up("infinite", true, [](int i, int part) {
    return i % 9 == 0 ? INFINITY : i % 7 == 0 ? -INFINITY : (i % 5) + part;
  });
  for (const auto& [name, c] : cases) {
    const auto expected = ranks_by_the_rule(c);
    const auto ranks = magnitude_ranks(c);
    ASSERT_EQ(ranks.size(), expected.size()) << name;
    for (std::size_t i = 0; i < ranks.size(); ++i)
      ASSERT_EQ(ranks[i], expected[i]) << name << ", coefficient " << i;
  }
}

TEST(StudyCoding, ZigZagOrder) {
  // JPEG's order over (row, column) with the row the vertical frequency, as 8 s + t with s along x.
  const int kFirst[] = {0, 8, 1, 2, 9, 16, 24, 17, 10, 3, 4, 11};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(zig_zag()[i], kFirst[i]) << i;
  EXPECT_EQ(zig_zag()[63], 63);
  auto sorted = zig_zag();
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < kCoefficients; ++i) EXPECT_EQ(sorted[i], i);
}

TEST(StudyCoding, JpegTable) {
  // ITU-T T.81 Annex K, Table K.1, rows of vertical frequency.
  constexpr int kAnnexK[kCoefficients] = {
      16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  const auto q50 = jpeg_luminance_table(50);
  for (int i = 0; i < kCoefficients; ++i) EXPECT_EQ(q50[i], kAnnexK[i]) << i;
  struct Scaled {
    int quality, index, entry;
  };
  constexpr Scaled kScaled[] = {
      {100, 0, 1}, {100, 63, 1}, {90, 0, 3},    {90, 45, 21},  // 200 - 2q percent
      {75, 0, 8},  {10, 0, 80},  {10, 63, 255}, {1, 2, 255},   // 5000 / q percent, at most 255
      {25, 2, 20}, {0, 0, 255},  {101, 0, 1},                  // qualities outside 1..100 clamp
  };
  for (const auto& s : kScaled)
    EXPECT_EQ(jpeg_luminance_table(s.quality)[s.index], s.entry) << "q=" << s.quality;
  // The DCT coefficient [s][t] (s along x, the horizontal frequency) takes the table's [t][s].
  Coding coding;
  coding.method = Method::Quantise;
  coding.quantiser = Quantiser::JpegTable;
  coding.quality = 50;
  const auto steps = quantiser_steps(coding);
  EXPECT_EQ(steps[kBlock * 1 + 0], 11.0);
  EXPECT_EQ(steps[kBlock * 0 + 1], 12.0);
}

TEST(StudyCoding, QuantiserRebuildsFromMultiplesOfItsSteps) {
  const auto picture = photo(48, 40);
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(transform::kind_info(kind).name);
    const Kernels k = kernels_of(kind);
    const BlockCoefficients c = forward_blocks(picture.view(), k);
    Coding coding;
    coding.method = Method::Quantise;
    coding.step = 12.5;
    const Coded coded = code_blocks(c, k, coding);
    const std::vector<bool> every(c.re.size(), true);
    for (std::size_t i = 0; i < c.re.size(); ++i) {
      const Expected e = decoded(coded, every, i, 12.5);
      ASSERT_EQ(coded.kept.re[i], e.re);
      if (c.complex()) {
        ASSERT_EQ(coded.kept.im[i], e.im);
      }
      ASSERT_LE(std::fabs(coded.kept.re[i] - c.re[i]), 6.25 + 1e-9);
    }
    coding.step = 1e-9;  // so fine that the rebuild is the input
    const Coded fine = code_blocks(c, k, coding);
    for (int x = 0; x < 48; ++x)
      for (int y = 0; y < 40; ++y)
        ASSERT_NEAR(fine.output.view()(x, y), picture.view()(x, y), 1e-5);
  }
}

TEST(StudyCoding, SettingsOutOfRangeAreRefused) {
  const auto picture = photo(16, 16);
  struct Case {
    const char* name;
    Kind kind;
    Coding coding;
    std::string_view text;
  };
  const auto with = [](Method m, auto change) {
    Coding c;
    c.method = m;
    change(c);
    return c;
  };
  const Case kCases[] = {
      {"K = 0", Kind::Dct, with(Method::Threshold, [](Coding& c) { c.largest = 0; }),
       text::kLargestRange},
      {"K = 65", Kind::Dct, with(Method::Threshold, [](Coding& c) { c.largest = 65; }),
       text::kLargestRange},
      {"step 0", Kind::Dct, with(Method::Quantise, [](Coding& c) { c.step = 0.0; }),
       text::kStepRange},
      {"step NaN", Kind::Dct, with(Method::Quantise, [](Coding& c) { c.step = NAN; }),
       text::kStepRange},
      {"quality 0", Kind::Dct,
       with(Method::Quantise,
            [](Coding& c) {
              c.quantiser = Quantiser::JpegTable;
              c.quality = 0;
            }),
       text::kQualityRange},
      {"JPEG table on the DHT", Kind::Dht,
       with(Method::Quantise, [](Coding& c) { c.quantiser = Quantiser::JpegTable; }),
       text::kJpegDctOnly},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Kernels k = kernels_of(c.kind);
    try {
      code_blocks(forward_blocks(picture.view(), k), k, c.coding);
      ADD_FAILURE() << "not refused";
    } catch (const SettingError& e) {
      EXPECT_EQ(e.what(), std::string(c.text));
      EXPECT_FALSE(e.detail().empty());
    }
  }
}

}  // namespace
}  // namespace blocklab::study
