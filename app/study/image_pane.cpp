// The picture panes; see image_pane.h. Only the exposed part of an enlarged picture is drawn, so
// a 16x loupe over 400 x 300 cells costs no more than the window's size; the values in its cells
// are stamped from images drawn once per text and zoom, as laying out text for every cell of every
// repaint would cost most of a frame.
#include "image_pane.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace blocklab::app::study {
namespace {

constexpr int kGap = 4;
// The ring around a marked cell: the orange of the chart set, outside the cell by this much.
constexpr QRgb kMarkColour = 0xFFE69F00;
constexpr int kMarkOutset = 2;
// The block grid is drawn from this zoom on: at 1 its lines would hide an eighth of the picture's
// rows and columns.
constexpr int kGridFromZoom = 2;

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

QPoint ImagePane::cell_at(QPoint at) const {
  const QRect r = picture_rect();
  if (!r.contains(at)) return {-1, -1};
  const double f = scale();
  return {std::min(image_.width() - 1, int((at.x() - r.left()) / f)),
          std::min(image_.height() - 1, int((at.y() - r.top()) / f))};
}

QRect ImagePane::cell_rect(int x, int y) const {
  const QRect r = picture_rect();
  const double f = scale();
  const QPoint from = r.topLeft() + QPoint(int(std::ceil(x * f)), int(std::ceil(y * f)));
  const QPoint to = r.topLeft() + QPoint(int(std::ceil((x + 1) * f)), int(std::ceil((y + 1) * f)));
  return {from, QSize(std::max(1, to.x() - from.x()), std::max(1, to.y() - from.y()))};
}

void ImagePane::mouseMoveEvent(QMouseEvent* event) {
  const QPoint cell = cell_at(event->position().toPoint());
  emit hovered(cell.x(), cell.y());
}

void ImagePane::mousePressEvent(QMouseEvent* event) {
  const QPoint cell = cell_at(event->position().toPoint());
  if (event->button() == Qt::LeftButton && cell.x() >= 0) emit clicked(cell.x(), cell.y());
  QWidget::mousePressEvent(event);
}

void ImagePane::leaveEvent(QEvent*) { emit hovered(-1, -1); }

LoupePane::LoupePane(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  fit_values();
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
  fit_values();
  resize(sizeHint());
  update();
}

void LoupePane::set_grid(bool on) {
  grid_ = on;
  update();
}

void LoupePane::set_cell_text(CellText text) {
  cell_text_ = std::move(text);
  update();
}

void LoupePane::set_mark(QPoint cell) {
  mark_ = cell;
  update();
}

QString LoupePane::cell_text(int x, int y) const {
  return cell_text_ ? cell_text_(x, y) : QString::number(qGray(image_.pixel(x, y)));
}

QSize LoupePane::sizeHint() const { return image_.isNull() ? QSize(1, 1) : image_.size() * zoom_; }

// The largest font in which a value of kValueCharacters digits fits a cell, a line high.
void LoupePane::fit_values() {
  sprites_.clear();
  value_pixels_ = 0;
  const QString widest(kValueCharacters, QLatin1Char('8'));
  for (int pixels = zoom_; pixels >= kSmallestValuePixels; --pixels) {
    QFont f = font();
    f.setPixelSize(pixels);
    const QFontMetrics m(f);
    if (m.horizontalAdvance(widest) <= zoom_ - 2 &&
        m.tightBoundingRect(QStringLiteral("0123456789")).height() <= zoom_ - 2) {
      value_pixels_ = pixels;
      return;
    }
  }
}

const QImage& LoupePane::sprite(const QString& text, bool light) {
  const QString key = text + (light ? QLatin1Char('+') : QLatin1Char('-'));
  auto found = sprites_.constFind(key);
  if (found != sprites_.constEnd()) return *found;
  QImage image;
  QFont f = font();
  for (int pixels = value_pixels_; pixels >= kSmallestValuePixels; --pixels) {
    f.setPixelSize(pixels);
    if (QFontMetrics(f).horizontalAdvance(text) > zoom_ - 2) continue;
    image = QImage(QSize(zoom_, zoom_) * sprite_ratio_, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(sprite_ratio_);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(f);
    p.setPen(light ? Qt::white : Qt::black);
    p.drawText(QRect(0, 0, zoom_, zoom_), Qt::AlignCenter, text);
    break;
  }
  return *sprites_.insert(key, image);
}

void LoupePane::draw_values(QPainter& p, QRect cells) {
  // Sharp on a screen of any pixel ratio: the values are drawn again for another one.
  if (const qreal ratio = p.device()->devicePixelRatioF(); ratio != sprite_ratio_) {
    sprites_.clear();
    sprite_ratio_ = ratio;
  }
  for (int y = cells.top(); y <= cells.bottom(); ++y) {
    for (int x = cells.left(); x <= cells.right(); ++x) {
      // Light text on a dark cell, dark on a light one.
      const QImage& s = sprite(cell_text(x, y), qGray(image_.pixel(x, y)) < 128);
      if (!s.isNull()) p.drawImage(QPoint(x, y) * zoom_, s);
    }
  }
}

void LoupePane::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  draw(p, event->rect());
}

QImage LoupePane::render(QRect cells) {
  cells = cells.intersected(image_.rect());
  if (cells.isEmpty()) return {};
  QImage out(cells.size() * zoom_, QImage::Format_RGB32);
  QPainter p(&out);
  p.translate(-cells.topLeft() * zoom_);
  draw(p, QRect(cells.topLeft() * zoom_, out.size()));
  return out;
}

void LoupePane::draw(QPainter& p, QRect area) {
  p.fillRect(area, palette().window());
  if (image_.isNull()) return;
  draw_enlarged(p, image_, QPoint(0, 0), zoom_, area);
  const QRect r = area.intersected(QRect(QPoint(0, 0), image_.size() * zoom_));
  if (values_shown() && !r.isEmpty())
    draw_values(p, QRect(QPoint(r.left() / zoom_, r.top() / zoom_),
                         QPoint(r.right() / zoom_, r.bottom() / zoom_)));
  if (grid_ && zoom_ >= kGridFromZoom) {
    // The block grid: a line at the left and top edge of every 8x8 block, drawn where exposed.
    const int step = 8 * zoom_;
    p.setPen(QPen(QColor(0, 114, 178, 170), 1));  // the blue of the chart set, half seen through
    for (int x = (r.left() / step) * step; x <= r.right(); x += step)
      p.drawLine(x, r.top(), x, r.bottom());
    for (int y = (r.top() / step) * step; y <= r.bottom(); y += step)
      p.drawLine(r.left(), y, r.right(), y);
  }
  if (mark_.x() >= 0) {
    p.setPen(QPen(QColor::fromRgb(kMarkColour), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(mark_ * zoom_, QSize(zoom_, zoom_))
                   .adjusted(-kMarkOutset, -kMarkOutset, kMarkOutset, kMarkOutset));
  }
}

QPoint LoupePane::cell_at(QPoint pos) const {
  if (pos.x() < 0 || pos.y() < 0) return {-1, -1};
  const QPoint at(pos.x() / zoom_, pos.y() / zoom_);  // not QPoint's own division, which rounds
  return QRect(QPoint(0, 0), image_.size()).contains(at) ? at : QPoint(-1, -1);
}

void LoupePane::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = cell_at(event->position().toPoint());
  emit hovered(at.x(), at.y());
}

void LoupePane::mousePressEvent(QMouseEvent* event) {
  const QPoint at = cell_at(event->position().toPoint());
  if (event->button() == Qt::LeftButton && at.x() >= 0) emit clicked(at.x(), at.y());
  QWidget::mousePressEvent(event);
}

void LoupePane::leaveEvent(QEvent*) { emit hovered(-1, -1); }

void LoupePane::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) fit_values();
  QWidget::changeEvent(event);
}

void centre_cell(QScrollArea& area, const LoupePane& pane, QPoint cell) {
  const int z = pane.zoom();
  const QSize seen = area.viewport()->size();
  area.horizontalScrollBar()->setValue(cell.x() * z + z / 2 - seen.width() / 2);
  area.verticalScrollBar()->setValue(cell.y() * z + z / 2 - seen.height() / 2);
}

QPoint centre_of(const QScrollArea& area, const LoupePane& pane) {
  const QPoint mid = area.viewport()->rect().center() - pane.pos();
  const int z = pane.zoom();
  const QSize cells = pane.image().size();
  return {std::clamp(mid.x() / z, 0, std::max(0, cells.width() - 1)),
          std::clamp(mid.y() / z, 0, std::max(0, cells.height() - 1))};
}

}  // namespace blocklab::app::study
