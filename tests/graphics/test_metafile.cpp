// Metafile header and record checks on small hand-made EMF and WMF files, and their sizes in
// pixels at 96 dots per inch.
#include <gtest/gtest.h>

#include <functional>

#include "graphics/errors.h"
#include "graphics/metafile.h"
#include "little_endian.h"

namespace blocklab::graphics {
namespace {

using namespace testing;

// An EMF of 88-byte header (frame 0,0 to 2540,1270: one inch by half an inch), a CREATEPEN into
// handle 1, a SELECTOBJECT of it, a POLYLINE16 of two points, and EMR_EOF.
Data make_emf() {
  // Builds the EMF record by record; its offsets match the k constants below and the offsets the
  // damage cases write to.
  Data d;
  // EMR_HEADER, type 1, then its size 88.
  put32(d, 1);
  put32(d, 88);
  for (int v : {0, 0, 96, 48}) put32(d, static_cast<std::uint32_t>(v));      // bounds
  for (int v : {0, 0, 2540, 1270}) put32(d, static_cast<std::uint32_t>(v));  // frame
  // The EMF signature at offset 40; the signature case overwrites its last byte, 43.
  put32(d, 0x464D4520);
  put32(d, 0x10000);
  put32(d, 0);  // bytes, patched below
  // Record count: header, pen, select, polyline and end. The loose-count case shows it is not
  // checked.
  put32(d, 5);
  // Handle slot 0 is reserved, so two handles allow the pen at index 1 and leave index 2 out of
  // range.
  put16(d, 2);  // handles
  put16(d, 0);
  put32(d, 0);  // description
  put32(d, 0);
  put32(d, 0);  // palette entries
  // A reference device of 1024 × 768 pixels and 320 × 240 mm. The expected 96 × 48 comes from the
  // frame at 96 dpi, not from these.
  put32(d, 1024);
  put32(d, 768);
  put32(d, 320);
  put32(d, 240);
  // CREATEPEN (38): handle 1, style, width, colour
  for (std::uint32_t v : {38u, 28u, 1u, 0u, 1u, 0u, 0u}) put32(d, v);
  for (std::uint32_t v : {37u, 12u, 1u}) put32(d, v);  // SELECTOBJECT 1
  // POLYLINE16 (87): bounds, count 2, points
  for (std::uint32_t v : {87u, 36u, 0u, 0u, 10u, 10u, 2u}) put32(d, v);
  for (int v : {0, 0, 10, 10}) put16(d, static_cast<std::uint32_t>(v));
  // EMR_EOF of 20 bytes: no palette entries, offset 16, and its own size last.
  for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) put32(d, v);  // EOF
  // The total byte count goes at offset 48 once every record is written.
  set32(d, 48, static_cast<std::uint32_t>(d.size()));
  return d;
}

// Each record's offset: 88 + 28 = 116, + 12 = 128, + 36 = 164, which are the 0x74, 0x80 and 0xa4
// of the detail strings.
constexpr std::size_t kCreatePen = 88, kSelect = 116, kPolyline = 128, kEmfEof = 164;

// A placeable WMF: frame 0,0 to 1440,720 at 1440 units per inch, a window extent, a pen into
// object 0, a SELECTOBJECT of it, a POLYGON of three points and META_EOF.
Data make_wmf(bool placeable = true) {
  Data d;
  if (placeable) {
    // The placeable key, a zero handle, the frame, then 1440 units per inch at offset 14.
    put32(d, 0x9AC6CDD7);
    put16(d, 0);
    for (int v : {0, 0, 1440, 720}) put16(d, static_cast<std::uint32_t>(v));
    put16(d, 1440);
    put32(d, 0);
    // The checksum is the XOR of the placeable header's first ten 16-bit words, stored at offset
    // 20. A change to any of them needs it recomputed.
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 10; ++i)
      sum ^= static_cast<std::uint16_t>(d[2 * i] | (d[2 * i + 1] << 8));
    put16(d, sum);
  }
  // The standard header starts at offset 22: type 1, a header size of 9 words, version 0x300.
  put16(d, 1);
  put16(d, 9);
  put16(d, 0x300);
  put32(d, 0);  // size in words, not checked
  put16(d, 1);  // objects
  put32(d, 8);
  put16(d, 0);
  // SETWINDOWEXT, 5 words, at offset 40 (0x28); its parameters come y first.
  put32(d, 5);
  put16(d, 0x020C);  // SETWINDOWEXT y, x
  put16(d, 720);
  put16(d, 1440);
  put32(d, 8);
  put16(d, 0x02FA);  // CREATEPENINDIRECT style, width x y, colour
  for (int v : {0, 1, 0, 0, 0}) put16(d, static_cast<std::uint32_t>(v));
  // SELECTOBJECT of 4 words naming object 0, at offset 66.
  put32(d, 4);
  put16(d, 0x012D);
  put16(d, 0);
  // POLYGON of 10 words at offset 74 (0x4a): 3 header words, the count and three points.
  put32(d, 10);
  put16(d, 0x0324);  // POLYGON 3 points
  for (int v : {3, 0, 0, 100, 0, 0, 100}) put16(d, static_cast<std::uint32_t>(v));
  // META_EOF of 3 words ends the file at byte 100; the no-end-record case cuts it back to 94,
  // 0x5e.
  put32(d, 3);
  put16(d, 0);
  return d;
}

// Returns the GraphicsError's what(), or an empty string when decoding succeeds.
std::string error_of(const Data& d, Metafile::Format f) {
  try {
    Metafile::decode(d, f);
  } catch (const GraphicsError& e) {
    return e.what();
  }
  return "";
}

// The detail behind "Metafile is not valid": which rule the file broke.
std::string detail_of(const Data& d, Metafile::Format f) {
  try {
    Metafile::decode(d, f);
  } catch (const GraphicsError& e) {
    EXPECT_STREQ(e.what(), "Metafile is not valid");
    return e.detail();
  }
  return "decoded";
}

struct Breakage {
  const char* name;
  std::function<void(Data&)> change;
};

struct Damage {
  const char* name;
  std::function<void(Data&)> change;
  const char* detail;  // why the file is not valid
};

// A frame of one inch by half an inch at 96 dpi gives 96 × 48.
TEST(Emf, WellFormedFileHasTheFramesSizeAtNinetySixDpi) {
  const Metafile m = Metafile::decode(make_emf(), Metafile::Format::Emf);
  EXPECT_EQ(m.format(), Metafile::Format::Emf);
  EXPECT_EQ(m.width(), 96);
  EXPECT_EQ(m.height(), 48);
}

TEST(Emf, DamagedFilesAreNotValid) {
  const Damage cases[] = {
      {"empty", [](Data& d) { d.clear(); }, "short read at 0x0"},
      {"first record not a header", [](Data& d) { set32(d, 0, 2); }, "first record not a header"},
      {"signature", [](Data& d) { d[43] = 'X'; }, "signature not EMF"},
      {"header shorter than its fields", [](Data& d) { set32(d, 4, 8); },
       "header size out of range"},
      {"no handles", [](Data& d) { set16(d, 56, 0); }, "handles == 0"},
      {"description outside the header",
       [](Data& d) {
         set32(d, 60, 4);
         set32(d, 64, 80);
       },
       "description outside the header"},
      {"record size zero", [](Data& d) { set32(d, kSelect + 4, 0); },
       "record size out of range at 0x74"},
      {"record size unaligned", [](Data& d) { set32(d, kSelect + 4, 13); },
       "record size out of range at 0x74"},
      {"record past the end", [](Data& d) { set32(d, kPolyline + 4, 0x7FFFFFF0); },
       "record size out of range at 0x80"},
      {"no end record", [](Data& d) { d.resize(kEmfEof); }, "short read at 0xa4"},
      {"cut inside a record", [](Data& d) { d.resize(kPolyline + 20); },
       "record size out of range at 0x80"},
      {"point count past the record", [](Data& d) { set32(d, kPolyline + 24, 0x7FFFFFFF); },
       "points past the record"},
      {"object index past the table", [](Data& d) { set32(d, kSelect + 8, 2); },
       "object index out of range"},
      {"pen into handle zero", [](Data& d) { set32(d, kCreatePen + 8, 0); },
       "new object index out of range"},
      {"frame and bounds of no width",
       [](Data& d) {
         // Frame right 0 empties the frame. Bounds right -2 against left 0 leaves the bounds no
         // width either, so neither can give a size.
         set32(d, 32, 0);
         set32(d, 16, static_cast<std::uint32_t>(-2));
       },
       "frame size out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data d = make_emf();
    c.change(d);
    EXPECT_EQ(detail_of(d, Metafile::Format::Emf), c.detail);
  }
}

// An index with the top bit set names a stock object, which needs no slot in the two-handle table.
// The header's record and byte counts and any bytes after EMR_EOF are not checked.
TEST(Emf, StockObjectsAndLooseCountsAreAccepted) {
  const Breakage cases[] = {
      {"stock object", [](Data& d) { set32(d, kSelect + 8, 0x80000005); }},
      {"record count off", [](Data& d) { set32(d, 52, 99); }},
      {"byte count off", [](Data& d) { set32(d, 48, 0x7FFFFFFF); }},
      {"bytes after the end record", [](Data& d) { d.resize(d.size() + 16, 0xAB); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data d = make_emf();
    c.change(d);
    EXPECT_EQ(error_of(d, Metafile::Format::Emf), "");
  }
}

TEST(Emf, EmptyFrameFallsBackToTheBounds) {
  Data d = make_emf();
  set32(d, 32, 0);  // frame right
  const Metafile m = Metafile::decode(d, Metafile::Format::Emf);
  EXPECT_EQ(m.width(), 97);  // bounds 0..96 and 0..48, inclusive
  EXPECT_EQ(m.height(), 49);
}

TEST(Wmf, PlaceableFrameOverUnitsPerInch) {
  const Metafile m = Metafile::decode(make_wmf(), Metafile::Format::Wmf);
  EXPECT_EQ(m.format(), Metafile::Format::Wmf);
  // 1440 by 720 units at 1440 per inch is an inch by half an inch: 96 × 48 pixels.
  EXPECT_EQ(m.width(), 96);
  EXPECT_EQ(m.height(), 48);
}

TEST(Wmf, PlainFileTakesItsWindowExtent) {
  // Without the placeable header, the window extent of 1440 × 720 is taken as the size in pixels.
  const Metafile m = Metafile::decode(make_wmf(false), Metafile::Format::Wmf);
  EXPECT_EQ(m.width(), 1440);
  EXPECT_EQ(m.height(), 720);
}

// A record size of 0 or 2 words, under the 3-word record header, fails at the first record, 0x28.
// 32767 points run past the POLYGON, and object 1 is past a table of one object.
TEST(Wmf, DamagedFilesAreNotValid) {
  constexpr std::size_t h = 22;  // the standard header follows the placeable one
  // The SELECTOBJECT follows the 18-byte standard header, the 10-byte SETWINDOWEXT and the 16-byte
  // CREATEPENINDIRECT.
  constexpr std::size_t select = h + 18 + 10 + 16;
  constexpr std::size_t polygon = select + 8;
  const Damage cases[] = {
      {"empty", [](Data& d) { d.clear(); }, "short read at 0x0"},
      {"checksum", [](Data& d) { d[20] ^= 1; }, "placeable checksum wrong"},
      {"units per inch zero",
       [](Data& d) {
         // Zeroes the units per inch and rewrites the checksum as the XOR of the words still
         // nonzero, so only the units check fails.
         set16(d, 14, 0);
         set16(d, 20, 0x9AC6 ^ 0xCDD7 ^ 1440 ^ 720);
       },
       "placeable units per inch == 0"},
      {"header size", [](Data& d) { set16(d, h + 2, 0); }, "header size != 9 words"},
      {"type", [](Data& d) { set16(d, h, 7); }, "type not 1 or 2"},
      {"record size zero", [](Data& d) { set32(d, h + 18, 0); },
       "record size out of range at 0x28"},
      {"record size two words", [](Data& d) { set32(d, h + 18, 2); },
       "record size out of range at 0x28"},
      {"record past the end", [](Data& d) { set32(d, polygon, 0x7FFFFFFF); },
       "record size out of range at 0x4a"},
      {"no end record", [](Data& d) { d.resize(d.size() - 6); }, "short read at 0x5e"},
      {"point count past the record", [](Data& d) { set16(d, polygon + 6, 32767); },
       "points past the record"},
      {"object index past the table", [](Data& d) { set16(d, select + 6, 1); },
       "object index out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data d = make_wmf();
    c.change(d);
    EXPECT_EQ(detail_of(d, Metafile::Format::Wmf), c.detail);
  }
}

// The file's own header overrules the format passed in: an EMF asked for as WMF decodes as EMF,
// and the reverse.
TEST(Metafile, ContentDecidesTheKind) {
  EXPECT_EQ(Metafile::decode(make_emf(), Metafile::Format::Wmf).format(), Metafile::Format::Emf);
  EXPECT_EQ(Metafile::decode(make_wmf(), Metafile::Format::Emf).format(), Metafile::Format::Wmf);
}

}  // namespace
}  // namespace blocklab::graphics
