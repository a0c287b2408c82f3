// WMF's region object (META_CREATEREGION): a 10-word header (its bounds at words 7 to 10), then
// scans, each a count of x values, a top, a bottom, the x values in pairs and the count again.
// The player clips and fills with it, WMF-to-EMF writes it into each EMF record that uses it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/byte_reader.h"

namespace blocklab::graphics::gdi {

using Box = std::array<std::int32_t, 4>;  // left, top, right, bottom; right and bottom outside

// The rectangles of a META_CREATEREGION record, at most `most`, read leniently (scans past the
// record are not there). A region of no scans is its bounds.
std::vector<Box> wmf_region_rects(Bytes record, std::size_t most);

// The box around rectangles; all zero around none.
Box box_around(const std::vector<Box>& rects);

}  // namespace blocklab::graphics::gdi
