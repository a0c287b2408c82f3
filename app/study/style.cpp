// The transforms' pens and marker images; see style.h.
#include "style.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace blocklab::app::study {
namespace {

Qt::PenStyle pen_style(transform::Dash dash) {
  switch (dash) {
    case transform::Dash::Dashed:
      return Qt::DashLine;
    case transform::Dash::Dotted:
      return Qt::DotLine;
    case transform::Dash::Solid:
      break;
  }
  return Qt::SolidLine;
}

}  // namespace

// Each transform's line is 2.5 pixels wide in its table colour and dash; round joins keep the
// corners of a polyline from spiking where a curve turns sharply.
QPen kind_pen(int kind) {
  QPen pen(kind_colour(kind), 2.5);
  pen.setStyle(pen_style(kind_style(kind).dash));
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// The marker is drawn on a transparent square of the given size, so only the shape covers what
// lies beneath it. The white pen of width 1 straddles the outline, so the shapes keep a 1-pixel
// margin inside the image; with size 12, c is 6 and r is 5.
QImage kind_marker(int kind, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 1.0));
  p.setBrush(kind_colour(kind));
  const double c = size / 2.0, r = size / 2.0 - 1.0;
  // The shapes are scaled differently within r (0.85 for the circle, 0.75 half-side for the
  // square, 0.92 half-width for the triangles) so that they look alike in size beside one another.
  switch (kind_style(kind).marker) {
    case Marker::Circle:
      p.drawEllipse(QPointF(c, c), r * 0.85, r * 0.85);
      break;
    case Marker::Square:
      p.drawRect(QRectF(c - r * 0.75, c - r * 0.75, r * 1.5, r * 1.5));
      break;
    case Marker::TriangleUp:
      p.drawPolygon(
          QPolygonF{{c, c - r}, {c + r * 0.92, c + r * 0.7}, {c - r * 0.92, c + r * 0.7}});
      break;
    case Marker::Diamond:
      p.drawPolygon(QPolygonF{{c, c - r}, {c + r, c}, {c, c + r}, {c - r, c}});
      break;
    case Marker::TriangleDown:
      p.drawPolygon(
          QPolygonF{{c, c + r}, {c + r * 0.92, c - r * 0.7}, {c - r * 0.92, c - r * 0.7}});
      break;
  }
  return image;
}

// The marker is the same size as kind_marker's and uses the same centre, margin and white rim, so
// it sits in a legend or chart in the same place as the transform's own marker.
QImage off_scale_marker(int kind, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double c = size / 2.0, r = size / 2.0 - 1.0;
  // A bar across the top, a head under it and a shaft: one outline, so the rim goes round all.
  QPainterPath arrow;
  // The bar spans 1.6 r across the top and is 0.28 r high. From c - r it reaches c - 0.72 r.
  arrow.addRect(QRectF(c - r * 0.8, c - r, r * 1.6, r * 0.28));
  // The head's apex is at c - 0.62 r and its wings at c + 0.05 r; the shaft is 0.48 r wide and
  // runs down to c + r. The last point repeats the first, which closes the outline.
  arrow.addPolygon(QPolygonF{{c, c - r * 0.62},
                             {c + r * 0.72, c + r * 0.05},
                             {c + r * 0.24, c + r * 0.05},
                             {c + r * 0.24, c + r},
                             {c - r * 0.24, c + r},
                             {c - r * 0.24, c + r * 0.05},
                             {c - r * 0.72, c + r * 0.05},
                             {c, c - r * 0.62}});
  p.setPen(QPen(Qt::white, 1.0));
  p.setBrush(kind_colour(kind));
  // simplified() turns the bar and the arrow into their union outline, so any overlap is filled
  // once and the white rim is stroked only round the outside.
  p.drawPath(arrow.simplified());
  return image;
}

}  // namespace blocklab::app::study
