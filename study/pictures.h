// Pictures for study as plain byte buffers (no toolkit): the difference between output and input,
// the absolute error as a heat map, the coefficients as log-magnitude, and the basis atlases.
// Rows run from the top, pixels from the left; x is the matrix's first index. Every byte is its
// value rounded to the nearest whole number (halves up) and clamped to 0..255; colours are mixed
// in sRGB between the anchors of their maps and rounded the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "study/coding.h"

namespace blocklab::study {

// channels 1: one gray byte per pixel; 3: red, green, blue. Rows lie together, each
// width * channels bytes, with no padding.
struct Image {
  int width = 0, height = 0, channels = 1;
  std::vector<std::uint8_t> pixels;

  std::uint8_t* row(int y) {
    return pixels.data() + static_cast<std::size_t>(y) * width * channels;
  }
  const std::uint8_t* row(int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * width * channels;
  }
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

enum class DifferenceStyle {
  Gray,       // 128 + gain * (output - input), clamped to 0..255
  Diverging,  // ColorBrewer's RdBu: blue below zero, near white at zero, red above;
              // gain * difference of 127 is the full colour
};

inline constexpr int kGains[] = {1, 4, 16};

// The signed difference output - input over the extent; cells outside whole blocks (not coded)
// show as no difference. Gray gives one channel, Diverging three.
Image difference_picture(picture::ConstMatrixView input, picture::ConstMatrixView output, int gain,
                         DifferenceStyle style);

// The colour of a scaled difference v in [-1, 1] on the diverging map.
Rgb diverging_colour(double v);

// |output - input| as a heat map on the inferno colour map (near black through purple, red and
// orange to pale yellow); full_scale is the error shown as pale yellow, 0 for the largest error
// of the picture. Three channels.
Image error_heat_map(picture::ConstMatrixView input, picture::ConstMatrixView output,
                     double full_scale = 0.0);
Rgb heat_colour(double v);  // v in [0, 1]
double largest_error(picture::ConstMatrixView input, picture::ConstMatrixView output);

// The error a heat map shows at full colour.
struct HeatScale {
  enum class Kind {
    Own,     // the picture's own largest error
    Shared,  // the largest error of the five transforms at the same N, to compare them by eye
    Fixed,   // value gray levels
  };
  Kind kind = Kind::Own;
  double value = 0.0;
};

// The heat map of Run's output for the top-left keep x keep against input, on scale, with its
// colour bar.
Image scaled_heat_map(picture::ConstMatrixView input, picture::ConstMatrixView output, int keep,
                      HeatScale scale);

// One scale for the heat maps of the five transforms: the largest |output - input| over what Run
// leaves for each kind keeping the top-left keep x keep, so that five maps compare by eye.
double shared_heat_scale(picture::ConstMatrixView input, int keep);
// The same from each kind's block coefficients of input, for a caller that holds them already.
double shared_heat_scale(picture::ConstMatrixView input, int keep,
                         const std::function<const BlockCoefficients&(Kind)>& coefficients_of);

// A heat map with its colour bar in a white band below it: the colours from 0 at the bar's left
// to full_scale (in gray levels) at its right, each end labelled with its number in a small
// built-in font. The band widens the image when the picture is too narrow for the labels.
Image with_heat_scale(const Image& heat_map, double full_scale);
// The number a colour bar's right end shows: a few significant digits, no exponent ("37.5").
std::string heat_scale_text(double full_scale);

// The coefficients as log-magnitude: the pixel of coefficient [s][t] of block (q, r) at
// (8q + s, 8r + t), 255 * log(1 + |c|) / log(1 + 2040), 2040 being the largest coefficient of
// 8-bit samples; cells outside whole blocks are black. One channel, over the extent.
Image coefficient_picture(const BlockCoefficients& coefficients);
inline constexpr double kLargestCoefficient = 2040.0;

// The 64 basis pictures of a kind: what one unit coefficient [s][t] rebuilds to through the
// inverse kernel, element [8 s + t][8 x + y]. A DFT picture is complex: Part picks its real or
// imaginary part; the real kinds' imaginary parts are zero.
enum class Part { Real, Imaginary };
using BasisPicture = std::array<double, kCoefficients>;
std::array<BasisPicture, kCoefficients> basis_pictures(const Kernels& kernels, Part part);

// The 64 pictures in an 8 x 8 atlas, the picture of [s][t] in tile column s and tile row t, so the
// kernel's rows read in their own order (Walsh's and Hadamard's sequency orders show). Each sample
// is a cell x cell square of gray 128 + 127 v / m, m the largest |v| of the kind's pictures (both
// parts, so a DFT's two atlases share one scale); tiles are gap pixels apart on a ground of one
// gray level. One channel.
struct AtlasStyle {
  int cell = 4;  // 1..64
  int gap = 2;   // 0..64
  std::uint8_t ground = 40;
};
Image basis_atlas(const Kernels& kernels, Part part, AtlasStyle style = {});

}  // namespace blocklab::study
