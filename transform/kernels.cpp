/*
 * Builds the 8x8 real (or, for DFT, complex) basis matrices of a chosen transform into
 * caller-owned arrays, choosing one builder per kind. Every builder scales its rows to unit
 * length. The DFT and DHT share one angle formula. proof_lines then checks a real kernel by
 * listing its row-by-row dot products, and completion_line reads the finish message from the
 * kinds' table.
 */
#include "transform/kernels.h"

#include <cmath>

#include "analysis/real_text.h"

namespace blocklab::transform {

const RealMatrix8 Walsh_Table = {{
    {1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, -1, -1, -1, -1},
    {1, 1, -1, -1, -1, -1, 1, 1},
    {1, 1, -1, -1, 1, 1, -1, -1},
    {1, -1, -1, 1, 1, -1, -1, 1},
    {1, -1, -1, 1, -1, 1, 1, -1},
    {1, -1, 1, -1, -1, 1, -1, 1},
    {1, -1, 1, -1, 1, -1, 1, -1},
}};

const RealMatrix8 Hadamard_Table = {{
    {1, 1, 1, 1, 1, 1, 1, 1},
    {1, -1, 1, -1, 1, -1, 1, -1},
    {1, 1, -1, -1, 1, 1, -1, -1},
    {1, -1, -1, 1, 1, -1, -1, 1},
    {1, 1, 1, 1, -1, -1, -1, -1},
    {1, -1, 1, -1, -1, 1, -1, 1},
    {1, 1, -1, -1, -1, -1, 1, 1},
    {1, -1, -1, 1, -1, 1, 1, -1},
}};

namespace {

// theta = s * 2pi * t / 8, multiplied from left to right.
double dft_angle(int s, int t) {
  return static_cast<double>(s) * kTwoPiTenDigits * static_cast<double>(t) * 0.125;
}

void build_dft(RealMatrix8& kernel, ComplexMatrix8& forward, ComplexMatrix8& inverse) {
  // Dividing by a purely real value takes Smith's first branch: r = 0 and d = sqrt(8), so each
  // part is simply divided by sqrt(8).
  const Complex root8(std::sqrt(8.0), 0.0);
  for (int s = 0; s < 8; ++s) {
    for (int t = 0; t < 8; ++t) {
      const double theta = dft_angle(s, t);
      forward[s][t] = exp(Complex(0.0, -1.0) * theta) / root8;
      inverse[s][t] = exp(Complex(0.0, 1.0) * theta) / root8;
      // The DFT leaves the real kernel all zeros, so its Proof listing is 64 zeros.
      kernel[s][t] = 0.0;
    }
  }
}

void build_dht(RealMatrix8& kernel) {
  for (int s = 0; s < 8; ++s) {
    for (int t = 0; t < 8; ++t) {
      const double theta = dft_angle(s, t);
      kernel[s][t] = (std::cos(theta) + std::sin(theta)) / std::sqrt(8.0);
    }
  }
}

void build_dct(RealMatrix8& kernel) {
  for (int s = 0; s < 8; ++s) {
    // Row 0's extra 1/sqrt(2) gives it the same length as the others: each entry is 0.5 / sqrt(2)
    // = 1/sqrt(8).
    const double c = s == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
    for (int t = 0; t < 8; ++t) {
      const double phi =
          (static_cast<double>(t) + 0.5) * kPiTenDigits * static_cast<double>(s) * 0.125;
      kernel[s][t] = std::sqrt(0.25) * std::cos(phi) * c;
    }
  }
}

void build_from_table(const RealMatrix8& table, double divisor, RealMatrix8& kernel) {
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) kernel[s][t] = table[s][t] / divisor;
}

}  // namespace

void build_kernels(Kind kind, RealMatrix8& kernel, ComplexMatrix8& forward,
                   ComplexMatrix8& inverse) {
  // There is no default case: a value outside the five kinds leaves all three matrices untouched.
  switch (kind) {
    case Kind::Dft:
      build_dft(kernel, forward, inverse);
      break;
    case Kind::Dht:
      build_dht(kernel);
      break;
    case Kind::Dct:
      build_dct(kernel);
      break;
    case Kind::Walsh:
      build_from_table(Walsh_Table, std::sqrt(8.0), kernel);
      break;
    case Kind::Hadamard:
      build_from_table(Hadamard_Table, 2.0 * std::sqrt(2.0), kernel);
      break;
  }
}

std::vector<std::string> proof_lines(const RealMatrix8& kernel) {
  std::vector<std::string> lines;
  // "Proof" plus the 64 entries.
  lines.reserve(65);
  lines.emplace_back("Proof");
  for (int s = 0; s < 8; ++s) {
    for (int t = 0; t < 8; ++t) {
      double p = 0.0;
      // Entry (s, t) is the dot product of rows s and t, summed for rising k with the new term
      // added on the left.
      for (int k = 0; k < 8; ++k) p = kernel[s][k] * kernel[t][k] + p;
      lines.push_back(analysis::real_text(p));
    }
  }
  return lines;
}

std::string completion_line(Kind kind) { return std::string(kind_info(kind).completion); }

}  // namespace blocklab::transform
