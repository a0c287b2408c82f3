// The picture view; see picture_view.h.
#include "picture_view.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "app/render/graphic_image.h"

namespace blocklab::app {

QImage picture_image(const graphics::Picture& picture) {
  if (picture.empty()) return {};
  return render::to_qimage(picture);
}

std::string local_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

PictureView::PictureView(QWidget* parent) : QWidget(parent) {}

void PictureView::load(const QString& path) {
  picture_.load(local_path(path));
  image_stale_ = true;
  update();
}

graphics::Bitmap& PictureView::canvas() {
  if (picture_.empty()) picture_ = graphics::Picture(graphics::Bitmap(width(), height()));
  return picture_.bitmap();
}

void PictureView::refresh() {
  image_stale_ = true;
  repaint();
}

const QImage& PictureView::image() const {
  if (image_stale_) {
    image_ = picture_image(picture_);
    image_stale_ = false;
  }
  return image_;
}

void PictureView::paintEvent(QPaintEvent* event) {
  const QImage& shown = image();
  if (shown.isNull()) return;
  // Only the part in the damaged region is drawn: a large picture costs no more than the view.
  // The painter maps layout pixels to device pixels, nearest neighbour unless the screen's
  // ratio is fractional, where a smooth scale reads better than uneven pixel widths.
  const QRect part = event->rect() & shown.rect();
  if (part.isEmpty()) return;
  QPainter painter(this);
  const qreal ratio = devicePixelRatioF();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, ratio != std::floor(ratio));
  painter.drawImage(part, shown, part);
}

}  // namespace blocklab::app
