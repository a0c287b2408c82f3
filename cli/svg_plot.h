// A rate-distortion chart as a standalone SVG document: N (coefficients kept per block side), or
// any x values the series give (bits per pixel), on the x axis, PSNR in dB on the y axis, one line
// per transform with markers, a label at each line's end, axis titles, grid and a legend. Every
// marker names its values in a <title>, which viewers show on hover. Written by hand: the chart is
// small and fixed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/figures.h"
#include "transform/kinds.h"

namespace blocklab::cli {

struct PlotSeries {
  std::string name;                      // shown in the legend and at the line's end
  std::string key;                       // a short identifier, written as the group's id
  std::vector<std::optional<double>> y;  // y[i] belongs to N = i + 1; empty when not computed
  std::vector<double> x;                 // when given, y[i] belongs to x[i] instead
  transform::CurveStyle style{};         // the line's colour, marker and dash
  std::vector<std::string> point_names;  // when given, point i's setting on hover ("K=8")
};

struct PlotText {
  std::string title, subtitle, x_title, y_title;
  std::vector<std::string> notes;  // paragraphs under the chart
  std::string x_unit;              // given x values' unit on hover ("bits/pixel")
};

// Values above kOffScaleDb (a rebuild exact to rounding), and infinite ones, would squash the rest
// of the chart: each is an arrow above the frame, and a note says so.
using study::kOffScaleDb;

// The chart is this wide; it grows downwards as its title, subtitle and notes take more lines.
inline constexpr double kPlotWidth = 760;

std::string rate_distortion_svg(const std::vector<PlotSeries>& series, const PlotText& text);

// How wide text (UTF-8) shows at a font size, estimated on the safe side: 0.6 of the size per
// character, twice that for a wide (CJK) one, a tenth more in bold. Texts wrap by it.
double estimated_width(std::string_view text, double size, bool bold = false);

}  // namespace blocklab::cli
