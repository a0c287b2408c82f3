// How the five transforms look in every chart of the study window: the same colours (the
// Okabe-Ito set, apart for colour-blind readers and in gray print), markers and dashes as the
// command line's SVG plots, so a chart exported here and one written by `sweep` read alike.
#pragma once

#include <QColor>
#include <QImage>
#include <QPen>
#include <QString>
#include <array>

namespace blocklab::app::study {

inline constexpr int kKinds = 5;

enum class Marker { Circle, Square, TriangleUp, Diamond, TriangleDown };

struct KindStyle {
  const char* name;    // as the form's radio item reads
  const char* colour;  // #RRGGBB
  Marker marker;
  Qt::PenStyle dash;
};

// Indexed by the transform kind, 0 "DFT" ... 4 "Hadamand".
inline constexpr std::array<KindStyle, kKinds> kKindStyles{{
    {"DFT", "#0072B2", Marker::Circle, Qt::SolidLine},
    {"DHT", "#E69F00", Marker::Square, Qt::SolidLine},
    {"DCT", "#009E73", Marker::TriangleUp, Qt::SolidLine},
    {"WALSH", "#CC79A7", Marker::Diamond, Qt::DashLine},
    {"Hadamand", "#D55E00", Marker::TriangleDown, Qt::DotLine},
}};

inline QString kind_name(int kind) { return QString::fromUtf8(kKindStyles.at(kind).name); }
inline QColor kind_colour(int kind) {
  return QColor(QString::fromUtf8(kKindStyles.at(kind).colour));
}

// The pen of a transform's line in a chart.
QPen kind_pen(int kind);

// The marker of a transform as a small image (white rim), for chart points and legends.
QImage kind_marker(int kind, int size);

}  // namespace blocklab::app::study
