/*
 * Chooses an EMF's picture size, in 96 dpi pixels, from its frame or its bounds.
 */
#include "graphics/gdi/frame.h"

#include "graphics/gdi/units.h"

namespace blocklab::graphics::gdi {

PictureBox emf_picture_box(const Rect32& frame, const Rect32& bounds) {
  // One inch of frame, 2540 hundredths of a millimetre, scales to 96 pixels.
  const std::int64_t w = mul_div(frame.right - frame.left, kScreenDpi, kHundredthMmPerInch);
  const std::int64_t h = mul_div(frame.bottom - frame.top, kScreenDpi, kHundredthMmPerInch);
  if (w >= 1 && h >= 1) return {true, w, h};
  // The bounds are inclusive: left 0 and right 99 give a width of 100.
  return {false, bounds.right - bounds.left + 1, bounds.bottom - bounds.top + 1};
}

}  // namespace blocklab::graphics::gdi
