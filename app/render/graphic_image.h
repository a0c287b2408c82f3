// Turns a picture's graphic into a QImage for the window: a bitmap pixel for pixel, an icon as its
// ARGB image, a metafile drawn at its size on white. An empty picture gives a null QImage.
#pragma once

#include <QImage>
#include <atomic>

#include "graphics/picture.h"

namespace blocklab::render {

// A metafile larger than this (either way) shows its top-left part at full scale.
constexpr int kMaxMetafilePixels = 4096;

QImage to_qimage(const graphics::Picture& picture);

// A metafile drawn as the window draws it: at its size on white, its top-left part when larger.
// With stop, the drawing ends early (what was drawn kept) once another thread sets it.
QImage metafile_image(const graphics::Metafile& metafile, const std::atomic<bool>* stop = nullptr);

// A bitmap pixel for pixel, as RGB32.
QImage bitmap_image(const graphics::Bitmap& bitmap);

}  // namespace blocklab::render
