// Pixel colours: a 32-bit value with red in bits 0-7, green in 8-15 and blue in 16-23.
// Bits 24-31 are ignored when a colour is read and are zero in every colour that is set.
#pragma once

#include <cstdint>

namespace blocklab::graphics {

using Colour = std::uint32_t;

constexpr Colour make_colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Colour{r} | (Colour{g} << 8) | (Colour{b} << 16);
}
constexpr std::uint8_t red_of(Colour c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t green_of(Colour c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t blue_of(Colour c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

// The gray pixel of level g: g in all three bytes.
constexpr Colour gray_colour(std::uint8_t g) { return Colour{g} * 0x010101u; }

}  // namespace blocklab::graphics
