// How the five transforms look in every chart of the study window: the colours, markers and
// dashes of the transform table, which the command line's SVG plots draw too, so a chart exported
// here and one written by `sweep` read alike.
#pragma once

#include <QColor>
#include <QImage>
#include <QPen>
#include <QString>
#include <array>

#include "transform/kinds.h"

namespace blocklab::app::study {

inline constexpr int kKinds = static_cast<int>(transform::kKindTable.size());

using transform::Marker;

// The style of a transform (0 DFT ... 4 Hadamard), as the transform table gives it.
inline const transform::CurveStyle& kind_style(int kind) {
  return transform::kind_info(static_cast<transform::Kind>(kind)).curve;
}

// The transform's proper name ("Walsh", "Hadamard"): the main window's radio captions are its own.
inline QString kind_name(int kind) {
  const std::string_view name = transform::kind_info(static_cast<transform::Kind>(kind)).name;
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}
inline QColor kind_colour(int kind) { return QColor(QRgb(kind_style(kind).rgb)); }

// The pen of a transform's line in a chart.
QPen kind_pen(int kind);

// The marker of a transform as a small image (white rim), for chart points and legends.
QImage kind_marker(int kind, int size);

// The marker of a transform's value above a chart's scale: an arrow up to a bar, in its colour
// (white rim), unlike any of the five markers.
QImage off_scale_marker(int kind, int size);

}  // namespace blocklab::app::study
