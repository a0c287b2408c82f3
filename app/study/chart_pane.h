// A chart of the five transforms (Qt Charts): one line with markers per transform in its own
// colour, marker and dash, value axes with titles that carry the units, and a tooltip over every
// point with that point's figures. Exports itself as SVG (vector) and PNG.
#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <optional>

class QChart;
class QChartView;
class QValueAxis;
class QLineSeries;
class QScatterSeries;
class QLabel;

namespace blocklab::app::study {

struct ChartSeries {
  int kind = 0;             // the transform, 0 "DFT" ... 4 "Hadamand"
  QVector<QPointF> points;  // in axis units; a point with a non-finite y is left out
  QStringList tips;         // one text per point, shown when the cursor is on it
};

struct ChartAxes {
  QString title, x_title, y_title;
  // Fixed ranges; a missing one is taken from the data, widened to round ticks.
  std::optional<std::pair<double, double>> x_range, y_range;
  int x_ticks = 0;         // 0: chosen from the range
  double y_ceiling = 0;    // > 0: values above it sit on the top edge, their tip says so
  QString off_scale_note;  // added under the title when some value sits on the top edge
  // A point to ring: the main window's own setting (transform and N), when the chart has it.
  std::optional<std::pair<int, int>> highlight;  // (kind, index of the point in its series)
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
  // The text of the point last hovered, "" when none.
  const QString& hovered_text() const { return hovered_; }
  // What the cursor on the line of kind at point (in axis units) shows, as a hover would.
  void hover(int kind, const QPointF& point, bool state);

 signals:
  void point_hovered(const QString& text);

 private:
  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  QValueAxis* x_axis_ = nullptr;
  QValueAxis* y_axis_ = nullptr;
  QVector<QLineSeries*> lines_;
  QScatterSeries* ring_ = nullptr;
  QVector<QStringList> tips_;  // per transform, one per point shown
  QString hovered_;
};

}  // namespace blocklab::app::study
