// Gray conversion of a bitmap's pixels and drawing a matrix back as gray pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "picture/gray.h"

namespace blocklab::picture {
namespace {

using graphics::Bitmap;
using graphics::make_colour;

// Each case paints one pixel with r, g, b, expects level as the exact gray level read from it, and
// painted as the byte that level becomes when drawn back.
struct GrayCase {
  const char* name;
  int r, g, b;
  double level;
  int painted;
};
// The three channel levels (pure red, green and blue) add up to 255, so white reads as exactly 255
// and mid gray as 128; drawing truncates, so 76.699… paints as 76.
constexpr GrayCase kGray[] = {
    {"white", 255, 255, 255, 255.0, 255},     {"black", 0, 0, 0, 0.0, 0},
    {"pure red", 255, 0, 0, 76.69921875, 76}, {"pure green", 0, 255, 0, 150.41015625, 150},
    {"pure blue", 0, 0, 255, 27.890625, 27},  {"mid gray", 128, 128, 128, 128.0, 128},
};

TEST(Gray, LevelsAndRepaint) {
  for (const auto& c : kGray) {
    SCOPED_TRACE(c.name);
    Bitmap bitmap(1, 1);
    bitmap.set_colour(0, 0, make_colour(c.r, c.g, c.b));
    auto m = std::make_unique<PictureMatrix>();
    gray_from(bitmap, view(*m, {1, 1}));
    EXPECT_EQ((*m)[0][0], c.level);
    draw_into(bitmap, view(*m, {1, 1}));
    EXPECT_EQ(bitmap.colour_at(0, 0), graphics::gray_colour(c.painted));
    gray_from(bitmap, view(*m, {1, 1}));  // a second conversion reads the painted gray
    // A painted gray has equal channels, so it reads back as the whole byte and not the first
    // fractional level.
    EXPECT_EQ((*m)[0][0], c.painted);
  }
}

// Values truncate toward zero and wrap modulo 256: 300.7 → 300 → 44, -1.5 → -1 → 255, -257.9 →
// -257 → 255, -0.5 → 0. NaN, infinities and magnitudes from 1e30 down to just below 2^63 all give
// 0.
TEST(Gray, ByteRule) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double v;
    int byte;
  } cases[] = {
      {"255.99", 255.99, 255},
      {"256 wraps", 256.0, 0},
      {"300.7", 300.7, 44},
      {"-0.5", -0.5, 0},
      {"-1", -1.0, 255},
      {"-1.5", -1.5, 255},
      {"NaN", nan, 0},
      {"infinity", inf, 0},
      {"-infinity", -inf, 0},
      {"2^63", 9223372036854775808.0, 0},
      {"-2^63", -9223372036854775808.0, 0},
      {"just below 2^63", 9223372036854774784.0, 0},
      {"1e30", 1e30, 0},
      {"-257.9", -257.9, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gray_byte(c.v), c.byte);
  }
}

TEST(Gray, WalksOnlyTheExtent) {
  Bitmap bitmap(12, 10);
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 10; ++y) bitmap.set_colour(x, y, make_colour(x * 20, y * 20, 7));
  auto m = std::make_unique<PictureMatrix>();
  // -3 is no gray level, so any cell written outside the 5 x 4 extent would show.
  for (auto& column : *m) column.fill(-3.0);
  gray_from(bitmap, view(*m, {5, 4}));
  // Cells are indexed column first, so cell [4][3] reads pixel x = 4, y = 3, painted (80, 60, 7).
  EXPECT_EQ((*m)[4][3], gray_level(make_colour(80, 60, 7)));
  EXPECT_EQ((*m)[5][0], -3.0);
  EXPECT_EQ((*m)[0][4], -3.0);
}

TEST(Gray, DrawingDropsPixelsOutsideTheBitmap) {
  auto m = std::make_unique<PictureMatrix>();
  for (auto& column : *m) column.fill(300.7);
  Bitmap small(3, 2);
  // Every cell holds 300.7, which draws as byte 44; a fresh bitmap's untouched pixels read as 0.
  draw_into(small, view(*m, {8, 8}));  // larger extent than the bitmap: no failure
  EXPECT_EQ(small.colour_at(2, 1), graphics::gray_colour(44));
  Bitmap large(10, 10);
  draw_into(large, view(*m, {4, 4}));  // only the top-left 4 x 4 changes
  EXPECT_EQ(large.colour_at(3, 3), graphics::gray_colour(44));
  EXPECT_EQ(large.colour_at(4, 3), 0u);
  EXPECT_EQ(large.colour_at(3, 4), 0u);
}

TEST(Gray, PalettedBitmapTakesTheNearestColour) {
  const std::vector<graphics::Colour> palette = {make_colour(0, 0, 0), make_colour(100, 100, 100),
                                                 make_colour(102, 102, 102),
                                                 make_colour(255, 255, 255)};
  Bitmap bitmap(2, 1, graphics::default_format(8), palette);
  auto m = std::make_unique<PictureMatrix>();
  (*m)[0][0] = 101.0;  // equally far from 100 and 102: the lower index wins
  (*m)[1][0] = 200.0;
  draw_into(bitmap, view(*m, {2, 1}));
  EXPECT_EQ(bitmap.raw_at(0, 0), 1u);
  EXPECT_EQ(bitmap.raw_at(1, 0), 3u);
  // Reading back yields the palette colours' levels, 100 and 255, not the drawn 101 and 200.
  gray_from(bitmap, view(*m, {2, 1}));
  EXPECT_EQ((*m)[0][0], 100.0);
  EXPECT_EQ((*m)[1][0], 255.0);
}

}  // namespace
}  // namespace blocklab::picture
