// The chart pane; see chart_pane.h. The five lines and their off-scale markers exist from the
// start, so an update only replaces their points. Markers are images drawn twice as large as
// shown, so that an exported SVG keeps them sharp when enlarged. Every range comes from the data
// of the update alone, so the same data always gives the same chart.
#include "chart_pane.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <limits>

#include "app/i18n/language.h"
#include "study_texts.h"
#include "style.h"

namespace blocklab::app::study {
namespace {

constexpr int kMarkerPixels = 11;
constexpr int kOffScalePixels = 15;
constexpr double kHoverPixels = 12;
constexpr QSize kExportSize(760, 500);  // the size of the command line's SVG charts
constexpr double kNoteSide = 14;        // the notes' inset from the chart's sides
constexpr double kEpsilon = 1e-9;       // slack for a value that is a whole number of steps
constexpr double kTipOffset = 14;       // from the point to the tip's corner
constexpr double kTipPadding = 6;

// 1, 2 or 5 times a power of ten, at least raw.
double nice_step(double raw) {
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / magnitude;
  return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * magnitude;
}

bool placeable(const QPointF& p, bool log) {
  return std::isfinite(p.x()) && !std::isnan(p.y()) && p.y() != -HUGE_VAL && (!log || p.y() > 0);
}

}  // namespace

AxisRange nice_range(double low, double high) {
  if (!(low <= high) || !std::isfinite(low) || !std::isfinite(high)) low = 0, high = 1;
  if (high - low < kEpsilon * std::max(1.0, std::fabs(high)))  // one value: half a unit round it
    low = low >= 0 ? std::max(0.0, low - 0.5) : low - 0.5, high += 0.5;
  const double step = nice_step((high - low) / 5);
  AxisRange r;
  r.low = std::floor(low / step + kEpsilon) * step;
  r.high = std::ceil(high / step - kEpsilon) * step;
  r.ticks = static_cast<int>(std::lround((r.high - r.low) / step)) + 1;
  return r;
}

AxisRange decade_range(double low, double high) {
  if (!(low > 0 && low <= high) || !std::isfinite(high)) low = 1, high = 100;
  AxisRange r;
  const double first = std::floor(std::log10(low) + kEpsilon);
  double last = std::ceil(std::log10(high) - kEpsilon);
  if (last <= first) last = first + 1;
  r.low = std::pow(10.0, first);
  r.high = std::pow(10.0, last);
  r.ticks = static_cast<int>(last - first) + 1;
  return r;
}

ChartPane::ChartPane(QWidget* parent) : QWidget(parent) {
  chart_ = new QChart();
  chart_->setBackgroundRoundness(0);
  chart_->legend()->setAlignment(Qt::AlignTop);
  chart_->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  x_axis_ = new QValueAxis(chart_);
  y_axis_ = new QValueAxis(chart_);
  y_log_axis_ = new QLogValueAxis(chart_);
  y_log_axis_->setBase(10);
  y_log_axis_->setMinorTickCount(-1);
  x_axis_->setLabelFormat(QStringLiteral("%g"));
  y_axis_->setLabelFormat(QStringLiteral("%g"));
  y_log_axis_->setLabelFormat(QStringLiteral("%g"));
  chart_->addAxis(x_axis_, Qt::AlignBottom);
  chart_->addAxis(y_axis_, Qt::AlignLeft);
  chart_->addAxis(y_log_axis_, Qt::AlignLeft);
  y_log_axis_->setVisible(false);
  for (int kind = 0; kind < kKinds; ++kind) {
    auto* line = new QLineSeries(chart_);
    line->setName(kind_name(kind));
    line->setPen(kind_pen(kind));
    line->setLightMarker(kind_marker(kind, kMarkerPixels * 2));
    line->setMarkerSize(kMarkerPixels);
    line->setPointsVisible(true);
    auto* off = new QScatterSeries(chart_);
    off->setName(kind_name(kind));
    off->setLightMarker(off_scale_marker(kind, kOffScalePixels * 2));
    off->setMarkerSize(kOffScalePixels);
    for (QXYSeries* s : {static_cast<QXYSeries*>(line), static_cast<QXYSeries*>(off)}) {
      chart_->addSeries(s);
      connect(s, &QXYSeries::hovered, this,
              [this, kind](const QPointF& p, bool state) { hover(kind, p, state); });
    }
    lines_.push_back(line);
    off_scale_.push_back(off);
  }
  ring_ = new QScatterSeries(chart_);
  ring_->setName(ui_text(kStudyContext, text::kFormSettings));
  ring_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
  ring_->setMarkerSize(20);
  ring_->setColor(Qt::transparent);
  ring_->setBorderColor(QColor(0x22, 0x22, 0x22));
  ring_->setPen(QPen(QColor(0x22, 0x22, 0x22), 2));
  chart_->addSeries(ring_);
  connect(ring_, &QXYSeries::hovered, this, [this](const QPointF& p, bool state) {
    if (ring_kind_ >= 0) hover(ring_kind_, p, state);
  });
  for (QAbstractSeries* s : chart_->series()) s->attachAxis(x_axis_);
  attach_all(y_axis_);
  // The off-scale markers are explained by a note, not by legend entries of their own.
  for (QScatterSeries* off : off_scale_)
    for (QLegendMarker* marker : chart_->legend()->markers(off)) marker->setVisible(false);
  notes_ = new QGraphicsTextItem(chart_);
  notes_->setDefaultTextColor(QColor(0x44, 0x44, 0x44));
  connect(chart_, &QGraphicsWidget::geometryChanged, this, &ChartPane::place_notes);
  tip_ = new QGraphicsRectItem(chart_);
  tip_->setBrush(QColor(255, 255, 240, 240));
  tip_->setPen(QPen(QColor(0x88, 0x88, 0x88), 1));
  tip_->setZValue(100);
  tip_->setAcceptHoverEvents(false);
  tip_text_ = new QGraphicsSimpleTextItem(tip_);
  tip_text_->setFont(chart_->font());
  tip_->hide();
  view_ = new QChartView(chart_, this);
  view_->setRenderHint(QPainter::Antialiasing);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

QAbstractAxis* ChartPane::y_axis() const {
  return log_ ? static_cast<QAbstractAxis*>(y_log_axis_) : y_axis_;
}

QString ChartPane::notes_text() const { return notes_->toPlainText(); }

void ChartPane::attach_all(QAbstractAxis* y) {
  for (QAbstractSeries* s : chart_->series()) s->attachAxis(y);
}

// Both y axes stay in the chart (taking one out and putting it back leaves its drawing behind
// until the event loop runs, in an export too); the series hang on the one in use, the other is
// hidden.
void ChartPane::use_y_axis(bool log) {
  if (log == log_) return;
  QAbstractAxis* from = y_axis();
  for (QAbstractSeries* s : chart_->series()) s->detachAxis(from);
  from->setVisible(false);
  log_ = log;
  attach_all(y_axis());
  y_axis()->setVisible(true);
}

// The notes sit under the plot, wrapped to the chart's width, in a margin kept for them.
void ChartPane::place_notes() {
  const QSizeF size = chart_->size();
  notes_->setTextWidth(std::max(100.0, size.width() - 2 * kNoteSide));
  const double height = notes_->toPlainText().isEmpty() ? 0 : notes_->boundingRect().height();
  QMargins margins(20, 20, 20, 20);  // the chart's own
  margins.setBottom(margins.bottom() + static_cast<int>(std::ceil(height)));
  if (chart_->margins() != margins) chart_->setMargins(margins);
  notes_->setPos(kNoteSide, size.height() - height - 8);
}

void ChartPane::set_ranges(const ChartAxes& axes, const QVector<ChartSeries>& series) {
  const auto off_scale = [&](double y) { return axes.y_ceiling > 0 && y > axes.y_ceiling; };
  double x_low = std::numeric_limits<double>::infinity(), x_high = -x_low;
  double y_low = x_low, y_high = -x_low;
  bool any_off = false;
  for (const auto& s : series) {
    for (const QPointF& p : s.points) {
      if (!placeable(p, axes.y_log)) continue;
      x_low = std::min(x_low, p.x()), x_high = std::max(x_high, p.x());
      if (off_scale(p.y())) {
        any_off = true;
        continue;
      }
      y_low = std::min(y_low, p.y()), y_high = std::max(y_high, p.y());
    }
  }
  // Every value off the scale: the scale runs up to the ceiling, where they all sit.
  if (any_off && !(y_low <= y_high)) y_low = 0, y_high = axes.y_ceiling;
  if (axes.x_from_zero && x_low <= x_high) x_low = std::min(x_low, 0.0);
  const AxisRange x = axes.x_range ? AxisRange{axes.x_range->first, axes.x_range->second, 0}
                                   : nice_range(x_low, x_high);
  x_axis_->setRange(x.low, x.high);
  x_axis_->setTickCount(axes.x_ticks > 0 ? axes.x_ticks : std::max(2, x.ticks));
  if (axes.y_log) {
    const AxisRange y = axes.y_range ? decade_range(axes.y_range->first, axes.y_range->second)
                                     : decade_range(y_low, y_high);
    y_log_axis_->setRange(y.low, y.high);
  } else {
    const AxisRange y = axes.y_range ? nice_range(axes.y_range->first, axes.y_range->second)
                                     : nice_range(y_low, y_high);
    y_axis_->setRange(y.low, y.high);
    y_axis_->setTickCount(y.ticks);
  }
}

void ChartPane::set_data(const ChartAxes& axes, const QVector<ChartSeries>& series) {
  use_y_axis(axes.y_log);
  chart_->setTitle(axes.title.toHtmlEscaped());
  x_axis_->setTitleText(axes.x_title.toHtmlEscaped());
  y_axis()->setTitleText(axes.y_title.toHtmlEscaped());
  set_ranges(axes, series);
  const double top = axes.y_log ? y_log_axis_->max() : y_axis_->max();
  shown_ = QVector<QVector<Shown>>(kKinds);
  QVector<QList<QPointF>> on(kKinds), off(kKinds);
  QList<QPointF> ring;
  int ring_kind = -1;
  for (const auto& s : series) {
    if (s.kind < 0 || s.kind >= kKinds) continue;
    for (qsizetype i = 0; i < s.points.size(); ++i) {
      QPointF p = s.points[i];
      if (!placeable(p, axes.y_log)) continue;
      const bool above = axes.y_ceiling > 0 && p.y() > axes.y_ceiling;
      if (above) p.setY(top);
      (above ? off : on)[s.kind].push_back(p);
      shown_[s.kind].push_back({p, i < s.tips.size() ? s.tips[i] : QString()});
      if (axes.highlight == std::pair{s.kind, static_cast<int>(i)}) ring << p, ring_kind = s.kind;
    }
  }
  bool any_off = false;
  for (int kind = 0; kind < kKinds; ++kind) {
    lines_[kind]->replace(on[kind]);
    off_scale_[kind]->replace(off[kind]);
    any_off = any_off || !off[kind].isEmpty();
  }
  ring_->replace(ring);
  ring_kind_ = ring_kind;
  for (QLegendMarker* marker : chart_->legend()->markers(ring_))
    marker->setVisible(!ring.isEmpty());
  QStringList notes;
  if (any_off && !axes.off_scale_note.isEmpty()) notes << axes.off_scale_note;
  notes << axes.notes;
  notes_->setPlainText(notes.join(QLatin1Char('\n')));
  place_notes();
}

void ChartPane::hover(int kind, const QPointF& point, bool state) {
  if (!state && kind != hovered_kind_) return;  // another line was left: the tip shown stays
  hovered_.clear();
  hovered_kind_ = -1;
  QPointF tip_at;
  if (state && kind >= 0 && kind < shown_.size()) {
    // The drawn point of that transform nearest the hovered place, on screen, within a few pixels.
    const QPointF at = chart_->mapToPosition(point, lines_[kind]);
    double best = kHoverPixels;
    for (const Shown& s : shown_[kind]) {
      const QPointF p = chart_->mapToPosition(s.at, lines_[kind]);
      const double d = std::hypot(p.x() - at.x(), p.y() - at.y());
      if (d < best) best = d, hovered_ = s.tip, tip_at = p, hovered_kind_ = kind;
    }
  }
  if (hovered_.isEmpty())
    tip_->hide();
  else
    show_tip(tip_at);
  emit point_hovered(hovered_);
}

QString ChartPane::tip_text() const { return tip_->isVisible() ? tip_text_->text() : QString(); }

// The tip beside the point at (chart coordinates), turned to whichever side keeps it in the chart.
void ChartPane::show_tip(const QPointF& at) {
  tip_text_->setText(hovered_);
  tip_text_->setPos(kTipPadding, kTipPadding);
  const QSizeF size = tip_text_->boundingRect().size() + QSizeF(2 * kTipPadding, 2 * kTipPadding);
  tip_->setRect(QRectF(QPointF(0, 0), size));
  const QRectF room = chart_->rect();
  QPointF corner = at + QPointF(kTipOffset, kTipOffset);
  if (corner.x() + size.width() > room.right()) corner.setX(at.x() - kTipOffset - size.width());
  if (corner.y() + size.height() > room.bottom()) corner.setY(at.y() - kTipOffset - size.height());
  corner.setX(std::max(corner.x(), room.left()));
  corner.setY(std::max(corner.y(), room.top()));
  tip_->setPos(corner);
  tip_->show();
}

namespace {

// Renders the chart at its size on screen, or at the export size when it has not been shown,
// with its layout (the notes' margin among it) brought up to date first.
template <typename Paint>
void render_chart(QChart* chart, QChartView* view, QGraphicsItem* tip, Paint&& paint) {
  const bool tip_shown = tip->isVisible();
  tip->hide();  // the cursor's tip is no part of the chart
  const QRectF shown = chart->geometry();
  const bool laid_out = view->isVisible() && shown.width() >= 300 && shown.height() >= 200;
  if (!laid_out) chart->setGeometry(QRectF(QPointF(0, 0), kExportSize));
  if (QGraphicsLayout* layout = chart->layout()) layout->activate();
  paint(chart->geometry());
  if (!laid_out) {
    chart->setGeometry(shown);
    if (QGraphicsLayout* layout = chart->layout()) layout->activate();
  }
  tip->setVisible(tip_shown);
}

}  // namespace

bool ChartPane::save_svg(const QString& path) const {
  bool ok = false;
  render_chart(chart_, view_, tip_, [&](const QRectF& source) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(source.size().toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), source.size()));
    // The generator writes the title and description as they are: XML's own characters escaped
    // here, or the file is not XML.
    QTextDocument title;
    title.setHtml(chart_->title());
    svg.setTitle(title.toPlainText().toHtmlEscaped());
    svg.setDescription(notes_->toPlainText().toHtmlEscaped());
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
  render_chart(chart_, view_, tip_, [&](const QRectF& source) {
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
