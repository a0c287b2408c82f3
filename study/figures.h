// The figures of a coding: the rate as teaching tools estimate it (zeroth-order entropy of the
// symbols of each coefficient position across blocks), the distortion of decoding exactly those
// symbols over whole blocks, beside the window's own figures of Run's unrounded rebuild over its
// extent, and how much of the block energy the first coefficients hold.
//
// The entropy of B symbols is at most log2 B bits, so over few blocks the rate reads low (see
// notices.h). It assumes a coder that knows each position's symbol statistics: it is the bound
// such a coder approaches, not the size of a file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/error_figures.h"
#include "study/coding.h"

namespace blocklab::study {

// The zeroth-order entropy in bits of a histogram: -sum p log2 p over its non-empty bins.
double entropy_bits(const std::vector<long>& histogram);

struct Rate {
  // Bits per coefficient position [s][t] at 8 s + t: the entropy of that position's symbols
  // across the blocks. A DFT position counts H(re) + H(im), each part's symbols on their own; a
  // position the decoder rebuilds from its conjugate partner (kept in the same block, earlier)
  // sends only 0s and so counts nothing, while one kept without its partner counts in full.
  std::array<double, kCoefficients> position_bits{};
  double bits_per_pixel = 0.0;  // the sum of position_bits over the 64 pixels of a block
  // The mean of Coded::nonzero: the symbols per block that are not zero.
  double nonzero_per_block = 0.0;
  int blocks = 0;  // the blocks the figures are taken over; with none, both are NaN
};
Rate rate_of(const Coded& coded);

namespace detail {
// The rate of codings that keep some coefficients as they are and drop the others (a mask, the K
// largest), from the coefficients' symbols (coefficient_symbols): each column's histogram, that
// of its sent symbols and a 0 for each dropped one (or rebuilt from its DFT partner), is kept up
// to date from one setting to the next, so that settings whose kept coefficients only grow (N or K
// rising) count each coefficient once. rate() equals rate_of of the same coding bit for bit.
class KeptRate {
 public:
  // symbols must outlive this.
  KeptRate(const BlockCoefficients& coefficients, const std::vector<std::int32_t>& symbols);
  // False when a column's symbols span too wide a range to count densely: use rate_of then.
  bool usable() const { return usable_; }
  // What a mask coding keeps, or the threshold coding with K = largest (ranks as
  // magnitude_ranks gives them, the same every call).
  void keep_mask(const KeepMask& mask);
  void keep_largest(const std::vector<std::uint8_t>& ranks, int largest);
  // The rate of the coding kept now; nonzero is its Coded::nonzero.
  Rate rate(const std::vector<std::uint8_t>& nonzero) const;

 private:
  void reset();
  void keep(int block, int position);

  const std::int32_t* symbols_;
  int blocks_, per_;
  bool usable_ = true;
  // Column c's bins, from its least symbol (or 0) to its greatest (or 0), start at first_[c];
  // its bin of 0 is zero_[c]. distinct_[c]: how many of its bins are not empty.
  std::array<std::int64_t, 2 * kCoefficients + 1> first_{};
  std::array<std::int64_t, 2 * kCoefficients> zero_{};
  std::array<int, 2 * kCoefficients> distinct_{};
  std::vector<std::int32_t> counts_;
  std::uint64_t kept_ = 0;  // the positions of the mask kept now that send symbols, bit 8 s + t
  int largest_ = 0;         // the K kept now
  // Each block's positions that send symbols, by rank (sending_ a block), and how many of them
  // the K kept now has counted.
  std::vector<std::uint8_t> order_;
  int sending_ = 0;
  std::vector<int> next_;
};
}  // namespace detail

struct Distortion {
  // Over the cells of whole blocks only: cells outside them are not coded.
  double mse = 0.0;
  double psnr = 0.0;  // 10 log10(255^2 / mse); +infinity when mse is 0
  long cells = 0;     // 64 per whole block
  // The window's figures over its whole extent (SUM ERROR, PSNR with 65535, SNR), cells outside
  // whole blocks included with the output's 0.0 there; empty with the failure's text where the
  // window would stop with an error.
  std::optional<analysis::Figures> window;
  std::string window_error;
  bool log10_notice = false;  // "log10: SING error" was raised while computing them
};

// input and output share the extent. With window false the window's figures are left out (empty,
// with no error text).
Distortion distortion_of(picture::ConstMatrixView input, picture::ConstMatrixView output,
                         bool window = true);

// The same from figures worked out before, for several outputs at once: the whole-block MSE
// (whole_block_mse) and, for the window's figures, the sums of analysis::error_sums (or null).
Distortion distortion_from(picture::Extent extent, double mse,
                           const analysis::ErrorSums* window_sums);

// Mean squared error and PSNR over the whole blocks only.
double whole_block_mse(picture::ConstMatrixView input, picture::ConstMatrixView output);
// whole_block_mse of each output against the one input, bit for bit, in one pass.
std::vector<double> whole_block_mses(picture::ConstMatrixView input,
                                     std::span<const picture::ConstMatrixView> outputs);
double psnr_255(double mse);
// Charts draw a PSNR above this as off their scale: such a rebuild differs from the input by
// rounding only, and its figure would squash every other point.
inline constexpr double kOffScaleDb = 100.0;

// How the block energy (the sum of a block's squared coefficient magnitudes, re^2 + im^2 for the
// DFT) gathers in few coefficients, averaged over the blocks whose energy is not zero. A block's
// energy equals that of its samples (the kernels are orthonormal), so the DC term alone holds
// nearly all of it in a photo: the energy left over, summed from the coefficients left out rather
// than taken as 1 - share, keeps its digits where the share reads 0.9999.
struct Compaction {
  Kind kind = Kind::Dft;
  std::array<double, kBlock> zonal{};                // [N - 1]: share in the top-left N x N
  std::array<double, kCoefficients> largest{};       // [K - 1]: share in the K largest
  std::array<double, kBlock> zonal_left{};           // [N - 1]: share outside the top-left N x N
  std::array<double, kCoefficients> largest_left{};  // [K - 1]: share outside the K largest
  int blocks = 0;                                    // the blocks averaged over
  int whole_blocks = 0;  // every whole block, those of no energy included
  // Every figure is NaN when no block was averaged over; undefined() says why.
  bool defined() const { return blocks > 0; }
  std::string_view undefined() const;
};
Compaction compaction_of(const BlockCoefficients& coefficients);

namespace text {
inline constexpr std::string_view kNoWholeBlock = "the picture has no whole 8x8 block";
inline constexpr std::string_view kNoEnergy = "every whole 8x8 block has zero energy";
}  // namespace text

}  // namespace blocklab::study
