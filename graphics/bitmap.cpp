/*
 * Converts between a bitmap's native pixel values and Colour values. colour_at decodes a stored
 * value through colour_of_raw: a palette lookup for 8 bits or fewer, otherwise each masked channel
 * is scaled to 0..255. set_colour goes the other way through raw_of_colour, which picks the
 * nearest palette index or packs each channel into its mask. Both do nothing outside the bitmap.
 */
#include "graphics/bitmap.h"

#include <bit>
#include <limits>

namespace blocklab::graphics {
namespace {

// Reads the channel under mask and scales it to 0..255, rounding to nearest (v × 255 / max), so
// that a 5-bit 3 reads as 25 and the full channel as 255.
std::uint8_t channel(std::uint32_t raw, std::uint32_t mask) {
  if (mask == 0) return 0;
  // The shift moves the field to bit 0. For example, mask 0x7C00 shifts by 10 and gives max 31, so
  // a stored 3 reads as (765 + 15) / 31 = 25.
  const std::uint64_t v = (raw & mask) >> std::countr_zero(mask);
  const std::uint64_t max = mask >> std::countr_zero(mask);
  if (max == 255) return static_cast<std::uint8_t>(v);
  return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

// The channel value under mask whose colour is nearest to value.
std::uint32_t pack(std::uint8_t value, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint64_t max = mask >> shift;
  // This rounds to the nearest step, so the round trip holds. Value 25 with max 31 gives (775 +
  // 127) / 255 = 3.
  const std::uint64_t v = (std::uint64_t{value} * max + 127) / 255;
  return static_cast<std::uint32_t>(v << shift) & mask;
}

}  // namespace

PixelFormat default_format(int bits_per_pixel) {
  PixelFormat f;
  f.bits_per_pixel = bits_per_pixel;
  // Depths other than 16, 24 and 32 get no masks, because their pixels are palette indices.
  if (bits_per_pixel == 16) {
    f.red_mask = 0x7C00;
    f.green_mask = 0x03E0;
    f.blue_mask = 0x001F;
  } else if (bits_per_pixel == 24 || bits_per_pixel == 32) {
    f.red_mask = 0x00FF0000;
    f.green_mask = 0x0000FF00;
    f.blue_mask = 0x000000FF;
  }
  return f;
}

Bitmap::Bitmap(int width, int height, PixelFormat format, std::vector<Colour> palette)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      format_(format),
      palette_(std::move(palette)),
      raw_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

Bitmap::Bitmap(int width, int height, PixelFormat format, std::vector<Colour> palette, Unset)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      format_(format),
      palette_(std::move(palette)) {
  raw_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
}

Colour Bitmap::colour_of_raw(std::uint32_t raw) const {
  // An index past the palette reads as black. The top byte of the palette entry is masked off.
  if (format_.paletted()) return raw < palette_.size() ? palette_[raw] & 0xFFFFFFu : 0;
  return make_colour(channel(raw, format_.red_mask), channel(raw, format_.green_mask),
                     channel(raw, format_.blue_mask));
}

std::uint32_t Bitmap::nearest_palette_index(Colour c) const {
  std::uint32_t best = 0;
  long best_distance = std::numeric_limits<long>::max();
  for (std::uint32_t i = 0; i < palette_.size(); ++i) {
    const long dr = long{red_of(c)} - red_of(palette_[i]);
    const long dg = long{green_of(c)} - green_of(palette_[i]);
    const long db = long{blue_of(c)} - blue_of(palette_[i]);
    const long d = dr * dr + dg * dg + db * db;
    // The strict less-than keeps the lowest index on a tie. An empty palette gives 0.
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

std::uint32_t Bitmap::raw_of_colour(Colour c) const {
  if (format_.paletted()) return nearest_palette_index(c);
  return pack(red_of(c), format_.red_mask) | pack(green_of(c), format_.green_mask) |
         pack(blue_of(c), format_.blue_mask);
}

Colour Bitmap::colour_at(int x, int y) const {
  return contains(x, y) ? colour_of_raw(raw_at(x, y)) : 0;
}

void Bitmap::set_colour(int x, int y, Colour c) {
  // The top byte is cleared, so only RGB decides the stored value.
  if (contains(x, y)) set_raw(x, y, raw_of_colour(c & 0xFFFFFFu));
}

}  // namespace blocklab::graphics
