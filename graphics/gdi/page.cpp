/*
 * Works out the scale and offset that map logical units to device pixels. Fixed mapping modes take
 * their scale from millimetres, and the two scalable modes take it from their extents.
 * page_transform then folds both origins into one offset.
 */
#include "graphics/gdi/page.h"

#include <algorithm>
#include <cmath>

#include "graphics/gdi.h"
#include "graphics/gdi/units.h"

namespace blocklab::graphics::gdi {

double units_per_mm(std::uint32_t map_mode) {
  switch (map_mode) {
    case MM_LOMETRIC:
      return 10;
    case MM_HIMETRIC:
      return 100;
    case MM_LOENGLISH:
      // MM_LOENGLISH counts hundredths of an inch, so one millimetre is 100 / kMmPerInch units.
      return 100 / kMmPerInch;
    case MM_HIENGLISH:
      return 1000 / kMmPerInch;
    case MM_TWIPS:
      return 1440 / kMmPerInch;
    default:
      return 0;
  }
}

Pair page_scale(std::uint32_t map_mode, Pair pixels_per_mm, Pair window_ext, Pair viewport_ext) {
  if (const double units = units_per_mm(map_mode); units > 0)
    return {pixels_per_mm.x / units, -pixels_per_mm.y / units};
  if (map_mode != MM_ISOTROPIC && map_mode != MM_ANISOTROPIC) return {1, 1};
  // A window extent with a 0 would divide by zero, so the scale stays 1.
  if (window_ext.x == 0 || window_ext.y == 0) return {1, 1};
  Pair s{viewport_ext.x / window_ext.x, viewport_ext.y / window_ext.y};
  if (map_mode == MM_ISOTROPIC) {
    // Both axes take the smaller magnitude and keep their own signs: (2, -3) becomes (2, -2).
    const double m = std::min(std::abs(s.x), std::abs(s.y));
    s = {std::copysign(m, s.x), std::copysign(m, s.y)};
  }
  return s;
}

Page page_transform(std::uint32_t map_mode, Pair pixels_per_mm, Pair window_org, Pair window_ext,
                    Pair viewport_org, Pair viewport_ext) {
  const Pair s = page_scale(map_mode, pixels_per_mm, window_ext, viewport_ext);
  // The offset is viewport_org - window_org · scale, so that applying Page gives (x -
  // window_org.x) · scale.x + viewport_org.x.
  return {s, {viewport_org.x - window_org.x * s.x, viewport_org.y - window_org.y * s.y}};
}

}  // namespace blocklab::graphics::gdi
