// Conversion between the two metafile kinds, record by record, for saving a metafile under the
// other kind's name. Both directions keep the picture's size in pixels, and their output passes
// Metafile::decode.
//
// WMF to EMF maps each record onto its EMF counterpart. The EMF's header takes its bounds and
// frame from the WMF's size (its placeable frame, window extent or drawn box), and a fixed
// mapping (MM_ANISOTROPIC, viewport = the picture in pixels) stands where a WMF player puts the
// window onto the picture.
//
// EMF to WMF plays the EMF's coordinate state (mapping mode, window and viewport, world
// transform, saved states) and writes every point already mapped onto a fixed WMF window; it
// flattens Béziers, paths and rotated shapes into polylines and polygons, writes bitmaps as
// META_STRETCHDIB / META_DIBSTRETCHBLT (alpha composited onto white, then opaque), recreates
// pens and fonts at the scale and angle they are drawn at, and drops what WMF cannot say.
//
// Bounded work: every input record costs a fixed amount plus an amount linear in its own size,
// and the output is at most kMaxGrowth times the input plus kSlackBytes; a file that would need
// more (object churn designed to re-emit large brushes or regions) fails the conversion instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/metafile.h"

namespace blocklab::graphics {

constexpr std::size_t kMaxGrowth = 16;
constexpr std::size_t kSlackBytes = std::size_t{1} << 20;

// The metafile's bytes as the other kind (or as loaded when it is that kind already).
// Throws GraphicsError("Metafile is not valid") when the output would exceed the bound above.
std::vector<std::uint8_t> convert_metafile(const Metafile& m, Metafile::Format to);

std::vector<std::uint8_t> wmf_to_emf(const Metafile& wmf);
std::vector<std::uint8_t> emf_to_wmf(const Metafile& emf);

}  // namespace blocklab::graphics
