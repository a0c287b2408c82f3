/*
 * Turns the bitmaps that metafile records carry into packed DIBs (a BITMAPINFO followed by its
 * rows) and takes packed DIBs apart again. bitmap16_dib builds a fresh 40-byte info header, a gray
 * colour table and rows padded to whole 32-bit words from a WMF Bitmap16. split_dib works out from
 * the header, the compression and the colour usage where the BITMAPINFO ends and the bits begin.
 * The two packed_dib overloads join a record's header and bits, which the record places through
 * (offset, size) pairs, one reading leniently and one through ByteReader.
 */
#include "graphics/gdi/dib.h"

#include <algorithm>

#include "graphics/byte_writer.h"
#include "graphics/gdi.h"
#include "graphics/gdi/record.h"

namespace blocklab::graphics::gdi {
namespace {

constexpr std::uint32_t kInfoHeaderBytes = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t kCoreHeaderBytes = 12;  // BITMAPCOREHEADER

bool bitmap16_depth(unsigned bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

std::vector<std::uint8_t> bitmap16_dib(Bytes b, std::size_t bits_at) {
  // Checking bits_at against the size keeps the subspan below within the bitmap.
  if (b.size() < bitmap16::kBits || b.size() < bits_at) return {};
  // The fields are read as signed 16-bit values, so any value of 0x8000 or above becomes negative
  // and is refused below.
  const std::int32_t width = static_cast<std::int16_t>(le16(b, bitmap16::kWidth));
  const std::int32_t height = static_cast<std::int16_t>(le16(b, bitmap16::kHeight));
  const std::int32_t stride = static_cast<std::int16_t>(le16(b, bitmap16::kWidthBytes));
  const unsigned bits = b[bitmap16::kBitsPixel];
  const Bytes rows = b.subspan(bits_at);
  if (width <= 0 || height <= 0 || stride <= 0 || !bitmap16_depth(bits)) return {};
  // Dividing instead of multiplying cannot overflow: 100 bytes at a stride of 12 hold 8 whole
  // rows, so a height of 9 is refused.
  if (rows.size() / static_cast<std::size_t>(stride) < static_cast<std::size_t>(height)) return {};
  // Each DIB row rounds up to a whole 32-bit word: a width of 10 at 4 bits is 40 bits, so (40 +
  // 31) / 32 * 4 gives 4 bytes.
  const std::size_t dib_stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  const std::uint32_t colours = bits <= 8 ? 1u << bits : 0;
  std::vector<std::uint8_t> dib;
  put32(dib, kInfoHeaderBytes), put32(dib, static_cast<std::uint32_t>(width));
  put32(dib, static_cast<std::uint32_t>(-height));  // rows from the top
  put16(dib, 1), put16(dib, bits), put32(dib, BI_RGB), put32(dib, 0), put32(dib, 0), put32(dib, 0);
  put32(dib, colours), put32(dib, 0);
  // A gray ramp from black to white: with 16 colours, c = 1 gives 1 * 255 / 15 = 17 in each of
  // blue, green and red. The loop does not run when colours is 0, so colours - 1 is never 0 here.
  for (std::uint32_t c = 0; c < colours; ++c) put32(dib, (c * 255 / (colours - 1)) * 0x010101u);
  // Only the shorter of the two strides is copied: extra source bytes are dropped, and a shortfall
  // is zero-filled by the resize.
  const std::size_t n = std::min(dib_stride, static_cast<std::size_t>(stride));
  for (std::int32_t y = 0; y < height; ++y) {
    const Bytes row =
        rows.subspan(static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), n);
    dib.insert(dib.end(), row.begin(), row.end());
    dib.resize(dib.size() + dib_stride - n, 0);
  }
  return dib;
}

std::optional<DibParts> split_dib(Bytes d, std::uint32_t usage) {
  if (d.size() < kCoreHeaderBytes) return std::nullopt;
  const std::uint32_t header = le32(d, 0);
  // A palette-index table takes 2 bytes an entry, an RGBQUAD takes 4.
  std::uint64_t colours = 0, entry = usage == DIB_PAL_COLORS ? 2 : 4, bpp = 0, masks = 0;
  if (header == kCoreHeaderBytes) {
    bpp = le16(d, 10);
    if (usage != DIB_PAL_COLORS) entry = 3;  // RGBTRIPLEs
  } else if (header >= kInfoHeaderBytes && header <= d.size()) {
    bpp = le16(d, 14);
    colours = le32(d, 32);
    // The 12 bytes of masks follow the header only in a 40-byte header; larger headers hold their
    // masks inside themselves.
    if (le32(d, 16) == BI_BITFIELDS && header == kInfoHeaderBytes) masks = 12;
  } else {
    return std::nullopt;
  }
  // For 8 bits, 0 colours means a full table of 256 entries. Example: 40 + 0 + 256 * 4 = 1064
  // bytes of BITMAPINFO.
  if (colours == 0 && bpp <= 8) colours = std::uint64_t{1} << bpp;
  if (colours > 256) colours = 256;
  const std::uint64_t info = header + masks + colours * entry;
  if (info > d.size()) return std::nullopt;
  return DibParts{d.first(static_cast<std::size_t>(info)),
                  d.subspan(static_cast<std::size_t>(info))};
}

std::vector<std::uint8_t> packed_dib(const LenientRecord& r, std::size_t header_at,
                                     std::size_t bits_at) {
  const Bytes header = r.span(r.u32(header_at), r.u32(header_at + 4));
  const Bytes bits = r.span(r.u32(bits_at), r.u32(bits_at + 4));
  // A pair that points outside the record gives an empty span, so a missing header means no DIB at
  // all.
  if (header.empty()) return {};
  std::vector<std::uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

std::vector<std::uint8_t> packed_dib(const ByteReader& r, std::size_t header_at,
                                     std::size_t bits_at) {
  const Bytes pairs_header = r.at(header_at, 8), pairs_bits = r.at(bits_at, 8);
  const std::uint32_t header_size = le32(pairs_header, 4);
  if (header_size < kCoreHeaderBytes) return {};
  const Bytes header = r.at(le32(pairs_header, 0), header_size);
  const Bytes bits = r.at(le32(pairs_bits, 0), le32(pairs_bits, 4));
  std::vector<std::uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

}  // namespace blocklab::graphics::gdi
