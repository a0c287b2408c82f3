// Kernel builds and the Proof listing: the ten-digit angle constants leave traces that a
// full-precision build would not, and those traces are what the listing shows.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "analysis/real_text.h"
#include "transform/kernels.h"

namespace blocklab::transform {
namespace {

// Full-precision 1/sqrt 8, so each EXPECT_DOUBLE_EQ against it allows only four ulps of difference
// from the built entries.
const double kInvRoot8 = 1.0 / std::sqrt(8.0);

struct Built {
  RealMatrix8 kernel{};
  ComplexMatrix8 forward{}, inverse{};
};

Built build(Kind kind) {
  Built b;
  build_kernels(kind, b.kernel, b.forward, b.inverse);
  return b;
}

// Counts adjacent pairs whose signs differ, with zero counted as not positive; e.g.
// {1,1,-1,-1,1,1,-1,-1} gives 3.
int sign_changes(const std::array<double, 8>& row) {
  int n = 0;
  for (int t = 1; t < 8; ++t) n += (row[t] > 0) != (row[t - 1] > 0);
  return n;
}

TEST(Tables, WalshIsSequencyOrderedHadamard) {
  // Row k of Walsh_Table must equal the Hadamard row at kGrayReversed[k] and change sign exactly k
  // times, which puts the Walsh rows in order of sign changes.
  constexpr int kGrayReversed[8] = {0, 4, 6, 2, 3, 7, 5, 1};
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(sign_changes(Walsh_Table[k]), k);
    EXPECT_EQ(Walsh_Table[k], Hadamard_Table[kGrayReversed[k]]);
    // Each Hadamard entry is +1 when k & c has an even number of set bits; e.g. k = 3, c = 5 gives
    // 1, one bit, so -1.
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(Hadamard_Table[k][c], std::popcount(unsigned(k & c)) % 2 == 0 ? 1.0 : -1.0);
  }
}

TEST(Kernels, DftWritesOnlyTheComplexPairAndZeroesTheRealKernel) {
  Built b;
  // The 7s show that the DFT build overwrites the real kernel with zeros instead of leaving it as
  // it was.
  for (auto& row : b.kernel) row.fill(7.0);
  build_kernels(Kind::Dft, b.kernel, b.forward, b.inverse);
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      EXPECT_EQ(b.kernel[s][t], 0.0);
      // Row 0 and column 0 are (1/sqrt 8, 0); the inverse is the conjugate; both symmetric.
      if (s == 0 || t == 0) {
        EXPECT_DOUBLE_EQ(b.forward[s][t].re, kInvRoot8);
        EXPECT_EQ(b.forward[s][t].im, 0.0);
      }
      EXPECT_EQ(b.inverse[s][t].re, b.forward[s][t].re);
      EXPECT_EQ(b.inverse[s][t].im, -b.forward[s][t].im);
      EXPECT_EQ(b.forward[s][t], b.forward[t][s]);
    }
  // theta is 3.141592654 there, not pi, so the imaginary part is not zero.
  EXPECT_NEAR(b.forward[2][2].re, -0.353553390593274, 1e-15);
  // The tolerance leaves only 1.44e-10 to 1.46e-10, so an imaginary part near zero fails here.
  EXPECT_NEAR(b.forward[2][2].im, 1.45e-10, 0.01e-10);
}

TEST(Kernels, RealBuildsLeaveTheComplexPairAlone) {
  Built b;
  build_kernels(Kind::Dft, b.kernel, b.forward, b.inverse);
  // Copies of the DFT pair; each real build that follows must leave both matrices equal to them.
  const auto forward = b.forward;
  const auto inverse = b.inverse;
  for (Kind k : {Kind::Dht, Kind::Dct, Kind::Walsh, Kind::Hadamard}) {
    build_kernels(k, b.kernel, b.forward, b.inverse);
    EXPECT_EQ(b.forward, forward);
    EXPECT_EQ(b.inverse, inverse);
  }
  const Built fresh = build(Kind::Dct);
  EXPECT_EQ(fresh.forward, ComplexMatrix8{});
}

TEST(Kernels, WorkedValues) {
  const Built dht = build(Kind::Dht);
  const Built dct = build(Kind::Dct);
  for (int i = 0; i < 8; ++i) {
    // Row 0 of both kernels and column 0 of the DHT are flat at 1/sqrt 8; the DCT's column 0 is
    // not, as [1][0] below shows.
    EXPECT_DOUBLE_EQ(dht.kernel[0][i], kInvRoot8);
    EXPECT_DOUBLE_EQ(dht.kernel[i][0], kInvRoot8);
    EXPECT_DOUBLE_EQ(dct.kernel[0][i], kInvRoot8);
  }
  // real_text prints the DHT's [1][1] as 0.5, while [1][3] holds a residue of about -1.54e-10
  // rather than zero.
  EXPECT_EQ(analysis::real_text(dht.kernel[1][1]), "0.5");
  EXPECT_NEAR(dht.kernel[1][3], -1.54e-10, 0.01e-10);
  EXPECT_EQ(analysis::real_text(dct.kernel[1][0]), "0.490392640199114");
  for (Kind k : {Kind::Walsh, Kind::Hadamard}) {
    const Built b = build(k);
    const RealMatrix8& table = k == Kind::Walsh ? Walsh_Table : Hadamard_Table;
    for (int s = 0; s < 8; ++s)
      for (int t = 0; t < 8; ++t) EXPECT_DOUBLE_EQ(b.kernel[s][t], table[s][t] * kInvRoot8);
  }
}

double listed(const std::vector<std::string>& lines, int s, int t) {
  return std::stod(lines.at(1 + 8 * s + t));
}

TEST(Proof, ListingShape) {
  for (Kind k : {Kind::Dft, Kind::Dht, Kind::Dct, Kind::Walsh, Kind::Hadamard}) {
    SCOPED_TRACE(static_cast<int>(k));
    const auto lines = proof_lines(build(k).kernel);
    ASSERT_EQ(lines.size(), 65u);
    EXPECT_EQ(lines[0], "Proof");
    for (int s = 0; s < 8; ++s)
      for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(lines[1 + 8 * s + t], lines[1 + 8 * t + s]);  // exactly symmetric
        if (k == Kind::Dft) {
          // The DFT build zeroes the real kernel, so each listed entry is the text 0.
          EXPECT_EQ(lines[1 + 8 * s + t], "0");
        } else if (k == Kind::Walsh || k == Kind::Hadamard) {
          if (s == t) {
            EXPECT_EQ(lines[1 + 9 * s], "1");
          } else {
            EXPECT_LT(std::fabs(listed(lines, s, t)), 1e-16);
          }
        }
      }
  }
}

TEST(Proof, TenDigitConstantsShowInDct) {
  const auto lines = proof_lines(build(Kind::Dct).kernel);
  EXPECT_EQ(lines[1], "1");
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      const double p = listed(lines, s, t);
      if (s == t) {
        EXPECT_GE(p, 1.0);
        EXPECT_LE(p, 1.0 + 1e-9);
      } else {
        EXPECT_GE(std::fabs(p), 1.7e-10) << s << "," << t;
        EXPECT_LE(std::fabs(p), 7.5e-10) << s << "," << t;
      }
    }
  // 1 + 9.4e-10 sits inside the diagonal's 1e-9 bound, and -7.31e-10 inside the off-diagonal
  // 7.5e-10 bound.
  EXPECT_NEAR(listed(lines, 7, 7) - 1.0, 9.4e-10, 0.1e-10);
  EXPECT_NEAR(listed(lines, 6, 7), -7.31e-10, 0.01e-10);
}

TEST(Proof, TenDigitConstantsShowInDht) {
  const auto lines = proof_lines(build(Kind::Dht).kernel);
  EXPECT_EQ(lines[1], "1");
  // The largest off-diagonal size must end between 1e-9 and 3.1e-9, above the DCT's 7.5e-10 bound.
  double largest_off = 0.0;
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      const double p = listed(lines, s, t);
      if (s == t) {
        EXPECT_GE(p, 1.0 - 7.3e-10);
        EXPECT_LE(p, 1.0 + 2.9e-9);
      } else {
        largest_off = std::max(largest_off, std::fabs(p));
      }
    }
  EXPECT_NEAR(listed(lines, 4, 4) - 1.0, 2.87e-9, 0.01e-9);
  EXPECT_GT(largest_off, 1e-9);
  EXPECT_LT(largest_off, 3.1e-9);
}

TEST(Proof, CompletionLines) {
  // Each line is a name plus one shared suffix; Walsh uses Walsh, not the caption WALSH, and
  // Hadamard uses the caption's spelling.
  EXPECT_EQ(completion_line(Kind::Dft), "DFT運算完成");
  EXPECT_EQ(completion_line(Kind::Dht), "DHT運算完成");
  EXPECT_EQ(completion_line(Kind::Dct), "DCT運算完成");
  EXPECT_EQ(completion_line(Kind::Walsh), "Walsh運算完成");
  EXPECT_EQ(completion_line(Kind::Hadamard), "Hadamand運算完成");
}

// The radio captions, the command line's names and the charts' styles (the Okabe-Ito colours),
// each kind its own; a radio index outside the table is no kind.
TEST(Kinds, CaptionKeyAndStyleOfEach) {
  struct Case {
    Kind kind;
    const char* caption;
    const char* key;
    Rgb rgb;
    Marker marker;
    Dash dash;
  };
  // Rows follow kAllKinds's order, so index i of kAllKinds and radio index i both give row i's
  // kind.
  const Case cases[] = {
      {Kind::Dft, "DFT", "dft", 0x0072B2, Marker::Circle, Dash::Solid},
      {Kind::Dht, "DHT", "dht", 0xE69F00, Marker::Square, Dash::Solid},
      {Kind::Dct, "DCT", "dct", 0x009E73, Marker::TriangleUp, Dash::Solid},
      {Kind::Walsh, "WALSH", "walsh", 0xCC79A7, Marker::Diamond, Dash::Dashed},
      {Kind::Hadamard, "Hadamand", "hadamard", 0xD55E00, Marker::TriangleDown, Dash::Dotted}};
  ASSERT_EQ(kAllKinds.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(kAllKinds[i], c.kind);
    EXPECT_EQ(kind_from_index(static_cast<int>(i)), c.kind);
    EXPECT_EQ(kind_info(c.kind).kind, c.kind);
    EXPECT_EQ(kind_info(c.kind).caption, c.caption);
    EXPECT_EQ(kind_info(c.kind).key, c.key);
    EXPECT_EQ(kind_info(c.kind).curve.rgb, c.rgb);
    EXPECT_EQ(kind_info(c.kind).curve.marker, c.marker);
    EXPECT_EQ(kind_info(c.kind).curve.dash, c.dash);
  }
  for (const int index : {-1, 5, 1000}) EXPECT_EQ(kind_from_index(index), std::nullopt) << index;
  EXPECT_EQ(kind_keys("|"), "dft|dht|dct|walsh|hadamard");
}

}  // namespace
}  // namespace blocklab::transform
