// The device context and its drawing. Shapes are built as paths in logical units, mapped to the
// painter's coordinates through world, page and device transforms, and drawn there with the
// painter's own transform, so that pen widths and hatches come out in device pixels as GDI's do.
// The clip is a region in the painter's coordinates, kept by value in the state (implicitly
// shared, so a SaveDC copies a pointer), and handed to the painter before each drawing.
#include "gdi_player.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "gdi_detail.h"
#include "graphic_image.h"
#include "graphics/bmp.h"
#include "graphics/byte_reader.h"
#include "graphics/emf.h"
#include "graphics/errors.h"
#include "graphics/gdi.h"
#include "graphics/gdi/page.h"
#include "graphics/gdi/stock.h"
#include "graphics/gdi/units.h"

namespace blocklab::render {

using namespace graphics::gdi;
using detail::joined;
using detail::kFar;
using detail::tame;
using detail::tamed;
using detail::usable;

namespace {

QPainterPath rect_path(const QRectF& r) {
  QPainterPath p;
  p.addRect(r.normalized());
  return p;
}

QPolygonF clamped(const QPolygonF& poly) {
  QPolygonF out;
  out.reserve(poly.size());
  for (const QPointF& p : poly) out << QPointF(tame(p.x()), tame(p.y()));
  return out;
}

// Per pixel: a solid colour is copied, a pattern, hatch or gradient is worked out for each pixel.
std::uint64_t fill_weight(const QBrush& brush) {
  return brush.style() == Qt::SolidPattern ? 1 : kWorkPerBlendedPixel;
}

QPolygon to_int(const QPolygonF& poly) {
  QPolygon out;
  out.reserve(poly.size());
  for (const QPointF& p : poly)
    out << QPoint(static_cast<int>(std::lround(std::clamp(p.x(), -kFar, kFar))),
                  static_cast<int>(std::lround(std::clamp(p.y(), -kFar, kFar))));
  return out;
}

}  // namespace

GdiPlayer::GdiPlayer(QPainter& painter, const QRectF& target, const QTransform& device,
                     QSizeF device_pixels_per_mm, std::optional<QRectF> window_default,
                     std::size_t objects, std::size_t file_bytes)
    : painter_(painter),
      base_(painter.transform()),
      target_(target),
      device_(device),
      pixels_per_mm_(
          device_pixels_per_mm.width() > 0 && device_pixels_per_mm.height() > 0
              ? device_pixels_per_mm
              : QSizeF(graphics::gdi::kScreenPixelsPerMm, graphics::gdi::kScreenPixelsPerMm)),
      window_default_(window_default),
      table_size_(objects) {
  // What the painter's device holds of the target: the window draws at most 4096 x 4096 of a
  // picture declared up to 32768 a side.
  shown_ = target_.normalized();
  if (const QPaintDevice* d = painter.device(); d && base_.isInvertible())
    shown_ &= base_.inverted().mapRect(QRectF(0, 0, d->width(), d->height()));
  if (shown_.isEmpty()) shown_ = QRectF(target_.topLeft(), QSizeF(0, 0));
  scale_ = guarantee_scale(file_bytes);
  const double area = std::min(shown_.width() * shown_.height(), 1e12);
  work_budget_ = (kBaseWork + static_cast<std::uint64_t>(area) * kWorkPerDrawnPixel) * scale_;
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.setRenderHint(QPainter::TextAntialiasing);
  set_clip(std::nullopt);
  find_pixels();
}

// A SetPixel is one device pixel; a file may hold many thousands of them, which go straight into
// the image when the painter would give the very same pixels: 32-bit pixels drawn by the raster
// engine, and painter coordinates that map whole pixels onto whole pixels.
void GdiPlayer::find_pixels() {
  QPaintDevice* device = painter_.device();
  const QPaintEngine* engine = painter_.paintEngine();
  if (!device || device->devType() != QInternal::Image || !engine ||
      engine->type() != QPaintEngine::Raster)
    return;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format f = image->format();
  if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
      f != QImage::Format_ARGB32_Premultiplied)
    return;
  const QTransform t = painter_.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) ||
      t.dy() != std::round(t.dy()) || std::abs(t.dx()) > kFar || std::abs(t.dy()) > kFar)
    return;
  const QPoint offset(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  pixels_box_ = image->rect().translated(-offset);
  pixels_offset_ = offset;
  pixels_stride_ = image->bytesPerLine();
  // The lines the engine draws into (begin() made them the image's own, so this copies nothing).
  pixels_ = image->bits();
}

GdiPlayer::~GdiPlayer() { painter_.restore(); }

// ---- state -------------------------------------------------------------------------------

void GdiPlayer::save_dc() {
  if (saved_.size() >= graphics::gdi::kMaxSavedStates) return;
  if (!dc_.path.isEmpty()) dc_.path_shared = true;
  saved_.push_back(dc_);
}

// A negative count goes back that many states; a positive one to that saved state (1 the first).
void GdiPlayer::restore_dc(int relative) {
  mapped_ = false;
  const long size = static_cast<long>(saved_.size());
  const long keep = relative < 0 ? size + relative : static_cast<long>(relative) - 1;
  if (keep < 0 || keep >= size) return;
  dc_ = saved_[static_cast<std::size_t>(keep)];
  saved_.resize(static_cast<std::size_t>(keep));
  if (!dc_.path.isEmpty()) dc_.path_shared = true;  // states saved before it may share its path
  clip_changed();
}

void GdiPlayer::set_map_mode(int mode) {
  mapped_ = false;
  if (mode >= static_cast<int>(MM_TEXT) && mode <= static_cast<int>(MM_ANISOTROPIC))
    dc_.map_mode = static_cast<std::uint32_t>(mode);
}

void GdiPlayer::set_window_ext(QSizeF s) {
  mapped_ = false;
  if (s.width() == 0 || s.height() == 0) return;
  dc_.window_ext = s;
  dc_.window_set = true;
}

void GdiPlayer::set_viewport_ext(QSizeF s) {
  mapped_ = false;
  if (s.width() != 0 && s.height() != 0) dc_.viewport_ext = s;
}

void GdiPlayer::scale_window_ext(double xn, double xd, double yn, double yd) {
  if (xd != 0 && yd != 0 && xn != 0 && yn != 0)
    set_window_ext(QSizeF(dc_.window_ext.width() * xn / xd, dc_.window_ext.height() * yn / yd));
}

void GdiPlayer::scale_viewport_ext(double xn, double xd, double yn, double yd) {
  if (xd != 0 && yd != 0 && xn != 0 && yn != 0)
    set_viewport_ext(
        QSizeF(dc_.viewport_ext.width() * xn / xd, dc_.viewport_ext.height() * yn / yd));
}

void GdiPlayer::set_world_transform(const QTransform& t) {
  mapped_ = false;
  if (usable(t)) dc_.world = t;
}

void GdiPlayer::modify_world_transform(const QTransform& t, int mode) {
  mapped_ = false;
  namespace emf = graphics::emf;
  switch (static_cast<std::uint32_t>(mode)) {
    case emf::MWT_IDENTITY:
      dc_.world = QTransform();
      break;
    case emf::MWT_LEFTMULTIPLY:  // the given transform first
      set_world_transform(t * dc_.world);
      break;
    case emf::MWT_RIGHTMULTIPLY:
      set_world_transform(dc_.world * t);
      break;
    case emf::MWT_SET:
      set_world_transform(t);
      break;
    default:
      break;
  }
}

// Window to viewport. A WMF has no device of its own: its window (or its frame) fills the target.
QTransform GdiPlayer::page() const {
  if (window_default_) {
    const QRectF w = dc_.window_set ? QRectF(dc_.window_org, dc_.window_ext) : *window_default_;
    return QTransform::fromTranslate(-w.x(), -w.y()) *
           QTransform::fromScale(target_.width() / w.width(), target_.height() / w.height()) *
           QTransform::fromTranslate(target_.x(), target_.y());
  }
  const auto pair = [](auto p) { return graphics::gdi::Pair{p.x(), p.y()}; };
  const auto ext = [](QSizeF s) { return graphics::gdi::Pair{s.width(), s.height()}; };
  const graphics::gdi::Page p = graphics::gdi::page_transform(
      dc_.map_mode, ext(pixels_per_mm_), pair(dc_.window_org), ext(dc_.window_ext),
      pair(dc_.viewport_org), ext(dc_.viewport_ext));
  return QTransform(p.scale.x, 0, 0, p.scale.y, p.offset.x, p.offset.y);
}

double GdiPlayer::device_scale() const {
  const double d = std::sqrt(std::abs(full().determinant()));
  return std::isfinite(d) ? d : 1;
}

QColor GdiPlayer::colour(std::uint32_t colorref) const {
  if ((colorref >> 24) == 1) {  // PALETTEINDEX
    const std::size_t i = colorref & 0xFFFF;
    return i < static_cast<std::size_t>(dc_.palette.size()) ? dc_.palette[static_cast<qsizetype>(i)]
                                                            : QColor(Qt::black);
  }
  return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

// ---- objects -----------------------------------------------------------------------------

// The table grows as far as objects are made in it, up to the size the header gives.
void GdiPlayer::create_object(std::size_t index, GdiObject object) {
  if (index >= table_size_) return;
  work_ += static_cast<std::uint64_t>(object.region.rectCount()) * kWorkPerClipRect;
  if (index >= objects_.size()) objects_.resize(index + 1);
  objects_[index] = std::move(object);
}

// The lowest free slot, as GDI takes it: a slot freed below the table's used part, or the next
// one after it. A full table makes nothing, as GDI's does.
void GdiPlayer::create_in_free_slot(GdiObject object) {
  std::size_t index = objects_.size();
  if (!freed_.empty()) {
    index = freed_.top();
    freed_.pop();
  }
  create_object(index, std::move(object));
}

const GdiObject* GdiPlayer::object(std::uint32_t index) const {
  return index < objects_.size() ? &objects_[index] : nullptr;
}

namespace {
QColor colour_of(std::uint32_t colorref) {
  return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

// A stock object of the model (graphics/gdi/stock.h) as the player's object.
GdiObject stock(std::uint32_t which) {
  using Kind = graphics::gdi::StockObject::Kind;
  const graphics::gdi::StockObject s = graphics::gdi::stock_object(which);
  GdiObject o;
  switch (s.kind) {
    case Kind::Brush:
      o.kind = GdiObject::Kind::Brush;
      o.brush.style = static_cast<int>(s.style);
      o.brush.colour = colour_of(s.colour);
      break;
    case Kind::Pen:
      o.kind = GdiObject::Kind::Pen;
      o.pen.style = static_cast<int>(s.style);
      o.pen.colour = colour_of(s.colour);
      break;
    case Kind::Font:
      o.kind = GdiObject::Kind::Font;
      if (s.fixed_pitch) o.font.face = QStringLiteral("Monospace");
      break;
    case Kind::Palette:
      o.kind = GdiObject::Kind::Palette;
      break;
    case Kind::None:
      break;
  }
  return o;
}
}  // namespace

void GdiPlayer::select_object(std::uint32_t index) {
  const GdiObject fixed = (index & STOCK_OBJECT) ? stock(index & ~STOCK_OBJECT) : GdiObject{};
  const GdiObject* o = (index & STOCK_OBJECT) ? &fixed : object(index);
  if (!o) return;
  switch (o->kind) {
    case GdiObject::Kind::Pen:
      dc_.pen = o->pen;
      break;
    case GdiObject::Kind::Brush:
      dc_.brush = o->brush;
      break;
    case GdiObject::Kind::Font:
      dc_.font = o->font;
      break;
    case GdiObject::Kind::Palette:
      dc_.palette = o->palette;
      break;
    case GdiObject::Kind::Region:
      select_clip_object(index, o->region);
      break;
    default:
      break;
  }
}

void GdiPlayer::select_palette(std::uint32_t index) {
  if (const GdiObject* o = object(index); o && o->kind == GdiObject::Kind::Palette)
    dc_.palette = o->palette;
  else if (index == (STOCK_OBJECT | DEFAULT_PALETTE))
    dc_.palette.clear();
}

void GdiPlayer::delete_object(std::uint32_t index) {
  if (index >= objects_.size() || objects_[index].kind == GdiObject::Kind::Free) return;
  objects_[index] = GdiObject{};
  freed_.push(index);
}

QBrush GdiPlayer::brush_of_object(std::uint32_t index) const {
  const GdiObject fixed = (index & STOCK_OBJECT) ? stock(index & ~STOCK_OBJECT) : GdiObject{};
  const GdiObject* o = (index & STOCK_OBJECT) ? &fixed : object(index);
  return o && o->kind == GdiObject::Kind::Brush ? brush_of(o->brush) : QBrush();
}

QPen GdiPlayer::pen_of(const PenDef& def, double scale) const {
  const std::uint32_t style = static_cast<std::uint32_t>(def.style) & PS_STYLE_MASK;
  if (style == PS_NULL) return Qt::NoPen;
  // A pen wider than twice the picture's diagonal covers all of it that it reaches; wider ones
  // would only make the stroker work for nothing.
  const double widest = 2 * std::hypot(shown_.width(), shown_.height()) + 2;
  const double width = def.width <= 0 ? 1.0 : std::clamp(def.width * scale, 1.0, widest);
  QPen pen(def.colour, width);
  switch (style) {
    case PS_DASH:
      pen.setStyle(Qt::DashLine);
      break;
    case PS_DOT:
    case PS_ALTERNATE:
      pen.setStyle(Qt::DotLine);
      break;
    case PS_DASHDOT:
      pen.setStyle(Qt::DashDotLine);
      break;
    case PS_DASHDOTDOT:
      pen.setStyle(Qt::DashDotDotLine);
      break;
    case PS_USERSTYLE: {
      QList<qreal> dashes;
      for (const double d : def.dashes) dashes << std::max(0.1, std::min(d * scale / width, 1e4));
      if (dashes.size() % 2) dashes << dashes.back();
      if (!dashes.empty()) pen.setDashPattern(dashes);
      break;
    }
    default:
      break;
  }
  const std::uint32_t cap = static_cast<std::uint32_t>(def.style) & PS_ENDCAP_MASK;
  const std::uint32_t join = static_cast<std::uint32_t>(def.style) & PS_JOIN_MASK;
  pen.setCapStyle(cap == PS_ENDCAP_SQUARE ? Qt::SquareCap
                  : cap == PS_ENDCAP_FLAT ? Qt::FlatCap
                                          : Qt::RoundCap);
  pen.setJoinStyle(join == PS_JOIN_BEVEL   ? Qt::BevelJoin
                   : join == PS_JOIN_MITER ? Qt::MiterJoin
                                           : Qt::RoundJoin);
  pen.setMiterLimit(std::clamp(dc_.miter_limit, 1.0, 100.0));
  return pen;
}

QBrush GdiPlayer::brush_of(const BrushDef& def) const {
  switch (static_cast<std::uint32_t>(def.style)) {
    case BS_NULL:
      return Qt::NoBrush;
    case BS_HATCHED: {
      static constexpr Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,
                                                  Qt::FDiagPattern, Qt::BDiagPattern,
                                                  Qt::CrossPattern, Qt::DiagCrossPattern};
      const int h = def.hatch;
      return QBrush(def.colour, h >= 0 && h < 6 ? kHatch[h] : Qt::SolidPattern);
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
    case BS_PATTERN8X8:
    case BS_DIBPATTERN8X8:
    case BS_MONOPATTERN:
      return def.pattern.isNull() ? QBrush(Qt::gray) : QBrush(def.pattern);
    default:
      return QBrush(def.colour);
  }
}

// ---- drawing -----------------------------------------------------------------------------

// GDI's clip never reaches beyond its surface: here the part of the picture that is drawn.
QRegion GdiPlayer::whole() const { return QRegion(shown_.toAlignedRect()); }

QRectF GdiPlayer::clip_cut_box() const {
  return QRectF(whole().boundingRect()).adjusted(-2, -2, 2, 2);
}

void GdiPlayer::set_clip(std::optional<QRegion> clip) {
  dc_.clip = std::move(clip);
  clip_changed();
}

const QRegion& GdiPlayer::clip_region() {
  if (!clip_made_) {
    clip_region_ = whole();
    if (dc_.meta) clip_region_ &= *dc_.meta;
    if (dc_.clip) clip_region_ &= *dc_.clip;
    clip_made_ = true;
  }
  return clip_region_;
}

// Hands the clip to the painter (only after it changed) and resets its transform and modes.
void GdiPlayer::prepare_painter() {
  painter_.setTransform(base_);
  if (!clip_applied_) {
    painter_.setClipRegion(clip_region());
    work_ += static_cast<std::uint64_t>(clip_region_.rectCount()) * kWorkPerPainterClipRect;
    clip_applied_ = true;
  }
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setOpacity(1);
  // The background mode is set where it shows (paint): under a clip of many rectangles Qt's
  // opaque mode goes through path operations that take seconds for one line.
  painter_.setBackgroundMode(Qt::TransparentMode);
  painter_.setBackground(dc_.background);
}

// What drawing a path costs, about. Each edge is walked along its length (a thin line pixel by
// pixel); a filled edge is met on every line of the picture it spans (the scanline rasterizer
// keeps it among the edges of each line); a wide stroke paints its width along each edge and is
// rasterized as an outline whose two sides span the edge's lines and the pen's width. Lengths stop
// at the picture's diagonal, lines at its height.
std::uint64_t GdiPlayer::path_cost(const QPainterPath& device, bool fill, double pen_width) const {
  const double diagonal = std::hypot(shown_.width(), shown_.height()) + 1;
  const double height = shown_.height() + 1;
  const double width = pen_width > 1 ? std::min(pen_width, diagonal) : 0;
  const double row_sides = (fill ? 1 : 0) + (width > 0 ? 2 : 0);
  double cost = 1;
  const int n = device.elementCount();
  if (n == 0) return 1;
  QPointF a = device.elementAt(0);
  for (int i = 1; i < n; ++i) {
    const QPointF b = device.elementAt(i);
    const double length = std::min(std::abs(b.x() - a.x()) + std::abs(b.y() - a.y()), diagonal);
    const double rows = std::min(std::abs(b.y() - a.y()) + width, height);
    cost += (length + 1) * kWorkPerEdgePixel + rows * row_sides * kWorkPerEdgeRow +
            (length + width) * width;
    a = b;
  }
  return static_cast<std::uint64_t>(std::min(cost, 1e18));
}

void GdiPlayer::charge(const QRectF& device_box, std::uint64_t items, std::uint64_t per_pixel) {
  const QRectF seen = device_box.normalized().intersected(shown_);
  const double area = std::max(0.0, seen.width() * seen.height());
  work_ += items + 1 + static_cast<std::uint64_t>(area) * per_pixel;
}

QPainterPath& GdiPlayer::edit_path() {
  if (dc_.path_shared) {
    dc_.path_shared = false;
    grow_path(static_cast<std::uint64_t>(dc_.path.elementCount()));
  }
  return dc_.path;
}

void GdiPlayer::grow_path(std::uint64_t elements) {
  path_elements_ += elements;
  work_ += elements;
  if (path_elements_ > kMaxPathElements * scale_) give_up();
}

void GdiPlayer::draw(const QPainterPath& logical, bool fill, bool stroke) {
  QPainterPath device = full().map(logical);
  if (dc_.in_path) {
    grow_path(static_cast<std::uint64_t>(device.elementCount()));
    if (!exhausted()) edit_path().addPath(device);
    return;
  }
  draw_device(std::move(device), fill, stroke);
}

// The binary raster operation on a pen and brush about to draw; false when nothing is drawn.
bool GdiPlayer::apply_rop2(QPen& pen, QBrush& brush) {
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  switch (static_cast<std::uint32_t>(dc_.rop2)) {
    case R2_NOP:
      return false;
    case R2_BLACK:
      pen.setColor(Qt::black), brush.setColor(Qt::black);
      break;
    case R2_WHITE:
      pen.setColor(Qt::white), brush.setColor(Qt::white);
      break;
    case R2_NOT:
      mode = QPainter::RasterOp_NotDestination;
      break;
    case R2_XORPEN:
      mode = QPainter::RasterOp_SourceXorDestination;
      break;
    case R2_MASKPEN:
      mode = QPainter::RasterOp_SourceAndDestination;
      break;
    case R2_MERGEPEN:
      mode = QPainter::RasterOp_SourceOrDestination;
      break;
    default:
      break;
  }
  if (mode != QPainter::CompositionMode_SourceOver) {
    painter_.setCompositionMode(mode);
    painter_.setRenderHint(QPainter::Antialiasing, false);
  }
  return true;
}

// Draws a path in the painter's coordinates. Fills are aliased, as GDI's are: writers tile areas
// with shapes that share edges (a gradient as bands, a map as regions), and coverage-blended edges
// would let the background show through every shared edge as a faint seam. Strokes of a pixel
// keep the painter's antialiasing; wider ones are aliased, as GDI's are: Qt's antialiasing
// rasterizer takes far more than linear time over a stroke outline whose edges cross many times
// (seconds for a star of a hundred points). Nothing shows outside the clip, and the rasterizer's
// work grows with the edges it is given, seen or not: a fill reaching out of the clip is cut to a
// box just around it (each figure as an area, so what shows is unchanged), a stroke reaching far
// out of the picture to a box around it.
void GdiPlayer::paint(QPainterPath device, const QPen& pen, const QBrush& brush) {
  const QRectF reach = device.controlPointRect();
  // The background shows only through the gaps of a dashed pen and of a hatch or mono pattern.
  const Qt::BrushStyle b = brush.style();
  const bool gaps = (pen.style() != Qt::NoPen && pen.style() != Qt::SolidLine) ||
                    (b >= Qt::Dense1Pattern && b <= Qt::DiagCrossPattern) ||
                    (b == Qt::TexturePattern && brush.textureImage().depth() == 1);
  painter_.setBackgroundMode(gaps && dc_.opaque_background ? Qt::OpaqueMode : Qt::TransparentMode);
  if (brush.style() != Qt::NoBrush) {
    // Two device pixels around the clip's bounds, in the painter's coordinates.
    const double scale = std::sqrt(std::abs(base_.determinant()));
    const double pixels = scale > 1e-6 ? 2 / scale : 2;
    const QRectF shown =
        QRectF(clip_region().boundingRect()).adjusted(-pixels, -pixels, pixels, pixels);
    const bool smooth = painter_.testRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(brush);
    painter_.drawPath(shown.contains(reach) ? device : detail::within(device, shown, true));
    painter_.setRenderHint(QPainter::Antialiasing, smooth);
  }
  if (pen.style() != Qt::NoPen) {
    const double margin = std::hypot(shown_.width(), shown_.height()) + pen.widthF() + 16;
    const QRectF box = shown_.adjusted(-margin, -margin, margin, margin);
    if (pen.widthF() > 1) painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPath(box.contains(reach) ? device : detail::within(device, box, false));
  }
}

// Draws a path given in the painter's coordinates with the current pen (stroke) and brush (fill).
void GdiPlayer::draw_device(QPainterPath device, bool fill, bool stroke) {
  if (exhausted()) return;
  device = tamed(std::move(device));
  QPen pen = stroke ? pen_of(dc_.pen, device_scale()) : QPen(Qt::NoPen);
  QBrush brush = fill ? brush_of(dc_.brush) : QBrush(Qt::NoBrush);
  if (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush) return;
  // The edges and the stroke's area, and the fill's box.
  const bool filled = brush.style() != Qt::NoBrush;
  work_ += path_cost(device, filled, pen.style() == Qt::NoPen ? 0 : pen.widthF());
  const bool blended = static_cast<std::uint32_t>(dc_.rop2) != R2_COPYPEN;
  if (filled)
    charge(device.controlPointRect(), 0, blended ? kWorkPerBlendedPixel : fill_weight(brush));
  if (exhausted()) return;
  prepare_painter();
  if (!apply_rop2(pen, brush)) return;
  device.setFillRule(dc_.winding ? Qt::WindingFill : Qt::OddEvenFill);
  paint(std::move(device), pen, brush);
}

// ---- shapes ------------------------------------------------------------------------------

void GdiPlayer::move_to(QPointF p) {
  dc_.position = p;
  if (!dc_.in_path) return;
  grow_path(1);
  if (!exhausted()) edit_path().moveTo(full().map(p));
}

void GdiPlayer::line_to(QPointF p) { polyline_to(QPolygonF{p}); }

void GdiPlayer::polyline(const QPolygonF& points) {
  if (points.isEmpty()) return;
  QPainterPath path(points.front());
  for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  draw(path, false, true);
}

// Lines from the current position; inside a path they extend its current figure.
void GdiPlayer::polyline_to(const QPolygonF& points) {
  if (points.isEmpty()) return;
  if (dc_.in_path) {
    grow_path(static_cast<std::uint64_t>(points.size()) + 1);
    if (exhausted()) return;
    const QTransform t = full();
    QPainterPath& path = edit_path();
    if (path.elementCount() == 0) path.moveTo(t.map(dc_.position));
    for (const QPointF& p : points) path.lineTo(t.map(p));
  } else {
    QPainterPath path(dc_.position);
    for (const QPointF& p : points) path.lineTo(p);
    draw(path, false, true);
  }
  dc_.position = points.back();
}

void GdiPlayer::polygon(const QPolygonF& points) {
  if (points.size() < 2) return;
  QPainterPath path;
  path.addPolygon(points);
  path.closeSubpath();
  draw(path, true, true);
}

namespace {
void add_beziers(QPainterPath& path, const QPolygonF& points, qsizetype from) {
  for (qsizetype i = from; i + 2 < points.size(); i += 3)
    path.cubicTo(points[i], points[i + 1], points[i + 2]);
}
}  // namespace

void GdiPlayer::poly_bezier(const QPolygonF& points) {
  if (points.size() < 4) return;
  QPainterPath path(points.front());
  add_beziers(path, points, 1);
  draw(path, false, true);
}

void GdiPlayer::poly_bezier_to(const QPolygonF& points) {
  if (points.size() < 3) return;
  if (dc_.in_path) {
    grow_path(static_cast<std::uint64_t>(points.size()) + 1);
    if (exhausted()) return;
    const QPolygonF device = full().map(points);
    QPainterPath& path = edit_path();
    if (path.elementCount() == 0) path.moveTo(full().map(dc_.position));
    add_beziers(path, device, 0);
  } else {
    QPainterPath path(dc_.position);
    add_beziers(path, points, 0);
    draw(path, false, true);
  }
  dc_.position = points[(points.size() / 3) * 3 - 1];
}

void GdiPlayer::poly_polygon(std::span<const QPolygonF> polygons) {
  QPainterPath path;
  for (const QPolygonF& p : polygons) {
    if (p.size() < 2) continue;
    path.addPolygon(p);
    path.closeSubpath();
  }
  draw(path, true, true);
}

void GdiPlayer::poly_polyline(std::span<const QPolygonF> polylines) {
  QPainterPath path;
  for (const QPolygonF& p : polylines) {
    if (p.isEmpty()) continue;
    path.moveTo(p.front());
    for (qsizetype i = 1; i < p.size(); ++i) path.lineTo(p[i]);
  }
  draw(path, false, true);
}

// Points typed as moves, lines and Bézier controls, from the current position.
void GdiPlayer::poly_draw(const QPolygonF& points, std::span<const std::uint8_t> types) {
  QPainterPath path(dc_.position);
  const qsizetype n = std::min(points.size(), static_cast<qsizetype>(types.size()));
  for (qsizetype i = 0; i < n; ++i) {
    const std::uint8_t type = types[static_cast<std::size_t>(i)] & ~graphics::emf::PT_CLOSEFIGURE;
    if (type == graphics::emf::PT_MOVETO) {
      path.moveTo(points[i]);
    } else if (type == graphics::emf::PT_BEZIERTO && i + 2 < n) {
      path.cubicTo(points[i], points[i + 1], points[i + 2]);
      i += 2;
    } else {
      path.lineTo(points[i]);
    }
    if (types[static_cast<std::size_t>(i)] & graphics::emf::PT_CLOSEFIGURE) path.closeSubpath();
  }
  if (n > 0) dc_.position = points[n - 1];
  draw(path, false, true);
}

void GdiPlayer::rectangle(const QRectF& box) { draw(rect_path(box), true, true); }

void GdiPlayer::round_rect(const QRectF& box, QSizeF corner) {
  QPainterPath path;
  path.addRoundedRect(box.normalized(), std::abs(corner.width()) / 2,
                      std::abs(corner.height()) / 2);
  draw(path, true, true);
}

void GdiPlayer::ellipse(const QRectF& box) {
  QPainterPath path;
  path.addEllipse(box.normalized());
  draw(path, true, true);
}

// An ellipse's arc from the ray through start to the ray through end, counter-clockwise in
// logical space (as seen when the mapping does not mirror) unless the arc direction says
// otherwise. Angles are those of the ellipse squashed to a circle, as Qt's arcs take them.
QPainterPath GdiPlayer::arc_path(ArcKind kind, const QRectF& b, QPointF start, QPointF end) const {
  const QRectF box = b.normalized();
  QPainterPath path;
  if (box.width() <= 0 || box.height() <= 0) return path;
  const QPointF c = box.center();
  const auto angle = [&](QPointF p) {
    return std::atan2(-(p.y() - c.y()) / box.height(), (p.x() - c.x()) / box.width()) * 180 /
           std::numbers::pi;
  };
  const double from = angle(start), to = angle(end);
  double span = to - from;
  if (dc_.clockwise) {
    while (span >= 0) span -= 360;
  } else {
    while (span <= 0) span += 360;
  }
  if (kind == ArcKind::Pie) {
    path.moveTo(c);
    path.arcTo(box, from, span);
    path.closeSubpath();
  } else {
    if (kind == ArcKind::ArcTo) {
      path.moveTo(dc_.position);
      path.arcTo(box, from, 0);
    } else {
      path.arcMoveTo(box, from);
    }
    path.arcTo(box, from, span);
    if (kind == ArcKind::Chord) path.closeSubpath();
  }
  return path;
}

void GdiPlayer::arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end) {
  const QPainterPath path = arc_path(kind, box, start, end);
  if (path.isEmpty()) return;
  if (kind == ArcKind::ArcTo) {
    if (dc_.in_path) {
      // The figure goes on from the current position.
      const QPainterPath device = full().map(path);
      grow_path(static_cast<std::uint64_t>(device.elementCount()) + 1);
      if (exhausted()) return;
      QPainterPath& into = edit_path();
      if (into.elementCount() == 0) into.moveTo(device.elementAt(0));
      into.connectPath(device);
    } else {
      draw(path, false, true);
    }
    dc_.position = path.currentPosition();
    return;
  }
  draw(path, kind != ArcKind::Arc, true);
}

void GdiPlayer::angle_arc(QPointF centre, double radius, double start, double sweep) {
  if (!std::isfinite(radius) || !std::isfinite(start) || !std::isfinite(sweep)) return;
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  QPainterPath path(dc_.position);
  path.arcTo(box, start, std::clamp(sweep, -3600.0, 3600.0));
  dc_.position = path.currentPosition();
  if (dc_.in_path) {
    grow_path(static_cast<std::uint64_t>(path.elementCount()));
    if (!exhausted()) edit_path().connectPath(full().map(path));
  } else {
    draw(path, false, true);
  }
}

namespace {
QRgb rgb_of(std::uint32_t colorref) {
  return qRgb(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}
}  // namespace

// Pixels one after another, as a run of SetPixel records gives them: each is the device pixel
// under its point, in its colour, whatever the ROP2.
void GdiPlayer::set_pixels(std::span<const Pixel> pixels) {
  if (exhausted()) return;
  // A pixel costs 2 (its record and itself); the run stops where the budget does.
  pixels = pixels.first(std::min<std::size_t>(pixels.size(), (work_budget_ - work_) / 2 + 1));
  work_ += 2 * pixels.size();
  const QTransform& t = full();
  const auto rgb = [&](std::uint32_t c) { return (c >> 24) == 1 ? colour(c).rgb() : rgb_of(c); };
  // The clip's rectangles are looked through one by one; a clip of many goes to the painter.
  constexpr int kDirectClipRects = 64;
  const bool direct = pixels_ && clip_region().rectCount() <= kDirectClipRects;
  if (direct && t.type() <= QTransform::TxScale && clip_region_.rectCount() == 1) {
    write_scaled_pixels(pixels, t);
    return;
  }
  if (!direct) prepare_painter();
  for (const Pixel& pixel : pixels) {
    const QPointF d = t.map(QPointF(pixel.at));
    const QPoint at(static_cast<int>(std::floor(tame(d.x()))),
                    static_cast<int>(std::floor(tame(d.y()))));
    if (!direct)
      painter_.fillRect(QRectF(at, QSizeF(1, 1)), QColor(rgb(pixel.colorref)));
    else if (pixels_box_.contains(at) && clip_region_.contains(at))
      reinterpret_cast<QRgb*>(pixels_ + (at.y() + pixels_offset_.y()) *
                                            pixels_stride_)[at.x() + pixels_offset_.x()] =
          rgb(pixel.colorref);
  }
}

// set_pixels into the image under a scale and a one-rectangle clip: the same pixels, with the
// arithmetic of QTransform::map for a scale written out and the pixel's floor taken only for
// points inside the clip.
void GdiPlayer::write_scaled_pixels(std::span<const Pixel> pixels, const QTransform& t) {
  // Inside kFar, where tame() changes nothing.
  constexpr int far = static_cast<int>(kFar) - 1;
  const QRect box =
      clip_region_.boundingRect() & pixels_box_ & QRect(QPoint(-far, -far), QPoint(far, far));
  const double left = box.left(), right = box.right() + 1.0;
  const double top = box.top(), bottom = box.bottom() + 1.0;
  const double m11 = t.m11(), m22 = t.m22(), dx = t.dx(), dy = t.dy();
  const auto floor = [](double v) { return static_cast<int>(v >= 0 ? v : std::floor(v)); };
  std::uint8_t* const image = pixels_;
  const qsizetype stride = pixels_stride_;
  const QPoint offset = pixels_offset_;
  std::uint32_t last_colorref = 0;
  QRgb last_rgb = rgb_of(0);
  for (const Pixel& pixel : pixels) {
    double x = m11 * pixel.at.x() + dx, y = m22 * pixel.at.y() + dy;
    if (!(x >= left && x < right && y >= top && y < bottom)) {
      if (std::isfinite(x) && std::isfinite(y)) continue;
      x = tame(x), y = tame(y);  // as the painter's way takes them
      if (!(x >= left && x < right && y >= top && y < bottom)) continue;
    }
    if (pixel.colorref != last_colorref) {
      last_colorref = pixel.colorref;
      last_rgb = (last_colorref >> 24) == 1 ? colour(last_colorref).rgb() : rgb_of(last_colorref);
    }
    reinterpret_cast<QRgb*>(image + (floor(y) + offset.y()) * stride)[floor(x) + offset.x()] =
        last_rgb;
  }
}

// Fills a path in the painter's coordinates with a brush of its own, outside the pen and brush
// of the state.
void GdiPlayer::fill_device(QPainterPath device, const QBrush& brush,
                            QPainter::CompositionMode mode) {
  if (exhausted()) return;
  device = tamed(std::move(device));
  charge(device.controlPointRect(), path_cost(device, true, 0),
         mode != QPainter::CompositionMode_SourceOver ? kWorkPerBlendedPixel : fill_weight(brush));
  if (exhausted()) return;
  prepare_painter();
  if (mode != QPainter::CompositionMode_SourceOver) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setCompositionMode(mode);
  }
  paint(std::move(device), Qt::NoPen, brush);
}

void GdiPlayer::fill_region(const QRegion& logical, const QBrush& brush) {
  if (exhausted()) return;
  work_ += static_cast<std::uint64_t>(logical.rectCount()) * kWorkPerClipRect;
  fill_device_region(device_region_of(logical), brush);
}

// The frame is the part of the region within the stroke's width and height of its edge: the
// region less the region moved that far each way.
void GdiPlayer::frame_region(const QRegion& logical, const QBrush& brush, QSizeF stroke) {
  if (exhausted()) return;
  work_ += static_cast<std::uint64_t>(logical.rectCount()) * kWorkPerClipRect * 6;
  if (exhausted()) return;
  const QRegion device = device_region_of(logical);
  const QTransform& t = full();
  const auto reach = [](double v) {
    return static_cast<int>(std::lround(std::clamp(std::abs(v), 1.0, 1e4)));
  };
  const int w = reach(std::hypot(t.m11(), t.m12()) * stroke.width());
  const int h = reach(std::hypot(t.m21(), t.m22()) * stroke.height());
  const QRegion inner = device & device.translated(w, 0) & device.translated(-w, 0) &
                        device.translated(0, h) & device.translated(0, -h);
  fill_device_region(device - inner, brush);
}

void GdiPlayer::invert_region(const QRegion& logical) {
  if (exhausted()) return;
  work_ += static_cast<std::uint64_t>(logical.rectCount()) * kWorkPerClipRect;
  fill_device_region(device_region_of(logical), Qt::black, QPainter::RasterOp_NotDestination);
}

// A region is filled rectangle by rectangle, within the clip: a path of its rectangles would give
// the scanline rasterizer every edge of the region on every line.
void GdiPlayer::fill_device_region(const QRegion& device, const QBrush& brush,
                                   QPainter::CompositionMode mode) {
  const QRegion shown = device & clip_region();
  charge(QRectF(shown.boundingRect()),
         static_cast<std::uint64_t>(shown.rectCount()) * kWorkPerClipRect,
         mode != QPainter::CompositionMode_SourceOver ? kWorkPerBlendedPixel : fill_weight(brush));
  if (exhausted() || shown.isEmpty()) return;
  prepare_painter();
  painter_.setRenderHint(QPainter::Antialiasing, false);
  if (mode != QPainter::CompositionMode_SourceOver) painter_.setCompositionMode(mode);
  for (const QRect& r : shown) painter_.fillRect(r, brush);
}

void GdiPlayer::gradient_rect(const QRectF& box, const QColor& from, const QColor& to,
                              bool vertical) {
  const QTransform t = full();
  const QPointF a = t.map(box.topLeft());
  const QPointF b = t.map(vertical ? box.bottomLeft() : box.topRight());
  QLinearGradient g(QPointF(tame(a.x()), tame(a.y())), QPointF(tame(b.x()), tame(b.y())));
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  fill_device(t.map(rect_path(box)), g);
}

void GdiPlayer::gradient_triangle(const QPolygonF& triangle, const QColor& average) {
  QPainterPath path;
  path.addPolygon(triangle);
  path.closeSubpath();
  fill_device(full().map(path), average);
}

// ---- paths -------------------------------------------------------------------------------

void GdiPlayer::begin_path() {
  dc_.path = QPainterPath();
  dc_.path_shared = false;
  dc_.in_path = true;
}

void GdiPlayer::abort_path() {
  dc_.path = QPainterPath();
  dc_.path_shared = false;
  dc_.in_path = false;
}

void GdiPlayer::close_figure() {
  if (!dc_.in_path) return;
  grow_path(1);
  if (!exhausted()) edit_path().closeSubpath();
}

void GdiPlayer::fill_path() {
  if (dc_.in_path) return;
  draw_device(dc_.path, true, false);
  abort_path();
}

void GdiPlayer::stroke_path() {
  if (dc_.in_path) return;
  draw_device(dc_.path, false, true);
  abort_path();
}

void GdiPlayer::stroke_and_fill_path() {
  if (dc_.in_path) return;
  draw_device(dc_.path, true, true);
  abort_path();
}

void GdiPlayer::flatten_path() {
  if (dc_.in_path || exhausted()) return;
  QPainterPath flat;
  for (const QPolygonF& p : dc_.path.toSubpathPolygons()) flat.addPolygon(p);
  grow_path(static_cast<std::uint64_t>(flat.elementCount()));
  dc_.path = flat;
  dc_.path_shared = false;
}

// The stroker gives a few elements for each one of the path and each join: a path whose outline
// would pass the path budget is not widened, and the player stops.
void GdiPlayer::widen_path() {
  if (dc_.in_path || exhausted()) return;
  const QPen pen = pen_of(dc_.pen, device_scale());
  if (pen.style() == Qt::NoPen) return;
  constexpr std::uint64_t kOutlinePerElement = 16;
  grow_path(static_cast<std::uint64_t>(dc_.path.elementCount()) * kOutlinePerElement);
  if (exhausted()) return;
  QPainterPathStroker stroker(pen);
  dc_.path = stroker.createStroke(tamed(dc_.path));
  dc_.path_shared = false;
}

namespace {
QRegion combine(const QRegion& current, const QRegion& with, int mode) {
  switch (static_cast<std::uint32_t>(mode)) {
    case RGN_AND:
      return current & with;
    case RGN_OR:
      return current | with;
    case RGN_XOR:
      return current ^ with;
    case RGN_DIFF:
      return current - with;
    default:
      return with;
  }
}
}  // namespace

// The region is made by scan conversion, whose work grows with the edges' lengths, and then
// combined rectangle by rectangle.
void GdiPlayer::select_clip_path(int mode) {
  if (dc_.in_path || exhausted()) return;
  QRegion r;
  const Qt::FillRule rule = dc_.winding ? Qt::WindingFill : Qt::OddEvenFill;
  // Cut first, as a turned clip rectangle is: Qt's region of a polygon reaching far out leaks
  // memory for some.
  const QPainterPath cut = detail::within(tamed(dc_.path), clip_cut_box(), true);
  abort_path();
  work_ += path_cost(cut, true, 0);
  if (exhausted()) return;
  for (const QPolygonF& p : cut.toFillPolygons()) {
    r ^= QRegion(to_int(p), rule);
    work_ += static_cast<std::uint64_t>(r.rectCount()) * kWorkPerClipRect;
    if (exhausted() || r.rectCount() > kMaxClipRects) return;
  }
  const QRegion result = combine(dc_.clip.value_or(whole()), r & whole(), mode);
  work_ += static_cast<std::uint64_t>(result.rectCount()) * kWorkPerClipRect;
  if (result.rectCount() <= kMaxClipRects) set_clip(result);
}

// ---- clipping ----------------------------------------------------------------------------

QRegion GdiPlayer::device_region(const QRectF& logical) const {
  const QTransform t = full();
  if (t.type() <= QTransform::TxScale) {
    const QRectF r = t.mapRect(logical.normalized());
    const auto edge = [](double v) { return static_cast<int>(std::lround(tame(v))); };
    return QRegion(QRect(QPoint(edge(r.left()), edge(r.top())),
                         QPoint(edge(r.right()) - 1, edge(r.bottom()) - 1)));
  }
  // Turned or sheared: the polygon is cut to a box just around the picture first, as the clip
  // never reaches beyond it. Qt's region of a polygon reaching far out is slow to make, and for
  // some such polygons leaks memory.
  QPainterPath path;
  path.addPolygon(clamped(t.map(QPolygonF(logical.normalized()))));
  path.closeSubpath();
  const QList<QPolygonF> cut = detail::within(path, clip_cut_box(), true).toSubpathPolygons();
  return cut.isEmpty() ? QRegion() : QRegion(to_int(cut.front()));
}

void GdiPlayer::intersect_clip_rect(const QRectF& box) {
  const QRegion& clip = dc_.clip ? *dc_.clip : whole();
  const QRegion r = clip & device_region(box);
  work_ += static_cast<std::uint64_t>(clip.rectCount() + r.rectCount()) * kWorkPerClipRect;
  if (r.rectCount() <= kMaxClipRects) set_clip(r);
}

void GdiPlayer::exclude_clip_rect(const QRectF& box) {
  const QRegion& clip = dc_.clip ? *dc_.clip : whole();
  const QRegion r = clip - device_region(box);
  work_ += static_cast<std::uint64_t>(clip.rectCount() + r.rectCount()) * kWorkPerClipRect;
  if (r.rectCount() <= kMaxClipRects) set_clip(r);
}

// A region object selected as the clip (WMF's SELECTCLIPREGION and SELECTOBJECT). Files select
// the same region again and again: its device region is kept while the object and the mapping
// stay, and each selection is charged for the rectangles it combines.
void GdiPlayer::select_clip_object(std::uint32_t index, const QRegion& logical) {
  const QTransform& t = full();
  work_ += static_cast<std::uint64_t>(logical.rectCount()) * kWorkPerClipRect;
  if (exhausted()) return;
  if (!region_made_ || region_made_->index != index || region_made_->mapping != t ||
      region_made_->logical != logical) {
    region_made_ = RegionMade{index, t, logical, device_region_of(logical) & whole()};
  }
  set_clip(region_made_->device);
}

QRegion GdiPlayer::device_region_of(const QRegion& logical) const {
  std::vector<QRegion> parts;
  parts.reserve(static_cast<std::size_t>(logical.rectCount()));
  for (const QRect& rect : logical) parts.push_back(device_region(QRectF(rect)));
  return joined(std::move(parts));
}

void GdiPlayer::select_clip_region(const std::vector<QRectF>& device_rects, int mode) {
  if (static_cast<std::uint32_t>(mode) == RGN_COPY && device_rects.empty()) {
    set_clip(std::nullopt);
    return;
  }
  QRegion r;
  if (device_rects.size() > static_cast<std::size_t>(kMaxClipRects)) {
    QRectF bound;
    for (const QRectF& d : device_rects) bound |= d;
    r = QRegion(to_int(clamped(device_.map(QPolygonF(bound)))).boundingRect());
  } else {
    std::vector<QRegion> parts;
    parts.reserve(device_rects.size());
    for (const QRectF& d : device_rects)
      parts.emplace_back(to_int(clamped(device_.map(QPolygonF(d.normalized())))).boundingRect());
    r = joined(std::move(parts));
  }
  const QRegion result = combine(dc_.clip.value_or(whole()), r, mode) & whole();
  work_ += (device_rects.size() + static_cast<std::size_t>(result.rectCount())) * kWorkPerClipRect;
  if (result.rectCount() <= kMaxClipRects) set_clip(result);
}

void GdiPlayer::offset_clip(QPointF logical_offset) {
  if (!dc_.clip) return;
  const QTransform t = full();
  const QPointF d = t.map(logical_offset) - t.map(QPointF(0, 0));
  QRegion moved = *dc_.clip;
  work_ += static_cast<std::uint64_t>(moved.rectCount()) * kWorkPerClipRect;
  moved.translate(static_cast<int>(std::lround(std::clamp(d.x(), -kFar, kFar))),
                  static_cast<int>(std::lround(std::clamp(d.y(), -kFar, kFar))));
  set_clip(moved & whole());
}

// The meta region takes in the clip, and the clip starts again from nothing.
void GdiPlayer::set_meta_region() {
  if (dc_.clip) {
    work_ += static_cast<std::uint64_t>(dc_.clip->rectCount()) * kWorkPerClipRect;
    dc_.meta = dc_.meta ? (*dc_.meta & *dc_.clip) : *dc_.clip;
  }
  set_clip(std::nullopt);
}

}  // namespace blocklab::render
