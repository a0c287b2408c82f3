// The picture panes; see image_pane.h. Only the exposed part of an enlarged picture is drawn, so
// a 16x loupe over 400 x 300 cells costs no more than the window's size.
#include "image_pane.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace blocklab::app::study {
namespace {

constexpr int kGap = 4;

// The source cells that a target rectangle at a whole factor covers, and that part of the target.
void draw_enlarged(QPainter& p, const QImage& image, QPoint origin, int factor, QRect exposed) {
  const QRect target(origin, image.size() * factor);
  const QRect part = exposed.intersected(target);
  if (part.isEmpty()) return;
  const int x0 = (part.left() - origin.x()) / factor, y0 = (part.top() - origin.y()) / factor;
  const int x1 = std::min(image.width() - 1, (part.right() - origin.x()) / factor);
  const int y1 = std::min(image.height() - 1, (part.bottom() - origin.y()) / factor);
  const QRect source(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  p.drawImage(QRect(origin + QPoint(x0, y0) * factor, source.size() * factor), image, source);
}

}  // namespace

ImagePane::ImagePane(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The painter draws 32-bit images without converting them first.
static QImage drawable(const QImage& image) {
  return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

void ImagePane::set_image(const QImage& image) {
  image_ = drawable(image);
  updateGeometry();
  update();
}

void ImagePane::set_caption(const QString& caption) {
  caption_ = caption;
  update();
}

int ImagePane::caption_height() const {
  return caption_.isEmpty() ? 0 : fontMetrics().height() + kGap;
}

double ImagePane::scale() const {
  if (image_.isNull()) return 1.0;
  const double fx = double(width()) / image_.width();
  const double fy = double(height() - caption_height()) / image_.height();
  const double fit = std::min(fx, fy);
  // Whole factors keep every cell a sharp square; a pane too small for the picture shrinks it.
  return fit >= 1.0 ? std::floor(fit) : std::max(fit, 0.05);
}

QRect ImagePane::picture_rect() const {
  if (image_.isNull()) return {};
  const QSize size = (QSizeF(image_.size()) * scale()).toSize();
  return {QPoint(std::max(0, (width() - size.width()) / 2), caption_height()), size};
}

QSize ImagePane::sizeHint() const {
  const QSize picture = image_.isNull() ? QSize(200, 150) : image_.size();
  return picture + QSize(0, caption_height());
}

QSize ImagePane::minimumSizeHint() const { return QSize(64, 48 + caption_height()); }

void ImagePane::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  if (!caption_.isEmpty())
    p.drawText(QRect(0, 0, width(), caption_height()), Qt::AlignHCenter | Qt::AlignTop, caption_);
  if (image_.isNull()) return;
  const QRect r = picture_rect();
  const double f = scale();
  if (f >= 1.0) {
    draw_enlarged(p, image_, r.topLeft(), int(f), event->rect());
  } else {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, image_);
  }
}

void ImagePane::mouseMoveEvent(QMouseEvent* event) {
  const QRect r = picture_rect();
  const QPoint at = event->position().toPoint();
  if (r.contains(at)) {
    const double f = scale();
    emit hovered(std::min(image_.width() - 1, int((at.x() - r.left()) / f)),
                 std::min(image_.height() - 1, int((at.y() - r.top()) / f)));
  } else {
    emit hovered(-1, -1);
  }
}

void ImagePane::leaveEvent(QEvent*) { emit hovered(-1, -1); }

LoupePane::LoupePane(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LoupePane::set_image(const QImage& image) {
  const bool resized = image.size() != image_.size();
  image_ = drawable(image);
  if (resized) resize(sizeHint());
  update();
}

void LoupePane::set_zoom(int zoom) {
  zoom = std::clamp(zoom, 1, 16);
  if (zoom == zoom_ && size() == sizeHint()) return;
  zoom_ = zoom;
  resize(sizeHint());
  update();
}

void LoupePane::set_grid(bool on) {
  grid_ = on;
  update();
}

QSize LoupePane::sizeHint() const { return image_.isNull() ? QSize(1, 1) : image_.size() * zoom_; }

void LoupePane::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(event->rect(), palette().window());
  if (image_.isNull()) return;
  draw_enlarged(p, image_, QPoint(0, 0), zoom_, event->rect());
  if (!grid_) return;
  // The block grid: a line at the left and top edge of every 8x8 block, drawn where exposed.
  const int step = 8 * zoom_;
  const QRect r = event->rect().intersected(QRect(QPoint(0, 0), image_.size() * zoom_));
  p.setPen(QPen(QColor(0, 114, 178, 170), 1));  // the blue of the chart set, half seen through
  for (int x = (r.left() / step) * step; x <= r.right(); x += step)
    p.drawLine(x, r.top(), x, r.bottom());
  for (int y = (r.top() / step) * step; y <= r.bottom(); y += step)
    p.drawLine(r.left(), y, r.right(), y);
}

void LoupePane::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QPoint at(pos.x() / zoom_, pos.y() / zoom_);  // QPoint's own division rounds
  if (QRect(QPoint(0, 0), image_.size()).contains(at))
    emit hovered(at.x(), at.y());
  else
    emit hovered(-1, -1);
}

void LoupePane::leaveEvent(QEvent*) { emit hovered(-1, -1); }

}  // namespace blocklab::app::study
