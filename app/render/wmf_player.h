// A small Windows-metafile player onto QPainter: the common drawing records (lines, shapes,
// polygons, arcs, text, DIB blits), pens, brushes and fonts, the window mapping, SaveDC/RestoreDC
// and clip rectangles. Unknown records are skipped; a damaged record ends the playback.
#pragma once

#include <QPainter>
#include <QRectF>

#include "graphics/metafile.h"

namespace blocklab::render {

// Plays the metafile's records so that its logical window (or, without one, its frame) fills
// target.
void play_wmf(const graphics::Metafile& metafile, QPainter& painter, const QRectF& target);

}  // namespace blocklab::render
