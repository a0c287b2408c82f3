// Metafiles of both kinds go through our own GDI player; pixels of bitmaps and icons are copied
// exactly.
#include "graphic_image.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "metafile_player.h"

namespace blocklab::render {
namespace {

QImage icon_image(const graphics::Icon& icon) {
  QImage img(icon.width(), icon.height(), QImage::Format_ARGB32);
  if (img.isNull()) return img;
  for (int y = 0; y < icon.height(); ++y)
    std::copy_n(icon.argb().begin() + static_cast<std::ptrdiff_t>(y) * icon.width(), icon.width(),
                reinterpret_cast<QRgb*>(img.scanLine(y)));
  return img;
}

}  // namespace

QImage metafile_image(const graphics::Metafile& m, const std::atomic<bool>* stop) {
  QImage img(std::min(m.width(), kMaxMetafilePixels), std::min(m.height(), kMaxMetafilePixels),
             QImage::Format_RGB32);
  if (img.isNull()) return img;
  img.fill(Qt::white);
  QPainter painter(&img);
  const QRectF target(0, 0, m.width(), m.height());
  if (m.format() == graphics::Metafile::Format::Emf)
    play_emf(m, painter, target, stop);
  else
    play_wmf(m, painter, target, stop);
  return img;
}

// Pixel by pixel through the bitmap's own colours, with two shortcuts that give the same: a
// colour per palette index, made once, and packed pixels whose channels are whole bytes in the
// usual places (blue low), which are the colour as it stands.
QImage bitmap_image(const graphics::Bitmap& b) {
  QImage img(b.width(), b.height(), QImage::Format_RGB32);
  if (img.isNull()) return img;
  const auto rgb = [](graphics::Colour c) {
    return qRgb(graphics::red_of(c), graphics::green_of(c), graphics::blue_of(c));
  };
  const graphics::PixelFormat& f = b.format();
  if (f.paletted()) {
    std::array<QRgb, 256> colours;
    for (std::uint32_t i = 0; i < colours.size(); ++i) colours[i] = rgb(b.colour_of_raw(i));
    for (int y = 0; y < b.height(); ++y) {
      const std::uint32_t* raw = b.row(y);
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < b.width(); ++x)
        line[x] = raw[x] < colours.size() ? colours[raw[x]] : rgb(b.colour_of_raw(raw[x]));
    }
  } else if (f.red_mask == 0xFF0000u && f.green_mask == 0xFF00u && f.blue_mask == 0xFFu) {
    for (int y = 0; y < b.height(); ++y) {
      const std::uint32_t* raw = b.row(y);
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < b.width(); ++x) line[x] = 0xFF000000u | (raw[x] & 0xFFFFFFu);
    }
  } else {
    for (int y = 0; y < b.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < b.width(); ++x) line[x] = rgb(b.colour_at(x, y));
    }
  }
  return img;
}

QImage to_qimage(const graphics::Picture& picture) {
  if (const auto* b = picture.as_bitmap()) return bitmap_image(*b);
  if (const auto* i = picture.as_icon()) return icon_image(*i);
  if (const auto* m = picture.as_metafile()) return metafile_image(*m);
  return {};
}

}  // namespace blocklab::render
