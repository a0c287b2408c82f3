// GDI's stock objects as data: what selecting STOCK_OBJECT | index gives. The player makes its
// pens, brushes and fonts from these, the EMF-to-WMF converter writes them as WMF objects.
#pragma once

#include <cstdint>

namespace blocklab::graphics::gdi {

struct StockObject {
  enum class Kind { None, Pen, Brush, Font, Palette } kind = Kind::None;
  std::uint32_t style = 0;   // PS_* or BS_*
  std::uint32_t colour = 0;  // COLORREF
  bool fixed_pitch = false;  // fonts
};

// index without the STOCK_OBJECT bit; Kind::None for a number that names no stock object.
StockObject stock_object(std::uint32_t index);

}  // namespace blocklab::graphics::gdi
