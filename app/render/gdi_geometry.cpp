// Cutting paths down to a box around the picture: Sutherland-Hodgman for areas, Liang-Barsky for
// lines. Curves are flattened first, which only happens to paths that reach far outside. Regions
// joined by a merge tree.
#include <QPolygonF>
#include <array>

#include "gdi_detail.h"

namespace blocklab::render::detail {
namespace {

// One side of the box as the set of points p with (p - at) . inward >= 0.
struct Side {
  QPointF at, inward;
  double of(QPointF p) const {
    return (p.x() - at.x()) * inward.x() + (p.y() - at.y()) * inward.y();
  }
};

QPolygonF clip_area(const QPolygonF& polygon, const QRectF& box) {
  const std::array<Side, 4> sides = {Side{box.topLeft(), {1, 0}}, Side{box.topRight(), {-1, 0}},
                                     Side{box.topLeft(), {0, 1}}, Side{box.bottomLeft(), {0, -1}}};
  QPolygonF out = polygon;
  for (const Side& side : sides) {
    const QPolygonF in = out;
    out.clear();
    for (qsizetype i = 0; i < in.size(); ++i) {
      const QPointF a = in[i], b = in[(i + 1) % in.size()];
      const double da = side.of(a), db = side.of(b);
      if (da >= 0) out << a;
      if ((da >= 0) != (db >= 0)) out << a + (b - a) * (da / (da - db));
    }
  }
  return out;
}

// The part of segment a-b inside box, if any (Liang-Barsky).
bool clip_line(QPointF& a, QPointF& b, const QRectF& box) {
  double t0 = 0, t1 = 1;
  const QPointF d = b - a;
  const double p[] = {-d.x(), d.x(), -d.y(), d.y()};
  const double q[] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(),
                      box.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  b = a + d * t1;
  a = a + d * t0;
  return true;
}

}  // namespace

QRegion joined(std::vector<QRegion> parts) {
  if (parts.empty()) return {};
  for (std::size_t step = 1; step < parts.size(); step *= 2)
    for (std::size_t i = 0; i + step < parts.size(); i += 2 * step) parts[i] |= parts[i + step];
  return parts.front();
}

QPainterPath within(const QPainterPath& path, const QRectF& box, bool areas) {
  if (box.contains(path.controlPointRect())) return path;
  QPainterPath out;
  out.setFillRule(path.fillRule());
  for (const QPolygonF& polygon : path.toSubpathPolygons()) {
    if (areas) {
      const QPolygonF cut = clip_area(polygon, box);
      if (cut.size() < 3) continue;
      out.addPolygon(cut);
      out.closeSubpath();
      continue;
    }
    for (qsizetype i = 0; i + 1 < polygon.size(); ++i) {
      QPointF a = polygon[i], b = polygon[i + 1];
      if (!clip_line(a, b, box)) continue;
      if (out.elementCount() == 0 || out.currentPosition() != a) out.moveTo(a);
      out.lineTo(b);
    }
  }
  return out;
}

}  // namespace blocklab::render::detail
