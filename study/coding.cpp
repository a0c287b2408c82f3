// Coding every whole block: the forward transform once, then the chosen coefficients, then the
// inverse transform and the clamp, with the pipeline's sums (block_math.h).
#include "study/coding.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "study/block_math.h"

namespace blocklab::study {
namespace {

using detail::Block;

constexpr int kJpegLuminance[kCoefficients] = {16, 11, 10, 16, 24,  40,  51,  61,   //
                                               12, 12, 14, 19, 26,  58,  60,  55,   //
                                               14, 13, 16, 24, 40,  57,  69,  56,   //
                                               14, 17, 22, 29, 51,  87,  80,  62,   //
                                               18, 22, 37, 56, 68,  109, 103, 77,   //
                                               24, 35, 55, 64, 81,  104, 113, 92,   //
                                               49, 64, 78, 87, 103, 121, 120, 101,  //
                                               72, 92, 95, 98, 112, 100, 103, 99};

[[noreturn]] void refuse(std::string_view text) { throw std::invalid_argument(std::string(text)); }

// A rounded coefficient as a symbol; the range is checked before the conversion (coefficients of
// samples far outside 0..255 are held at the ends).
std::int32_t symbol_of(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(std::fabs(v) < kLimit)) return std::isnan(v) ? 0 : (v > 0 ? (1 << 30) : -(1 << 30));
  return static_cast<std::int32_t>(std::round(v));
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

// The chosen coefficients of one block, in place; symbols gets one (real) or two (complex) per
// coefficient. Returns how many coefficients are not zero.
int choose(const Coding& coding, const std::array<double, kCoefficients>& steps,
           const std::uint8_t* ranks, Block& re, Block* im, std::int32_t* symbols) {
  int nonzero = 0;
  const int per = im ? 2 : 1;
  for (int p = 0; p < kCoefficients; ++p) {
    bool keep = true;
    double step = 1.0;
    switch (coding.method) {
      case Method::Mask:
        keep = coding.mask[p / kBlock][p % kBlock];
        break;
      case Method::Threshold:
        keep = ranks[p] < coding.largest;
        break;
      case Method::Quantise:
        step = steps[p];
        break;
    }
    if (!keep) {
      re[p] = 0.0;
      if (im) (*im)[p] = 0.0;
    }
    if (coding.method == Method::Quantise) {
      const double qr = std::round(re[p] / step);
      re[p] = qr * step;
      symbols[per * p] = symbol_of(qr);
      if (im) {
        const double qi = std::round((*im)[p] / step);
        (*im)[p] = qi * step;
        symbols[per * p + 1] = symbol_of(qi);
      }
    } else {
      symbols[per * p] = symbol_of(re[p]);
      if (im) symbols[per * p + 1] = symbol_of((*im)[p]);
    }
    nonzero += re[p] != 0.0 || (im && (*im)[p] != 0.0);
  }
  return nonzero;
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
  const bool dft = kernels.kind == Kind::Dft;
  out.re.resize(n);
  if (dft) out.im.resize(n);
  Block re, im;
  for (int q = 0; q < out.across; ++q)
    for (int r = 0; r < out.down; ++r) {
      const std::size_t at = (static_cast<std::size_t>(q) * out.down + r) * kCoefficients;
      const double* column0 = &input(kBlock * q, kBlock * r);
      if (dft) {
        detail::forward_complex(kernels.forward, column0, input.stride, re, im);
        std::copy(im.begin(), im.end(), out.im.begin() + at);
      } else {
        detail::forward_real(kernels.kernel, column0, input.stride, re);
      }
      std::copy(re.begin(), re.end(), out.re.begin() + at);
    }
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
  std::array<double, kCoefficients> magnitude;
  std::array<int, kCoefficients> by_size;
  for (int b = 0; b < coefficients.blocks(); ++b) {
    const std::size_t at = static_cast<std::size_t>(b) * kCoefficients;
    for (int p = 0; p < kCoefficients; ++p) {
      const double re = coefficients.re[at + p];
      const double im = complex ? coefficients.im[at + p] : 0.0;
      magnitude[p] = re * re + im * im;
    }
    // Zig-zag order first, then a stable sort by size keeps it among equal magnitudes.
    by_size = order;
    std::stable_sort(by_size.begin(), by_size.end(),
                     [&](int a, int c) { return magnitude[a] > magnitude[c]; });
    for (int i = 0; i < kCoefficients; ++i) ranks[at + by_size[i]] = static_cast<std::uint8_t>(i);
  }
  return ranks;
}

Coded code_blocks(const BlockCoefficients& coefficients, const Kernels& kernels,
                  const Coding& coding) {
  if (coding.method == Method::Threshold) {
    check(coefficients, coding);
    return code_blocks(coefficients, kernels, coding, magnitude_ranks(coefficients));
  }
  return code_blocks(coefficients, kernels, coding, {});
}

Coded code_blocks(const BlockCoefficients& coefficients, const Kernels& kernels,
                  const Coding& coding, const std::vector<std::uint8_t>& ranks) {
  check(coefficients, coding);
  const bool complex = coefficients.complex();
  const int per = complex ? 2 : 1;
  const auto steps = quantiser_steps(coding);
  Coded coded;
  coded.kept.kind = coefficients.kind;
  coded.kept.extent = coefficients.extent;
  coded.kept.across = coefficients.across;
  coded.kept.down = coefficients.down;
  coded.kept.re.resize(coefficients.re.size());
  coded.kept.im.resize(coefficients.im.size());
  coded.symbols.resize(coefficients.re.size() * per);
  coded.nonzero.resize(coefficients.blocks());
  coded.output = picture::DynamicMatrix(coefficients.extent.width, coefficients.extent.height);
  const picture::MatrixView out = coded.output.view();
  Block re, im, v;
  for (int q = 0; q < coefficients.across; ++q)
    for (int r = 0; r < coefficients.down; ++r) {
      const int b = q * coefficients.down + r;
      const std::size_t at = static_cast<std::size_t>(b) * kCoefficients;
      std::copy_n(coefficients.re.begin() + at, kCoefficients, re.begin());
      if (complex) std::copy_n(coefficients.im.begin() + at, kCoefficients, im.begin());
      const std::uint8_t* block_ranks = ranks.empty() ? nullptr : ranks.data() + at;
      coded.nonzero[b] =
          static_cast<std::uint8_t>(choose(coding, steps, block_ranks, re, complex ? &im : nullptr,
                                           coded.symbols.data() + at * per));
      std::copy(re.begin(), re.end(), coded.kept.re.begin() + at);
      if (complex) {
        std::copy(im.begin(), im.end(), coded.kept.im.begin() + at);
        detail::inverse_complex(kernels.inverse, re, im, v, nullptr);
      } else {
        detail::inverse_real(kernels.kernel, re, v);
      }
      for (int s = 0; s < kBlock; ++s) {
        double* column = out.column(kBlock * q + s) + kBlock * r;
        for (int t = 0; t < kBlock; ++t) column[t] = transform::clamp_level(v[kBlock * s + t]);
      }
    }
  return coded;
}

}  // namespace blocklab::study
