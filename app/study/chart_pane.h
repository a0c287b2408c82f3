// A chart of the five transforms (Qt Charts): one line with markers per transform in its own
// colour, marker and dash, value axes (the y axis linear or logarithmic) with titles that carry
// the units, notes under the plot that travel with every export, and a tip over the chart with the
// figures of the point under the cursor. Exports itself as SVG (vector) and PNG.
#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <optional>

class QAbstractAxis;
class QChart;
class QChartView;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QGraphicsTextItem;
class QLineSeries;
class QLogValueAxis;
class QScatterSeries;
class QValueAxis;

namespace blocklab::app::study {

struct ChartSeries {
  int kind = 0;             // the transform, 0 DFT ... 4 Hadamard
  QVector<QPointF> points;  // in axis units; a point with a non-finite x or no place on the
                            // y axis (NaN, -inf, <= 0 on a log axis) is left out
  QStringList tips;         // one text per point, shown when the cursor is on it
};

// The nice range of an axis over [low, high]: round ends and the ticks between them, from the
// values alone.
struct AxisRange {
  double low = 0, high = 1;
  int ticks = 2;
};
AxisRange nice_range(double low, double high);
// Whole powers of ten around [low, high], both > 0.
AxisRange decade_range(double low, double high);

struct ChartAxes {
  QString title, x_title, y_title;
  // Fixed ranges; a missing one is taken from the data shown (nice_range, decade_range).
  std::optional<std::pair<double, double>> x_range, y_range;
  int x_ticks = 0;           // 0: as the range gives
  bool x_from_zero = false;  // the x range taken from the data starts at 0 (a rate)
  bool y_log = false;        // y on a base-10 log axis
  // > 0: values above it are drawn as off-scale markers (an arrow in the transform's colour) on
  // the top edge, their tip keeps their value.
  double y_ceiling = 0;
  QString off_scale_note;  // a note under the plot when some value is off the scale
  QStringList notes;       // further notes under the plot (why it is empty, what to mind)
  // A point to ring: the main window's own setting, as (kind, index into that kind's points).
  std::optional<std::pair<int, int>> highlight;
};

class ChartPane : public QWidget {
  Q_OBJECT

 public:
  explicit ChartPane(QWidget* parent = nullptr);

  void set_data(const ChartAxes& axes, const QVector<ChartSeries>& series);

  // Writes the chart as it shows now; false when the file cannot be written.
  bool save_svg(const QString& path) const;
  bool save_png(const QString& path) const;

  QChart* chart() const { return chart_; }
  QChartView* view() const { return view_; }
  QAbstractAxis* y_axis() const;
  QValueAxis* x_axis() const { return x_axis_; }
  // The line of a transform, and its off-scale markers on the top edge.
  QLineSeries* line(int kind) const { return lines_.at(kind); }
  QScatterSeries* off_scale(int kind) const { return off_scale_.at(kind); }
  // The notes under the plot, as shown.
  QString notes_text() const;
  // The text of the point last hovered, "" when none.
  const QString& hovered_text() const { return hovered_; }
  // The tip drawn over the chart (never into an export), "" while hidden.
  QString tip_text() const;
  // What the cursor on a point of kind (its line or its off-scale marker, in axis units) shows,
  // as a hover would.
  void hover(int kind, const QPointF& point, bool state);

 signals:
  // The hovered point's figures (also shown in the tip), "" when none.
  void point_hovered(const QString& text);

 private:
  struct Shown {
    QPointF at;  // where it is drawn, in axis units
    QString tip;
  };
  void use_y_axis(bool log);
  void attach_all(QAbstractAxis* y);
  void place_notes();
  void set_ranges(const ChartAxes& axes, const QVector<ChartSeries>& series);
  void show_tip(const QPointF& at);

  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  QValueAxis* x_axis_ = nullptr;
  QValueAxis* y_axis_ = nullptr;
  QLogValueAxis* y_log_axis_ = nullptr;
  bool log_ = false;
  QVector<QLineSeries*> lines_;
  QVector<QScatterSeries*> off_scale_;
  QScatterSeries* ring_ = nullptr;
  int ring_kind_ = -1;  // the transform of the ringed point
  QGraphicsTextItem* notes_ = nullptr;
  // The tip: a box over the plot, drawn in the chart so that showing it moves nothing.
  QGraphicsRectItem* tip_ = nullptr;
  QGraphicsSimpleTextItem* tip_text_ = nullptr;
  QVector<QVector<Shown>> shown_;  // per transform, every point drawn
  QString hovered_;
  int hovered_kind_ = -1;
};

}  // namespace blocklab::app::study
