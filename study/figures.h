// The figures of a coding: the rate as teaching tools estimate it (zeroth-order entropy of the
// symbols of each coefficient position across blocks), the distortion over whole blocks beside
// the window's own figures over its extent, and how much of the block energy the first
// coefficients hold.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/error_figures.h"
#include "study/coding.h"

namespace blocklab::study {

// The zeroth-order entropy in bits of a histogram: -sum p log2 p over its non-empty bins.
double entropy_bits(const std::vector<long>& histogram);

struct Rate {
  // Bits per coefficient position [s][t] at 8 s + t: the entropy of that position's symbols
  // across the blocks. A DFT position counts its real and imaginary parts; a position whose
  // conjugate partner comes earlier counts nothing, since a real block's DFT repeats it.
  std::array<double, kCoefficients> position_bits{};
  double bits_per_pixel = 0.0;     // the sum of position_bits over the 64 pixels of a block
  double nonzero_per_block = 0.0;  // the mean of Coded::nonzero
};
Rate rate_of(const Coded& coded);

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

// The same with the whole-block MSE given (whole_block_mse of the same two pictures).
Distortion distortion_of(picture::ConstMatrixView input, picture::ConstMatrixView output,
                         double mse, bool window);

// Mean squared error and PSNR over the whole blocks only.
double whole_block_mse(picture::ConstMatrixView input, picture::ConstMatrixView output);
// whole_block_mse of each output against the one input, bit for bit, in one pass.
std::vector<double> whole_block_mses(picture::ConstMatrixView input,
                                     std::span<const picture::ConstMatrixView> outputs);
double psnr_255(double mse);

// The share of the block energy (sum of squared coefficient magnitudes) that the first
// coefficients hold, averaged over the blocks whose energy is not zero.
struct Compaction {
  Kind kind = Kind::Dft;
  std::array<double, kBlock> zonal{};           // [N - 1]: the top-left N x N
  std::array<double, kCoefficients> largest{};  // [K - 1]: the K largest in magnitude
  int blocks = 0;                               // the blocks averaged over
};
Compaction compaction_of(const BlockCoefficients& coefficients);

}  // namespace blocklab::study
