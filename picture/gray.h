// The gray conversion of a bitmap's pixels into a matrix, and drawing a matrix back as gray
// pixels. Both walk column x = 0..W-1 and inside it row y = 0..H-1 of the view's extent.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/bitmap.h"
#include "graphics/colour.h"
#include "picture/matrix.h"

namespace blocklab::picture {

// (77 R + 151 G + 28 B) / 256: exact, since the weighted sum is a whole number.
inline double gray_level(graphics::Colour c) {
  const int sum =
      77 * graphics::red_of(c) + 151 * graphics::green_of(c) + 28 * graphics::blue_of(c);
  return sum * 0.00390625;
}

// The gray byte of a matrix value: truncate toward zero to a 64-bit integer (NaN, infinities and
// values outside the 64-bit range give 0x8000000000000000) and keep the low 8 bits, so values
// wrap modulo 256 and are never clamped.
std::uint8_t gray_byte(double v);

// The lookup tables the conversion and drawing go through, built for a bitmap's pixel format and
// palette and rebuilt when a call brings another. A caller that converts or draws again and again
// keeps one, so the tables are made once; one GrayTables serves one call at a time.
class GrayTables {
 public:
  GrayTables();
  ~GrayTables();
  GrayTables(const GrayTables&) = delete;
  GrayTables& operator=(const GrayTables&) = delete;

 private:
  struct Tables;
  std::unique_ptr<Tables> tables_;
  friend void gray_from(const graphics::Bitmap& bitmap, MatrixView out, GrayTables& tables);
  friend void draw_into(graphics::Bitmap& bitmap, ConstMatrixView in, GrayTables& tables);
};

// Fills the view's extent of out from the bitmap's pixels.
void gray_from(const graphics::Bitmap& bitmap, MatrixView out, GrayTables& tables);

// Sets every pixel of the view's extent to the gray colour of its cell; pixels that fall
// outside the bitmap are dropped.
void draw_into(graphics::Bitmap& bitmap, ConstMatrixView in, GrayTables& tables);

// The same with tables made for the one call.
void gray_from(const graphics::Bitmap& bitmap, MatrixView out);
void draw_into(graphics::Bitmap& bitmap, ConstMatrixView in);

}  // namespace blocklab::picture
