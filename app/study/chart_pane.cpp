// The chart pane; see chart_pane.h. The five series exist from the start, so an update only
// replaces their points. Markers are images drawn twice as large as shown, so that an
// exported SVG keeps them sharp when enlarged.
#include "chart_pane.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFileInfo>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <limits>

#include "style.h"

namespace blocklab::app::study {
namespace {

constexpr int kMarkerPixels = 11;
constexpr double kHoverPixels = 12;
constexpr QSize kExportSize(760, 500);  // the size of the command line's SVG charts

void set_range(QValueAxis* axis, std::optional<std::pair<double, double>> fixed, double low,
               double high, int ticks) {
  if (fixed) {
    axis->setRange(fixed->first, fixed->second);
  } else {
    if (!(low <= high)) low = 0, high = 1;
    if (high - low < 1e-9) low -= 0.5, high += 0.5;
    axis->setRange(low, high);
    axis->applyNiceNumbers();
  }
  if (ticks > 0) axis->setTickCount(ticks);
}

}  // namespace

ChartPane::ChartPane(QWidget* parent) : QWidget(parent) {
  chart_ = new QChart();
  chart_->setBackgroundRoundness(0);
  chart_->legend()->setAlignment(Qt::AlignTop);
  chart_->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  x_axis_ = new QValueAxis(chart_);
  y_axis_ = new QValueAxis(chart_);
  x_axis_->setLabelFormat(QStringLiteral("%g"));
  y_axis_->setLabelFormat(QStringLiteral("%g"));
  chart_->addAxis(x_axis_, Qt::AlignBottom);
  chart_->addAxis(y_axis_, Qt::AlignLeft);
  for (int kind = 0; kind < kKinds; ++kind) {
    auto* line = new QLineSeries(chart_);
    line->setName(kind_name(kind));
    line->setPen(kind_pen(kind));
    line->setLightMarker(kind_marker(kind, kMarkerPixels * 2));
    line->setMarkerSize(kMarkerPixels);
    line->setPointsVisible(true);
    chart_->addSeries(line);
    line->attachAxis(x_axis_);
    line->attachAxis(y_axis_);
    connect(line, &QLineSeries::hovered, this,
            [this, kind](const QPointF& p, bool state) { hover(kind, p, state); });
    lines_.push_back(line);
  }
  ring_ = new QScatterSeries(chart_);
  ring_->setName(QStringLiteral("主視窗的設定"));
  ring_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
  ring_->setMarkerSize(20);
  ring_->setColor(Qt::transparent);
  ring_->setBorderColor(QColor(0x22, 0x22, 0x22));
  ring_->setPen(QPen(QColor(0x22, 0x22, 0x22), 2));
  chart_->addSeries(ring_);
  ring_->attachAxis(x_axis_);
  ring_->attachAxis(y_axis_);
  view_ = new QChartView(chart_, this);
  view_->setRenderHint(QPainter::Antialiasing);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

void ChartPane::set_data(const ChartAxes& axes, const QVector<ChartSeries>& series) {
  tips_ = QVector<QStringList>(kKinds);
  chart_->setTitle(axes.title);
  x_axis_->setTitleText(axes.x_title);
  y_axis_->setTitleText(axes.y_title);
  const auto off_scale = [&](double y) { return axes.y_ceiling > 0 && y > axes.y_ceiling; };
  // The ranges come from the values on the scale; values above the ceiling (a rebuild exact to
  // rounding) then sit on the top edge, as in the command line's charts, and their tip says so.
  double x_low = std::numeric_limits<double>::infinity(), x_high = -x_low;
  double y_low = x_low, y_high = -x_low;
  bool any_off = false;
  for (const auto& s : series) {
    for (const QPointF& p : s.points) {
      if (!std::isfinite(p.x()) || std::isnan(p.y()) || p.y() == -HUGE_VAL) continue;
      x_low = std::min(x_low, p.x()), x_high = std::max(x_high, p.x());
      if (off_scale(p.y())) {
        any_off = true;
        continue;
      }
      y_low = std::min(y_low, p.y()), y_high = std::max(y_high, p.y());
    }
  }
  if (any_off && !(y_low <= y_high)) y_low = y_high = axes.y_ceiling;
  set_range(x_axis_, axes.x_range, x_low, x_high, axes.x_ticks);
  set_range(y_axis_, axes.y_range, y_low, y_high, 0);
  const double top = y_axis_->max();
  if (any_off && !axes.off_scale_note.isEmpty())
    chart_->setTitle(axes.title + QStringLiteral("<br><small>") + axes.off_scale_note +
                     QStringLiteral("</small>"));
  QVector<QList<QPointF>> shown(kKinds);
  for (const auto& s : series) {
    if (s.kind < 0 || s.kind >= kKinds) continue;
    for (qsizetype i = 0; i < s.points.size(); ++i) {
      QPointF p = s.points[i];
      if (!std::isfinite(p.x()) || std::isnan(p.y()) || p.y() == -HUGE_VAL) continue;
      QString tip = i < s.tips.size() ? s.tips[i] : QString();
      if (off_scale(p.y())) {
        p.setY(top);
        tip += QStringLiteral("\n（超出圖表，畫在上緣）");
      }
      shown[s.kind].push_back(p);
      tips_[s.kind].push_back(tip);
    }
  }
  for (int kind = 0; kind < kKinds; ++kind) lines_[kind]->replace(shown[kind]);
  QList<QPointF> ring;
  if (axes.highlight && axes.highlight->first >= 0 && axes.highlight->first < kKinds &&
      axes.highlight->second >= 0 && axes.highlight->second < shown[axes.highlight->first].size())
    ring << shown[axes.highlight->first][axes.highlight->second];
  ring_->replace(ring);
  for (QLegendMarker* marker : chart_->legend()->markers(ring_))
    marker->setVisible(!ring.isEmpty());
  // Each legend entry shows its transform's line and marker.
  for (QLegendMarker* marker : chart_->legend()->markers())
    marker->setShape(QLegend::MarkerShapeFromSeries);
}

void ChartPane::hover(int kind, const QPointF& point, bool state) {
  hovered_.clear();
  if (state) {
    // The data point of that line nearest the hovered place, on screen, within a few pixels.
    const QPointF at = chart_->mapToPosition(point, lines_[kind]);
    double best = kHoverPixels;
    const QList<QPointF> shown = lines_[kind]->points();
    for (qsizetype i = 0; i < shown.size() && i < tips_[kind].size(); ++i) {
      const QPointF p = chart_->mapToPosition(shown[i], lines_[kind]);
      const double d = std::hypot(p.x() - at.x(), p.y() - at.y());
      if (d < best) best = d, hovered_ = tips_[kind][i];
    }
  }
  if (hovered_.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(QCursor::pos(), hovered_, view_);
  emit point_hovered(hovered_);
}

namespace {

// Renders the chart at its size on screen, or at the export size when it has not been shown.
template <typename Paint>
void render_chart(QChart* chart, QChartView* view, Paint&& paint) {
  const QRectF shown = chart->geometry();
  const bool laid_out = view->isVisible() && shown.width() >= 300 && shown.height() >= 200;
  if (!laid_out) chart->setGeometry(QRectF(QPointF(0, 0), kExportSize));
  const QRectF source = chart->geometry();
  paint(source);
  if (!laid_out) chart->setGeometry(shown);
}

}  // namespace

bool ChartPane::save_svg(const QString& path) const {
  bool ok = false;
  render_chart(chart_, view_, [&](const QRectF& source) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(source.size().toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), source.size()));
    svg.setTitle(chart_->title());
    svg.setResolution(96);
    QPainter p;
    if (!p.begin(&svg)) return;
    p.setRenderHint(QPainter::Antialiasing);
    view_->scene()->render(&p, QRectF(QPointF(0, 0), source.size()), source);
    ok = p.end();
  });
  return ok && QFileInfo::exists(path);
}

bool ChartPane::save_png(const QString& path) const {
  bool ok = false;
  render_chart(chart_, view_, [&](const QRectF& source) {
    constexpr int kScale = 2;  // sharp on a projector and in print
    QImage image(source.size().toSize() * kScale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    view_->scene()->render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())), source);
    p.end();
    ok = image.save(path, "PNG");
  });
  return ok;
}

}  // namespace blocklab::app::study
