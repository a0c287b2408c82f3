// The study's pictures as byte buffers. Colours are interpolated in sRGB between a few anchors of
// published colour maps that stay readable for colour-blind viewers (ColorBrewer's RdBu, inferno).
#include "study/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "study/block_math.h"

namespace blocklab::study {
namespace {

// One point of a colour map. The anchors of a map are listed in ascending order of at, which
// interpolate's search relies on.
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
  // std::lround for 0 < v < 255 without the library call: the truncation and the exact fraction.
  const int whole = static_cast<int>(v);
  return static_cast<std::uint8_t>(whole + (v - whole >= 0.5 ? 1 : 0));
}

template <std::size_t N>
Rgb interpolate(const Anchor (&map)[N], double v) {
  // A NaN takes the first anchor's colour. Clamping gives any value past either end that end's
  // colour.
  if (std::isnan(v)) v = map[0].at;
  v = std::clamp(v, map[0].at, map[N - 1].at);
  std::size_t i = 0;
  while (i + 2 < N && v > map[i + 1].at) ++i;
  const double f = (v - map[i].at) / (map[i + 1].at - map[i].at);
  // The bytes promote to int, so b - a can be negative where a channel falls between anchors.
  const auto mix = [f](std::uint8_t a, std::uint8_t b) { return to_byte(a + (b - a) * f); };
  return {mix(map[i].colour.r, map[i + 1].colour.r), mix(map[i].colour.g, map[i + 1].colour.g),
          mix(map[i].colour.b, map[i + 1].colour.b)};
}

// Negative sizes give an empty image rather than a negative allocation.
Image blank(int width, int height, int channels, std::uint8_t fill = 0) {
  Image image;
  image.width = std::max(width, 0);
  image.height = std::max(height, 0);
  image.channels = channels;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * channels, fill);
  return image;
}

// Writes three bytes, so it is only for three-channel images. Callers keep x and y inside the
// image.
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
  // Rounded down to whole blocks: a width of 20 with 8-wide blocks gives 16 coded columns. The
  // last 4 columns are reported as zero difference.
  const int coded_w = std::max(input.width, 0) / kBlock * kBlock;
  const int coded_h = std::max(input.height, 0) / kBlock * kBlock;
  for (int x = 0; x < input.width; ++x)
    for (int y = 0; y < input.height; ++y) {
      const bool coded = x < coded_w && y < coded_h;
      // Output is read at every coded cell of input, so it must cover input's coded extent.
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
    // A zero difference is mid gray. With gain 4, a difference of -10 gives 88.
    if (gray)
      image.row(y)[x] = to_byte(128.0 + gain * d);
    else
      put(image, x, y, diverging_colour(gain * d / 127.0));
  });
  return image;
}

// Zero when the picture has no whole block or the two agree on every coded cell.
double largest_error(picture::ConstMatrixView input, picture::ConstMatrixView output) {
  double largest = 0.0;
  each_difference(input, output,
                  [&](int, int, double d) { largest = std::max(largest, std::fabs(d)); });
  return largest;
}

Image error_heat_map(picture::ConstMatrixView input, picture::ConstMatrixView output,
                     double full_scale) {
  // Zero, a negative value or NaN asks for the picture's own largest error.
  if (!(full_scale > 0.0)) full_scale = largest_error(input, output);
  Image image = blank(input.width, input.height, 3);
  // With no error at all, scale 0 paints every cell in the first heat colour instead of dividing
  // by zero.
  const double scale = full_scale > 0.0 ? 1.0 / full_scale : 0.0;
  each_difference(input, output, [&](int x, int y, double d) {
    put(image, x, y, heat_colour(std::fabs(d) * scale));
  });
  return image;
}

namespace {

// A 3 x 5 font of the characters a scale's numbers need, each row three bits, the left one high.
struct Glyph {
  char c;
  std::uint8_t rows[5];
};
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}},
};
// Advance per character in font pixels; multiplied by dot on screen.
constexpr int kGlyphAdvance = 4;  // three columns and a space
constexpr Rgb kInk{34, 34, 34};

int label_width(const std::string& text, int dot) {
  // Drops the trailing space of the last glyph: "37.5" at dot 2 is 4 × 4 × 2 − 2 = 30 pixels.
  return static_cast<int>(text.size()) * kGlyphAdvance * dot - dot;
}

// text with its top-left corner at (x, y), each font pixel a dot x dot square.
void draw_label(Image& image, const std::string& text, int x, int y, int dot) {
  for (const char c : text) {
    for (const Glyph& g : kGlyphs) {
      // A character not in the font draws nothing but still advances x.
      if (g.c != c) continue;
      for (int row = 0; row < 5 * dot; ++row)
        for (int column = 0; column < 3 * dot; ++column)
          if (g.rows[row / dot] >> (2 - column / dot) & 1) put(image, x + column, y + row, kInk);
    }
    x += kGlyphAdvance * dot;
  }
}

}  // namespace

std::string heat_scale_text(double full_scale) {
  if (!(full_scale > 0.0) || !std::isfinite(full_scale)) return "0";
  // Keeps about three significant digits. For 37.5, floor(log10) is 1, giving 1 decimal. For
  // 0.0123 it is −2, giving 4 decimals. For 1500 it is 3, and the result clamps to 0 decimals.
  const int decimals = std::clamp(2 - static_cast<int>(std::floor(std::log10(full_scale))), 0, 6);
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, full_scale);
  std::string text = b;
  if (text.find('.') != std::string::npos) {
    // Trailing zeros go, then a bare point: 12.0 prints "12.0" and becomes "12".
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

Image with_heat_scale(const Image& heat_map, double full_scale) {
  // Font pixels of 2 x 2 on a picture wide enough, else of one pixel.
  const int dot = heat_map.width >= 240 ? 2 : 1;
  // The band below the picture, from top to bottom: padding, the bar, a gap, one glyph height of
  // labels, padding.
  const int pad = 3 * dot, bar = 6 * dot, gap = 2 * dot, glyph = 5 * dot;
  const std::string low = "0", high = heat_scale_text(full_scale);
  // Wide enough for "0", one glyph advance of space and the high label between the two paddings.
  // This keeps right − left positive for the bar's division.
  const int width = std::max(heat_map.width, 2 * pad + label_width(low, dot) + kGlyphAdvance * dot +
                                                 label_width(high, dot));
  // White all over (the band, and the margin right of a narrow picture), then the picture.
  Image image = blank(width, heat_map.height + pad + bar + gap + glyph + pad, 3, 255);
  for (int y = 0; y < heat_map.height; ++y)
    std::copy(heat_map.row(y), heat_map.row(y) + 3 * heat_map.width, image.row(y));
  const int left = pad, right = width - pad - 1, top = heat_map.height + pad;
  for (int x = left; x <= right; ++x) {
    // The colour runs from 0 at the bar's leftmost column to 1 at its rightmost, both ends
    // included.
    const Rgb c = heat_colour(static_cast<double>(x - left) / (right - left));
    for (int y = top; y < top + bar; ++y) put(image, x, y, c);
  }
  const int labels = top + bar + gap;
  draw_label(image, low, left, labels, dot);
  // Right-aligned so the label's last column sits under the bar's last column.
  draw_label(image, high, right + 1 - label_width(high, dot), labels, dot);
  return image;
}

Image coefficient_picture(const BlockCoefficients& c) {
  Image image = blank(c.extent.width, c.extent.height, 1);
  // Maps a magnitude of kLargestCoefficient to 255; larger magnitudes clamp there, and 0 maps to
  // 0.
  const double scale = 255.0 / std::log1p(kLargestCoefficient);
  for (int q = 0; q < c.across; ++q)
    for (int r = 0; r < c.down; ++r) {
      // Each block's coefficients lie together, with blocks ordered by column q first, then row r
      // within it.
      const std::size_t at = (static_cast<std::size_t>(q) * c.down + r) * kCoefficients;
      for (int s = 0; s < kBlock; ++s)
        for (int t = 0; t < kBlock; ++t) {
          const std::size_t i = at + kBlock * s + t;
          const double magnitude = c.complex() ? std::hypot(c.re[i], c.im[i]) : std::fabs(c.re[i]);
          // Coefficient [s][t] goes to x = 8q + s, y = 8r + t. Cells outside whole blocks keep
          // blank's fill of 0.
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
    // The DFT's inverse takes the unit as the real part and zero as the imaginary part. The real
    // kinds leave im all zero, so Part::Imaginary gives zero pictures.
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
  // With the defaults, cell 4 and gap 2 give a 32-pixel tile and a side of 2 + 8 × 34 = 274.
  const int side = gap + kBlock * (tile + gap);
  Image image = blank(side, side, 1, style.ground);
  const auto pictures = basis_pictures(kernels, part);
  // One scale for both parts of an atlas pair: the largest value of either maps to 127.
  double largest = 0.0;
  // Both parts are rebuilt just to find the scale, so a DFT's real and imaginary atlases share one
  // gain. If every value is zero, the gain is 0 and the tiles are flat 128.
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

double shared_heat_scale(picture::ConstMatrixView input, int keep) {
  BlockCoefficients coefficients;
  // One buffer is overwritten for each kind. The reference returned is used by run_rebuild before
  // the next kind's transform replaces it.
  return shared_heat_scale(input, keep, [&](Kind kind) -> const BlockCoefficients& {
    detail::forward_blocks_into(input, kernels_of(kind), coefficients);
    return coefficients;
  });
}

double shared_heat_scale(picture::ConstMatrixView input, int keep,
                         const std::function<const BlockCoefficients&(Kind)>& coefficients_of) {
  double largest = 0.0;
  // Every kind is rebuilt with the same zonal keep × keep mask. The result is the largest error
  // found among them.
  for (const Kind kind : kKinds) {
    const picture::DynamicMatrix rebuilt =
        run_rebuild(coefficients_of(kind), kernels_of(kind), transform::zonal_mask(keep));
    largest = std::max(largest, largest_error(input, rebuilt.view()));
  }
  return largest;
}

Image scaled_heat_map(picture::ConstMatrixView input, picture::ConstMatrixView output, int keep,
                      HeatScale scale) {
  // Own is computed here rather than left to error_heat_map, so that the bar's label carries the
  // same number as the map's colours.
  const double full = scale.kind == HeatScale::Kind::Fixed    ? scale.value
                      : scale.kind == HeatScale::Kind::Shared ? shared_heat_scale(input, keep)
                                                              : largest_error(input, output);
  return with_heat_scale(error_heat_map(input, output, full), full);
}

}  // namespace blocklab::study
