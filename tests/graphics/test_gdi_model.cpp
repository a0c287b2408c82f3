// The GDI model the validator, the player and both converters share (graphics/gdi): the frame
// rule, the page transform of each mapping mode, the stock objects, Bitmap16 as a DIB, the two
// ways of reading a record, and the WMF writer's object slots.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/bmp.h"
#include "graphics/colour.h"
#include "graphics/errors.h"
#include "graphics/gdi.h"
#include "graphics/gdi/dib.h"
#include "graphics/gdi/frame.h"
#include "graphics/gdi/page.h"
#include "graphics/gdi/record.h"
#include "graphics/gdi/region.h"
#include "graphics/gdi/stock.h"
#include "graphics/wmf.h"
#include "graphics/wmf_writer.h"
#include "little_endian.h"

namespace blocklab::graphics::gdi {
namespace {

using testing::Data;
using testing::put16;

// The frame is in hundredths of a millimetre and becomes pixels at 96 per 25.4 mm, so 2540 is 96
// pixels and 1270 is 48. When the frame is empty or inside out, or one of its sides rounds to no
// pixel, the box falls back to the inclusive bounds: 109 - 10 + 1 = 100 by 69 - 20 + 1 = 50.
TEST(GdiModel, TheFrameRuleTakesTheFrameFromOnePixelAt96Dpi) {
  struct Case {
    const char* name;
    Rect32 frame;  // 0.01 mm
    bool from_frame;
    std::int64_t width, height;
  };
  const Rect32 bounds{10, 20, 109, 69};  // 100 x 50 pixels, inclusive
  const Case cases[] = {
      {"one inch by half an inch", {0, 0, 2540, 1270}, true, 96, 48},
      {"moved frame", {-2540, 1000, 0, 2270}, true, 96, 48},
      {"13/100 mm is under half a pixel", {0, 0, 13, 2540}, false, 100, 50},
      {"14/100 mm rounds to one pixel", {0, 0, 14, 14}, true, 1, 1},
      {"empty frame", {0, 0, 0, 0}, false, 100, 50},
      {"frame inside out", {2540, 2540, 0, 0}, false, 100, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // from_frame tells which rule gave the size. 13 hundredths is 13 × 96 / 2540 ≈ 0.49 pixel and
    // 14 is ≈ 0.53, so rounding to the nearest pixel sends them different ways, even though the 13
    // case's height of 2540 alone would be 96 pixels.
    const PictureBox box = emf_picture_box(c.frame, bounds);
    EXPECT_EQ(box.from_frame, c.from_frame);
    EXPECT_EQ(box.width, c.width);
    EXPECT_EQ(box.height, c.height);
  }
}

// Logical units to pixels on a 96 dpi device: a millimetre is 96 / 25.4 pixels, and the fixed
// modes count y upwards.
TEST(GdiModel, EachMappingModeScalesAsItsUnitSays) {
  // Each case gives the pixels per logical unit that page_scale should return for one mode with
  // its window and viewport extents.
  struct Case {
    const char* name;
    std::uint32_t mode;
    Pair window_ext, viewport_ext;
    Pair scale;
  };
  // Device pixels per millimetre, about 3.78, passed for both axes. The metric and English scales
  // derive from it: MM_LOENGLISH's 0.01 inch is 0.254 mm, and 0.254 × 96 / 25.4 = 0.96.
  const double mm = 96 / 25.4;
  // MM_TEXT ignores the extents, so 10 against 20 still gives 1. MM_ANISOTROPIC divides viewport
  // by window on each axis: 200 / 100 = 2 and 200 / -50 = -4. MM_ISOTROPIC uses the smaller
  // magnitude, 2, on both axes, and each axis keeps its own sign. A zero window extent or an
  // unknown mode gives 1 on both axes.
  const Case cases[] = {
      {"MM_TEXT", MM_TEXT, {10, 10}, {20, 20}, {1, 1}},
      {"MM_LOMETRIC, 0.1 mm", MM_LOMETRIC, {1, 1}, {1, 1}, {mm / 10, -mm / 10}},
      {"MM_HIMETRIC, 0.01 mm", MM_HIMETRIC, {1, 1}, {1, 1}, {mm / 100, -mm / 100}},
      {"MM_LOENGLISH, 0.01 inch", MM_LOENGLISH, {1, 1}, {1, 1}, {0.96, -0.96}},
      {"MM_HIENGLISH, 0.001 inch", MM_HIENGLISH, {1, 1}, {1, 1}, {0.096, -0.096}},
      {"MM_TWIPS, 1/1440 inch", MM_TWIPS, {1, 1}, {1, 1}, {96.0 / 1440, -96.0 / 1440}},
      {"MM_ANISOTROPIC", MM_ANISOTROPIC, {100, -50}, {200, 200}, {2, -4}},
      {"MM_ISOTROPIC keeps the smaller", MM_ISOTROPIC, {100, -50}, {200, 200}, {2, -2}},
      {"MM_ANISOTROPIC without a window", MM_ANISOTROPIC, {0, 50}, {200, 200}, {1, 1}},
      {"no mapping mode", 99, {100, 50}, {200, 200}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument is the device's pixels per millimetre on each axis; the fixed modes
    // build their scale on it, and the extents matter only for the two scalable modes.
    const Pair s = page_scale(c.mode, {mm, mm}, c.window_ext, c.viewport_ext);
    EXPECT_NEAR(s.x, c.scale.x, 1e-12);
    EXPECT_NEAR(s.y, c.scale.y, 1e-12);
  }
  // The window's origin goes to the viewport's.
  const Page p = page_transform(MM_ANISOTROPIC, {mm, mm}, {10, 20}, {100, 100}, {5, 6}, {200, 50});
  // The window origin is (10, 20) with extent (100, 100), and the viewport origin is (5, 6) with
  // extent (200, 50). So x scales by 2 and y by 0.5, and (20, 40) lands at 5 + 10 × 2 = 25 and 6 +
  // 20 × 0.5 = 16.
  const Pair at = p({10, 20}), further = p({20, 40});
  EXPECT_DOUBLE_EQ(at.x, 5);
  EXPECT_DOUBLE_EQ(at.y, 6);
  EXPECT_DOUBLE_EQ(further.x, 25);
  EXPECT_DOUBLE_EQ(further.y, 16);
}

// Each stock index maps to a kind, style and colour. Index 9 and the index just past DC_PEN give
// Kind::None with zero style and colour. NULL_BRUSH still carries white and NULL_PEN black, and
// DC_BRUSH and DC_PEN start as white and black.
TEST(GdiModel, StockObjectsAreWhatGdiSelects) {
  using Kind = StockObject::Kind;
  struct Case {
    std::uint32_t index;
    Kind kind;
    std::uint32_t style, colour;
  };
  const Case cases[] = {
      {WHITE_BRUSH, Kind::Brush, BS_SOLID, 0xFFFFFF},
      {LTGRAY_BRUSH, Kind::Brush, BS_SOLID, 0xC0C0C0},
      {GRAY_BRUSH, Kind::Brush, BS_SOLID, 0x808080},
      {DKGRAY_BRUSH, Kind::Brush, BS_SOLID, 0x404040},
      {BLACK_BRUSH, Kind::Brush, BS_SOLID, 0},
      {NULL_BRUSH, Kind::Brush, BS_NULL, 0xFFFFFF},
      {WHITE_PEN, Kind::Pen, PS_SOLID, 0xFFFFFF},
      {BLACK_PEN, Kind::Pen, PS_SOLID, 0},
      {NULL_PEN, Kind::Pen, PS_NULL, 0},
      {SYSTEM_FONT, Kind::Font, 0, 0},
      {DEFAULT_PALETTE, Kind::Palette, 0, 0},
      {DC_BRUSH, Kind::Brush, BS_SOLID, 0xFFFFFF},
      {DC_PEN, Kind::Pen, PS_SOLID, 0},
      {9, Kind::None, 0, 0},
      {DC_PEN + 1, Kind::None, 0, 0},
  };
  for (const Case& c : cases) {
    // The index is each case's only label, so it names the trace.
    SCOPED_TRACE(std::to_string(c.index));
    const StockObject s = stock_object(c.index);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.style, c.style);
    EXPECT_EQ(s.colour, c.colour);
  }
  // Pitch is checked on the two ANSI fonts: the fixed one reports fixed_pitch and the variable one
  // does not.
  EXPECT_TRUE(stock_object(ANSI_FIXED_FONT).fixed_pitch);
  EXPECT_FALSE(stock_object(ANSI_VAR_FONT).fixed_pitch);
}

// A Bitmap16 of width x height: type, width, height, bytes a row, planes and bits, then rows.
Data bitmap16(int width, int height, int stride, unsigned bits, const Data& rows) {
  // Writes the 10-byte header little-endian. The stride is given separately from width and bits,
  // so the cases can build rows longer than the pixels need, or fewer bytes than height × stride.
  Data b;
  put16(b, 0), put16(b, static_cast<std::uint32_t>(width)),
      put16(b, static_cast<std::uint32_t>(height)), put16(b, static_cast<std::uint32_t>(stride));
  // Planes and bits per pixel are single bytes; planes is always 1 here.
  b.push_back(1), b.push_back(static_cast<std::uint8_t>(bits));
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// Each depth's packing is checked. In the 1-bit case, 0x40 makes the top row's second pixel white
// and 0x80 the next row's first. Nibbles 0 and F map to black and white. At 16 bits, little-endian
// 0x7C00 is full red and 0x001F full blue. At 24 and 32 bits the bytes 1, 2, 3 come out as
// make_colour(3, 2, 1), last byte first. Two bits a pixel, missing rows, zero width and a
// five-byte header give no DIB.
TEST(GdiModel, Bitmap16BecomesATopDownDibOfGrayColours) {
  struct Case {
    const char* name;
    Data bitmap;
    std::vector<Colour> expected;  // row by row from the top; empty: not a bitmap
    // Offset where the rows start. The pattern brush cases pass kPatternBits, which skips 22 more
    // bytes, so their 0xFF, 0 row comes after the filler, and 22 bytes with nothing after them
    // leave no rows.
    std::size_t bits_at = bitmap16::kBits;
  };
  const Colour black = gray_colour(0), white = gray_colour(255);
  const Case cases[] = {
      {"1 bit, two rows", bitmap16(2, 2, 2, 1, {0x40, 0, 0x80, 0}), {black, white, white, black}},
      {"4 bits, a gray ramp", bitmap16(2, 1, 2, 4, {0x0F, 0}), {black, white}},
      {"8 bits, the middle of the ramp",
       bitmap16(2, 1, 2, 8, {0x00, 0x80}),
       {black, gray_colour(128)}},
      {"16 bits, 5-5-5",
       bitmap16(2, 1, 4, 16, {0x00, 0x7C, 0x1F, 0x00}),
       {make_colour(255, 0, 0), make_colour(0, 0, 255)}},
      {"24 bits",
       bitmap16(1, 2, 4, 24, {1, 2, 3, 0, 4, 5, 6, 0}),
       {make_colour(3, 2, 1), make_colour(6, 5, 4)}},
      {"32 bits", bitmap16(1, 1, 4, 32, {7, 8, 9, 0}), {make_colour(9, 8, 7)}},
      {"rows longer than the DIB's",
       bitmap16(1, 2, 6, 8, {0xFF, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}),
       {white, black}},
      {"2 bits a pixel", bitmap16(2, 1, 2, 2, {0, 0}), {}},
      {"rows missing", bitmap16(2, 2, 2, 1, {0x40, 0}), {}},
      {"no width", bitmap16(0, 1, 2, 1, {0, 0}), {}},
      {"header cut short", Data{0, 0, 2, 0, 1}, {}},
      {"a pattern brush's, rows after 22 more bytes",
       bitmap16(1, 1, 2, 8, Data{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,   12,
                                 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 0xFF, 0}),
       {white},
       bitmap16::kPatternBits},
      {"a pattern brush's, cut short",
       bitmap16(1, 1, 2, 8, Data(22, 0)),
       {},
       bitmap16::kPatternBits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // bitmap16_dib gives an empty vector for anything it cannot turn into a DIB. The
    // empty-expected cases check for that instead of decoding.
    const std::vector<std::uint8_t> dib = bitmap16_dib(c.bitmap, c.bits_at);
    if (c.expected.empty()) {
      EXPECT_TRUE(dib.empty());
      continue;
    }
    const Bitmap b = bmp::decode_dib(dib);
    // The pixel count is checked first, so a DIB of the wrong size stops before the loop indexes
    // past expected.
    ASSERT_EQ(static_cast<std::size_t>(b.width() * b.height()), c.expected.size());
    // Expected colours run from the top row down, so a bottom-up DIB would swap the 1-bit case's
    // rows. The mask keeps the low 24 colour bits and leaves out any upper byte.
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x)
        EXPECT_EQ(b.colour_at(x, y) & 0xFFFFFF,
                  c.expected[static_cast<std::size_t>(y * b.width() + x)])
            << x << "," << y;
  }
}

// A field past the end of its record: the lenient reader reads 0 and cuts counts, the strict one
// throws.
TEST(GdiModel, ShortRecordsReadAsZeroOrThrow) {
  // A 12-byte EMF record: type 1, size 12, then the value 7 at offset 8.
  const Data emf{1, 0, 0, 0, 12, 0, 0, 0, 7, 0, 0, 0};
  const LenientRecord r(emf);
  EXPECT_EQ(r.u32(8), 7u);
  // A read that would run past the end gives 0, not the bytes that remain. Four bytes from offset
  // 10 need 14, two from 11 need 13, and one from 12 needs 13.
  EXPECT_EQ(r.u32(10), 0u);
  EXPECT_EQ(r.u16(11), 0u);
  EXPECT_EQ(r.u8(12), 0u);
  // Likewise span gives nothing, not a shorter span, when 5 bytes from offset 8 would end at 13.
  EXPECT_TRUE(r.span(8, 5).empty());
  // fit cuts a count to what remains. Of 10 items of 4 bytes from offset 4, the 8 bytes left hold
  // 2; from offset 12, none fit.
  EXPECT_EQ(r.fit(10, 4, 4), 2u);
  EXPECT_EQ(r.fit(10, 12, 4), 0u);

  // Size 5 words, function 0x0213, then two parameter words, 0xFFFE and 2.
  const Data wmf{5, 0, 0, 0, 0x13, 0x02, 0xFE, 0xFF, 2, 0};  // LINETO -2, 2
  const LenientWmfParams lenient(wmf);
  const StrictWmfParams strict(wmf);
  // words is the 5-word size less the 3-word record header.
  EXPECT_EQ(lenient.words(), 2u);
  EXPECT_EQ(lenient.s(0), -2);
  EXPECT_EQ(lenient.u(0), 0xFFFE);
  // u32 joins word 0 as the low half and word 1 as the high half, giving 0x0002FFFE.
  EXPECT_EQ(lenient.u32(0), 0x0002FFFEu);
  // Past the parameters, the lenient reader gives 0 and an empty tail. The strict one throws
  // GraphicsError for the same reads, including u32(1), whose high half would be word 2.
  EXPECT_EQ(lenient.s(2), 0);
  EXPECT_TRUE(lenient.from(3).empty());
  EXPECT_EQ(strict.s(1), 2);
  EXPECT_THROW(strict.s(2), GraphicsError);
  EXPECT_THROW(strict.u32(1), GraphicsError);
  EXPECT_THROW(strict.from(3), GraphicsError);
}

// META_CREATEREGION: the header's words, then scans of (count, top, bottom, x pairs, count).
Data region_record(std::uint16_t scans, const std::vector<std::int16_t>& after_header) {
  // 3 words of record header, 11 of region header, then the scans. put16 of the count followed by
  // a zero writes it as the record's 32-bit little-endian size.
  Data r;
  const std::size_t words = 3 + 11 + after_header.size();
  put16(r, static_cast<std::uint32_t>(words)), put16(r, 0), put16(r, wmf::META_CREATEREGION);
  for (const int w : {0, 6, 0, 0, 0}) put16(r, static_cast<std::uint32_t>(w));
  // The scan count, then a zero word.
  put16(r, scans), put16(r, 0);
  for (const int w : {-5, -6, 70, 80}) put16(r, static_cast<std::uint32_t>(w));  // bounds
  for (const std::int16_t w : after_header) put16(r, static_cast<std::uint16_t>(w));
  return r;
}

TEST(GdiModel, WmfRegionsAreTheirScansOrElseTheirBounds) {
  struct Case {
    const char* name;
    Data record;
    // The most boxes wmf_region_rects may return; the cut case keeps the first 2 of 3.
    std::size_t most;
    std::vector<Box> expected;
  };
  // Each scan gives one box per x pair from its top to its bottom. Count 4, top 0, bottom 10 with
  // pairs (1, 3) and (5, 7) gives two boxes; count 2, top 10, bottom 20 with (0, 4) gives a third.
  // A scan that does not fit stops the reading and keeps the boxes so far. With no scans, the
  // header's bounds are the one box, and a 9-word record that ends before the bounds gives none.
  const Case cases[] = {
      {"two scans",
       region_record(2, {4, 0, 10, 1, 3, 5, 7, 4, 2, 10, 20, 0, 4, 2}),
       100,
       {{1, 0, 3, 10}, {5, 0, 7, 10}, {0, 10, 4, 20}}},
      {"cut at most",
       region_record(2, {4, 0, 10, 1, 3, 5, 7, 4, 2, 10, 20, 0, 4, 2}),
       2,
       {{1, 0, 3, 10}, {5, 0, 7, 10}}},
      {"a scan past the record",
       region_record(3, {2, 0, 10, 1, 3, 2, 4, 20, 9}),
       100,
       {{1, 0, 3, 10}}},
      {"no scans: the bounds", region_record(0, {}), 100, {{-5, -6, 70, 80}}},
      {"no scans, no bounds",
       Data{9, 0, 0, 0, 0xFF, 0x06, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       100,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wmf_region_rects(c.record, c.most), c.expected);
  }
}

// The object numbers of a written WMF's records, in order: (function, first word).
std::vector<std::pair<std::uint16_t, std::uint16_t>> records_of(
    const std::vector<std::uint8_t>& f) {
  // Starts after the placeable and standard headers and steps by each record's size in words. The
  // first parameter word is read only when the record is longer than its 3-word header.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
  std::size_t at = wmf::placeable::kBytes + wmf::header::kBytes;
  while (at + wmf::kRecordHeaderBytes <= f.size()) {
    const std::size_t words = le32(f, at);
    const std::uint16_t function = le16(f, at + wmf::kRecordFunction);
    // For SELECTOBJECT and DELETEOBJECT the first word is the slot; for CREATEPENINDIRECT it is
    // pen()'s leading 0, so creations always show 0.
    out.emplace_back(function, words > 3 ? le16(f, at + wmf::kRecordHeaderBytes) : 0);
    at += words * 2;
  }
  return out;
}

WmfRecord pen(std::int32_t colour) {
  // Pens of the same colour build identical records, which the writer treats as one definition.
  return WmfRecord(wmf::META_CREATEPENINDIRECT).words({0, 1, 0, colour, 0});
}

TEST(GdiModel, TheWmfWriterFillsTheLowestFreeSlotAndReusesDefinitions) {
  WmfWriter w(1 << 20);
  w.begin(0, 0, 100, 100, 96);
  // -1 means nothing is selected; select stores the slot it selects here.
  int selected = -1;
  // The first pen takes slot 0 and writes its CREATEPENINDIRECT.
  const int red = w.acquire(pen(0xFF));
  EXPECT_EQ(w.acquire(pen(0xFF)), red);  // the same definition: the same slot, nothing written
  w.select(selected, red);
  const int blue = w.acquire(pen(0xFF0000));
  // Selecting blue writes SELECTOBJECT 1.
  w.select(selected, blue);  // red is held by nothing now
  // Red is held by nothing, so this writes DELETEOBJECT 0 and frees slot 0.
  w.drop_unless_held(red);
  w.drop_unless_held(blue);                  // selected: kept
  // Green is a new definition, so it is written again, into freed slot 0 rather than slot 2.
  EXPECT_EQ(w.acquire(pen(0x00FF00)), red);  // the lowest free slot
  const std::vector<std::uint8_t> file = w.finish();
  using R = std::pair<std::uint16_t, std::uint16_t>;
  EXPECT_EQ(records_of(file), (std::vector<R>{{wmf::META_CREATEPENINDIRECT, 0},
                                              {wmf::META_SELECTOBJECT, 0},
                                              {wmf::META_CREATEPENINDIRECT, 0},
                                              {wmf::META_SELECTOBJECT, 1},
                                              {wmf::META_DELETEOBJECT, 0},
                                              {wmf::META_CREATEPENINDIRECT, 0},
                                              {wmf::META_EOF, 0}}));
  const std::size_t header = wmf::placeable::kBytes;
  // The header's object count is the most slots live at once, 2, though three pens were made.
  EXPECT_EQ(le16(file, header + wmf::header::kObjects), 2u);
  // The size in words covers the standard header and the records, not the placeable header.
  EXPECT_EQ(le32(file, header + wmf::header::kSizeWords), (file.size() - header) / 2);
  // A pen record is 3 header words plus 5 parameter words, and no record here is longer.
  EXPECT_EQ(le32(file, header + wmf::header::kMaxRecordWords), 8u);  // the pens
}

TEST(GdiModel, TheWmfWriterDeletesUnheldObjectsPastItsLimit) {
  WmfWriter w(1 << 20);
  w.begin(0, 0, 100, 100, 96);
  int selected = -1;
  // Every pen is new, so they fill the slots from 0 upwards. Each is selected in turn, which
  // leaves only the last held.
  for (std::size_t i = 0; i < WmfWriter::kMaxLiveObjects; ++i)
    w.select(selected, w.acquire(pen(static_cast<std::int32_t>(i))));
  // 32 live, the last selected: the next one deletes the 31 others and takes slot 0.
  EXPECT_EQ(w.acquire(pen(1000)), 0);
  std::size_t deleted = 0;
  for (const auto& [function, slot] : records_of(w.finish()))
    if (function == wmf::META_DELETEOBJECT) {
      ++deleted;
      // The slot of the one selected pen is never deleted.
      EXPECT_NE(slot, WmfWriter::kMaxLiveObjects - 1);
    }
  // Every other live object is deleted, one DELETEOBJECT each.
  EXPECT_EQ(deleted, WmfWriter::kMaxLiveObjects - 1);
}

}  // namespace
}  // namespace blocklab::graphics::gdi
