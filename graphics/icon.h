// An icon file: the bytes as loaded and the decoded image that is shown (the largest, deepest
// entry), as 32-bit RGBA pixels.
//
// The work an icon can ask for is bounded, whatever its directory says:
// - an entry may claim at most kMaxPngPixels pixels (a PNG entry) or bmp::kMaxPixels (a bitmap
//   entry), checked from its own header before anything is decoded;
// - each distinct image is decoded at most once: entries that start at the same offset are one
//   image (tried with the longest size any of them gives), and an entry whose bytes overlap those
//   of one already tried is not tried again;
// - all tries together decode at most kMaxDecodedPixels pixels: an entry that would pass that
//   gives way to the smaller ones.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/byte_reader.h"

namespace blocklab::graphics {

class Icon {
 public:
  static constexpr std::uint64_t kMaxPngPixels = std::uint64_t{1} << 24;
  static constexpr std::size_t kMaxPngChunk = std::size_t{1} << 24;  // ancillary chunks cached
  static constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 26;

  int width() const { return width_; }
  int height() const { return height_; }
  // Row-major, top row first; each pixel 0xAARRGGBB.
  const std::vector<std::uint32_t>& argb() const { return argb_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  static Icon decode(std::vector<std::uint8_t> bytes);  // throws "Icon image is not valid"

  // From the first bytes of an icon file and its size: throws "Icon image is not valid" when the
  // directory already makes the file invalid; else the whole file is needed (its bytes are kept).
  static std::uint64_t bytes_needed(Bytes head, std::uint64_t file_size);

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> argb_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace blocklab::graphics
