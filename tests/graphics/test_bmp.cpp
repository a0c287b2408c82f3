// The BMP codec on small hand-made files: each fixture shows one rule of the reader (RLE commands,
// bounds, masks, palettes, header kinds) or of the writer.
#include <gtest/gtest.h>

#include "graphics/bmp.h"
#include "graphics/errors.h"
#include "little_endian.h"

namespace blocklab::graphics {
namespace {

using namespace testing;

// With its defaults, a Layout describes a 4 × 3, 8-bit, bottom-up BMP with a four-colour table.
// The header patch and truncation tests rely on this for their offsets.
struct Layout {
  std::int32_t width = 4, height = 3;
  int bpp = 8;
  std::uint32_t compression = 0;
  std::vector<Colour> palette = {make_colour(0, 0, 0), make_colour(255, 0, 0),
                                 make_colour(0, 255, 0), make_colour(0, 0, 255)};
  // This value is written as the header's colours-used field and may differ from palette.size().
  // That lets a case claim a table larger than the file.
  std::uint32_t colours_used = 4;
  std::vector<std::uint32_t> masks;  // after a 40-byte header
  bool core = false;                 // 12-byte OS/2 header
};

// Writes the file header, the info header, the masks, the colour table and then the pixels, back
// to back. The pixel offset therefore always points right after the table.
Data make_bmp(const Layout& s, const Data& pixels) {
  Data d;
  const std::uint32_t header = s.core ? 12 : 40;
  const std::uint32_t entry = s.core ? 3 : 4;
  // For the default layout this is 14 + 40 + 0 + 4 × 4 = 70, the end of the colour table that the
  // truncation test expects.
  const auto offset =
      static_cast<std::uint32_t>(14 + header + s.masks.size() * 4 + s.palette.size() * entry);
  d.push_back('B');
  d.push_back('M');
  put32(d, static_cast<std::uint32_t>(offset + pixels.size()));
  put32(d, 0);
  put32(d, offset);
  put32(d, header);
  // The 12-byte OS/2 header holds only 16-bit width and height, planes and depth. Compression and
  // colours_used are not written for it.
  if (s.core) {
    put16(d, static_cast<std::uint32_t>(s.width));
    put16(d, static_cast<std::uint32_t>(s.height));
    put16(d, 1);
    put16(d, static_cast<std::uint32_t>(s.bpp));
  } else {
    put32(d, static_cast<std::uint32_t>(s.width));
    put32(d, static_cast<std::uint32_t>(s.height));
    put16(d, 1);
    put16(d, static_cast<std::uint32_t>(s.bpp));
    put32(d, s.compression);
    // The image-size field is the pixel byte count as given, even for RLE data or a short pixel
    // array.
    put32(d, static_cast<std::uint32_t>(pixels.size()));
    put32(d, 2835);
    put32(d, 2835);
    put32(d, s.colours_used);
    put32(d, 0);
  }
  for (auto m : s.masks) put32(d, m);
  for (auto c : s.palette) {
    d.push_back(blue_of(c));
    d.push_back(green_of(c));
    d.push_back(red_of(c));
    // Table entries are blue, green and red. The 40-byte form adds a zero byte; the OS/2 form uses
    // three-byte entries.
    if (!s.core) d.push_back(0);
  }
  d.insert(d.end(), pixels.begin(), pixels.end());
  return d;
}

// Returns the main message of the error, or an empty string when the file decodes.
std::string decode_error(const Data& file) {
  try {
    bmp::decode(file);
  } catch (const GraphicsError& e) {
    return e.what();
  }
  return "";
}

// The detail behind "Bitmap image is not valid": which rule the file broke.
std::string decode_detail(const Data& file) {
  try {
    bmp::decode(file);
  } catch (const GraphicsError& e) {
    // Every refused file must carry this one general message; only the detail differs.
    EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    return e.detail();
  }
  // No case uses this as its detail, so a file that decodes fails the comparison.
  return "decoded";
}

// Rows of native values, top row first.
std::vector<std::vector<std::uint32_t>> rows_of(const Bitmap& b) {
  std::vector<std::vector<std::uint32_t>> rows(b.height());
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) rows[y].push_back(b.raw_at(x, y));
  return rows;
}

using Rows = std::vector<std::vector<std::uint32_t>>;

TEST(BmpRle, RunsLiteralsDeltasAndEndOfLine) {
  Layout s;
  s.compression = 1;
  // Bottom row: runs of 2 × index 1, 1 × 2 and 1 × 3, end of line. Then a delta of (1, 1) skips
  // to the top row, where a literal [3, 2, 1] (padded to a word) follows; the middle row and the
  // skipped pixel stay index 0.
  const Data rle = {2, 1, 1, 2, 1, 3, 0, 0, 0, 2, 1, 1, 0, 3, 3, 2, 1, 0, 0, 1};
  const Bitmap b = bmp::decode(make_bmp(s, rle));
  // Rows are listed top first, so the bottom row, which the stream writes first, comes last here.
  EXPECT_EQ(rows_of(b), (Rows{{0, 3, 2, 1}, {0, 0, 0, 0}, {1, 1, 2, 3}}));
}

TEST(BmpRle, FourBitRunsAlternateTheirTwoIndices) {
  Layout s;
  s.bpp = 4;
  s.compression = 2;
  s.height = 1;
  s.width = 6;
  const Data rle = {3, 0x12, 0, 3, 0x30, 0x20, 0, 1};  // run 1,2,1 then literal 3,0,2
  const Bitmap b = bmp::decode(make_bmp(s, rle));
  EXPECT_EQ(rows_of(b), (Rows{{1, 2, 1, 3, 0, 2}}));
  // The 4-bit depth is kept instead of being widened to 8.
  EXPECT_EQ(b.bits_per_pixel(), 4);
}

struct BadCase {
  const char* name;
  Layout layout;
  Data pixels;
  const char* detail;  // why the file is not valid
};

// Starts from the default Layout and applies one change, so each case differs from a good file
// only in what it names.
Layout with(std::function<void(Layout&)> change) {
  Layout s;
  change(s);
  return s;
}

const std::vector<BadCase>& bad_cases() {
  // The default pixels start at offset 70. The RLE stream {2, 1} therefore ends at 72, or 0x48,
  // where the reader finds no end mark. Index 4 is past a four-entry table. Eleven bytes are one
  // short of the three 4-byte rows. 100000 fails the width check before the pixel count is
  // reached, while 32768 passes it and fails on width × height.
  static const std::vector<BadCase> cases = {
      {"run past the row end",
       with([](Layout& s) { s.compression = 1; }),
       {5, 1, 0, 1},
       "rle pixel outside the bitmap"},
      {"literal past the row end",
       with([](Layout& s) { s.compression = 1; }),
       {0, 5, 1, 1, 1, 1, 1, 0, 0, 1},
       "rle pixel outside the bitmap"},
      {"rows past the top",
       with([](Layout& s) { s.compression = 1; }),
       {0, 0, 0, 0, 0, 0, 1, 1, 0, 1},
       "rle pixel outside the bitmap"},
      {"delta past the bitmap",
       with([](Layout& s) { s.compression = 1; }),
       {0, 2, 9, 0, 0, 1},
       "rle delta outside the bitmap"},
      {"no end-of-bitmap mark",
       with([](Layout& s) { s.compression = 1; }),
       {2, 1},
       "short read at 0x48"},
      {"RLE in a top-down bitmap",
       with([](Layout& s) {
         s.compression = 1;
         // A negative height means top-down rows, and RLE data is refused there.
         s.height = -3;
       }),
       {0, 1},
       "rle in a top-down bitmap"},
      {"RLE4 on 8 bits",
       with([](Layout& s) { s.compression = 2; }),
       {0, 1},
       "rle compression with bits per pixel 8"},
      {"index past the palette",
       Layout{},
       {0, 1, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0},
       "index past the colour table"},
      {"pixels cut short", Layout{}, {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0}, "pixels past the end"},
      {"width zero", with([](Layout& s) { s.width = 0; }), {}, "width out of range"},
      {"height zero", with([](Layout& s) { s.height = 0; }), {}, "height out of range"},
      {"negative width", with([](Layout& s) { s.width = -4; }), Data(12), "width out of range"},
      {"height INT_MIN", with([](Layout& s) { s.height = INT32_MIN; }), Data(12),
       "height out of range"},
      // Refused from the header alone, before anything is allocated.
      {"100000 × 100000", with([](Layout& s) { s.width = s.height = 100000; }), Data(16),
       "width out of range"},
      {"32768 × 32768 is too many pixels", with([](Layout& s) { s.width = s.height = 32768; }),
       Data(16), "width * height > pixel limit"},
      {"bits per pixel 7", with([](Layout& s) { s.bpp = 7; }), Data(12),
       "bits per pixel 7 unknown"},
      {"JPEG inside", with([](Layout& s) { s.compression = 4; }), Data(12),
       "compression 4 unknown"},
      {"palette larger than the file", with([](Layout& s) { s.colours_used = 0x40000000; }),
       Data(12), "colour table past the end"},
      {"overlapping masks", with([](Layout& s) {
         // 0xF800 covers bits 11 to 15 and 0x0FE0 covers bits 5 to 11, so the two masks share bit
         // 11.
         s.bpp = 16;
         s.compression = 3;
         s.palette.clear();
         s.colours_used = 0;
         s.masks = {0xF800, 0x0FE0, 0x001F};
       }),
       Data(24), "masks overlap"},
      {"zero blue mask", with([](Layout& s) {
         s.bpp = 16;
         s.compression = 3;
         s.palette.clear();
         s.colours_used = 0;
         // Blue is 0, while red and green between them fill all 16 bits.
         s.masks = {0xFF00, 0x00FF, 0};
       }),
       Data(24), "mask is zero"},
      {"mask wider than the pixel", with([](Layout& s) {
         s.bpp = 16;
         s.compression = 3;
         s.palette.clear();
         s.colours_used = 0;
         // 0x1F0000 lies entirely above bit 15, outside a 16-bit pixel.
         s.masks = {0x1F0000, 0x07E0, 0x001F};
       }),
       Data(24), "mask wider than the pixel"},
      {"split mask", with([](Layout& s) {
         s.bpp = 16;
         s.compression = 3;
         s.palette.clear();
         s.colours_used = 0;
         // 0xF00F has two separate groups of set bits.
         s.masks = {0xF00F, 0x07E0, 0x0010};
       }),
       Data(24), "mask not contiguous"},
  };
  return cases;
}

TEST(BmpReader, DamagedFilesAreNotValid) {
  for (const auto& c : bad_cases()) {
    SCOPED_TRACE(c.name);
    // Cases are told apart by their detail, so a file refused for a different reason fails.
    EXPECT_EQ(decode_detail(make_bmp(c.layout, c.pixels)), c.detail);
  }
}

// Fields that the layout does not set, changed in a good file at their offsets.
TEST(BmpReader, DamagedHeaderFieldsSayWhich) {
  // Each patch writes a little-endian value of 1, 2 or 4 bytes over a good file.
  struct Patch {
    const char* name;
    std::size_t at;
    std::uint32_t value;
    int bytes;
    const char* detail;
  };
  // The offsets follow the 14-byte file header: 10 is the pixel offset, 14 the header size and 26
  // the planes. A pixel offset of 60 falls inside the table, which ends at 70.
  const Patch cases[] = {
      {"signature BN", 1, 'N', 1, "signature not BM"},
      {"bitmap array of something else", 0, 'B' | ('A' << 8), 2, "bitmap array without BM"},
      {"pixel offset inside the colour table", 10, 60, 4, "colour table past the pixel offset"},
      {"header size 41", 14, 41, 4, "header size 41 unknown"},
      {"two planes", 26, 2, 2, "planes != 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Twelve bytes of index 1 fill the 4 × 3 pixels exactly, so only the patch can make the file
    // invalid.
    Data file = make_bmp(Layout{}, Data(12, 1));
    for (int b = 0; b < c.bytes; ++b)
      file[c.at + b] = static_cast<std::uint8_t>(c.value >> (8 * b));
    EXPECT_EQ(decode_detail(file), c.detail);
  }
}

TEST(BmpReader, EveryTruncationOfAGoodFileIsNotValid) {
  // The whole file is 70 + 12 = 82 bytes, and every shorter prefix, from empty to 81 bytes, is
  // tried.
  const Data whole = make_bmp(Layout{}, Data(12, 1));
  ASSERT_EQ(decode_error(whole), "");
  for (std::size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    const std::string detail = decode_detail(Data(whole.begin(), whole.begin() + n));
    // Cut in the headers (54 bytes), the reader runs out; cut in the colour table or the pixels,
    // it sees so before reading them.
    if (n < 54)
      EXPECT_EQ(detail.rfind("short read at 0x", 0), 0u) << detail;
    else
      EXPECT_EQ(detail, n < 70 ? "colour table past the end" : "pixels past the end");
  }
}

TEST(BmpReader, TopDownRowsAndCoreHeader) {
  Layout top = Layout{};
  // Height −2 stores rows top first, so the first 4 bytes become the top row.
  top.height = -2;
  const Data rows = {1, 1, 1, 1, 2, 2, 2, 2};
  EXPECT_EQ(rows_of(bmp::decode(make_bmp(top, rows))), (Rows{{1, 1, 1, 1}, {2, 2, 2, 2}}));

  Layout core;
  core.core = true;
  core.bpp = 1;
  core.width = 9;
  core.height = 1;
  core.palette = {make_colour(0, 0, 0), make_colour(10, 20, 30)};
  // Nine 1-bit pixels take 2 bytes, padded to 4. Each 0x80 sets the first pixel of its byte, which
  // gives pixels 0 and 8.
  const Bitmap b = bmp::decode(make_bmp(core, {0x80, 0x80, 0, 0}));
  EXPECT_EQ(rows_of(b), (Rows{{1, 0, 0, 0, 0, 0, 0, 0, 1}}));
  // The three-byte OS/2 entry {10, 20, 30} is read back in full.
  EXPECT_EQ(b.colour_at(0, 0), make_colour(10, 20, 30));
}

// Large bitmaps are decoded in runs of rows on several threads: every row must still land in its
// own place, bottom-up and top-down, with the row padding skipped.
TEST(BmpReader, LargeBitmapsPutEveryRowInItsPlace) {
  constexpr int kWidth = 1030, kHeight = 1025;  // over a million pixels; 24-bit rows padded by 2
  const auto value = [](int x, int y) {
    // The value is masked to 24 bits. The 8-bit case uses only its low byte, as an index into a
    // 256-entry table.
    return static_cast<std::uint32_t>((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFFu;
  };
  for (const int bpp : {24, 8})
    for (const bool top_down : {false, true}) {
      SCOPED_TRACE(std::to_string(bpp) + (top_down ? " bits, top-down" : " bits, bottom-up"));
      Layout s;
      s.bpp = bpp;
      s.width = kWidth;
      s.height = top_down ? -kHeight : kHeight;
      if (bpp == 8) {
        s.palette.assign(256, 0);
        for (std::uint32_t i = 0; i < 256; ++i)
          s.palette[i] = make_colour(static_cast<std::uint8_t>(i), 0, 0);
        s.colours_used = 256;
      } else {
        s.palette.clear();
        s.colours_used = 0;
      }
      // Rows pad to a multiple of 4 bytes. At 24 bits, 1030 × 3 = 3090 rounds up to 3092; at 8
      // bits, 1030 rounds up to 1032.
      const int stride = (kWidth * bpp / 8 + 3) / 4 * 4;
      Data pixels(static_cast<std::size_t>(stride) * kHeight,
                  0xEE);  // padding bytes are never read
      for (int row = 0; row < kHeight; ++row) {
        // File row 0 is the top row when the bitmap is top-down and the bottom row otherwise.
        const int y = top_down ? row : kHeight - 1 - row;
        for (int x = 0; x < kWidth; ++x) {
          const std::uint32_t v = bpp == 8 ? value(x, y) & 0xFFu : value(x, y);
          // Bytes are stored low first, so at 24 bits the blue byte of the native value comes
          // first.
          for (int b = 0; b < bpp / 8; ++b)
            pixels[static_cast<std::size_t>(row) * stride + x * (bpp / 8) + b] =
                static_cast<std::uint8_t>(v >> (8 * b));
        }
      }
      const Bitmap bitmap = bmp::decode(make_bmp(s, pixels));
      std::string first_wrong;
      // Stops at the first wrong pixel so that a failure reports one position rather than a
      // million.
      for (int y = 0; y < kHeight && first_wrong.empty(); ++y)
        for (int x = 0; x < kWidth; ++x) {
          const std::uint32_t want = bpp == 8 ? value(x, y) & 0xFFu : value(x, y);
          if (bitmap.raw_at(x, y) != want) {
            first_wrong = std::to_string(x) + "," + std::to_string(y);
            break;
          }
        }
      EXPECT_EQ(first_wrong, "");
    }
}

TEST(BmpReader, TwoBitPixels) {
  Layout s;
  s.bpp = 2;
  s.width = 5;
  s.height = 1;
  // 0x1B is 00 01 10 11, four 2-bit indices with the high bits first. 0x80 gives index 2 to the
  // fifth pixel.
  EXPECT_EQ(rows_of(bmp::decode(make_bmp(s, {0x1B, 0x80, 0, 0}))), (Rows{{0, 1, 2, 3, 2}}));
}

TEST(BmpReader, PixelBudgetIsCheckedBeforeAllocation) {
  Layout s;
  s.width = 2000;
  s.height = 1000;
  // At 8 bits, a width of 2000 needs no row padding, so the data is exactly width × height bytes.
  const Data file = make_bmp(s, Data(2000 * 1000));
  EXPECT_EQ(bmp::decode(file).width(), 2000);
  try {
    // A budget one below the 2,000,000 pixels the header asks for must refuse the same file.
    bmp::decode(file, 1999999);
    ADD_FAILURE() << "no error";
  } catch (const GraphicsError& e) {
    EXPECT_STREQ(e.what(), "Bitmap image is not valid");
  }
}

TEST(BmpReader, ZeroPixelOffsetMeansRightAfterTheColourTable) {
  Data file = make_bmp(Layout{}, {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 1, 1});
  // Zeroes the four-byte pixel-offset field at offset 10.
  file[10] = file[11] = file[12] = file[13] = 0;
  // The bitmap is bottom-up, so the first four bytes become the last row listed.
  EXPECT_EQ(rows_of(bmp::decode(file)), (Rows{{1, 1, 1, 1}, {3, 2, 1, 0}, {0, 1, 2, 3}}));
}

TEST(BmpReader, ShortColourTableIsKept) {
  Layout s;
  s.palette = {make_colour(1, 2, 3), make_colour(4, 5, 6)};
  s.colours_used = 2;
  const Bitmap b = bmp::decode(make_bmp(s, Data(12, 1)));
  // The table keeps its two entries rather than growing to the 256 that an 8-bit bitmap could
  // index.
  EXPECT_EQ(b.palette(), s.palette);
  // (3, 2) is the bottom-right pixel; its index 1 names the second entry.
  EXPECT_EQ(b.colour_at(3, 2), make_colour(4, 5, 6));
}

struct RoundTripCase {
  const char* name;
  Layout layout;
  Data pixels;
};

TEST(BmpWriter, KeepsDepthMasksAndPalette) {
  const RoundTripCase cases[] = {
      {"1 bit, width 9",
       with([](Layout& s) {
         s.bpp = 1;
         s.width = 9;
         s.height = 2;
         s.palette.resize(2);
         s.colours_used = 2;
       }),
       {0xFF, 0x80, 0, 0, 0x55, 0x00, 0, 0}},
      {"2 bits (Windows CE)",
       with([](Layout& s) {
         s.bpp = 2;
         s.width = 5;
         s.height = 1;
       }),
       {0x1B, 0x80, 0, 0}},
      {"4 bits, odd width",
       with([](Layout& s) {
         s.bpp = 4;
         s.width = 3;
         s.height = 1;
       }),
       {0x12, 0x30, 0, 0}},
      {"RLE8 is written uncompressed at 8 bits",
       with([](Layout& s) { s.compression = 1; }),
       {4, 2, 0, 0, 4, 3, 0, 0, 1, 1, 0, 1}},
      {"565 masks",
       with([](Layout& s) {
         s.bpp = 16;
         s.compression = 3;
         s.palette.clear();
         s.colours_used = 0;
         s.masks = {0xF800, 0x07E0, 0x001F};
         s.height = 1;
         s.width = 2;
       }),
       {0x00, 0xF8, 0x1F, 0x00}},
      {"24 bits with a colour table",
       with([](Layout& s) {
         s.bpp = 24;
         s.width = 1;
         s.height = 1;
       }),
       {1, 2, 3, 0}},
      {"32-bit masks with alpha (written as a V4 header)",
       with([](Layout& s) {
         s.bpp = 32;
         s.compression = 6;
         s.palette.clear();
         s.colours_used = 0;
         // The fourth mask is alpha, which goes with compression 6.
         s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
         s.width = 1;
         s.height = 1;
       }),
       {1, 2, 3, 4}},
  };
  // Each case is decoded, encoded and decoded again. The two decodes must agree on format, table
  // and every native value, but the file bytes are not compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap first = bmp::decode(make_bmp(c.layout, c.pixels));
    const Bitmap second = bmp::decode(bmp::encode(first));
    EXPECT_EQ(second.format(), first.format());
    EXPECT_EQ(second.palette(), first.palette());
    EXPECT_EQ(rows_of(second), rows_of(first));
  }
}

TEST(BmpWriter, RleBitmapIsSavedUncompressed) {
  Layout s;
  s.compression = 1;
  const Data saved = bmp::encode(bmp::decode(make_bmp(s, {4, 2, 0, 0, 4, 3, 0, 0, 1, 1, 0, 1})));
  // In the 40-byte header after the 14-byte file header, bits per pixel sits at 14 + 14 = 28 and
  // compression at 14 + 16 = 30.
  EXPECT_EQ(saved[30], 0);  // compression BI_RGB
  EXPECT_EQ(saved[28], 8);  // bits per pixel
}

}  // namespace
}  // namespace blocklab::graphics
