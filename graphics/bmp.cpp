// BMP reading and writing. Offsets are in bytes from the start of the file (or of the bare DIB
// inside an icon); rows are stored bottom-up unless the height is negative, and every row is
// padded to a multiple of four bytes. Pixels land in the Bitmap as native values.
#include "graphics/bmp.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "graphics/byte_writer.h"
#include "support/threads.h"
#include "support/vector_builds.h"

namespace blocklab::graphics::bmp {
namespace {

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3,
                        kBiAlphaBitfields = 6;
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kLcsSrgb = 0x73524742;  // 'sRGB', the colour space of the V4 header

struct Dib {
  std::uint32_t header_size = 0;
  std::uint32_t width = 0, height = 0;
  bool top_down = false;
  int bpp = 0;
  std::uint32_t compression = kBiRgb;
  PixelFormat format;
  std::vector<Colour> palette;
  std::uint32_t colours_used = 0;
  std::size_t header_at = 0;
  std::size_t table_end = 0;  // where the colour table ends (the pixels of a bare DIB start here)
};

bool contiguous(std::uint32_t mask) {
  if (mask == 0) return false;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

// The three colour masks must each be one run of bits inside the pixel and not overlap; an alpha
// mask, when present, too. Returns what is wrong with them, or an empty text.
std::string_view mask_fault(const PixelFormat& f) {
  const std::uint64_t pixel = (std::uint64_t{1} << f.bits_per_pixel) - 1;
  std::uint32_t seen = 0;
  const std::uint32_t masks[] = {f.red_mask, f.green_mask, f.blue_mask, f.alpha_mask};
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t m = masks[i];
    if (i == 3 && m == 0) break;
    if (m == 0) return "mask is zero";
    if (!contiguous(m)) return "mask not contiguous";
    if ((m & ~pixel) != 0) return "mask wider than the pixel";
    if ((m & seen) != 0) return "masks overlap";
    seen |= m;
  }
  return {};
}

// Reads the header at r's position (file header already consumed) up to its compression: the
// size, depth and kind of the pixels, which decide how many bytes they take.
Dib read_info(ByteReader& r, bool icon, std::uint64_t max_pixels) {
  Dib d;
  d.header_at = r.position();
  d.header_size = r.u32();
  std::int64_t width = 0, height = 0;
  std::uint16_t planes = 0;
  switch (d.header_size) {
    case 12:
      width = r.u16();
      height = static_cast<std::int16_t>(r.u16());
      planes = r.u16();
      d.bpp = r.u16();
      break;
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124: {
      width = r.i32();
      height = r.i32();
      planes = r.u16();
      d.bpp = r.u16();
      if (d.header_size == 16) break;
      d.compression = r.u32();
      r.skip(12);  // image size (not trusted: the pixels are measured), density
      d.colours_used = r.u32();
      r.skip(4);  // important colours
      break;
    }
    default:
      fail(r.error(), "header size " + std::to_string(d.header_size) + " unknown");
  }
  if (planes != 1) fail(r.error(), "planes != 1");
  if (height < 0) {
    d.top_down = true;
    height = -height;  // an int64 holds -INT32_MIN
  }
  if (width < 1 || width > kMaxDimension) fail(r.error(), "width out of range");
  if (height < 1 || height > kMaxDimension) fail(r.error(), "height out of range");
  d.width = static_cast<std::uint32_t>(width);
  d.height = static_cast<std::uint32_t>(height);
  if (icon) {
    // An icon's height counts the colour image and the mask below it.
    if (d.top_down) fail(r.error(), "top-down icon");
    d.height /= 2;
    if (d.height == 0) fail(r.error(), "icon height < 2");
  }
  if (std::uint64_t{d.width} * d.height > max_pixels)
    fail(r.error(), "width * height > pixel limit");

  switch (d.bpp) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;  // 2: Windows CE
    default:
      fail(r.error(), "bits per pixel " + std::to_string(d.bpp) + " unknown");
  }
  switch (d.compression) {
    case kBiRgb:
      break;
    case kBiRle8:
    case kBiRle4:
      if (d.bpp != (d.compression == kBiRle8 ? 8 : 4))
        fail(r.error(), "rle compression with bits per pixel " + std::to_string(d.bpp));
      if (d.top_down) fail(r.error(), "rle in a top-down bitmap");
      if (icon) fail(r.error(), "rle in an icon");
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (d.bpp != 16 && d.bpp != 32)
        fail(r.error(), "bitfields with bits per pixel " + std::to_string(d.bpp));
      break;
    default:  // JPEG, PNG, OS/2 Huffman and RLE24 are not read
      fail(r.error(), "compression " + std::to_string(d.compression) + " unknown");
  }
  return d;
}

// Reads the whole header at r's position, the masks that follow it and the colour table.
// pixel_offset bounds the colour table when the file gives one (0: a bare DIB).
Dib read_header(ByteReader& r, std::size_t pixel_offset, bool icon,
                std::uint64_t max_pixels = kMaxPixels) {
  Dib d = read_info(r, icon, max_pixels);
  const std::size_t header_at = d.header_at;
  d.format = default_format(d.bpp);
  r.seek(r.checked_add(header_at, d.header_size));
  if (d.compression == kBiBitfields || d.compression == kBiAlphaBitfields) {
    // Masks live inside the larger headers, or right after the 40-byte one.
    ByteReader m = r;
    if (d.header_size >= 52) m.seek(header_at + 40);
    d.format.red_mask = m.u32();
    d.format.green_mask = m.u32();
    d.format.blue_mask = m.u32();
    const bool alpha = d.header_size >= 56 || d.compression == kBiAlphaBitfields;
    d.format.alpha_mask = alpha ? m.u32() : 0;
    d.format.bitfields = true;
    if (d.header_size < 52) r.seek(m.position());
    if (const auto fault = mask_fault(d.format); !fault.empty()) fail(r.error(), fault);
  }

  const std::size_t entry_size = d.header_size == 12 ? 3 : 4;
  std::uint64_t entries = d.colours_used;
  if (d.bpp <= 8) {
    const std::uint32_t full = 1u << d.bpp;
    if (entries == 0) {
      entries = full;
      // Old writers leave out the unused tail of a full table; the pixel offset says so.
      if (pixel_offset != 0 && pixel_offset >= r.position()) {
        const std::uint64_t room = (pixel_offset - r.position()) / entry_size;
        if (room < entries) entries = room;
      }
      if (entries == 0) fail(r.error(), "no room for the colour table");
    }
  }
  if (entries > r.remaining() / entry_size) fail(r.error(), "colour table past the end");
  const std::size_t kept = d.bpp <= 8 ? std::min<std::size_t>(entries, 1u << d.bpp) : entries;
  d.palette.reserve(kept);
  const Bytes table = r.take(static_cast<std::size_t>(entries) * entry_size);
  for (std::size_t i = 0; i < kept; ++i) {
    const std::size_t at = i * entry_size;
    d.palette.push_back(make_colour(table[at + 2], table[at + 1], table[at]));
  }
  d.table_end = r.position();
  if (pixel_offset != 0 && d.table_end > pixel_offset)
    fail(r.error(), "colour table past the pixel offset");
  return d;
}

std::size_t row_stride(const Dib& d) {
  return static_cast<std::size_t>((std::uint64_t{d.width} * d.bpp + 31) / 32 * 4);
}

std::uint32_t pixel_value(Bytes row, std::uint32_t x, int bpp) {
  switch (bpp) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 2:
      return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
    case 4:
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
    case 8:
      return row[x];
    case 16:
      return le16(row, std::size_t{x} * 2);
    case 24: {
      const std::size_t at = std::size_t{x} * 3;
      return std::uint32_t{row[at]} | (std::uint32_t{row[at + 1]} << 8) |
             (std::uint32_t{row[at + 2]} << 16);
    }
    default:
      return le32(row, std::size_t{x} * 4);
  }
}

// One row of native values; the depth is a template argument so that the common depths get a
// loop of their own without a decision per pixel.
template <int kBpp>
void read_row(Bytes line, std::uint32_t width, std::uint32_t* out) {
  for (std::uint32_t x = 0; x < width; ++x) out[x] = pixel_value(line, x, kBpp);
}

#if defined(__GNUC__) && defined(__x86_64__)
// 24 bits with AVX-512 VBMI: 16 pixels from 64 loaded bytes (48 used) by one byte permutation.
// Returns how many pixels it wrote, stopping where a load would pass the row.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::uint32_t read_row_24_wide(
    Bytes line, std::uint32_t width, std::uint32_t* out) {
  using Vec = std::uint8_t __attribute__((vector_size(64)));
  const Vec zero = {};
  std::uint32_t x = 0;
  for (std::size_t at = 0; x + 16 <= width && at + 64 <= line.size(); x += 16, at += 48) {
    Vec in;
    std::memcpy(&in, line.data() + at, sizeof in);
    const Vec words = __builtin_shufflevector(
        in, zero, 0, 1, 2, 64, 3, 4, 5, 64, 6, 7, 8, 64, 9, 10, 11, 64, 12, 13, 14, 64, 15, 16, 17,
        64, 18, 19, 20, 64, 21, 22, 23, 64, 24, 25, 26, 64, 27, 28, 29, 64, 30, 31, 32, 64, 33, 34,
        35, 64, 36, 37, 38, 64, 39, 40, 41, 64, 42, 43, 44, 64, 45, 46, 47, 64);
    std::memcpy(out + x, &words, sizeof words);
  }
  return x;
}

bool has_vbmi() {
  static const bool yes = __builtin_cpu_supports("avx512vbmi");
  return yes;
}
#endif

// 24 bits on a little-endian machine: 16 pixels at a time where the processor has VBMI, then
// four pixels from 16 loaded bytes at a time (12 of them used), spread to four words with a zero
// high byte, as pixel_value builds them; the last few pixels one by one, so nothing past the row
// is read. Built for AVX2 and the baseline and picked when the program loads, where the compiler
// can (the byte shuffle needs SSSE3 to be cheap).
BLOCKLAB_CLONED_AVX2
void read_row_24(Bytes line, std::uint32_t width, std::uint32_t* out) {
  std::uint32_t x = 0;
#if defined(__GNUC__) && defined(__x86_64__)
  if (has_vbmi()) x = read_row_24_wide(line, width, out);
#endif
  if constexpr (std::endian::native == std::endian::little) {
    using Vec = std::uint8_t __attribute__((vector_size(16)));
    const Vec zero = {};
    for (std::size_t at = 3 * std::size_t{x}; x + 4 <= width && at + 16 <= line.size();
         x += 4, at += 12) {
      Vec in;
      std::memcpy(&in, line.data() + at, sizeof in);
      const Vec words =
          __builtin_shufflevector(in, zero, 0, 1, 2, 16, 3, 4, 5, 16, 6, 7, 8, 16, 9, 10, 11, 16);
      std::memcpy(out + x, &words, sizeof words);
    }
  }
  for (; x < width; ++x) out[x] = pixel_value(line, x, 24);
}

// Rows [first, end) of an uncompressed bitmap whose rows, stride bytes each, are all.
void read_rows(Bytes all, std::size_t stride, const Dib& d, Bitmap& out, std::uint32_t first,
               std::uint32_t end) {
  for (std::uint32_t row = first; row < end; ++row) {
    const Bytes line = all.subspan(std::size_t{row} * stride, stride);
    std::uint32_t* pixels_of_row = out.row(static_cast<int>(d.top_down ? row : d.height - 1 - row));
    switch (d.bpp) {
      case 8:
        read_row<8>(line, d.width, pixels_of_row);
        break;
      case 24:
        read_row_24(line, d.width, pixels_of_row);
        break;
      case 32:
        read_row<32>(line, d.width, pixels_of_row);
        break;
      default:
        for (std::uint32_t x = 0; x < d.width; ++x) pixels_of_row[x] = pixel_value(line, x, d.bpp);
    }
  }
}

void read_uncompressed(ByteReader& r, const Dib& d, Bitmap& out) {
  const std::size_t stride = row_stride(d);
  const Bytes all = r.take(r.checked_mul(stride, d.height));
  // Rows are independent: a large bitmap is decoded in runs of rows on several threads.
  const long pixels = static_cast<long>(std::uint64_t{d.width} * d.height);
  support::in_parts(static_cast<int>(d.height), 1, support::threads_for(pixels),
                    [&](int first, int end) {
                      read_rows(all, stride, d, out, static_cast<std::uint32_t>(first),
                                static_cast<std::uint32_t>(end));
                    });
}

// RLE8 / RLE4: pairs (count, value) and escapes (0,0 end of line; 0,1 end of bitmap; 0,2 dx dy
// delta; 0,n n literal pixels padded to a word). Pixels that no command reaches keep index 0.
// A command that writes outside the bitmap, or data that ends before the end-of-bitmap mark,
// makes the file invalid.
void read_rle(ByteReader& r, const Dib& d, Bitmap& out) {
  const bool four = d.compression == kBiRle4;
  std::uint32_t x = 0, line = 0;  // line counts from the bottom
  auto put = [&](std::uint32_t value) {
    if (x >= d.width || line >= d.height) fail(r.error(), "rle pixel outside the bitmap");
    out.set_raw(static_cast<int>(x), static_cast<int>(d.height - 1 - line), value);
    ++x;
  };
  for (;;) {
    const std::uint8_t count = r.u8();
    const std::uint8_t value = r.u8();
    if (count > 0) {
      for (std::uint32_t i = 0; i < count; ++i)
        put(four ? ((i & 1) ? value & 0xFu : value >> 4) : value);
      continue;
    }
    switch (value) {
      case 0:
        x = 0;
        ++line;
        break;
      case 1:
        return;
      case 2: {
        x += r.u8();
        line += r.u8();
        if (x > d.width || line > d.height) fail(r.error(), "rle delta outside the bitmap");
        break;
      }
      default: {
        const std::size_t bytes = four ? (value + 1u) / 2 : value;
        const Bytes literal = r.take(bytes + (bytes & 1));
        for (std::uint32_t i = 0; i < value; ++i)
          put(four ? ((i & 1) ? literal[i / 2] & 0xFu : literal[i / 2] >> 4) : literal[i]);
      }
    }
  }
}

Bitmap read_pixels(ByteReader& r, const Dib& d) {
  // Uncompressed rows must all be in the file before the bitmap is allocated.
  const bool rle = d.compression == kBiRle8 || d.compression == kBiRle4;
  if (!rle && r.checked_mul(row_stride(d), d.height) > r.remaining())
    fail(r.error(), "pixels past the end");
  Bitmap out;
  if (rle) {
    // Pixels that no command reaches keep index 0.
    out = Bitmap(static_cast<int>(d.width), static_cast<int>(d.height), d.format, d.palette);
    if (d.palette.empty()) fail(r.error(), "rle without a colour table");
    read_rle(r, d, out);
  } else {
    out = Bitmap(static_cast<int>(d.width), static_cast<int>(d.height), d.format, d.palette,
                 Bitmap::Unset{});
    read_uncompressed(r, d, out);
  }
  if (d.bpp <= 8) {
    // An index past the colour table has no colour: the file is damaged.
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x)
        if (out.raw_at(x, y) >= d.palette.size()) fail(r.error(), "index past the colour table");
  }
  return out;
}

// Reads the file header (after an OS/2 bitmap array's header) and returns the pixel offset.
std::uint32_t read_file_header(ByteReader& r) {
  const std::uint8_t b = r.u8(), m = r.u8();
  if (b == 'B' && m == 'A') {
    // An OS/2 bitmap array: the first bitmap's file header follows the 14-byte array header, and
    // its offsets count from the start of the file.
    r.seek(14);
    if (r.u8() != 'B' || r.u8() != 'M') fail(r.error(), "bitmap array without BM");
  } else if (b != 'B' || m != 'M') {
    fail(r.error(), "signature not BM");
  }
  r.skip(8);  // file size (often wrong in real files) and two reserved words
  return r.u32();
}

}  // namespace

std::uint64_t bytes_needed(Bytes head, std::uint64_t file_size) {
  ByteReader r(head, text::kBitmapInvalid);
  const std::uint32_t offset = read_file_header(r);
  const Dib d = read_info(r, false, kMaxPixels);
  if (d.compression == kBiRle8 || d.compression == kBiRle4 || offset == 0) return file_size;
  // Uncompressed rows end where the file must still hold them; anything after them is not read.
  const std::uint64_t end = std::uint64_t{offset} + std::uint64_t{row_stride(d)} * d.height;
  if (end > file_size) fail(r.error(), "pixels past the end");
  return end;
}

Bitmap decode(Bytes file, std::uint64_t max_pixels) {
  ByteReader r(file, text::kBitmapInvalid);
  const std::uint32_t offset = read_file_header(r);
  const Dib d = read_header(r, offset, false, std::min(max_pixels, kMaxPixels));
  // A zero offset (some old writers) means the pixels follow the colour table.
  if (offset != 0 && offset < d.table_end) fail(r.error(), "pixel offset inside the header");
  r.seek(offset != 0 ? offset : d.table_end);
  return read_pixels(r, d);
}

Bitmap decode_dib(Bytes dib) {
  ByteReader r(dib, text::kBitmapInvalid);
  const Dib d = read_header(r, 0, false);
  return read_pixels(r, d);
}

IconDib decode_icon_dib(Bytes dib) {
  ByteReader r(dib, text::kIconInvalid);
  const Dib d = read_header(r, 0, true);
  if (d.compression != kBiRgb && d.compression != kBiBitfields)
    fail(r.error(), "icon compression " + std::to_string(d.compression));
  IconDib out;
  out.image = read_pixels(r, d);
  if (d.bpp == 32) {
    const std::uint32_t alpha = d.format.alpha_mask ? d.format.alpha_mask : 0xFF000000u;
    for (int y = 0; y < out.image.height() && !out.has_alpha; ++y)
      for (int x = 0; x < out.image.width(); ++x)
        if (out.image.raw_at(x, y) & alpha) {
          out.has_alpha = true;
          break;
        }
  }
  // The 1-bit AND mask follows the colour rows. A 32-bit image with alpha does not need it, and
  // writers sometimes cut it short there.
  out.mask.assign(static_cast<std::size_t>(d.width) * d.height, 0);
  const std::size_t stride = static_cast<std::size_t>((std::uint64_t{d.width} + 31) / 32 * 4);
  const std::size_t mask_size = r.checked_mul(stride, d.height);
  if (r.remaining() < mask_size) {
    if (out.has_alpha) return out;
    fail(r.error(), "and mask past the end");
  }
  const Bytes mask = r.take(mask_size);
  for (std::uint32_t row = 0; row < d.height; ++row) {
    const Bytes line = mask.subspan(std::size_t{row} * stride, stride);
    const std::size_t y = d.height - 1 - row;
    for (std::uint32_t x = 0; x < d.width; ++x)
      out.mask[y * d.width + x] = static_cast<std::uint8_t>(pixel_value(line, x, 1));
  }
  return out;
}

std::vector<std::uint8_t> encode(const Bitmap& bitmap) {
  const PixelFormat& f = bitmap.format();
  const int bpp = f.bits_per_pixel;
  const auto width = static_cast<std::uint32_t>(bitmap.width());
  const auto height = static_cast<std::uint32_t>(bitmap.height());
  const bool v4 = f.bitfields && f.alpha_mask != 0;
  const std::uint32_t header_size = v4 ? 108 : 40;
  const std::uint32_t mask_bytes = f.bitfields && !v4 ? 12 : 0;
  const auto table_bytes = static_cast<std::uint32_t>(bitmap.palette().size() * 4);
  const std::uint32_t offset = kFileHeaderSize + header_size + mask_bytes + table_bytes;
  const std::size_t stride = static_cast<std::size_t>((std::uint64_t{width} * bpp + 31) / 32 * 4);
  const std::size_t pixel_bytes = stride * height;

  std::vector<std::uint8_t> out;
  out.reserve(offset + pixel_bytes);
  out.push_back('B');
  out.push_back('M');
  put32(out, static_cast<std::uint32_t>(offset + pixel_bytes));
  put32(out, 0);
  put32(out, offset);

  put32(out, header_size);
  put32(out, width);
  put32(out, height);
  put16(out, 1);
  put16(out, static_cast<std::uint32_t>(bpp));
  put32(out, f.bitfields ? kBiBitfields : kBiRgb);
  put32(out, static_cast<std::uint32_t>(pixel_bytes));
  put32(out, 3780);  // 96 dots per inch, in pixels per metre
  put32(out, 3780);
  put32(out, static_cast<std::uint32_t>(bitmap.palette().size()));
  put32(out, 0);
  if (f.bitfields) {
    put32(out, f.red_mask);
    put32(out, f.green_mask);
    put32(out, f.blue_mask);
  }
  if (v4) {
    put32(out, f.alpha_mask);
    put32(out, kLcsSrgb);
    out.resize(out.size() + 48, 0);  // endpoints and gamma, unused with sRGB
  }
  for (const Colour c : bitmap.palette()) {
    out.push_back(blue_of(c));
    out.push_back(green_of(c));
    out.push_back(red_of(c));
    out.push_back(0);
  }

  const std::uint32_t value_mask = bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
  std::vector<std::uint8_t> line(stride);
  for (std::uint32_t row = 0; row < height; ++row) {
    std::fill(line.begin(), line.end(), 0);
    const int y = static_cast<int>(height - 1 - row);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t v = bitmap.raw_at(static_cast<int>(x), y) & value_mask;
      switch (bpp) {
        case 1:
          line[x >> 3] |= static_cast<std::uint8_t>(v << (7 - (x & 7)));
          break;
        case 2:
          line[x >> 2] |= static_cast<std::uint8_t>(v << (6 - 2 * (x & 3)));
          break;
        case 4:
          line[x >> 1] |= static_cast<std::uint8_t>((x & 1) ? v : v << 4);
          break;
        case 8:
          line[x] = static_cast<std::uint8_t>(v);
          break;
        default:
          for (int b = 0; b < bpp / 8; ++b)
            line[std::size_t{x} * (bpp / 8) + b] = static_cast<std::uint8_t>(v >> (8 * b));
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

}  // namespace blocklab::graphics::bmp
