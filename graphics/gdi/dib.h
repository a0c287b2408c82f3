// Device-independent bitmaps as metafile records carry them, and the one device-dependent kind a
// WMF may hold. A "packed DIB" is a BITMAPINFO (header, masks, colours) followed by its bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/byte_reader.h"

namespace blocklab::graphics::gdi {

class LenientRecord;

// A Bitmap16 (WMF's device-dependent bitmap: type, width, height, bytes a row, planes, bits a
// pixel, then the rows from the top at byte bitmap16::kBits) as a top-down packed DIB of 1, 4, 8,
// 16, 24 or 32 bits a pixel. It has no colours of its own: 1 bit is black and white, 4 and 8
// bits are gray ramps. Empty when it is not one or its rows are not all there.
// META_CREATEPATTERNBRUSH keeps the rows further on, at kPatternBits: its Bitmap16 is followed
// by the (unused) pointer to its bits and 18 reserved bytes.
namespace bitmap16 {
constexpr std::size_t kWidth = 2, kHeight = 4, kWidthBytes = 6, kPlanes = 8, kBitsPixel = 9;
constexpr std::size_t kBits = 10;
constexpr std::size_t kPatternBits = 32;
}  // namespace bitmap16
std::vector<std::uint8_t> bitmap16_dib(Bytes bitmap16, std::size_t bits_at = bitmap16::kBits);

// A packed DIB split into its BITMAPINFO and its bits, given how its colour table is used
// (DIB_RGB_COLORS: 4-byte RGBQUADs, DIB_PAL_COLORS: 2-byte palette indices); nothing when it is
// not one.
struct DibParts {
  Bytes info, bits;
};
std::optional<DibParts> split_dib(Bytes dib, std::uint32_t usage);

// The packed DIB of a record that gives its header and its bits as (offset, size) pairs at
// header_at and bits_at. Lenient: nothing without a header, a header alone when the bits are not
// there. Strict: throws the reader's error when either lies outside the record, nothing when the
// header is shorter than the smallest one.
std::vector<std::uint8_t> packed_dib(const LenientRecord& r, std::size_t header_at,
                                     std::size_t bits_at);
std::vector<std::uint8_t> packed_dib(const ByteReader& r, std::size_t header_at,
                                     std::size_t bits_at);

}  // namespace blocklab::graphics::gdi
