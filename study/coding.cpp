// Coding every whole block: the pipeline's forward steps once, then the chosen coefficients, then
// its inverse steps and the clamp, so that a masked coding is Run's output bit for bit.
#include "study/coding.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace blocklab::study {
namespace {

constexpr int kJpegLuminance[kCoefficients] = {16, 11, 10, 16, 24,  40,  51,  61,   //
                                               12, 12, 14, 19, 26,  58,  60,  55,   //
                                               14, 13, 16, 24, 40,  57,  69,  56,   //
                                               14, 17, 22, 29, 51,  87,  80,  62,   //
                                               18, 22, 37, 56, 68,  109, 103, 77,   //
                                               24, 35, 55, 64, 81,  104, 113, 92,   //
                                               49, 64, 78, 87, 103, 121, 120, 101,  //
                                               72, 92, 95, 98, 112, 100, 103, 99};

[[noreturn]] void refuse(std::string_view text) { throw std::invalid_argument(std::string(text)); }

constexpr double kSymbolLimit = 1 << 30;

// v rounded to the nearest whole number, halves away from zero (as std::round), for
// |v| < 2^30: the truncation is exact and so is the fraction v - truncation.
double round_near(double v) {
  const double whole = static_cast<double>(static_cast<std::int32_t>(v));
  const double fraction = v - whole;
  return fraction >= 0.5 ? whole + 1.0 : fraction <= -0.5 ? whole - 1.0 : whole;
}

// A coefficient's symbol: the nearest whole number; the range is checked before the conversion
// (coefficients of samples far outside 0..255 are held at the ends, NaN is 0).
std::int32_t symbol_of(double v) {
  if (!(std::fabs(v) < kSymbolLimit)) return std::isnan(v) ? 0 : (v > 0 ? (1 << 30) : -(1 << 30));
  return static_cast<std::int32_t>(round_near(v));
}

// The nearest multiple of step, and its index as a symbol.
double quantise(double v, double step, std::int32_t& symbol) {
  const double q = v / step;
  if (!(std::fabs(q) < kSymbolLimit)) {
    symbol = symbol_of(q);
    return std::round(q) * step;
  }
  const double index = round_near(q);
  symbol = static_cast<std::int32_t>(index);
  return index * step;
}

std::array<int, kCoefficients> make_zig_zag() {
  std::array<int, kCoefficients> order{};
  int i = 0;
  // Diagonals d = row + column, walked up-right when d is even and down-left when odd, in the
  // table's own (row, column) terms; row is the vertical frequency t, column the horizontal s.
  for (int d = 0; d < 2 * kBlock - 1; ++d) {
    for (int j = 0; j <= d; ++j) {
      const int row = d % 2 == 0 ? d - j : j;
      const int column = d - row;
      if (row < kBlock && column < kBlock) order[i++] = kBlock * column + row;
    }
  }
  return order;
}

void check(const BlockCoefficients& coefficients, const Coding& coding) {
  switch (coding.method) {
    case Method::Mask:
      return;
    case Method::Threshold:
      if (coding.largest < 1 || coding.largest > kCoefficients) refuse(text::kLargestRange);
      return;
    case Method::Quantise:
      if (coding.quantiser == Quantiser::JpegTable) {
        if (coefficients.kind != Kind::Dct) refuse(text::kJpegDctOnly);
        if (coding.quality < 1 || coding.quality > 100) refuse(text::kQualityRange);
      } else if (!(coding.step > 0.0) || !std::isfinite(coding.step)) {
        refuse(text::kStepRange);
      }
      return;
  }
}

// Drops what the method does not keep from one part (real or imaginary) of a block: a position the
// mask leaves out, or a coefficient ranked at K or below.
void drop(const Coding& coding, const std::array<bool, kCoefficients>& mask,
          const std::uint8_t* ranks, double* part) {
  if (coding.method == Method::Mask) {
    for (int p = 0; p < kCoefficients; ++p) part[p] = mask[p] ? part[p] : 0.0;
  } else if (coding.method == Method::Threshold) {
    for (int p = 0; p < kCoefficients; ++p) part[p] = ranks[p] < coding.largest ? part[p] : 0.0;
  }
}

// The chosen coefficients of every block, in place, with their symbols (one per coefficient, two
// for a complex one, the real part's first) and each block's count of coefficients not zero.
void choose(const Coding& coding, const std::vector<std::uint8_t>& ranks, BlockCoefficients& c,
            std::int32_t* symbols, std::uint8_t* nonzero) {
  const bool complex = c.complex();
  const int per = complex ? 2 : 1;
  const auto steps = quantiser_steps(coding);
  std::array<bool, kCoefficients> mask{};
  for (int p = 0; p < kCoefficients; ++p) mask[p] = coding.mask[p / kBlock][p % kBlock];
  std::array<std::int32_t, kCoefficients> sym_re, sym_im;
  for (int b = 0; b < c.blocks(); ++b) {
    const std::size_t at = static_cast<std::size_t>(b) * kCoefficients;
    double* re = c.re.data() + at;
    double* im = complex ? c.im.data() + at : nullptr;
    const std::uint8_t* block_ranks = ranks.empty() ? nullptr : ranks.data() + at;
    if (coding.method == Method::Quantise) {
      for (int p = 0; p < kCoefficients; ++p) re[p] = quantise(re[p], steps[p], sym_re[p]);
      if (im)
        for (int p = 0; p < kCoefficients; ++p) im[p] = quantise(im[p], steps[p], sym_im[p]);
    } else {
      drop(coding, mask, block_ranks, re);
      for (int p = 0; p < kCoefficients; ++p) sym_re[p] = symbol_of(re[p]);
      if (im) {
        drop(coding, mask, block_ranks, im);
        for (int p = 0; p < kCoefficients; ++p) sym_im[p] = symbol_of(im[p]);
      }
    }
    std::int32_t* out = symbols + at * per;
    int count = 0;
    if (im) {
      for (int p = 0; p < kCoefficients; ++p) {
        out[2 * p] = sym_re[p];
        out[2 * p + 1] = sym_im[p];
        count += re[p] != 0.0 || im[p] != 0.0;
      }
    } else {
      for (int p = 0; p < kCoefficients; ++p) {
        out[p] = sym_re[p];
        count += re[p] != 0.0;
      }
    }
    nonzero[b] = static_cast<std::uint8_t>(count);
  }
}

}  // namespace

Kernels kernels_of(Kind kind) {
  Kernels k;
  k.kind = kind;
  transform::build_kernels(kind, k.kernel, k.forward, k.inverse);
  return k;
}

BlockCoefficients forward_blocks(picture::ConstMatrixView input, const Kernels& kernels) {
  BlockCoefficients out;
  out.kind = kernels.kind;
  out.extent = input.extent();
  out.across = std::max(input.width, 0) / kBlock;
  out.down = std::max(input.height, 0) / kBlock;
  const std::size_t n = static_cast<std::size_t>(out.blocks()) * kCoefficients;
  out.re.resize(n);
  if (kernels.kind == Kind::Dft) out.im.resize(n);
  transform::forward_blocks(input, kernels.refs(), kernels.kind, {out.re.data(), out.im.data()});
  return out;
}

std::array<int, kCoefficients> jpeg_luminance_table(int quality) {
  quality = std::clamp(quality, 1, 100);
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::array<int, kCoefficients> table{};
  for (int i = 0; i < kCoefficients; ++i)
    table[i] = std::clamp((kJpegLuminance[i] * scale + 50) / 100, 1, 255);
  return table;
}

std::array<double, kCoefficients> quantiser_steps(const Coding& coding) {
  std::array<double, kCoefficients> steps;
  steps.fill(coding.step);
  if (coding.quantiser == Quantiser::JpegTable) {
    const auto table = jpeg_luminance_table(coding.quality);
    // The table's rows are vertical frequencies; a block's s runs along x.
    for (int s = 0; s < kBlock; ++s)
      for (int t = 0; t < kBlock; ++t) steps[kBlock * s + t] = table[kBlock * t + s];
  }
  return steps;
}

const std::array<int, kCoefficients>& zig_zag() {
  static const std::array<int, kCoefficients> order = make_zig_zag();
  return order;
}

std::vector<std::uint8_t> magnitude_ranks(const BlockCoefficients& coefficients) {
  std::vector<std::uint8_t> ranks(coefficients.re.size());
  const auto& order = zig_zag();
  const bool complex = coefficients.complex();
  struct Entry {
    double magnitude;  // squared
    int position;      // 8 s + t
    int zig_zag;       // the position's place in zig-zag order
  };
  std::array<int, kCoefficients> place{};
  for (int i = 0; i < kCoefficients; ++i) place[order[i]] = i;
  std::array<Entry, kCoefficients> entries;
  for (int b = 0; b < coefficients.blocks(); ++b) {
    const std::size_t at = static_cast<std::size_t>(b) * kCoefficients;
    for (int p = 0; p < kCoefficients; ++p) {
      const double re = coefficients.re[at + p];
      const double im = complex ? coefficients.im[at + p] : 0.0;
      entries[p] = {re * re + im * im, p, place[p]};
    }
    // Larger first; equal magnitudes in zig-zag order. The order is total, so any sort gives it.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& c) {
      return a.magnitude > c.magnitude || (a.magnitude == c.magnitude && a.zig_zag < c.zig_zag);
    });
    for (int i = 0; i < kCoefficients; ++i)
      ranks[at + entries[i].position] = static_cast<std::uint8_t>(i);
  }
  return ranks;
}

Coded code_blocks(const BlockCoefficients& coefficients, const Kernels& kernels,
                  const Coding& coding) {
  return code_blocks(coefficients, kernels, coding, {});
}

Coded code_blocks(const BlockCoefficients& coefficients, const Kernels& kernels,
                  const Coding& coding, const std::vector<std::uint8_t>& ranks) {
  Coded coded;
  code_blocks_into(coefficients, kernels, coding, ranks, coded);
  return coded;
}

void code_blocks_into(const BlockCoefficients& coefficients, const Kernels& kernels,
                      const Coding& coding, const std::vector<std::uint8_t>& ranks, Coded& coded) {
  check(coefficients, coding);
  if (coding.method == Method::Threshold && ranks.size() != coefficients.re.size())
    return code_blocks_into(coefficients, kernels, coding, magnitude_ranks(coefficients), coded);
  coded.kept.kind = coefficients.kind;
  coded.kept.extent = coefficients.extent;
  coded.kept.across = coefficients.across;
  coded.kept.down = coefficients.down;
  coded.kept.re.assign(coefficients.re.begin(), coefficients.re.end());
  coded.kept.im.assign(coefficients.im.begin(), coefficients.im.end());
  coded.symbols.resize(coefficients.re.size() * (coefficients.complex() ? 2 : 1));
  coded.nonzero.assign(coefficients.blocks(), 0);
  choose(coding, ranks, coded.kept, coded.symbols.data(), coded.nonzero.data());
  // A reused output of the same size keeps its zeros outside whole blocks; the blocks are
  // written in full.
  if (coded.output.width() != coefficients.extent.width ||
      coded.output.height() != coefficients.extent.height)
    coded.output = picture::DynamicMatrix(coefficients.extent.width, coefficients.extent.height);
  transform::inverse_blocks({coded.kept.re.data(), coded.kept.im.data()}, kernels.refs(),
                            kernels.kind, coded.output.view());
}

}  // namespace blocklab::study
