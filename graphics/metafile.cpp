// Metafile checks. EMF: the header record (type 1, its " EMF" signature, the description inside
// it), then a chain of records of at least 8 bytes, sizes multiples of 4, ending in EMR_EOF inside
// the file; object indices and point counts of the common records must fit. WMF: an optional
// placeable header (key, checksum, frame, units per inch), the 9-word header, then records of at
// least 3 words ending in META_EOF. The size in pixels at 96 dots per inch comes from the EMF
// frame (0.01 mm) or the placeable frame; a plain WMF uses its window extent, or else the box
// around what it draws.
#include "graphics/metafile.h"

#include <cstdlib>

#include "graphics/byte_reader.h"
#include "graphics/emf.h"
#include "graphics/gdi/frame.h"
#include "graphics/gdi/record.h"
#include "graphics/gdi/units.h"
#include "graphics/wmf.h"

namespace blocklab::graphics {
namespace {

using gdi::kHundredthMmPerInch;
using gdi::kScreenDpi;
using gdi::mul_div;
namespace poly = gdi::emf_layout::poly;
namespace poly_poly = gdi::emf_layout::poly_poly;

// Both decoders refuse a picture wider or taller than 32768 pixels.
constexpr std::int64_t kMaxSize = 1 << 15;  // pixels, either way

// Checks what the common records say about their own contents.
void check_emf_record(Bytes rec, std::uint32_t type, std::uint32_t handles) {
  // The reader covers only this record, so its offsets count from the record's start.
  ByteReader r(rec, text::kMetafileInvalid);
  const std::uint64_t size = rec.size();
  // The product is taken in 64 bits, so a 32-bit count times a few bytes per point cannot wrap
  // before it is compared with the record size.
  auto points = [&](std::uint64_t count, std::uint64_t start, std::uint64_t each) {
    if (start + count * each > size) fail(text::kMetafileInvalid, "points past the record");
  };
  // Reads the point count at poly::kCount and requires that many points after poly::kPoints.
  auto counted = [&](std::uint64_t each) {
    r.seek(poly::kCount);
    points(r.u32(), poly::kPoints, each);
  };
  switch (type) {
    case emf::EMR_POLYBEZIER:
    case emf::EMR_POLYGON:
    case emf::EMR_POLYLINE:
    case emf::EMR_POLYBEZIERTO:
    case emf::EMR_POLYLINETO:
      counted(poly::kPointBytes);
      break;
    case emf::EMR_POLYBEZIER16:
    case emf::EMR_POLYGON16:
    case emf::EMR_POLYLINE16:
    case emf::EMR_POLYBEZIERTO16:
    case emf::EMR_POLYLINETO16:
      counted(poly::kPoint16Bytes);
      break;
    case emf::EMR_POLYDRAW:
      // Each point is followed by one type byte, so n points need n × (kPointBytes + 1) bytes.
      counted(poly::kPointBytes + 1);  // a point and its type
      break;
    case emf::EMR_POLYDRAW16:
      counted(poly::kPoint16Bytes + 1);
      break;
    case emf::EMR_POLYPOLYLINE:
    case emf::EMR_POLYPOLYGON:
    case emf::EMR_POLYPOLYLINE16:
    case emf::EMR_POLYPOLYGON16: {
      r.seek(poly_poly::kPolys);
      const std::uint64_t polys = r.u32();
      const std::uint64_t count = r.u32();
      const bool small = type == emf::EMR_POLYPOLYLINE16 || type == emf::EMR_POLYPOLYGON16;
      // The array of per-polygon counts, 4 bytes each, must fit before any of it is read.
      points(polys, poly_poly::kCounts, 4);
      std::uint64_t total = 0;
      // Each count is below 2^32 and the number of counts is bounded by the record size, so the
      // 64-bit sum cannot overflow.
      for (std::uint64_t i = 0; i < polys; ++i) total += r.u32();
      if (total != count) fail(text::kMetafileInvalid, "polygon point counts do not add up");
      // The points begin right after the counts array.
      points(count, poly_poly::kCounts + polys * 4,
             small ? poly::kPoint16Bytes : poly::kPointBytes);
      break;
    }
    case emf::EMR_SELECTOBJECT:
    case emf::EMR_DELETEOBJECT: {
      r.seek(8);
      const std::uint32_t index = r.u32();
      // An index with the STOCK_OBJECT bit set is not range-checked here. Any other index must lie
      // from 1 up to one below the header's handle count.
      if ((index & emf::STOCK_OBJECT) == 0 && (index == 0 || index >= handles))
        fail(text::kMetafileInvalid, "object index out of range");
      break;
    }
    case emf::EMR_CREATEPEN:
    case emf::EMR_CREATEBRUSHINDIRECT:
    case emf::EMR_CREATEPALETTE:
    case emf::EMR_EXTCREATEFONTINDIRECTW:
    case emf::EMR_CREATEMONOBRUSH:
    case emf::EMR_CREATEDIBPATTERNBRUSHPT:
    case emf::EMR_EXTCREATEPEN: {
      r.seek(8);
      const std::uint32_t index = r.u32();
      // A created object cannot be a stock object. Its slot must be from 1 up to one below the
      // handle count, so 0 is refused.
      if (index == 0 || index >= handles)
        fail(text::kMetafileInvalid, "new object index out of range");
      break;
    }
    default:
      break;
  }
}

void decode_emf(Bytes b, int& width, int& height) {
  ByteReader r(b, text::kMetafileInvalid);
  if (r.u32() != emf::EMR_HEADER) fail(r.error(), "first record not a header");
  const std::uint32_t header_size = r.u32();
  // The header must be a whole number of 4-byte units and lie within the file, because the record
  // chain starts right after it.
  if (header_size < emf::header::kBaseBytes || header_size % 4 != 0 || header_size > b.size())
    fail(r.error(), "header size out of range");
  gdi::Rect32 bounds, frame;
  // The bounds come first, then the frame, each as left, top, right, bottom.
  for (gdi::Rect32* box : {&bounds, &frame})
    box->left = r.i32(), box->top = r.i32(), box->right = r.i32(), box->bottom = r.i32();
  if (r.u32() != emf::ENHMETA_SIGNATURE) fail(r.error(), "signature not EMF");
  r.seek(emf::header::kHandles);
  const std::uint32_t handles = r.u16();
  // With no handles, no create or select record could pass the index checks below.
  if (handles == 0) fail(r.error(), "handles == 0");
  r.seek(emf::header::kDescriptionChars);
  const std::uint64_t description_chars = r.u32();
  const std::uint64_t description_at = r.u32();
  // The description is UTF-16 (2 bytes a character): 10 characters at offset 100 need a header of
  // at least 120 bytes. An empty description is not checked.
  if (description_chars != 0 && (description_at < emf::header::kBaseBytes ||
                                 description_at + description_chars * 2 > header_size))
    fail(r.error(), "description outside the header");

  std::size_t at = header_size;
  for (;;) {
    r.seek(at);
    const std::uint32_t type = r.u32();
    const std::uint32_t size = r.u32();
    // at never passes b.size(), so the subtraction cannot wrap. Each record is at least 8 bytes,
    // so the walk moves forward.
    if (size < 8 || size % 4 != 0 || size > b.size() - at)
      fail(r.error(), "record size out of range at " + hex(at));
    // EMR_EOF is accepted only after its own size has been checked, so it too must lie inside the
    // file.
    if (type == emf::EMR_EOF) break;
    if (type == emf::EMR_HEADER) fail(r.error(), "second header at " + hex(at));
    check_emf_record(b.subspan(at, size), type, handles);
    at += size;
  }

  // The frame, or the bounds when some writer left the frame empty (gdi/frame.h).
  const gdi::PictureBox box = gdi::emf_picture_box(frame, bounds);
  const std::int64_t w = box.width, h = box.height;
  if (w < 1 || h < 1 || w > kMaxSize || h > kMaxSize) fail(r.error(), "frame size out of range");
  width = static_cast<int>(w);
  height = static_cast<int>(h);
}

// The box around everything a plain metafile draws, for one without a window extent. Text counts
// as its origin plus a cell of the current font's height per two characters.
struct DrawnBox {
  // The edges, in logical units, of everything added so far.
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  // False until the first point, which then sets all four edges at once.
  bool any = false;
  // The height used for text until a font record gives a nonzero one.
  std::int64_t font_height = 12;

  void add(std::int64_t x, std::int64_t y) {
    if (!any || x < left) left = x;
    if (!any || x > right) right = x;
    if (!any || y < top) top = y;
    if (!any || y > bottom) bottom = y;
    any = true;
  }
  void add_text(std::int64_t x, std::int64_t y, std::int64_t chars) {
    add(x, y);
    // Five characters at (10, 20) with height 12 add (10, 20) and (10 + 5 × 12 / 2, 32) = (40,
    // 32).
    add(x + chars * font_height / 2, y + font_height);
  }

  // Reads the parameters (16-bit words after the function) of one record.
  void scan(std::uint16_t function, Bytes rec) {
    const gdi::LenientWmfParams params(rec);
    const std::size_t words = params.words();
    auto p = [&](std::size_t i) -> std::int64_t { return params.s(i); };
    switch (function) {
      case wmf::META_MOVETO:
      case wmf::META_LINETO:
        // The words hold y before x, so p(1) is x and p(0) is y.
        if (words >= 2) add(p(1), p(0));
        break;
      case wmf::META_RECTANGLE:
      case wmf::META_ELLIPSE:
        if (words >= 4) {
          // The words run in reverse, so (p(3), p(2)) is one corner as x, y and (p(1), p(0)) the
          // opposite one.
          add(p(3), p(2));
          add(p(1), p(0));
        }
        break;
      case wmf::META_ROUNDRECT:
        if (words >= 6) {
          // Only words 2 to 5 give corners; words 0 and 1 are not added.
          add(p(5), p(4));
          add(p(3), p(2));
        }
        break;
      case wmf::META_ARC:
      case wmf::META_PIE:
      case wmf::META_CHORD:
        if (words >= 8) {
          // Only words 4 to 7 give the enclosing box; words 0 to 3 are not added.
          add(p(7), p(6));
          add(p(5), p(4));
        }
        break;
      case wmf::META_POLYGON:
      case wmf::META_POLYLINE:
        // The count is taken as unsigned 16 bits. The points follow as x, y pairs in order, not
        // reversed.
        for (std::size_t i = 0; i < static_cast<std::size_t>(p(0) & 0xFFFF); ++i)
          add(p(1 + 2 * i), p(2 + 2 * i));
        break;
      case wmf::META_TEXTOUT: {
        const std::int64_t chars = p(0) & 0xFFFF;
        // The string is padded to whole words, so 5 characters take 3 words. With at = 4, y is
        // p(4) and x is p(5).
        const std::size_t at = 1 + static_cast<std::size_t>((chars + 1) / 2);
        if (at + 1 < words) add_text(p(at + 1), p(at), chars);
        break;
      }
      case wmf::META_EXTTEXTOUT:
        // Words 0, 1 and 2 are y, x and the character count.
        if (words >= 3) add_text(p(1), p(0), p(2) & 0xFFFF);
        break;
      case wmf::META_CREATEFONTINDIRECT:
        // A negative height counts by its size. A zero height leaves the previous one in force.
        if (words >= 1 && p(0) != 0) font_height = p(0) < 0 ? -p(0) : p(0);
        break;
      default:
        break;
    }
  }
};

// Shared by decode_wmf and bytes_needed, so both accept the same header fields.
void check_wmf_header(const ByteReader& r, std::uint16_t type, std::uint16_t header_words,
                      std::uint16_t version) {
  if (type != wmf::header::MEMORYMETAFILE && type != wmf::header::DISKMETAFILE)
    fail(r.error(), "type not 1 or 2");
  if (header_words != wmf::header::kWords) fail(r.error(), "header size != 9 words");
  if (version != wmf::header::METAVERSION100 && version != wmf::header::METAVERSION300)
    fail(r.error(), "version not 0x100 or 0x300");
}

void decode_wmf(Bytes b, int& width, int& height, Metafile::Frame& frame) {
  ByteReader r(b, text::kMetafileInvalid);
  std::int64_t w = 0, h = 0;
  bool placeable = false;
  if (b.size() >= 4 && le32(b, 0) == wmf::placeable::kKey) {
    placeable = true;
    std::uint16_t sum = 0;
    // The checksum is the XOR of the placeable header's first kChecksumWords words.
    for (std::size_t i = 0; i < wmf::placeable::kChecksumWords; ++i)
      sum ^= le16(r.at(0, wmf::placeable::kBytes), i * 2);
    r.seek(wmf::placeable::kBounds);
    const std::int64_t left = r.i16(), top = r.i16(), right = r.i16(), bottom = r.i16();
    const std::int64_t inch = r.u16();
    r.skip(4);
    // The stored checksum follows the units per inch and the 4 skipped bytes.
    if (r.u16() != sum) fail(r.error(), "placeable checksum wrong");
    if (inch == 0) fail(r.error(), "placeable units per inch == 0");
    // As the frame in hundredths of a millimetre first, then in screen pixels.
    frame = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
             static_cast<int>(bottom)};
    // A frame 1440 units wide at 1440 per inch is 2540 hundredths of a mm, then 2540 × 96 / 2540 =
    // 96 pixels.
    w = mul_div(mul_div(std::llabs(right - left), kHundredthMmPerInch, inch), kScreenDpi,
                kHundredthMmPerInch);
    h = mul_div(mul_div(std::llabs(bottom - top), kHundredthMmPerInch, inch), kScreenDpi,
                kHundredthMmPerInch);
  }
  // 0 for a plain file, or the end of the placeable header.
  const std::size_t start = r.position();
  const std::uint16_t type = r.u16();
  const std::uint16_t header_words = r.u16();
  const std::uint16_t version = r.u16();
  r.skip(4);  // total size in words: often off by the placeable header
  const std::uint16_t objects = r.u16();
  r.skip(6);  // largest record, unused field
  check_wmf_header(r, type, header_words, version);

  // Records start right after the 9-word header, wherever that header began.
  std::size_t at = start + wmf::header::kBytes;
  std::int64_t extent_w = 0, extent_h = 0;
  DrawnBox box;
  for (;;) {
    r.seek(at);
    // The size counts the record's own words, including the size and function, so the smallest
    // record is 3 words.
    const std::uint64_t words = r.u32();
    const std::uint16_t function = r.u16();
    // The size is doubled in 64 bits, so a huge word count cannot wrap past the file check.
    if (words < 3 || words * 2 > b.size() - at)
      fail(r.error(), "record size out of range at " + hex(at));
    const std::size_t size = static_cast<std::size_t>(words * 2);
    if (function == wmf::META_EOF) break;
    // The drawn box is only needed when no placeable frame gives the size.
    if (!placeable) box.scan(function, r.at(at, size));
    switch (function) {
      case wmf::META_SELECTOBJECT:
      case wmf::META_DELETEOBJECT:
      case wmf::META_SELECTPALETTE:
        // The reader now stands on the first parameter, the object index, which must be below the
        // header's object count.
        if (r.u16() >= objects) fail(r.error(), "object index out of range");
        break;
      case wmf::META_POLYGON:
      case wmf::META_POLYLINE:
        // The 6 record-prefix bytes, a 2-byte count, then 4 bytes a point: 3 points need 20 bytes.
        if (6 + 2 + std::size_t{r.u16()} * 4 > size) fail(r.error(), "points past the record");
        break;
      case wmf::META_POLYPOLYGON: {
        const std::size_t polys = r.u16();
        // The per-polygon counts must fit before they are summed.
        if (8 + polys * 2 > size) fail(r.error(), "polygon counts past the record");
        std::size_t total = 0;
        for (std::size_t i = 0; i < polys; ++i) total += r.u16();
        if (8 + polys * 2 + total * 4 > size) fail(r.error(), "points past the record");
        break;
      }
      case wmf::META_SETWINDOWEXT:
        // The parameters are height then width. At least 10 bytes means both are present, and the
        // first such record wins.
        if (size >= 10 && extent_w == 0) {
          extent_h = std::llabs(r.i16());
          extent_w = std::llabs(r.i16());
        }
        break;
      default:
        break;
    }
    at += size;
  }
  if (!placeable) {
    // A plain metafile has no physical size: one logical unit of its window is one pixel.
    w = extent_w;
    h = extent_h;
    frame = {0, 0, static_cast<int>(w), static_cast<int>(h)};
    // Without an extent the drawn box is used. If nothing was drawn, the box is all zeros and
    // fails the size check below.
    if (w == 0 || h == 0) {
      w = box.right - box.left;
      h = box.bottom - box.top;
      frame = {static_cast<int>(box.left), static_cast<int>(box.top), static_cast<int>(box.right),
               static_cast<int>(box.bottom)};
    }
  }
  if (w < 1 || h < 1 || w > kMaxSize || h > kMaxSize) fail(r.error(), "picture size out of range");
  width = static_cast<int>(w);
  height = static_cast<int>(h);
}

// The content decides, as an enhanced metafile saved under a .wmf name is still one.
Metafile::Format format_of(Bytes bytes, Metafile::Format format) {
  if (bytes.size() >= emf::header::kSignature + 4 && le32(bytes, 0) == emf::EMR_HEADER &&
      le32(bytes, emf::header::kSignature) == emf::ENHMETA_SIGNATURE)
    return Metafile::Format::Emf;
  // A plain WMF's second word is its header size, 9 words.
  if (bytes.size() >= 4 && (le32(bytes, 0) == wmf::placeable::kKey || le16(bytes, 2) == 9))
    return Metafile::Format::Wmf;
  // Content that matches neither signature leaves the caller's format in force.
  return format;
}

}  // namespace

// Checks only the header that the first bytes hold; the whole file is always needed.
std::uint64_t Metafile::bytes_needed(Bytes head, std::uint64_t file_size, Format format) {
  ByteReader r(head, text::kMetafileInvalid);
  if (format_of(head, format) == Format::Emf) {
    const std::uint32_t type = r.u32(), header_size = r.u32();
    if (type != emf::EMR_HEADER) fail(r.error(), "first record not a header");
    if (header_size < emf::header::kBaseBytes || header_size > file_size)
      fail(r.error(), "header size out of range");
    r.seek(emf::header::kSignature);
    if (r.u32() != emf::ENHMETA_SIGNATURE) fail(r.error(), "signature not EMF");
  } else {
    // after a placeable header
    r.seek(r.u32() == wmf::placeable::kKey ? wmf::placeable::kBytes : 0);
    const std::uint16_t type = r.u16(), header_words = r.u16(), version = r.u16();
    check_wmf_header(r, type, header_words, version);
  }
  return file_size;
}

Metafile Metafile::decode(std::vector<std::uint8_t> bytes, Format format) {
  // The content's format overrides the one passed in, so the checks match the bytes.
  format = format_of(bytes, format);
  Metafile m;
  m.format_ = format;
  if (format == Format::Emf)
    decode_emf(bytes, m.width_, m.height_);
  else
    decode_wmf(bytes, m.width_, m.height_, m.frame_);
  // The bytes are kept only once decoding has succeeded; a failure throws before this.
  m.bytes_ = std::move(bytes);
  return m;
}

}  // namespace blocklab::graphics
