// The units and limits that every reader and writer of a metafile shares: the screen's 96 dots
// per inch, millimetres and hundredths of a millimetre per inch, Windows' MulDiv rounding, and how
// deep a device context's saved states go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace blocklab::graphics::gdi {

constexpr std::int64_t kScreenDpi = 96;
constexpr double kMmPerInch = 25.4;
constexpr std::int64_t kHundredthMmPerInch = 2540;  // an EMF frame's unit
// A reference device that gives no usable size is taken as a 96 dpi screen.
constexpr double kScreenPixelsPerMm = kScreenDpi / kMmPerInch;

// SaveDC beyond this depth is refused (as GDI refuses it), and so is its RestoreDC.
constexpr std::size_t kMaxSavedStates = 256;

// a × b / c rounded to nearest, halves away from zero (the Windows MulDiv rule); c != 0.
constexpr std::int64_t mul_div(std::int64_t a, std::int64_t b, std::int64_t c) {
  const std::int64_t n = a * b;
  const std::int64_t an = n < 0 ? -n : n, ac = c < 0 ? -c : c;
  const std::int64_t q = (an + ac / 2) / ac;
  return (n < 0) != (c < 0) ? -q : q;
}

}  // namespace blocklab::graphics::gdi
