// The frame rule of an EMF: which of its header's two rectangles gives the picture its size and
// its place. The frame (hundredths of a millimetre) does, unless at 96 dpi it rounds to less than
// one pixel either way; then the bounds (device pixels, inclusive) do. The validator takes the
// size from here, the player maps the chosen rectangle onto its target and the converter onto
// its window, so that a file opens at the size it is drawn at.
#pragma once

#include <cstdint>

namespace blocklab::graphics::gdi {

// left, top, right, bottom as the header stores them.
struct Rect32 {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

struct PictureBox {
  bool from_frame = false;  // the frame sets it; else the bounds
  std::int64_t width = 0;   // pixels at 96 dpi (may be < 1 for a file with neither)
  std::int64_t height = 0;
};

PictureBox emf_picture_box(const Rect32& frame, const Rect32& bounds);

}  // namespace blocklab::graphics::gdi
