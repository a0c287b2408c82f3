// A rate-distortion chart as a standalone SVG document: N (coefficients kept per block side), or
// any x values the series give (bits per pixel), on the x axis, PSNR in dB on the y axis, one line
// per transform with markers, a label at each line's end, axis titles, grid and a legend. Written
// by hand: the chart is small and fixed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace blocklab::cli {

struct PlotSeries {
  std::string name;                      // shown in the legend and at the line's end
  std::string key;                       // a short identifier, written as the group's id
  std::vector<std::optional<double>> y;  // y[i] belongs to N = i + 1; empty when not computed
  std::vector<double> x;                 // when given, y[i] belongs to x[i] instead
  int colour = 0;                        // picks the line's colour, dash and marker
};

struct PlotText {
  std::string title, subtitle, x_title, y_title;
  std::string note;  // a line under the chart, or empty
};

// Values above kOffScaleDb (a rebuild exact to rounding) would squash the rest of the chart, so
// they sit on the top edge and a note gives their range.
inline constexpr double kOffScaleDb = 100.0;

std::string rate_distortion_svg(const std::vector<PlotSeries>& series, const PlotText& text);

}  // namespace blocklab::cli
