#include "picture/gray.h"

#include <cmath>

namespace blocklab::picture {

std::uint8_t gray_byte(double v) {
  // The range check comes first: converting an out-of-range double is undefined behaviour.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (!(v >= -kTwo63 && v < kTwo63)) return 0;  // low byte of 0x8000000000000000
  const auto whole = static_cast<std::int64_t>(v);
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(whole) & 0xFFu);
}

void gray_from(const graphics::Bitmap& bitmap, MatrixView out) {
  for (int x = 0; x < out.width; ++x) {
    double* column = out.column(x);
    for (int y = 0; y < out.height; ++y) column[y] = gray_level(bitmap.colour_at(x, y));
  }
}

void draw_into(graphics::Bitmap& bitmap, ConstMatrixView in) {
  for (int x = 0; x < in.width; ++x) {
    const double* column = in.column(x);
    for (int y = 0; y < in.height; ++y)
      bitmap.set_colour(x, y, graphics::gray_colour(gray_byte(column[y])));
  }
}

}  // namespace blocklab::picture
