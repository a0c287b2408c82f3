// The five transforms compared on one picture: the mean magnitude of each coefficient position
// over the blocks (the classic figure of why a transform codes well), the setting of each
// transform whose rate is nearest a target, and the main window's own figures of a Run at one N
// beside the same rebuild's figures over whole blocks, with what the cells outside whole blocks
// add to the former.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "study/figures.h"
#include "study/rate_distortion.h"

namespace blocklab::study {

// The mean over all whole blocks of |coefficient [s][t]|, at 8 s + t (s the horizontal frequency);
// for the DFT the modulus sqrt(re^2 + im^2). How large a position's coefficients are on average
// is what decides whether dropping it costs much: a transform that codes well gathers the large
// means in few positions, top left. Every mean is NaN over no block.
struct MeanMagnitudes {
  Kind kind = Kind::Dft;
  std::array<double, kCoefficients> mean{};
  int blocks = 0;
};
MeanMagnitudes mean_magnitudes(const BlockCoefficients& coefficients);

// One logarithmic colour scale for several maps: from the least mean above zero to the largest of
// them all, but never more than kLogDecades decades below the largest, so that a mean of rounding
// noise (1e-13 where a flat picture has no detail) does not squeeze every other colour together.
inline constexpr double kLogDecades = 6.0;
struct LogScale {
  double low = 0.0, high = 0.0;  // both > 0 when defined
  bool defined() const { return low > 0.0 && high >= low; }
};
LogScale shared_log_scale(std::span<const MeanMagnitudes> maps);
// Where v lies on the scale, 0 at low (and for anything below it, 0 included) to 1 at high (and
// above); 0 on a scale that is not defined.
double log_position(const LogScale& scale, double v);

// The point of points whose kind and method are those given (a quantiser's also its quantiser)
// and whose bits per pixel are nearest target_bpp; of two as near, the lower rate. Points whose
// rate is not defined are passed over; empty when none is left.
std::optional<RdPoint> nearest_rate(std::span<const RdPoint> points, Kind kind, Method method,
                                    double target_bpp, Quantiser quantiser = Quantiser::Uniform);
// The coding of a rate-distortion point: its method with its setting (N, K, the step or the
// quality).
Coding coding_of(const RdPoint& point);

// The cells outside whole blocks, which Run never writes: Output_Matrix keeps there what it held
// (0 in a fresh window), so they count in the window's figures with the same error for every
// transform and every N.
struct Uncoded {
  int coded_width = 0,
      coded_height = 0;     // the whole blocks cover x < coded_width, y < coded_height
  long cells = 0;           // the cells of the extent outside them
  double squared = 0.0;     // sum of (input - output)^2 over those cells
  bool output_zero = true;  // the output holds 0 in every one of them
  // The best PSNR the window can show: its PSNR (peak 65535) were every whole block rebuilt
  // exactly; +infinity when the cells outside add no error.
  double window_psnr_ceiling = 0.0;
};
// output: the output matrix as Run leaves it outside whole blocks, over input's extent.
Uncoded uncoded_part(picture::ConstMatrixView input, picture::ConstMatrixView output);

// The figures of one transform's Run keeping the top-left keep x keep (unrounded, as Run leaves
// its output): the whole-block MSE and PSNR (peak 255^2) and the window's SUM ERROR, PSNR and SNR
// over the whole extent, as Analyse logs them after that Run.
struct RunFigures {
  Kind kind = Kind::Dft;
  Distortion distortion;
  // The share of the window's squared error that lies outside whole blocks; NaN without error.
  double uncoded_share = 0.0;
};
// One row per kind, in kKinds's order. outside: the output matrix whose cells outside whole
// blocks Run leaves as they are (its whole blocks are not read). coefficients_of gives each kind's
// block coefficients of input. Throws SettingError (kKeepRange) for keep outside 1..8.
std::vector<RunFigures> run_figures(
    picture::ConstMatrixView input, picture::ConstMatrixView outside, int keep,
    const std::function<const BlockCoefficients&(Kind)>& coefficients_of);

// CSV with a header row, numbers as number_text writes them.
// Columns: transform,s,t,mean_magnitude (s the horizontal frequency; the mean empty over no block)
void write_mean_csv(std::ostream& out, std::span<const MeanMagnitudes> maps);
// Columns: transform,n,window_sum_error,window_psnr,window_snr,block_mse,block_psnr,uncoded_share,
// error (a figure that is not finite is an empty cell, and the last column says why)
void write_run_figures_csv(std::ostream& out, std::span<const RunFigures> rows, int keep);

}  // namespace blocklab::study
