// The page transform: logical units to the reference device's pixels under a mapping mode, from
// the window and viewport of the device context. x' = (x - window_org.x) · scale.x +
// viewport_org.x, and so for y.
#pragma once

#include <cstdint>

namespace blocklab::graphics::gdi {

struct Pair {
  double x = 0, y = 0;
};

// Logical units a millimetre of a fixed mapping mode (MM_LOMETRIC … MM_TWIPS); 0 for MM_TEXT,
// the scalable modes and anything else. Their y axis points up.
double units_per_mm(std::uint32_t map_mode);

// The scale of each axis. Fixed modes count from the device's pixels a millimetre; MM_ISOTROPIC
// and MM_ANISOTROPIC divide viewport by window extent (the smaller magnitude on both axes for
// MM_ISOTROPIC; 1 while the window extent has a 0); MM_TEXT and anything else are 1.
Pair page_scale(std::uint32_t map_mode, Pair pixels_per_mm, Pair window_ext, Pair viewport_ext);

struct Page {
  Pair scale, offset;  // x' = x · scale.x + offset.x
  Pair operator()(Pair p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }
};

Page page_transform(std::uint32_t map_mode, Pair pixels_per_mm, Pair window_org, Pair window_ext,
                    Pair viewport_org, Pair viewport_ext);

}  // namespace blocklab::graphics::gdi
