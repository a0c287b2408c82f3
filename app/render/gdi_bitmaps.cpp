// Bitmaps: DIBs decoded within the file's pixel budget, blits through the raster operations the
// painter has, pattern blits with the current brush.
#include <algorithm>
#include <cmath>

#include "gdi_detail.h"
#include "gdi_player.h"
#include "graphic_image.h"
#include "graphics/bmp.h"
#include "graphics/byte_reader.h"
#include "graphics/errors.h"
#include "graphics/gdi.h"

namespace blocklab::render {

using namespace graphics::gdi;

namespace {

// The pixels a DIB header announces, before anything is decoded; 0 when it makes no sense.
std::uint64_t announced_pixels(std::span<const std::uint8_t> dib) {
  if (dib.size() < 12) return 0;
  const std::uint32_t header = graphics::le32(dib, 0);
  std::int64_t w = 0, h = 0;
  if (header == 12) {
    w = graphics::le16(dib, 4);
    h = static_cast<std::int16_t>(graphics::le16(dib, 6));
  } else if (dib.size() >= 16) {
    w = static_cast<std::int32_t>(graphics::le32(dib, 4));
    h = static_cast<std::int32_t>(graphics::le32(dib, 8));
  }
  if (w <= 0 || h == 0) return 0;
  return static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h < 0 ? -h : h);
}

// A 32-bit bitmap with its fourth byte as premultiplied alpha, as ALPHABLEND takes it.
QImage premultiplied(const graphics::Bitmap& b) {
  QImage img(b.width(), b.height(), QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) return img;
  for (int y = 0; y < b.height(); ++y) {
    const std::uint32_t* raw = b.row(y);
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < b.width(); ++x) {
      const std::uint32_t a = raw[x] >> 24;
      const auto c = [&](int shift) {
        return std::min<std::uint32_t>((raw[x] >> shift) & 0xFF, a);
      };
      line[x] = (a << 24) | (c(16) << 16) | (c(8) << 8) | c(0);
    }
  }
  return img;
}

struct RopMode {
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  bool source = true;  // the operation reads the source bitmap
  bool skip = false;
};

RopMode rop_mode(std::uint32_t rop) {
  switch (rop) {
    case SRCCOPY:
    case MERGECOPY:
      return {};
    case SRCPAINT:
      return {QPainter::RasterOp_SourceOrDestination};
    case SRCAND:
      return {QPainter::RasterOp_SourceAndDestination};
    case SRCINVERT:
      return {QPainter::RasterOp_SourceXorDestination};
    case SRCERASE:
      return {QPainter::RasterOp_SourceAndNotDestination};
    case NOTSRCCOPY:
      return {QPainter::RasterOp_NotSource};
    case NOTSRCERASE:
      return {QPainter::RasterOp_NotSourceAndNotDestination};
    case MERGEPAINT:
      return {QPainter::RasterOp_NotSourceOrDestination};
    case DSTCOPY:
      return {QPainter::CompositionMode_SourceOver, false, true};  // destination
    default:
      return {QPainter::CompositionMode_SourceOver, false};
  }
}

}  // namespace

std::optional<QImage> GdiPlayer::dib(std::span<const std::uint8_t> data, bool brush,
                                     bool with_alpha) {
  const std::uint64_t pixels = announced_pixels(data);
  if (pixels == 0 || pixels > graphics::bmp::kMaxPixels) return std::nullopt;
  if (brush && pixels > kMaxBrushPixels) return std::nullopt;
  if (decoded_pixels_ + pixels > kMaxFilePixels * scale_) return std::nullopt;
  decoded_pixels_ += pixels;
  work_ += pixels * kWorkPerDecodedPixel;
  try {
    const graphics::Bitmap b = graphics::bmp::decode_dib(data);
    const bool alpha = with_alpha && b.bits_per_pixel() == 32 && !b.format().bitfields;
    return alpha ? premultiplied(b) : bitmap_image(b);
  } catch (const graphics::GraphicsError&) {
    return std::nullopt;
  }
}

void GdiPlayer::blit(const QRectF& dest, const QImage& image, const QRectF& source,
                     std::uint32_t rop, int alpha) {
  const RopMode how = rop_mode(rop);
  if (how.skip || exhausted()) return;
  if (!how.source || image.isNull()) {
    pattern_blit(dest, rop);
    return;
  }
  const QTransform t = full();
  const QRectF box = t.mapRect(dest.normalized());
  if (!(box.left() > -detail::kFar && box.right() < detail::kFar && box.top() > -detail::kFar &&
        box.bottom() < detail::kFar))
    return;
  // A negative extent on either side mirrors the picture.
  const bool flip_x = (dest.width() < 0) != (source.width() < 0);
  const bool flip_y = (dest.height() < 0) != (source.height() < 0);
  QRectF src = source.normalized();
  if (flip_x) src.moveLeft(image.width() - src.right());
  if (flip_y) src.moveTop(image.height() - src.bottom());
  const bool shrinks = box.width() < src.width() || box.height() < src.height();
  const bool smooth = shrinks || static_cast<std::uint32_t>(dc_.stretch_mode) == HALFTONE;
  // Each pixel drawn is a copy, or a sample of the image when it is smoothed, or a blend when it
  // is turned or under a raster operation or an alpha; a mirrored image is copied first.
  const bool turned = t.type() > QTransform::TxScale;
  const std::uint64_t per_pixel =
      smooth ? kWorkPerSampledPixel
      : turned || alpha >= 0 || how.mode != QPainter::CompositionMode_SourceOver
          ? kWorkPerBlendedPixel
          : 1;
  charge(box, flip_x || flip_y ? static_cast<std::uint64_t>(image.width()) * image.height() : 0,
         per_pixel);
  if (exhausted()) return;
  prepare_painter();
  // Hard edges, as GDI's: an antialiased image is rasterized over its whole box a second time.
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setTransform(t * base_);
  if (how.mode != QPainter::CompositionMode_SourceOver) painter_.setCompositionMode(how.mode);
  if (alpha >= 0) painter_.setOpacity(std::clamp(alpha, 0, 255) / 255.0);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  painter_.drawImage(dest.normalized(), flip_x || flip_y ? image.mirrored(flip_x, flip_y) : image,
                     src);
}

void GdiPlayer::pattern_blit(const QRectF& dest, std::uint32_t rop) {
  QPainterPath box;
  box.addRect(dest.normalized());
  const QPainterPath device = full().map(box);
  switch (rop) {
    case BLACKNESS:
      fill_device(device, Qt::black);
      break;
    case WHITENESS:
      fill_device(device, Qt::white);
      break;
    case DSTINVERT:
      fill_device(device, Qt::black, QPainter::RasterOp_NotDestination);
      break;
    case PATINVERT:
      fill_device(device, brush_of(dc_.brush), QPainter::RasterOp_SourceXorDestination);
      break;
    default: {
      // The operation's truth table by pattern, source and destination: it reads the pattern
      // when its halves for pattern 1 and pattern 0 differ. Others (the destination kept, or a
      // source that is not there) leave the picture as it is.
      const std::uint32_t table = (rop >> 16) & 0xFF;
      if ((table >> 4) != (table & 0x0F) && static_cast<std::uint32_t>(dc_.brush.style) != BS_NULL)
        fill_device(device, brush_of(dc_.brush));
      break;
    }
  }
}

}  // namespace blocklab::render
