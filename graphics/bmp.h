// The Windows bitmap codec: BMP files, and the bare device-independent bitmaps inside icons.
// Reading keeps the pixel format (bits per pixel, channel masks) and the colour table, so that
// writing gives back a file of the same kind; RLE pixels are written uncompressed at their depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/byte_reader.h"

namespace blocklab::graphics::bmp {

// Headers of 12, 16, 40, 52, 56, 64, 108 or 124 bytes; 1, 2, 4, 8, 16, 24, 32 bits per pixel;
// BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS, BI_ALPHABITFIELDS. Width and |height| from 1 to
// kMaxDimension and at most kMaxPixels pixels in all, checked before anything is allocated; the
// colour table ends before the pixel data; the pixel data ends before the file does.
constexpr std::uint32_t kMaxDimension = 1u << 15;
constexpr std::uint64_t kMaxPixels = std::uint64_t{1}
                                     << 26;  // 8192 x 8192: a 48-megapixel photo fits

// How many bytes of a BMP file, from its start, decode needs, judged from the file's first bytes
// (its headers) and its size: up to the end of uncompressed rows, else the whole file. Throws
// GraphicsError("Bitmap image is not valid") when the headers already make it invalid.
std::uint64_t bytes_needed(Bytes head, std::uint64_t file_size);

// Decodes a whole BMP file (or the first bitmap of an OS/2 bitmap array); throws
// GraphicsError("Bitmap image is not valid"). A caller may set a lower pixel budget (the fuzzer
// does, to keep each run small).
Bitmap decode(Bytes file, std::uint64_t max_pixels = kMaxPixels);

// A bare DIB (header, colour table, pixels in a row), as metafile records carry them.
// Throws GraphicsError("Bitmap image is not valid").
Bitmap decode_dib(Bytes dib);

// An icon's bitmap: the colour image (top half of the stored height) and its AND mask, one byte
// per pixel (1 = transparent), rows top first. Throws GraphicsError("Icon image is not valid").
struct IconDib {
  Bitmap image;
  std::vector<std::uint8_t> mask;
  bool has_alpha = false;  // a 32-bit image with any nonzero alpha byte
};
IconDib decode_icon_dib(Bytes dib);

// Encodes a bitmap as a BMP file: same bits per pixel, masks and colour table, rows bottom-up.
std::vector<std::uint8_t> encode(const Bitmap& bitmap);

}  // namespace blocklab::graphics::bmp
