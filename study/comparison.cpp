// The five transforms compared; see comparison.h.
#include "study/comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "analysis/error_figures.h"

namespace blocklab::study {
namespace {

// Marks a figure with no value, such as a mean over zero blocks or an uncoded share when the total
// squared error is 0; write_mean_csv leaves such a cell empty.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rounds a side down to whole blocks, a negative side counting as 0: 21 gives 16, 7 gives 0.
int coded_length(int length) { return std::max(length, 0) / kBlock * kBlock; }

std::string_view kind_key(Kind kind) { return transform::kind_info(kind).key; }

// A cell lies outside every whole block if it passes either coded side: with width 21, coded 16,
// columns 16..20 are outside.
bool outside_whole_blocks(int x, int y, int coded_width, int coded_height) {
  return x >= coded_width || y >= coded_height;
}

}  // namespace

// Sums each position's magnitude over all blocks, then divides by the block count; a real kind's
// imaginary part counts as 0, so its magnitude is |re|.
MeanMagnitudes mean_magnitudes(const BlockCoefficients& coefficients) {
  MeanMagnitudes out;
  out.kind = coefficients.kind;
  out.blocks = coefficients.blocks();
  std::array<double, kCoefficients> sum{};
  for (int b = 0; b < out.blocks; ++b) {
    const std::size_t at = static_cast<std::size_t>(b) * kCoefficients;
    for (int p = 0; p < kCoefficients; ++p) {
      const double re = coefficients.re[at + p];
      const double im = coefficients.complex() ? coefficients.im[at + p] : 0.0;
      sum[p] += std::sqrt(re * re + im * im);
    }
  }
  // With no whole block every position's mean is NaN rather than 0.
  for (int p = 0; p < kCoefficients; ++p) out.mean[p] = out.blocks > 0 ? sum[p] / out.blocks : kNaN;
  return out;
}

// One range for all maps, so their colours compare; only finite positive means count, and low is
// raised to no less than kLogDecades decades below high.
LogScale shared_log_scale(std::span<const MeanMagnitudes> maps) {
  double low = std::numeric_limits<double>::infinity(), high = 0.0;
  for (const MeanMagnitudes& map : maps)
    for (const double v : map.mean)
      if (std::isfinite(v) && v > 0.0) {
        low = std::min(low, v);
        high = std::max(high, v);
      }
  // No positive mean anywhere gives the default, undefined scale.
  if (!(high > 0.0)) return {};
  return {std::max(low, high * std::pow(10.0, -kLogDecades)), high};
}

// Places v on the log axis from 0 to 1: with low 1 and high 100, v = 10 gives log 10 / log 100 =
// 0.5; v at or below low, or NaN, gives 0.
double log_position(const LogScale& scale, double v) {
  if (!scale.defined() || !(v > scale.low)) return 0.0;
  if (scale.high == scale.low) return 1.0;
  const double at = std::log(v / scale.low) / std::log(scale.high / scale.low);
  return std::clamp(at, 0.0, 1.0);
}

// Only points of the same kind and method are candidates, quantisers must also match for Quantise,
// and points with a non-finite rate are skipped; an empty result means none qualified.
std::optional<RdPoint> nearest_rate(std::span<const RdPoint> points, Kind kind, Method method,
                                    double target_bpp, Quantiser quantiser) {
  std::optional<RdPoint> best;
  double best_distance = 0.0;
  for (const RdPoint& p : points) {
    if (p.kind != kind || p.method != method) continue;
    if (method == Method::Quantise && p.quantiser != quantiser) continue;
    const double bpp = p.rate.bits_per_pixel;
    if (!std::isfinite(bpp)) continue;
    const double distance = std::fabs(bpp - target_bpp);
    // On a tie the lower rate wins: target 1.0 with points at 0.5 and 1.5 picks 0.5.
    if (!best || distance < best_distance ||
        (distance == best_distance && bpp < best->rate.bits_per_pixel)) {
      best = p;
      best_distance = distance;
    }
  }
  return best;
}

// Turns a point's one setting back into a coding: N of a zonal mask, K, a uniform step or a JPEG
// quality; the quantiser is copied whatever the method.
Coding coding_of(const RdPoint& point) {
  Coding coding;
  coding.method = point.method;
  coding.quantiser = point.quantiser;
  switch (point.method) {
    case Method::Mask:
      coding.mask = transform::zonal_mask(static_cast<int>(point.setting));
      break;
    case Method::Threshold:
      coding.largest = static_cast<int>(point.setting);
      break;
    case Method::Quantise:
      if (point.quantiser == Quantiser::Uniform)
        coding.step = point.setting;
      else
        coding.quality = static_cast<int>(point.setting);
      break;
  }
  return coding;
}

// Totals the squared error and counts the cells outside whole blocks; the ceiling divides that
// error by every cell of the picture, so it is the window PSNR reached if every whole block were
// exact, infinite when the border adds no error.
Uncoded uncoded_part(picture::ConstMatrixView input, picture::ConstMatrixView output) {
  Uncoded u;
  u.coded_width = coded_length(input.width);
  u.coded_height = coded_length(input.height);
  for (int x = 0; x < input.width; ++x)
    for (int y = 0; y < input.height; ++y) {
      if (!outside_whole_blocks(x, y, u.coded_width, u.coded_height)) continue;
      const double d = input(x, y) - output(x, y);
      u.squared += d * d;
      u.output_zero = u.output_zero && output(x, y) == 0.0;
      ++u.cells;
    }
  const double cells = static_cast<double>(std::max(input.width, 0)) * std::max(input.height, 0);
  u.window_psnr_ceiling = u.squared > 0.0
                              ? 10.0 * std::log10(analysis::kPsnrPeak / (u.squared / cells))
                              : std::numeric_limits<double>::infinity();
  return u;
}

std::vector<RunFigures> run_figures(
    picture::ConstMatrixView input, picture::ConstMatrixView outside, int keep,
    const std::function<const BlockCoefficients&(Kind)>& coefficients_of) {
  // keep is the N of the zonal mask, so only 1..8 is accepted.
  if (keep < 1 || keep > kBlock) refuse(text::kKeepRange, std::to_string(keep));
  const Uncoded uncoded = uncoded_part(input, outside);
  std::vector<picture::DynamicMatrix> outputs;
  for (const Kind kind : kKinds) {
    outputs.push_back(
        run_rebuild(coefficients_of(kind), kernels_of(kind), transform::zonal_mask(keep)));
    const picture::MatrixView out = outputs.back().view();
    // Every kind's border is overwritten with the same outside cells, so the border error is equal
    // across kinds.
    for (int x = 0; x < input.width; ++x)
      for (int y = 0; y < input.height; ++y)
        if (outside_whole_blocks(x, y, uncoded.coded_width, uncoded.coded_height))
          out(x, y) = outside(x, y);
  }
  // Views are taken only after the last push_back, since a growing vector may move its matrices.
  std::vector<picture::ConstMatrixView> views;
  for (const auto& o : outputs) views.push_back(o.view());
  const std::vector<analysis::ErrorSums> sums = analysis::error_sums(input, views);
  const std::vector<double> mses = whole_block_mses(input, views);
  std::vector<RunFigures> rows;
  for (std::size_t i = 0; i < views.size(); ++i) {
    RunFigures row;
    row.kind = kKinds[i];
    row.distortion = distortion_from(input.extent(), mses[i], &sums[i]);
    // The share of the total squared error that the border carries; NaN when the total is 0.
    row.uncoded_share = sums[i].squared > 0.0 ? uncoded.squared / sums[i].squared : kNaN;
    rows.push_back(std::move(row));
  }
  return rows;
}

void write_mean_csv(std::ostream& out, std::span<const MeanMagnitudes> maps) {
  // One row per kind and position p, with s = p / 8 and t = p % 8.
  out << "transform,s,t,mean_magnitude\n";
  for (const MeanMagnitudes& m : maps)
    for (int p = 0; p < kCoefficients; ++p) {
      const double v = m.mean[p];
      out << kind_key(m.kind) << ',' << p / kBlock << ',' << p % kBlock << ','
          << (std::isfinite(v) ? number_text(v) : std::string()) << '\n';
    }
}

void write_run_figures_csv(std::ostream& out, std::span<const RunFigures> rows, int keep) {
  out << "transform,n,window_sum_error,window_psnr,window_snr,block_mse,block_psnr,uncoded_share,"
         "error\n";
  for (const RunFigures& row : rows) {
    const Distortion& d = row.distortion;
    std::string error;
    out << kind_key(row.kind) << ',' << keep << ',';
    // Without window figures the first cell carries the window error's notice and the next two
    // stay empty, keeping the column count.
    if (d.window)
      out << number_cell(d.window->sum_error, text::kLog10Notice, error) << ','
          << number_cell(d.window->psnr, text::kLog10Notice, error) << ','
          << number_cell(d.window->snr, text::kLog10Notice, error) << ',';
    else
      out << number_cell(kNaN, d.window_error, error) << ",,,";
    // The error text built up by the number_cell calls fills the last column.
    out << number_cell(d.mse, text::kNoWholeBlock, error) << ','
        << number_cell(d.psnr, d.cells == 0 ? text::kNoWholeBlock : text::kExact, error) << ','
        << number_cell(row.uncoded_share, {}, error) << ',' << csv_field(error) << '\n';
  }
}

}  // namespace blocklab::study
