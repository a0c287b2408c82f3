// An in-memory bitmap that keeps the pixel format and colour table it was made with, so that a
// save writes them back. Pixels are held as native values (palette indices, or packed values for
// 16, 24 and 32 bits); colour_at / set_colour convert to and from the Colour layout.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/buffer.h"
#include "graphics/colour.h"

namespace blocklab::graphics {

struct PixelFormat {
  int bits_per_pixel = 24;  // 1, 2, 4, 8, 16, 24 or 32
  // Channel masks of 16- and 32-bit pixels (BI_BITFIELDS, or the defaults 5-5-5 and 8-8-8).
  std::uint32_t red_mask = 0, green_mask = 0, blue_mask = 0, alpha_mask = 0;
  bool bitfields = false;  // the file stored its masks explicitly

  bool paletted() const { return bits_per_pixel <= 8; }
  bool operator==(const PixelFormat&) const = default;
};

PixelFormat default_format(int bits_per_pixel);

class Bitmap {
 public:
  Bitmap() = default;
  // A blank bitmap (every native value 0). For paletted formats the palette is given.
  Bitmap(int width, int height, PixelFormat format = default_format(24),
         std::vector<Colour> palette = {});
  // A bitmap whose native values are not set, for a decoder that writes every one of them.
  struct Unset {};
  Bitmap(int width, int height, PixelFormat format, std::vector<Colour> palette, Unset);

  int width() const { return width_; }
  int height() const { return height_; }
  const PixelFormat& format() const { return format_; }
  int bits_per_pixel() const { return format_.bits_per_pixel; }
  const std::vector<Colour>& palette() const { return palette_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  // The colour of column x, row y (row 0 at the top); 0 outside the bitmap.
  Colour colour_at(int x, int y) const;
  // Sets column x, row y; outside the bitmap it does nothing. A paletted bitmap stores its
  // nearest palette colour (smallest squared RGB distance, lowest index on a tie); other formats
  // keep the bits their channels can hold.
  void set_colour(int x, int y, Colour c);

  // Native pixel values, for the codecs: a palette index, or the packed 16/24/32-bit value
  // (24 bits: blue in the low byte, as stored in the file).
  std::uint32_t raw_at(int x, int y) const { return raw_[index(x, y)]; }
  void set_raw(int x, int y, std::uint32_t v) { raw_[index(x, y)] = v; }
  // Row y's native values, width() of them, left to right; y from 0 to height() - 1.
  std::uint32_t* row(int y) { return raw_.data() + index(0, y); }
  const std::uint32_t* row(int y) const { return raw_.data() + index(0, y); }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Converts a native value to a colour, and a colour to the native value that stores it.
  Colour colour_of_raw(std::uint32_t raw) const;
  std::uint32_t raw_of_colour(Colour c) const;
  std::uint32_t nearest_palette_index(Colour c) const;

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  int width_ = 0, height_ = 0;
  PixelFormat format_ = default_format(24);
  std::vector<Colour> palette_;
  std::vector<std::uint32_t, BufferAllocator<std::uint32_t>> raw_;
};

}  // namespace blocklab::graphics
