// Reading the fields of one metafile record, and where those fields are.
//
// Two ways to read: strictly, through ByteReader (graphics/byte_reader.h), where a field past the
// record's end throws and the caller passes the record over, as the validator and the converters
// do; or leniently, through LenientRecord, where such a field reads as 0 and a count is cut to
// what the record holds, so that a short record draws less, as the player does.
//
// A WMF record's parameters are 16-bit words after its 6-byte header, read by index the same two
// ways: StrictWmfParams throws, LenientWmfParams reads 0.
//
// The layouts name the byte offsets (from the record's start, its type and size included) of
// the EMF records that more than one reader takes apart.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "graphics/byte_reader.h"

namespace blocklab::graphics::gdi {

class LenientRecord {
 public:
  explicit LenientRecord(Bytes bytes) : bytes_(bytes) {}

  Bytes bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

  std::uint32_t u32(std::size_t at) const {
    return at <= bytes_.size() && bytes_.size() - at >= 4 ? le32(bytes_, at) : 0;
  }
  std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
  std::uint16_t u16(std::size_t at) const {
    return at <= bytes_.size() && bytes_.size() - at >= 2 ? le16(bytes_, at) : 0;
  }
  std::uint8_t u8(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
  // Bytes [at, at + n), or nothing when they are not all there.
  Bytes span(std::size_t at, std::size_t n) const {
    return at <= bytes_.size() && n <= bytes_.size() - at ? bytes_.subspan(at, n) : Bytes{};
  }
  // How many items of each bytes fit from at, at most count.
  std::size_t fit(std::uint64_t count, std::size_t at, std::size_t each) const {
    if (at >= bytes_.size()) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, (bytes_.size() - at) / each));
  }

 private:
  Bytes bytes_;
};

// The words of a WMF record after its size and function (at least 6 bytes).
template <bool Strict>
class WmfParamsOf {
 public:
  static constexpr std::size_t kHeaderBytes = 6;
  explicit WmfParamsOf(Bytes record) : rec_(record) {}

  Bytes bytes() const { return rec_; }
  std::size_t words() const { return (rec_.size() - kHeaderBytes) / 2; }
  // Word i as a signed and as an unsigned number, and words i and i + 1 as a 32-bit one (low
  // word first).
  std::int32_t s(std::size_t i) const { return static_cast<std::int16_t>(u(i)); }
  std::int32_t u(std::size_t i) const {
    if (i >= words()) return past_the_record(0);
    return le16(rec_, kHeaderBytes + i * 2);
  }
  std::uint32_t u32(std::size_t i) const {
    return static_cast<std::uint32_t>(u(i)) | (static_cast<std::uint32_t>(u(i + 1)) << 16);
  }
  // The bytes from word i on.
  Bytes from(std::size_t i) const {
    const std::size_t at = kHeaderBytes + i * 2;
    if (at > rec_.size()) return past_the_record(Bytes{});
    return rec_.subspan(at);
  }

 private:
  template <typename T>
  static T past_the_record(T lenient) {
    if constexpr (Strict) fail(text::kMetafileInvalid, "parameter past the record");
    return lenient;
  }
  Bytes rec_;
};
using StrictWmfParams = WmfParamsOf<true>;
using LenientWmfParams = WmfParamsOf<false>;

namespace emf_layout {

// Every record: its type and size, then its parameters.
constexpr std::size_t kParams = 8;
// Drawing records that carry one: the bounds (RECTL) they touch, first of their parameters.
constexpr std::size_t kBounds = 8;

// POLYLINE, POLYGON, POLYBEZIER(TO), POLYLINETO, POLYDRAW and their 16-bit forms: the point
// count, then the points (POINTL, or POINTS in the 16-bit forms; POLYDRAW's types after them).
namespace poly {
constexpr std::size_t kCount = 24;
constexpr std::size_t kPoints = 28;
constexpr std::size_t kPointBytes = 8, kPoint16Bytes = 4;
}  // namespace poly

// POLYPOLYLINE, POLYPOLYGON and their 16-bit forms: the figure count, the total point count,
// one count per figure, then all the points.
namespace poly_poly {
constexpr std::size_t kPolys = 24;
constexpr std::size_t kTotal = 28;
constexpr std::size_t kCounts = 32;
}  // namespace poly_poly

// BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND and TRANSPARENTBLT share their first fields: the
// destination (x, y, cx, cy), the raster operation (ALPHABLEND: the blend function;
// TRANSPARENTBLT: the colour left out), the source's corner, its transform and background, the
// colour usage and the source DIB's (offset, size) pairs; all but BITBLT and MASKBLT then give
// the source's size.
namespace blt {
constexpr std::size_t kDest = 24;
constexpr std::size_t kDestSize = 32;
constexpr std::size_t kRop = 40;
constexpr std::size_t kSource = 44;
constexpr std::size_t kSourceTransform = 52;
constexpr std::size_t kBackground = 76;
constexpr std::size_t kUsage = 80;
constexpr std::size_t kHeader = 84;  // offset, then size, of the BITMAPINFO
constexpr std::size_t kBits = 92;    // offset, then size, of the bits
constexpr std::size_t kBitsSize = 96;
constexpr std::size_t kSourceSize = 100;
constexpr std::size_t kBitBltBytes = 100;  // BITBLT's fixed part
constexpr std::size_t kStretchBltBytes = 108;
}  // namespace blt

// STRETCHDIBITS and SETDIBITSTODEVICE: the destination's corner, the source rectangle (x, y,
// cx, cy, rows from the bottom), the DIB's pairs, the usage; STRETCHDIBITS then the raster
// operation and the destination's size.
namespace dibits {
constexpr std::size_t kDest = 24;
constexpr std::size_t kSource = 32;
constexpr std::size_t kSourceSize = 40;
constexpr std::size_t kHeader = 48;
constexpr std::size_t kBits = 56;
constexpr std::size_t kUsage = 64;
constexpr std::size_t kRop = 68;
constexpr std::size_t kDestSize = 72;
constexpr std::size_t kStretchBytes = 80;
}  // namespace dibits

// CREATEDIBPATTERNBRUSHPT and CREATEMONOBRUSH: the handle, the usage, the DIB's pairs.
namespace pattern_brush {
constexpr std::size_t kHandle = 8;
constexpr std::size_t kUsage = 12;
constexpr std::size_t kHeader = 16;
constexpr std::size_t kBits = 24;
constexpr std::size_t kBytes = 32;
}  // namespace pattern_brush

// FILLRGN, PAINTRGN, INVERTRGN, FRAMERGN and EXTSELECTCLIPRGN: where each one's RGNDATA
// starts, FILLRGN's and FRAMERGN's brush, FRAMERGN's frame size, EXTSELECTCLIPRGN's mode. A
// RGNDATA is a 32-byte header (size, type, rectangle count, bytes, bounds), then its RECTLs.
namespace region {
constexpr std::size_t kBrush = 28;
constexpr std::size_t kFrameSize = 32;
constexpr std::size_t kFillData = 32;
constexpr std::size_t kPaintData = 28;  // PAINTRGN and INVERTRGN
constexpr std::size_t kFrameData = 40;
constexpr std::size_t kClipBytes = 8;  // EXTSELECTCLIPRGN: 0 for no region
constexpr std::size_t kClipMode = 12;
constexpr std::size_t kClipData = 16;
constexpr std::size_t kDataCount = 8;  // inside the RGNDATA
constexpr std::size_t kDataRects = 32;
constexpr std::size_t kRectBytes = 16;
}  // namespace region

// EXTTEXTOUTA and EXTTEXTOUTW: their EMRTEXT, the reference point, the character count, the
// offset of the characters, the options, the clipping rectangle and the offset of the spacing.
namespace ext_text {
constexpr std::size_t kReference = 36;
constexpr std::size_t kChars = 44;
constexpr std::size_t kStringOffset = 48;
constexpr std::size_t kOptions = 52;
constexpr std::size_t kRect = 56;
constexpr std::size_t kSpacingOffset = 72;
}  // namespace ext_text

}  // namespace emf_layout
}  // namespace blocklab::graphics::gdi
