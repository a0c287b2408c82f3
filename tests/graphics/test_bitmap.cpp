// Pixel access: the colour layout, nearest palette colours, channel scaling of packed formats and
// writes outside the bitmap.
#include <gtest/gtest.h>

#include "graphics/bitmap.h"

namespace blocklab::graphics {
namespace {

TEST(Colour, RedInTheLowByte) {
  EXPECT_EQ(make_colour(0x11, 0x22, 0x33), 0x332211u);
  EXPECT_EQ(red_of(0x332211u), 0x11);
  EXPECT_EQ(green_of(0x332211u), 0x22);
  EXPECT_EQ(blue_of(0x332211u), 0x33);
  // gray_colour puts the level in all three channels: 128 × 65793 is 0x808080.
  EXPECT_EQ(gray_colour(128), 128u * 65793u);
}

TEST(Bitmap, TwentyFourBitsKeepBlueInTheLowByteOfTheNativeValue) {
  Bitmap b(2, 2);
  b.set_colour(1, 0, make_colour(1, 2, 3));
  // The native 24-bit value is the reverse of a Colour, with blue in the low byte and red in the
  // high byte, so red 1, green 2, blue 3 reads 0x010203.
  EXPECT_EQ(b.raw_at(1, 0), 0x010203u);
  EXPECT_EQ(b.colour_at(1, 0), make_colour(1, 2, 3));
  // A pixel that was never set reads as black; the test expects a new bitmap to be all zero.
  EXPECT_EQ(b.colour_at(0, 0), 0u);
}

TEST(Bitmap, TopByteOfASetColourIsIgnored) {
  Bitmap b(1, 1, default_format(32));
  b.set_colour(0, 0, 0xFF000000u | make_colour(9, 8, 7));
  EXPECT_EQ(b.colour_at(0, 0), make_colour(9, 8, 7));
}

struct NearestCase {
  const char* name;
  std::vector<Colour> palette;
  Colour colour;
  std::uint32_t index;
};

// Each case sets one colour into an 8-bit paletted bitmap and names the index that must be stored.
// For gray 128 the squared distances are 3 × 128² = 49152 to black and 3 × 127² = 48387 to white,
// so white wins. For 127 the two sums swap, and black wins.
const NearestCase kNearest[] = {
    {"exact colour",
     {make_colour(0, 0, 0), make_colour(255, 0, 0), make_colour(0, 0, 255)},
     make_colour(255, 0, 0),
     1},
    {"tie goes to the lowest index",
     {make_colour(1, 0, 0), make_colour(0, 1, 0)},
     make_colour(0, 0, 0),
     0},
    {"duplicate entries: the first",
     {make_colour(9, 9, 9), make_colour(50, 50, 50), make_colour(50, 50, 50)},
     make_colour(49, 50, 51),
     1},
    // Squared distance, not the sum of differences: (12,0,0) is 144 away, (5,5,5) 75.
    {"squared distance decides",
     {make_colour(12, 0, 0), make_colour(5, 5, 5)},
     make_colour(0, 0, 0),
     1},
    {"gray onto black and white",
     {make_colour(0, 0, 0), make_colour(255, 255, 255)},
     gray_colour(128),
     1},
    {"dark gray onto black and white",
     {make_colour(0, 0, 0), make_colour(255, 255, 255)},
     gray_colour(127),
     0},
};

TEST(Bitmap, PalettedPixelsStoreTheNearestPaletteColour) {
  for (const auto& c : kNearest) {
    SCOPED_TRACE(c.name);
    Bitmap b(3, 1, default_format(8), c.palette);
    b.set_colour(1, 0, c.colour);
    EXPECT_EQ(b.raw_at(1, 0), c.index);
    // Reading the pixel back gives the palette entry itself, not the colour that was set.
    EXPECT_EQ(b.colour_at(1, 0), c.palette[c.index]);
    EXPECT_EQ(b.nearest_palette_index(c.colour), c.index);
  }
}

struct PackedCase {
  const char* name;
  PixelFormat format;
  Colour set, read;
};

// Takes the default format for bpp and swaps in the three channel masks as bit fields.
PixelFormat masks(int bpp, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  PixelFormat f = default_format(bpp);
  f.red_mask = r;
  f.green_mask = g;
  f.blue_mask = b;
  f.bitfields = true;
  return f;
}

// A channel is stored as the nearest level it can hold and read back scaled to 0–255. In 555, 128
// becomes level 16 of 31, and 16 × 255 / 31 ≈ 131.6 reads 132. In 565, green gets level 32 of 63,
// which reads 130.
const PackedCase kPacked[] = {
    {"555 white", default_format(16), make_colour(255, 255, 255), make_colour(255, 255, 255)},
    {"555 mid gray rounds to the nearest level", default_format(16), gray_colour(128),
     gray_colour(132)},
    {"565 mid gray", masks(16, 0xF800, 0x07E0, 0x001F), gray_colour(128),
     make_colour(132, 130, 132)},
    {"565 level 3 of 31 reads 25", masks(16, 0xF800, 0x07E0, 0x001F), make_colour(25, 0, 0),
     make_colour(25, 0, 0)},
    {"10-10-10 keeps 8-bit values", masks(32, 0x3FF00000, 0x000FFC00, 0x000003FF),
     make_colour(1, 128, 254), make_colour(1, 128, 254)},
    {"24 bits exact", default_format(24), make_colour(1, 2, 3), make_colour(1, 2, 3)},
};

TEST(Bitmap, PackedFormatsKeepWhatTheirChannelsHold) {
  for (const auto& c : kPacked) {
    SCOPED_TRACE(c.name);
    Bitmap b(1, 1, c.format);
    b.set_colour(0, 0, c.set);
    EXPECT_EQ(b.colour_at(0, 0), c.read);
  }
}

TEST(Bitmap, SettingOutsideDoesNothing) {
  // These points lie on each side of the 3 × 2 bitmap. They include one far negative point and the
  // corner just past both ends.
  const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {-1000000, 5}, {3, 2}};
  Bitmap b(3, 2);
  for (const auto& [x, y] : outside) {
    b.set_colour(x, y, make_colour(255, 255, 255));
    // Reading outside gives 0 rather than failing.
    EXPECT_EQ(b.colour_at(x, y), 0u);
  }
  // Every pixel inside is still 0, so no outside write wrapped into the bitmap.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.raw_at(x, y), 0u) << x << "," << y;
}

TEST(Bitmap, IndexPastAShortPaletteReadsBlack) {
  Bitmap b(1, 1, default_format(8), {make_colour(10, 20, 30)});
  // Index 5 is stored although the palette has one entry; the colour read for it is black.
  b.set_raw(0, 0, 5);
  EXPECT_EQ(b.colour_at(0, 0), 0u);
}

}  // namespace
}  // namespace blocklab::graphics
