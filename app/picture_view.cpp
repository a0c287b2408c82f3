// The picture view; see picture_view.h.
#include "picture_view.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>

#ifdef BLOCKLAB_HAVE_RENDER
#include "app/render/graphic_image.h"
#endif

namespace blocklab::app {

namespace {

#ifndef BLOCKLAB_HAVE_RENDER
// Until the picture layer's renderer is in the tree: bitmaps and icons pixel by pixel,
// metafiles as a white page of their size.
QImage fallback_image(const graphics::Picture& picture) {
  if (const auto* bitmap = picture.as_bitmap()) {
    QImage img(bitmap->width(), bitmap->height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap->height(); ++y) {
      for (int x = 0; x < bitmap->width(); ++x) {
        const graphics::Colour c = bitmap->colour_at(x, y);
        img.setPixel(x, y, qRgb(graphics::red_of(c), graphics::green_of(c), graphics::blue_of(c)));
      }
    }
    return img;
  }
  if (const auto* icon = picture.as_icon()) {
    QImage img(icon->width(), icon->height(), QImage::Format_ARGB32);
    const auto& argb = icon->argb();
    for (int y = 0; y < icon->height(); ++y) {
      for (int x = 0; x < icon->width(); ++x) {
        img.setPixel(x, y, argb[static_cast<std::size_t>(y) * icon->width() + x]);
      }
    }
    return img;
  }
  if (const auto* meta = picture.as_metafile()) {
    QImage img(meta->width(), meta->height(), QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
  }
  return {};
}
#endif

}  // namespace

QImage picture_image(const graphics::Picture& picture) {
  if (picture.empty()) return {};
#ifdef BLOCKLAB_HAVE_RENDER
  return render::to_qimage(picture);
#else
  return fallback_image(picture);
#endif
}

std::string local_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

PictureView::PictureView(QWidget* parent) : QWidget(parent) {}

void PictureView::load(const QString& path) {
  picture_.load(local_path(path));
  refresh();
}

graphics::Bitmap& PictureView::canvas() {
  if (picture_.empty()) picture_ = graphics::Picture(graphics::Bitmap(width(), height()));
  return picture_.bitmap();
}

void PictureView::refresh() {
  image_ = picture_image(picture_);
  repaint();
}

void PictureView::paintEvent(QPaintEvent* event) {
  if (image_.isNull()) return;
  // One image pixel per device pixel: on a screen of ratio 2 the picture covers half as many
  // layout pixels, as it would on a plain screen of twice the density.
  image_.setDevicePixelRatio(devicePixelRatioF());
  QPainter painter(this);
  painter.setClipRect(event->rect());
  painter.drawImage(QPoint(0, 0), image_);
}

}  // namespace blocklab::app
