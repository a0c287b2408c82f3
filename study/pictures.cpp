// The study's pictures as byte buffers. Colours are interpolated in sRGB between a few anchors of
// published colour maps that stay readable for colour-blind viewers (ColorBrewer's RdBu, inferno).
#include "study/pictures.h"

#include <algorithm>
#include <cmath>

#include "study/block_math.h"

namespace blocklab::study {
namespace {

struct Anchor {
  double at;
  Rgb colour;
};

constexpr Anchor kDiverging[] = {{-1.0, {33, 102, 172}},
                                 {-0.5, {103, 169, 207}},
                                 {0.0, {247, 247, 247}},
                                 {0.5, {239, 138, 98}},
                                 {1.0, {178, 24, 43}}};
constexpr Anchor kHeat[] = {{0.0, {0, 0, 4}},
                            {0.25, {87, 16, 110}},
                            {0.5, {188, 55, 84}},
                            {0.75, {249, 142, 9}},
                            {1.0, {252, 255, 164}}};

std::uint8_t to_byte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<std::uint8_t>(std::lround(v));
}

template <std::size_t N>
Rgb interpolate(const Anchor (&map)[N], double v) {
  if (std::isnan(v)) v = map[0].at;
  v = std::clamp(v, map[0].at, map[N - 1].at);
  std::size_t i = 0;
  while (i + 2 < N && v > map[i + 1].at) ++i;
  const double f = (v - map[i].at) / (map[i + 1].at - map[i].at);
  const auto mix = [f](std::uint8_t a, std::uint8_t b) { return to_byte(a + (b - a) * f); };
  return {mix(map[i].colour.r, map[i + 1].colour.r), mix(map[i].colour.g, map[i + 1].colour.g),
          mix(map[i].colour.b, map[i + 1].colour.b)};
}

Image blank(int width, int height, int channels, std::uint8_t fill = 0) {
  Image image;
  image.width = std::max(width, 0);
  image.height = std::max(height, 0);
  image.channels = channels;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * channels, fill);
  return image;
}

void put(Image& image, int x, int y, Rgb c) {
  std::uint8_t* p = image.row(y) + 3 * x;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

// The difference output - input at (x, y); zero outside whole blocks, which are not coded.
template <class Pixel>
void each_difference(picture::ConstMatrixView input, picture::ConstMatrixView output,
                     const Pixel& pixel) {
  const int coded_w = std::max(input.width, 0) / kBlock * kBlock;
  const int coded_h = std::max(input.height, 0) / kBlock * kBlock;
  for (int x = 0; x < input.width; ++x)
    for (int y = 0; y < input.height; ++y) {
      const bool coded = x < coded_w && y < coded_h;
      pixel(x, y, coded ? output(x, y) - input(x, y) : 0.0);
    }
}

}  // namespace

Rgb diverging_colour(double v) { return interpolate(kDiverging, v); }
Rgb heat_colour(double v) { return interpolate(kHeat, v); }

Image difference_picture(picture::ConstMatrixView input, picture::ConstMatrixView output, int gain,
                         DifferenceStyle style) {
  const bool gray = style == DifferenceStyle::Gray;
  Image image = blank(input.width, input.height, gray ? 1 : 3);
  each_difference(input, output, [&](int x, int y, double d) {
    if (gray)
      image.row(y)[x] = to_byte(128.0 + gain * d);
    else
      put(image, x, y, diverging_colour(gain * d / 127.0));
  });
  return image;
}

double largest_error(picture::ConstMatrixView input, picture::ConstMatrixView output) {
  double largest = 0.0;
  each_difference(input, output,
                  [&](int, int, double d) { largest = std::max(largest, std::fabs(d)); });
  return largest;
}

Image error_heat_map(picture::ConstMatrixView input, picture::ConstMatrixView output,
                     double full_scale) {
  if (!(full_scale > 0.0)) full_scale = largest_error(input, output);
  Image image = blank(input.width, input.height, 3);
  const double scale = full_scale > 0.0 ? 1.0 / full_scale : 0.0;
  each_difference(input, output, [&](int x, int y, double d) {
    put(image, x, y, heat_colour(std::fabs(d) * scale));
  });
  return image;
}

Image coefficient_picture(const BlockCoefficients& c) {
  Image image = blank(c.extent.width, c.extent.height, 1);
  const double scale = 255.0 / std::log1p(kLargestCoefficient);
  for (int q = 0; q < c.across; ++q)
    for (int r = 0; r < c.down; ++r) {
      const std::size_t at = (static_cast<std::size_t>(q) * c.down + r) * kCoefficients;
      for (int s = 0; s < kBlock; ++s)
        for (int t = 0; t < kBlock; ++t) {
          const std::size_t i = at + kBlock * s + t;
          const double magnitude = c.complex() ? std::hypot(c.re[i], c.im[i]) : std::fabs(c.re[i]);
          image.row(kBlock * r + t)[kBlock * q + s] = to_byte(scale * std::log1p(magnitude));
        }
    }
  return image;
}

std::array<BasisPicture, kCoefficients> basis_pictures(const Kernels& kernels, Part part) {
  std::array<BasisPicture, kCoefficients> pictures{};
  const bool dft = kernels.kind == Kind::Dft;
  for (int p = 0; p < kCoefficients; ++p) {
    detail::Block unit{}, zero{}, re{}, im{};
    unit[p] = 1.0;
    if (dft)
      detail::inverse_complex(kernels.inverse, unit, zero, re, &im);
    else
      detail::inverse_real(kernels.kernel, unit, re);
    pictures[p] = part == Part::Real ? re : im;
  }
  return pictures;
}

Image basis_atlas(const Kernels& kernels, Part part, AtlasStyle style) {
  const int cell = std::clamp(style.cell, 1, 64);
  const int gap = std::clamp(style.gap, 0, 64);
  const int tile = kBlock * cell;
  const int side = gap + kBlock * (tile + gap);
  Image image = blank(side, side, 1, style.ground);
  const auto pictures = basis_pictures(kernels, part);
  // One scale for both parts of an atlas pair: the largest value of either maps to 127.
  double largest = 0.0;
  for (const Part each : {Part::Real, Part::Imaginary})
    for (const auto& picture : basis_pictures(kernels, each))
      for (const double v : picture) largest = std::max(largest, std::fabs(v));
  const double gain = largest > 0.0 ? 127.0 / largest : 0.0;
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t) {
      const BasisPicture& picture = pictures[kBlock * s + t];
      const int left = gap + s * (tile + gap), top = gap + t * (tile + gap);
      for (int y = 0; y < tile; ++y) {
        std::uint8_t* row = image.row(top + y) + left;
        for (int x = 0; x < tile; ++x)
          row[x] = to_byte(128.0 + gain * picture[kBlock * (x / cell) + y / cell]);
      }
    }
  return image;
}

}  // namespace blocklab::study
