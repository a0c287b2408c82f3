// How the five transforms look in every chart of the study window: the same colours (the
// Okabe-Ito set, apart for colour-blind readers and in gray print), markers and dashes as the
// command line's SVG plots, so a chart exported here and one written by `sweep` read alike.
#pragma once

#include <QColor>
#include <QImage>
#include <QPen>
#include <QString>
#include <array>

#include "transform/kinds.h"

namespace blocklab::app::study {

inline constexpr int kKinds = 5;

enum class Marker { Circle, Square, TriangleUp, Diamond, TriangleDown };

// One curve style: colour, marker and dash, in the order of the command line's chart styles.
struct CurveStyle {
  const char* colour;  // #RRGGBB
  Marker marker;
  Qt::PenStyle dash;
};

inline constexpr std::array<CurveStyle, kKinds> kCurveStyles{{
    {"#0072B2", Marker::Circle, Qt::SolidLine},
    {"#E69F00", Marker::Square, Qt::SolidLine},
    {"#009E73", Marker::TriangleUp, Qt::SolidLine},
    {"#CC79A7", Marker::Diamond, Qt::DashLine},
    {"#D55E00", Marker::TriangleDown, Qt::DotLine},
}};

// The style of a transform (0 DFT ... 4 Hadamard), as the transform table assigns it.
inline const CurveStyle& kind_style(int kind) {
  return kCurveStyles.at(
      static_cast<std::size_t>(transform::kind_info(static_cast<transform::Kind>(kind)).colour));
}

// The transform's proper name ("Walsh", "Hadamard"): the main window's radio captions are its own.
inline QString kind_name(int kind) {
  const std::string_view name = transform::kind_info(static_cast<transform::Kind>(kind)).name;
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}
inline QColor kind_colour(int kind) { return QColor(QString::fromUtf8(kind_style(kind).colour)); }

// The pen of a transform's line in a chart.
QPen kind_pen(int kind);

// The marker of a transform as a small image (white rim), for chart points and legends.
QImage kind_marker(int kind, int size);

// The marker of a transform's value above a chart's scale: an arrow up to a bar, in its colour
// (white rim), unlike any of the five markers.
QImage off_scale_marker(int kind, int size);

}  // namespace blocklab::app::study
