// Metafile playback onto a QPainter: the EMF and WMF record readers in front of one GDI player.
// A damaged record ends the playback and what was drawn stays; unknown records are skipped.
#pragma once

#include <QPainter>
#include <QRectF>
#include <atomic>

#include "graphics/metafile.h"

namespace blocklab::render {

// Plays an enhanced metafile so that its frame fills target (its bounds, where the frame rule of
// graphics/gdi/frame.h sizes the picture by them). Playback gives up, as when its work
// budget is spent, once stop (when given) turns true: another thread may set it.
void play_emf(const graphics::Metafile& metafile, QPainter& painter, const QRectF& target,
              const std::atomic<bool>* stop = nullptr);

// Plays a Windows metafile so that its logical window (or, without one, its frame) fills target.
void play_wmf(const graphics::Metafile& metafile, QPainter& painter, const QRectF& target,
              const std::atomic<bool>* stop = nullptr);

}  // namespace blocklab::render
