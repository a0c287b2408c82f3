// The rate-distortion family: for each transform and each method, a few settings from coarse to
// fine, each with its rate (bits per pixel) and distortion. The forward transform of each kind is
// done once and every setting codes from it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "study/coding.h"
#include "study/figures.h"

namespace blocklab::study {

inline constexpr Method kMethods[] = {Method::Mask, Method::Threshold, Method::Quantise};

// The command line's and the data's name of a method: "zonal", "threshold", "quant".
std::string_view method_key(Method method);

struct RdOptions {
  std::vector<Kind> kinds{std::begin(kKinds), std::end(kKinds)};
  std::vector<Method> methods{std::begin(kMethods), std::end(kMethods)};
  // The settings of each method, coarse to fine: N for the zonal masks, K for the threshold, the
  // step for the uniform quantiser or the quality for the JPEG table. At most 20 each.
  std::vector<int> zonal{1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<int> largest{1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64};
  std::vector<double> steps{128, 96, 80, 64, 48, 40, 32, 24, 20,  16,
                            12,  10, 8,  6,  5,  4,  3,  2,  1.5, 1};
  // The DCT's quantiser: the JPEG table at these qualities instead of the uniform steps.
  bool jpeg_for_dct = false;
  std::vector<int> qualities{5, 10, 15, 20, 25, 30, 40, 50, 60, 70, 75, 80, 85, 90, 95, 100};
  // The window's figures (SUM ERROR, its PSNR and SNR over the extent) come with the zonal points,
  // the settings Run itself has, and describe Run's unrounded rebuild; with this set, every other
  // point carries the same figures of its own decoded rebuild.
  bool window_figures_everywhere = false;
};
inline constexpr int kMaxRdPoints = 20;

struct RdPoint {
  Kind kind = Kind::Dft;
  Method method = Method::Mask;
  Quantiser quantiser = Quantiser::Uniform;
  double setting = 0.0;  // N, K, the step or the quality
  Rate rate;
  Distortion distortion;
};

// The point of one coding of kind, with its figures: its setting is the N of a top-left N x N
// mask (NaN for any other mask), K, the step or the quality.
RdPoint point_of(Kind kind, const Coding& coding, const Rate& rate, Distortion distortion);

// Run's own figures of the unrounded rebuild that keeps mask (SUM ERROR, PSNR and SNR over the
// whole extent, as the window logs them after such a Run) into to's window fields.
void add_run_figures(picture::ConstMatrixView input, const BlockCoefficients& coefficients,
                     const Kernels& kernels, const KeepMask& mask, Distortion& to);

// Every point, kind by kind in the order given, method by method, setting by setting.
// Throws SettingError (coding.h's texts) for a setting out of range.
std::vector<RdPoint> rate_distortion(picture::ConstMatrixView input, const RdOptions& options);

// The energy compaction of the given kinds over input's whole blocks.
std::vector<Compaction> compaction_family(picture::ConstMatrixView input,
                                          const std::vector<Kind>& kinds);

// CSV with a header row, shared by blocklab-cli and the window's exports. Numbers are numbers;
// a figure that is not defined is an empty cell and its reason is in the last column, "error".
// Columns: transform,method,quantiser,setting,bits_per_pixel,nonzero_per_block,mse,psnr,
// window_sum_error,window_psnr,window_snr,error
void write_rd_csv(std::ostream& out, const std::vector<RdPoint>& points);
// The CSV of one coding by a keep-mask, as the mask view exports it: write_rd_csv's columns with
// the mask itself (mask_text) after the setting. A top-left N x N mask is the zonal setting N, as
// `rd --method zonal` writes it; any other mask has the method "mask" and no setting.
inline constexpr std::string_view kMaskMethod = "mask";
void write_mask_csv(std::ostream& out, const RdPoint& point, const KeepMask& mask);
// Columns: transform,measure,n,share,left,error  (measure "zonal" with n = N, "largest" with
// n = K; left is the energy left over; both empty, with the reason, over no block)
void write_compaction_csv(std::ostream& out, const std::vector<Compaction>& family);

namespace text {
inline constexpr std::string_view kTooManySettings = "at most 20 settings per method";
inline constexpr std::string_view kKeepRange = "N must be from 1 to 8";
inline constexpr std::string_view kExact = "PSNR is infinite: the rebuilt blocks equal the input";
inline constexpr std::string_view kLog10Notice = "log10: SING error";
inline constexpr std::string_view kNotRunsSetting = "the window's figures are for its zonal runs";
}  // namespace text

// A finite number as the CSV writers put it: the shortest text that reads back to the same double.
std::string number_text(double v);
// A CSV cell for v: its number_text, or empty with reason added to error (once, "; " between
// reasons) when v is not finite.
std::string number_cell(double v, std::string_view reason, std::string& error);
// A CSV field: as it is, or quoted with its quotes doubled when it holds a comma, a quote or a
// line break.
std::string csv_field(std::string_view s);

}  // namespace blocklab::study
