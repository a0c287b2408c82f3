// The table-driven gray conversion and drawing against the pixel-by-pixel rule (colour_at and
// set_colour for every cell), bit for bit, on packed and paletted bitmaps, for extents smaller and
// larger than the bitmap, and with bitmaps of different formats and palettes in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "picture/gray.h"

namespace blocklab::picture {
namespace {

using graphics::Bitmap;
using graphics::Colour;
using graphics::PixelFormat;

// The rule written out one pixel at a time, as the fast code must reproduce it.
void plain_gray_from(const Bitmap& bitmap, MatrixView out) {
  for (int x = 0; x < out.width; ++x)
    for (int y = 0; y < out.height; ++y) out(x, y) = gray_level(bitmap.colour_at(x, y));
}

void plain_draw_into(Bitmap& bitmap, ConstMatrixView in) {
  for (int x = 0; x < in.width; ++x)
    for (int y = 0; y < in.height; ++y)
      bitmap.set_colour(x, y, graphics::gray_colour(gray_byte(in(x, y))));
}

PixelFormat bitfields(int bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                      std::uint32_t a = 0) {
  PixelFormat f = graphics::default_format(bits);
  f.red_mask = r;
  f.green_mask = g;
  f.blue_mask = b;
  f.alpha_mask = a;
  f.bitfields = true;
  return f;
}

std::vector<Colour> gray_palette(int size) {
  std::vector<Colour> p;
  for (int i = 0; i < size; ++i)
    p.push_back(graphics::gray_colour(static_cast<std::uint8_t>(i * 255 / std::max(size - 1, 1))));
  return p;
}

std::vector<Colour> colour_palette(int size) {
  std::vector<Colour> p;
  for (int i = 0; i < size; ++i)
    p.push_back(graphics::make_colour(static_cast<std::uint8_t>(i * 37 % 256),
                                      static_cast<std::uint8_t>(i * 91 % 256),
                                      static_cast<std::uint8_t>(255 - i * 13 % 256)) |
                (i % 3 == 0 ? 0xAB000000u : 0u));  // stray high bytes are ignored on reading
  return p;
}

struct FormatCase {
  const char* name;
  PixelFormat format;
  std::vector<Colour> palette;
};

std::vector<FormatCase> formats() {
  return {
      {"24-bit", graphics::default_format(24), {}},
      {"32-bit", graphics::default_format(32), {}},
      {"32-bit with alpha", bitfields(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000), {}},
      {"32-bit 10-10-10", bitfields(32, 0x3FF00000, 0x000FFC00, 0x000003FF), {}},
      {"32-bit 16-bit red field", bitfields(32, 0xFFFF0000, 0x0000FF00, 0x000000F0), {}},
      {"16-bit 5-5-5", graphics::default_format(16), {}},
      {"16-bit 5-6-5", bitfields(16, 0xF800, 0x07E0, 0x001F), {}},
      {"16-bit 4-4-4 and no blue", bitfields(16, 0x0F00, 0x00F0, 0x0000), {}},
      {"8-bit gray palette", graphics::default_format(8), gray_palette(256)},
      {"8-bit colour palette", graphics::default_format(8), colour_palette(256)},
      {"8-bit short palette", graphics::default_format(8), colour_palette(20)},
      {"4-bit palette", graphics::default_format(4), colour_palette(16)},
      {"1-bit palette", graphics::default_format(1), {0x000000, 0xFFFFFF}},
  };
}

// Native values of every kind the format holds, including palette indices beyond the palette.
Bitmap make_bitmap(const FormatCase& f, int width, int height) {
  Bitmap b(width, height, f.format, f.palette);
  const int bits = f.format.bits_per_pixel;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t v =
          static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
      v ^= v >> 13;
      if (bits < 32) v &= (1u << bits) - 1u;
      b.set_raw(x, y, v);
    }
  return b;
}

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::string at(int x, int y, const std::string& got, const std::string& wanted) {
  char text[160];
  std::snprintf(text, sizeof text, "(%d, %d): %s instead of %s", x, y, got.c_str(), wanted.c_str());
  return text;
}

std::string first_cell_difference(const DynamicMatrix& a, const DynamicMatrix& b) {
  const ConstMatrixView va = a.view(), vb = b.view();
  for (int x = 0; x < va.width; ++x)
    for (int y = 0; y < va.height; ++y)
      if (!same_bits(va(x, y), vb(x, y)))
        return at(x, y, std::to_string(va(x, y)), std::to_string(vb(x, y)));
  return "";
}

std::string first_pixel_difference(const Bitmap& a, const Bitmap& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.raw_at(x, y) != b.raw_at(x, y))
        return at(x, y, std::to_string(a.raw_at(x, y)), std::to_string(b.raw_at(x, y)));
  return "";
}

struct ExtentCase {
  const char* name;
  int width, height;  // of the matrix view; the bitmap is 37 x 29
};
constexpr int kBitmapWidth = 37, kBitmapHeight = 29;
constexpr ExtentCase kExtents[] = {
    {"the bitmap's own size", 37, 29},
    {"smaller", 20, 11},
    {"wider", 53, 29},
    {"higher", 37, 40},
    {"larger both ways", 50, 47},
    {"one pixel", 1, 1},
    {"empty", 0, 0},
    {"one column", 1, 29},
};

TEST(GrayFast, ConversionMatchesThePixelRule) {
  for (const auto& f : formats()) {
    const Bitmap bitmap = make_bitmap(f, kBitmapWidth, kBitmapHeight);
    for (const auto& e : kExtents) {
      SCOPED_TRACE(std::string(f.name) + ", " + e.name);
      DynamicMatrix fast(e.width, e.height), plain(e.width, e.height);
      if (e.width > 0 && e.height > 0) fast.view()(0, 0) = 99.0;  // stale values get overwritten
      gray_from(bitmap, fast.view());
      plain_gray_from(bitmap, plain.view());
      EXPECT_EQ(first_cell_difference(fast, plain), "");
    }
  }
}

// A view onto part of a larger matrix: cells outside it keep their values.
TEST(GrayFast, ConversionKeepsCellsOutsideTheView) {
  const Bitmap bitmap = make_bitmap(formats()[0], kBitmapWidth, kBitmapHeight);
  DynamicMatrix fast(60, 50), plain(60, 50);
  for (auto* m : {&fast, &plain})
    for (int x = 0; x < 60; ++x)
      for (int y = 0; y < 50; ++y) m->view()(x, y) = -7.0;
  const auto part = [](DynamicMatrix& m) {
    const MatrixView v = m.view();
    return MatrixView{v.data, 45, 33, v.stride};
  };
  gray_from(bitmap, part(fast));
  plain_gray_from(bitmap, part(plain));
  EXPECT_EQ(first_cell_difference(fast, plain), "");
}

// Values across the gray byte rule: fractions, wrap-around, negatives, NaN and infinities.
double drawn_value(int x, int y) {
  static const double kSpecial[] = {std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    -0.5,
                                    -1.0,
                                    -1.5,
                                    255.99,
                                    256.0,
                                    300.7,
                                    1e19,
                                    -1e19,
                                    9223372036854775807.0,
                                    -9223372036854775808.0,
                                    -0.0};
  if ((x + y) % 5 == 0) return kSpecial[(x * 3 + y) % 14];
  return (x * 7 + y * 13) % 300 + ((x + y) % 4) * 0.25;
}

// Values as the pipeline writes them, and whole numbers near the 32-bit limits, column by column
// without any special value.
double ordinary_value(int x, int y) {
  static const double kEdges[] = {2147483647.75, -2147483647.75, 2147483648.0,
                                  -2147483648.0, -2147483649.0,  4294967551.0};
  if (x == 3) return kEdges[y % 6];
  return (x * 7 + y * 13) % 256 + ((x + y) % 4) * 0.25 - (x % 5 == 0 ? 0.75 : 0.0);
}

struct ValueCase {
  const char* name;
  double (*value)(int, int);
};
constexpr ValueCase kValues[] = {{"with NaN, infinities and huge values", drawn_value},
                                 {"ordinary values", ordinary_value}};

TEST(GrayFast, DrawingMatchesThePixelRule) {
  for (const auto& f : formats())
    for (const auto& e : kExtents)
      for (const auto& values : kValues) {
        SCOPED_TRACE(std::string(f.name) + ", " + e.name + ", " + values.name);
        DynamicMatrix m(e.width, e.height);
        for (int x = 0; x < e.width; ++x)
          for (int y = 0; y < e.height; ++y) m.view()(x, y) = values.value(x, y);
        Bitmap fast = make_bitmap(f, kBitmapWidth, kBitmapHeight);
        Bitmap plain = fast;
        draw_into(fast, m.view());
        plain_draw_into(plain, m.view());
        EXPECT_EQ(first_pixel_difference(fast, plain), "");
      }
}

// A bitmap larger than the tiles the loops walk in (64 columns by 64 rows), whole and in part.
TEST(GrayFast, LargeBitmapsMatchThePixelRule) {
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {
      {"whole", 150, 140}, {"wider view", 200, 70}, {"higher view", 64, 200}, {"part", 129, 65}};
  for (const auto& f : formats()) {
    const Bitmap bitmap = make_bitmap(f, 150, 140);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.name);
      DynamicMatrix fast(c.width, c.height), plain(c.width, c.height);
      gray_from(bitmap, fast.view());
      plain_gray_from(bitmap, plain.view());
      EXPECT_EQ(first_cell_difference(fast, plain), "");
      for (int x = 0; x < c.width; ++x)
        for (int y = 0; y < c.height; ++y)
          plain.view()(x, y) = ordinary_value(x, y) + (x == 100 && y == 99 ? 1e19 : 0.0);
      Bitmap drawn_fast = bitmap, drawn_plain = bitmap;
      draw_into(drawn_fast, plain.view());
      plain_draw_into(drawn_plain, plain.view());
      EXPECT_EQ(first_pixel_difference(drawn_fast, drawn_plain), "");
    }
  }
}

// Pictures of a million pixels and more are split across threads by runs of strips: every
// column must still be converted and drawn once, at its place.
TEST(GrayFast, PicturesSplitAcrossThreadsMatchThePixelRule) {
  constexpr int kWidth = 1090, kHeight = 1001;          // not whole strips or tiles either way
  for (const auto& f : {formats()[0], formats()[8]}) {  // 24-bit and an 8-bit gray palette
    SCOPED_TRACE(f.name);
    const Bitmap bitmap = make_bitmap(f, kWidth, kHeight);
    DynamicMatrix fast(kWidth + 3, kHeight),
        plain(kWidth + 3, kHeight);  // three columns off the bitmap
    gray_from(bitmap, fast.view());
    plain_gray_from(bitmap, plain.view());
    EXPECT_EQ(first_cell_difference(fast, plain), "");
    for (int x = 0; x < kWidth + 3; ++x)
      for (int y = 0; y < kHeight; ++y) plain.view()(x, y) = ordinary_value(x % 37, y) + x % 3;
    Bitmap drawn_fast = bitmap, drawn_plain = bitmap;
    draw_into(drawn_fast, plain.view());
    plain_draw_into(drawn_plain, plain.view());
    EXPECT_EQ(first_pixel_difference(drawn_fast, drawn_plain), "");
  }
}

// Tables kept between calls: bitmaps whose format or palette differ, one after the other, must
// each get their own.
TEST(GrayFast, FormatsAndPalettesInTurnKeepTheirOwnTables) {
  const auto all = formats();
  GrayTables tables;
  DynamicMatrix levels(kBitmapWidth, kBitmapHeight);
  for (int x = 0; x < kBitmapWidth; ++x)
    for (int y = 0; y < kBitmapHeight; ++y) levels.view()(x, y) = drawn_value(x, y);
  for (int round = 0; round < 2; ++round)
    for (const auto& f : all) {
      SCOPED_TRACE(std::string(f.name) + ", round " + std::to_string(round));
      const Bitmap bitmap = make_bitmap(f, kBitmapWidth, kBitmapHeight);
      DynamicMatrix fast(kBitmapWidth, kBitmapHeight), plain(kBitmapWidth, kBitmapHeight);
      gray_from(bitmap, fast.view(), tables);
      plain_gray_from(bitmap, plain.view());
      EXPECT_EQ(first_cell_difference(fast, plain), "");
      Bitmap drawn_fast = bitmap, drawn_plain = bitmap;
      draw_into(drawn_fast, levels.view(), tables);
      plain_draw_into(drawn_plain, levels.view());
      EXPECT_EQ(first_pixel_difference(drawn_fast, drawn_plain), "");
    }
}

// The same palette size with other colours: tables for the first must not serve the second.
TEST(GrayFast, APaletteChangedInPlaceGetsNewTables) {
  FormatCase first{"gray", graphics::default_format(8), gray_palette(256)};
  FormatCase second{"colour", graphics::default_format(8), colour_palette(256)};
  second.palette[200] = graphics::make_colour(1, 2, 3);
  GrayTables tables;
  for (const auto* f : {&first, &second, &first}) {
    SCOPED_TRACE(f->name);
    const Bitmap bitmap = make_bitmap(*f, 9, 9);
    DynamicMatrix fast(9, 9), plain(9, 9);
    gray_from(bitmap, fast.view(), tables);
    plain_gray_from(bitmap, plain.view());
    EXPECT_EQ(first_cell_difference(fast, plain), "");
    Bitmap drawn_fast = bitmap, drawn_plain = bitmap;
    draw_into(drawn_fast, plain.view(), tables);
    plain_draw_into(drawn_plain, plain.view());
    EXPECT_EQ(first_pixel_difference(drawn_fast, drawn_plain), "");
  }
}

}  // namespace
}  // namespace blocklab::picture
