/*
 * Builds, at compile time, a table of what each stock object index selects. The table has one slot
 * per index up to DC_PEN, and stock_object looks an index up in it. Slots that no line sets keep
 * the default StockObject, whose kind is None.
 */
#include "graphics/gdi/stock.h"

#include <array>

#include "graphics/gdi.h"

namespace blocklab::graphics::gdi {
namespace {

using Kind = StockObject::Kind;
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0;

constexpr std::array<StockObject, DC_PEN + 1> kStock = [] {
  // Value-initialising gives every unset slot Kind::None with zero style and colour.
  std::array<StockObject, DC_PEN + 1> t{};
  t[WHITE_BRUSH] = {Kind::Brush, BS_SOLID, kWhite};
  t[LTGRAY_BRUSH] = {Kind::Brush, BS_SOLID, 0xC0C0C0};
  t[GRAY_BRUSH] = {Kind::Brush, BS_SOLID, 0x808080};
  t[DKGRAY_BRUSH] = {Kind::Brush, BS_SOLID, 0x404040};
  t[BLACK_BRUSH] = {Kind::Brush, BS_SOLID, kBlack};
  t[NULL_BRUSH] = {Kind::Brush, BS_NULL, kWhite};
  t[WHITE_PEN] = {Kind::Pen, PS_SOLID, kWhite};
  t[BLACK_PEN] = {Kind::Pen, PS_SOLID, kBlack};
  t[NULL_PEN] = {Kind::Pen, PS_NULL, kBlack};
  // Fixed fonts differ from the others only by fixed_pitch; fonts carry no style or colour.
  t[OEM_FIXED_FONT] = {Kind::Font, 0, 0, true};
  t[ANSI_FIXED_FONT] = {Kind::Font, 0, 0, true};
  t[ANSI_VAR_FONT] = {Kind::Font};
  t[SYSTEM_FONT] = {Kind::Font};
  t[DEVICE_DEFAULT_FONT] = {Kind::Font};
  t[DEFAULT_PALETTE] = {Kind::Palette};
  t[SYSTEM_FIXED_FONT] = {Kind::Font, 0, 0, true};
  t[DEFAULT_GUI_FONT] = {Kind::Font};
  t[DC_BRUSH] = {Kind::Brush, BS_SOLID, kWhite};  // until SetDCBrushColor, which EMF cannot say
  t[DC_PEN] = {Kind::Pen, PS_SOLID, kBlack};
  return t;
}();

}  // namespace

StockObject stock_object(std::uint32_t index) {
  // An index past DC_PEN gives Kind::None, the same as a gap inside the table.
  return index < kStock.size() ? kStock[index] : StockObject{};
}

}  // namespace blocklab::graphics::gdi
