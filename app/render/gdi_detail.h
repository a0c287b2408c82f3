// Helpers the parts of the GDI player share: coordinates kept within what the rasterizer takes,
// paths cut to a box, regions joined.
#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace blocklab::render::detail {

// Coordinates beyond this (painter units) are pulled in: far past any picture. Paths reaching
// beyond the picture by much are cut to a box around it first (within), because the rasterizer's
// work grows with the length of the edges it is given, seen or not.
constexpr double kFar = 1 << 22;

inline double tame(double v) {
  if (!std::isfinite(v)) return v > 0 ? kFar : v < 0 ? -kFar : 0;
  return std::clamp(v, -kFar, kFar);
}

inline QPainterPath tamed(QPainterPath path) {
  const QRectF box = path.controlPointRect();
  if (box.left() >= -kFar && box.right() <= kFar && box.top() >= -kFar && box.bottom() <= kFar)
    return path;
  for (int i = 0; i < path.elementCount(); ++i) {
    const auto e = path.elementAt(i);
    path.setElementPositionAt(i, tame(e.x), tame(e.y));
  }
  return path;
}

// The path cut to box: as areas (each figure closed and clipped, so a fill inside box is
// unchanged) or as lines (pieces of each edge inside box, for a stroke). Paths inside box come
// back as they are.
QPainterPath within(const QPainterPath& path, const QRectF& box, bool areas);

// Regions joined in pairs, then pairs of pairs (a merge tree): each join is of regions of about
// equal size, where joining them one after another into one region grows quadratically.
QRegion joined(std::vector<QRegion> parts);

inline bool usable(const QTransform& t) {
  const double m[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  if (!std::all_of(std::begin(m), std::end(m), [](double v) { return std::isfinite(v); }))
    return false;
  return std::abs(t.determinant()) > 1e-12;
}

}  // namespace blocklab::render::detail
