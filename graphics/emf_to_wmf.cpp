// EMF to WMF. The EMF's coordinate state is played here (mapping mode, window and viewport,
// world transform, saved states), and every point is written already mapped onto one fixed WMF
// window that covers the picture: the EMF's frame, in its reference device's pixels, becomes the
// window (L, T) + (W, H), W = width × k, with k logical units per pixel so that the window uses
// the 16-bit range well. Pens and fonts are recreated at the scale and angle they are drawn at;
// shapes under a rotating transform, Béziers and paths become polygons and polylines.
//
// Three parts: DeviceContext follows the EMF's state and maps points; WmfWriter
// (graphics/wmf_writer.h) writes records and keeps the WMF's object slots; EmfToWmf reads the
// records group by group (state, clipping, objects, shapes, paths, regions, gradients, text,
// bitmaps) through the shared model (graphics/gdi/) and writes through the other two.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>

#include "graphics/emf.h"
#include "graphics/gdi/dib.h"
#include "graphics/gdi/frame.h"
#include "graphics/gdi/page.h"
#include "graphics/gdi/record.h"
#include "graphics/gdi/region.h"
#include "graphics/gdi/stock.h"
#include "graphics/gdi/units.h"
#include "graphics/metafile_convert.h"
#include "graphics/metafile_text.h"
#include "graphics/wmf.h"
#include "graphics/wmf_writer.h"

namespace blocklab::graphics {
namespace {

using namespace gdi;
namespace poly = gdi::emf_layout::poly;
namespace poly_poly = gdi::emf_layout::poly_poly;
namespace blt_at = gdi::emf_layout::blt;
namespace dibits = gdi::emf_layout::dibits;
namespace pattern_brush = gdi::emf_layout::pattern_brush;
namespace region_at = gdi::emf_layout::region;

constexpr std::int32_t kMaxExtent = 32767;     // a WMF window's extent, either way
constexpr int kBezierSteps = 12;               // segments per cubic Bézier
constexpr int kEllipseSteps = 32;              // segments per full ellipse
constexpr std::size_t kMaxPolyPoints = 16000;  // per WMF record
constexpr int kGradientBands = 16;
constexpr double kPi = std::numbers::pi;

struct Point {
  double x = 0, y = 0;
};

// x' = a·x + c·y + e, y' = b·x + d·y + f (GDI's XFORM: eM11 = a, eM12 = b, eM21 = c, eM22 = d).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point operator()(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // This transform, then o.
  Affine then(const Affine& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,       c * o.a + d * o.c,
            c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
  }
  bool axis_aligned() const { return b == 0 && c == 0; }
  double x_scale() const { return std::hypot(a, b); }
  double y_scale() const { return std::hypot(c, d); }
  bool mirrors() const { return a * d - b * c < 0; }
};

using Figure = std::vector<Point>;

// One EMF object, as far as WMF can carry it.
struct Object {
  enum class Kind { None, Pen, Brush, Font } kind = Kind::None;
  std::uint32_t style = 0, colour = 0, hatch = 0;
  double width = 0;
  bool cosmetic = false;
  std::vector<std::uint8_t> pattern;  // a pattern brush's packed DIB
  std::uint64_t serial = 0;           // pattern brushes: which creation this is
  std::uint32_t usage = 0;
  std::array<std::int32_t, 5> font{};        // height, width, escapement, orientation, weight
  std::array<std::uint8_t, 8> font_flags{};  // italic … pitch and family
  std::u16string face;
};

// The parts of the device context that the conversion follows.
struct Dc {
  Affine world;
  std::uint32_t map_mode = MM_TEXT;
  Point window_org, window_ext{1, 1}, viewport_org, viewport_ext{1, 1};
  std::uint32_t pen = STOCK_OBJECT | BLACK_PEN, brush = STOCK_OBJECT | WHITE_BRUSH,
                font = STOCK_OBJECT | SYSTEM_FONT;
  bool clockwise = false;
  Point position;                           // output units
  std::array<int, 3> selected{-1, -1, -1};  // WMF slots of pen, brush, font
};

enum Slot { kPenSlot, kBrushSlot, kFontSlot };

std::int32_t to16(double v) {
  if (!(v > wmf::kMinCoordinate)) return v != v ? 0 : wmf::kMinCoordinate;
  if (v > wmf::kMaxCoordinate) return wmf::kMaxCoordinate;
  return static_cast<std::int32_t>(std::lround(v));
}

// The device context as far as the conversion follows it: the EMF's mapping mode, window,
// viewport and world transform over its reference device, what is selected, the saved states;
// and the one WMF window every point is written in, (left, top) + (w, h), w = width × k with k
// units a pixel.
class DeviceContext {
 public:
  DeviceContext(Bytes in, int width, int height) {
    ByteReader r(in, text::kMetafileInvalid);
    r.seek(emf::header::kBounds);
    gdi::Rect32 bounds, frame;
    for (gdi::Rect32* box : {&bounds, &frame})
      box->left = r.i32(), box->top = r.i32(), box->right = r.i32(), box->bottom = r.i32();
    r.seek(emf::header::kDevice);
    const double dev_x = r.i32(), dev_y = r.i32(), mm_x = r.i32(), mm_y = r.i32();
    px_per_mm_ = {dev_x > 0 && mm_x > 0 ? dev_x / mm_x : kScreenPixelsPerMm,
                  dev_y > 0 && mm_y > 0 ? dev_y / mm_y : kScreenPixelsPerMm};
    // The picture: the rectangle of the frame rule, the frame (0.01 mm) in device pixels or the
    // bounds (inclusive pixels).
    Point org{static_cast<double>(bounds.left), static_cast<double>(bounds.top)};
    Point ext{static_cast<double>(bounds.right - bounds.left + 1),
              static_cast<double>(bounds.bottom - bounds.top + 1)};
    if (emf_picture_box(frame, bounds).from_frame) {
      const double fl = static_cast<double>(frame.left), ft = static_cast<double>(frame.top);
      org = {fl * px_per_mm_.x / 100, ft * px_per_mm_.y / 100};
      ext = {(static_cast<double>(frame.right) - fl) * px_per_mm_.x / 100,
             (static_cast<double>(frame.bottom) - ft) * px_per_mm_.y / 100};
    }
    k = std::clamp(16000 / std::max(width, height), 1, 682);
    frame_w = width * k;
    frame_h = height * k;
    // A window extent is a signed 16-bit number: an axis of 32768 units (a picture of 32768
    // pixels) is written at half a unit a pixel, the other axis as it is (the mapping is
    // anisotropic).
    w = frame_w > kMaxExtent ? (frame_w + 1) / 2 : frame_w;
    h = frame_h > kMaxExtent ? (frame_h + 1) / 2 : frame_h;
    left = -(w / 2);
    top = -(h / 2);
    device_to_out = {w / ext.x, 0, 0, h / ext.y, left - org.x * w / ext.x, top - org.y * h / ext.y};
  }

  // Logical units to output units under the current state.
  Affine total() const {
    const Page p =
        page_transform(dc.map_mode, px_per_mm_, {dc.window_org.x, dc.window_org.y},
                       {dc.window_ext.x, dc.window_ext.y}, {dc.viewport_org.x, dc.viewport_org.y},
                       {dc.viewport_ext.x, dc.viewport_ext.y});
    const Affine page{p.scale.x, 0, 0, p.scale.y, p.offset.x, p.offset.y};
    return dc.world.then(page).then(device_to_out);
  }

  Dc dc;
  std::vector<Dc> saved;
  std::int32_t k = 1, frame_w = 1, frame_h = 1, w = 1, h = 1, left = 0, top = 0;
  Affine device_to_out;  // the reference device's pixels to output units

 private:
  Pair px_per_mm_{1, 1};
};

// The EMF's records, group by group, onto the WMF writer through the device context.
class EmfToWmf {
 public:
  EmfToWmf(Bytes in, int width, int height)
      : in_(in),
        ctx_(in, width, height),
        wmf_(output_budget(in.size(), kMaxGrowth, kSlackBytes)),
        pattern_budget_(4 * in.size()),
        gradient_budget_(in.size() / 32 + 4096) {
    objects_.assign(le16(in_, emf::header::kHandles), Object{});
  }

  std::vector<std::uint8_t> run() {
    // The frame counts k units a pixel from -16384 at most to 16384 at most, whatever the
    // window's units.
    const std::int32_t left = -(ctx_.frame_w / 2), top = -(ctx_.frame_h / 2);
    wmf_.begin(left, top, left + ctx_.frame_w, top + ctx_.frame_h,
               static_cast<std::uint16_t>(kScreenDpi * ctx_.k));
    emit(wmf::META_SETMAPMODE, {MM_ANISOTROPIC});
    emit(wmf::META_SETWINDOWORG, {ctx_.top, ctx_.left});
    emit(wmf::META_SETWINDOWEXT, {ctx_.h, ctx_.w});
    std::size_t at = le32(in_, emf::kRecordSize);
    while (at + emf::kRecordHeaderBytes <= in_.size()) {
      const std::uint32_t type = le32(in_, at);
      const std::size_t size = le32(in_, at + emf::kRecordSize);
      if (type == emf::EMR_EOF || size < 8 || size > in_.size() - at) break;
      try {
        record(type, ByteReader(in_.subspan(at, size), text::kMetafileInvalid));
      } catch (const GraphicsError&) {
        if (wmf_.full()) throw;  // out of room: the output would be cut short
        // A record that is shorter than its contents say is passed over, as a player does.
      }
      at += size;
    }
    return wmf_.finish();
  }

 private:
  // ---- WMF records ----

  void emit(std::uint16_t function, std::initializer_list<std::int32_t> words, Bytes tail = {}) {
    wmf_.emit(function, words, tail);
  }
  // n points of pts from from, as a POLYLINE or POLYGON.
  void emit_points(std::uint16_t function, const Figure& pts, std::size_t from, std::size_t n) {
    WmfRecord r(function);
    r.word(static_cast<std::int32_t>(n));
    for (std::size_t i = from; i < from + n; ++i) r.word(to16(pts[i].x)).word(to16(pts[i].y));
    wmf_.emit(r);
  }
  static std::int32_t lo(std::uint32_t v) { return static_cast<std::int32_t>(v & 0xFFFF); }
  static std::int32_t hi(std::uint32_t v) { return static_cast<std::int32_t>(v >> 16); }

  // ---- objects: the WMF writer keeps the slots, the state what each kind has selected ----

  void select(Slot kind, const WmfRecord& definition) {
    select_slot(kind, wmf_.acquire(definition));
  }
  void select_slot(Slot kind, int slot) { wmf_.select(ctx_.dc.selected[kind], slot); }

  const Object* object(std::uint32_t handle, Object::Kind kind) const {
    if (handle & STOCK_OBJECT || handle >= objects_.size()) return nullptr;
    const Object& o = objects_[handle];
    return o.kind == kind ? &o : nullptr;
  }

  void use_pen(const Affine& t, bool null = false) {
    std::uint32_t style = PS_SOLID, colour = 0;
    double width = 0;
    if (const Object* o = object(ctx_.dc.pen, Object::Kind::Pen)) {
      style = o->style & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK);
      colour = o->colour;
      width = o->cosmetic ? 0 : o->width * t.x_scale();
    } else if (const gdi::StockObject s = gdi::stock_object(ctx_.dc.pen & ~STOCK_OBJECT);
               ctx_.dc.pen & STOCK_OBJECT && s.kind == gdi::StockObject::Kind::Pen) {
      style = s.style, colour = s.colour;
    }
    if (null) style = PS_NULL;
    select(kPenSlot,
           WmfRecord(wmf::META_CREATEPENINDIRECT)
               .words({static_cast<std::int32_t>(style), to16(width), 0, lo(colour), hi(colour)}));
  }

  void use_brush(bool null = false) {
    std::uint32_t style = BS_SOLID, colour = 0xFFFFFF, hatch = 0;
    const Object* o = object(ctx_.dc.brush, Object::Kind::Brush);
    if (o && !null) {
      // A pattern brush already written is found by its serial, not by comparing its bitmap;
      // each one written is charged to the pattern budget.
      if (const auto slot = o->pattern.empty() ? std::nullopt : wmf_.slot_of_source(o->serial)) {
        select_slot(kBrushSlot, *slot);
        return;
      }
      if (!o->pattern.empty() && pattern_budget_ >= o->pattern.size()) {
        WmfRecord r(wmf::META_DIBCREATEPATTERNBRUSH);
        r.words({static_cast<std::int32_t>(BS_DIBPATTERNPT), static_cast<std::int32_t>(o->usage)})
            .append(o->pattern);
        pattern_budget_ -= o->pattern.size();
        const int slot = wmf_.acquire(r);
        wmf_.set_source(slot, o->serial);
        select_slot(kBrushSlot, slot);
        return;
      }
      style = o->pattern.empty() ? o->style : BS_SOLID;
      colour = o->pattern.empty() ? o->colour : 0x808080;
      hatch = o->hatch;
    } else if (null) {
      style = BS_NULL;
    } else if (const gdi::StockObject s = gdi::stock_object(ctx_.dc.brush & ~STOCK_OBJECT);
               s.kind == gdi::StockObject::Kind::Brush) {
      style = s.style, colour = s.colour;
    }
    select(kBrushSlot, WmfRecord(wmf::META_CREATEBRUSHINDIRECT)
                           .words({static_cast<std::int32_t>(style), lo(colour), hi(colour),
                                   static_cast<std::int32_t>(hatch)}));
  }

  // The font at the current scale and angle; returns its character set.
  std::uint8_t use_font(const Affine& t) {
    const Object* o = object(ctx_.dc.font, Object::Kind::Font);
    Object stock;
    if (!o) {
      stock.font = {0, 0, 0, 0, FW_NORMAL};
      stock.face = u"System";
      o = &stock;
    }
    const double angle = std::atan2(-t.b, t.a) * 1800 / kPi;
    const double turn = t.mirrors() ? -1 : 1;
    const std::int32_t escapement = to16(std::remainder(o->font[2] * turn + angle, 3600.0));
    const std::int32_t orientation = to16(std::remainder(o->font[3] * turn + angle, 3600.0));
    const auto& f = o->font_flags;
    WmfRecord r(wmf::META_CREATEFONTINDIRECT);
    r.words({to16(o->font[0] * t.y_scale()), to16(o->font[1] * t.x_scale()), escapement,
             orientation, o->font[4], f[0] | (f[1] << 8), f[2] | (f[3] << 8), f[4] | (f[5] << 8),
             f[6] | (f[7] << 8)});
    std::vector<std::uint8_t> face = encode_text(o->face, f[3]);
    face.resize(std::min<std::size_t>(face.size(), wmf::kFaceNameBytes - 1));
    face.push_back(0);
    if (face.size() % 2) face.push_back(0);
    r.append(face);
    select(kFontSlot, r);
    return f[3];
  }

  // ---- the records, by group ----

  void record(std::uint32_t type, ByteReader r) {
    if (state(type, r) || objects(type, r) || shapes(type, r) || paths(type, r) || text(type, r) ||
        bitmaps(type, r) || regions(type, r) || gradient(type, r))
      return;
    // Dropped: comments (EMF+ included), palettes, colour management, escapes, OpenGL,
    // MASKBLT and PLGBLT, FRAMERGN, linked fonts, brush origin, miter limit.
  }

  bool state(std::uint32_t type, ByteReader& r) {
    r.seek(8);
    switch (type) {
      case emf::EMR_SETMAPMODE: {
        const std::uint32_t mode = r.u32();
        if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC) ctx_.dc.map_mode = mode;
        return true;
      }
      case emf::EMR_SETWINDOWEXTEX:
        if (ctx_.dc.map_mode >= MM_ISOTROPIC) ctx_.dc.window_ext = point(r);
        return true;
      case emf::EMR_SETWINDOWORGEX:
        ctx_.dc.window_org = point(r);
        return true;
      case emf::EMR_SETVIEWPORTEXTEX:
        if (ctx_.dc.map_mode >= MM_ISOTROPIC) ctx_.dc.viewport_ext = point(r);
        return true;
      case emf::EMR_SETVIEWPORTORGEX:
        ctx_.dc.viewport_org = point(r);
        return true;
      case emf::EMR_SCALEVIEWPORTEXTEX:
      case emf::EMR_SCALEWINDOWEXTEX: {
        const double xn = r.i32(), xd = r.i32(), yn = r.i32(), yd = r.i32();
        Point& ext = type == emf::EMR_SCALEWINDOWEXTEX ? ctx_.dc.window_ext : ctx_.dc.viewport_ext;
        if (xd != 0 && yd != 0 && xn != 0 && yn != 0 && ctx_.dc.map_mode >= MM_ISOTROPIC)
          ext = {ext.x * xn / xd, ext.y * yn / yd};
        return true;
      }
      case emf::EMR_SETWORLDTRANSFORM:
      case emf::EMR_MODIFYWORLDTRANSFORM:
        world(type, r);
        return true;
      case emf::EMR_SAVEDC:
        if (ctx_.saved.size() < gdi::kMaxSavedStates) {
          ctx_.saved.push_back(ctx_.dc);
          for (const int s : ctx_.dc.selected)
            if (s >= 0) wmf_.retain(s);
          emit(wmf::META_SAVEDC, {});
        }
        return true;
      case emf::EMR_RESTOREDC:
        restore(r.i32());
        return true;
      case emf::EMR_SETARCDIRECTION:
        ctx_.dc.clockwise = r.u32() == AD_CLOCKWISE;
        return true;
      case emf::EMR_SETBKMODE:
        emit(wmf::META_SETBKMODE, {static_cast<std::int32_t>(r.u32() & 0xFFFF), 0});
        return true;
      case emf::EMR_SETPOLYFILLMODE:
        emit(wmf::META_SETPOLYFILLMODE, {static_cast<std::int32_t>(r.u32() & 0xFFFF), 0});
        return true;
      case emf::EMR_SETROP2:
        emit(wmf::META_SETROP2, {static_cast<std::int32_t>(r.u32() & 0xFFFF), 0});
        return true;
      case emf::EMR_SETSTRETCHBLTMODE:
        emit(wmf::META_SETSTRETCHBLTMODE, {static_cast<std::int32_t>(r.u32() & 0xFFFF), 0});
        return true;
      case emf::EMR_SETTEXTALIGN:
        emit(wmf::META_SETTEXTALIGN, {static_cast<std::int32_t>(r.u32() & TA_MASK), 0});
        return true;
      case emf::EMR_SETTEXTCOLOR:
      case emf::EMR_SETBKCOLOR: {
        const std::uint32_t c = r.u32() & 0xFFFFFF;
        emit(type == emf::EMR_SETTEXTCOLOR ? wmf::META_SETTEXTCOLOR : wmf::META_SETBKCOLOR,
             {lo(c), hi(c)});
        return true;
      }
      case emf::EMR_SETMAPPERFLAGS: {
        const std::uint32_t f = r.u32();
        emit(wmf::META_SETMAPPERFLAGS, {lo(f), hi(f)});
        return true;
      }
      case emf::EMR_SETLAYOUT:
        emit(wmf::META_SETLAYOUT, {static_cast<std::int32_t>(r.u32() & 0xFFFF), 0});
        return true;
      default:
        return clipping(type, r);
    }
  }

  static Point point(ByteReader& r) {
    const double x = r.i32();
    return {x, static_cast<double>(r.i32())};
  }
  static Point point16(ByteReader& r) {
    const double x = r.i16();
    return {x, static_cast<double>(r.i16())};
  }
  static float f32(ByteReader& r) {
    const std::uint32_t u = r.u32();
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }

  void world(std::uint32_t type, ByteReader& r) {
    Affine x;
    x.a = f32(r), x.b = f32(r), x.c = f32(r), x.d = f32(r), x.e = f32(r), x.f = f32(r);
    const std::uint32_t mode = type == emf::EMR_SETWORLDTRANSFORM ? emf::MWT_SET : r.u32();
    for (const double v : {x.a, x.b, x.c, x.d, x.e, x.f})
      if (!std::isfinite(v) || std::abs(v) > 1e9) return;
    if (mode == emf::MWT_IDENTITY)
      ctx_.dc.world = Affine{};
    else if (mode == emf::MWT_LEFTMULTIPLY)
      ctx_.dc.world = x.then(ctx_.dc.world);
    else if (mode == emf::MWT_RIGHTMULTIPLY)
      ctx_.dc.world = ctx_.dc.world.then(x);
    else if (mode == emf::MWT_SET)
      ctx_.dc.world = x;
  }

  void restore(std::int32_t relative) {
    // EMF counts back from the current state (-1 is the last save); WMF does the same.
    if (relative >= 0 ||
        static_cast<std::size_t>(-static_cast<std::int64_t>(relative)) > ctx_.saved.size())
      return;
    for (std::int32_t i = 0; i < -relative; ++i) {
      for (const int s : ctx_.dc.selected)
        if (s >= 0) wmf_.release(s);
      ctx_.dc = ctx_.saved.back();
      ctx_.saved.pop_back();
    }
    emit(wmf::META_RESTOREDC, {relative});
  }

  // Clipping: rectangles map onto the WMF records (their box when the transform rotates);
  // regions become a WMF region selected as the clip.
  bool clipping(std::uint32_t type, ByteReader& r) {
    switch (type) {
      case emf::EMR_INTERSECTCLIPRECT:
      case emf::EMR_EXCLUDECLIPRECT: {
        const auto box = box_of(rect_points(r, ctx_.total()));
        emit(type == emf::EMR_INTERSECTCLIPRECT ? wmf::META_INTERSECTCLIPRECT
                                                : wmf::META_EXCLUDECLIPRECT,
             {box[3], box[2], box[1], box[0]});
        return true;
      }
      case emf::EMR_OFFSETCLIPRGN: {
        const Affine t = ctx_.total();
        const Point p = point(r);
        emit(wmf::META_OFFSETCLIPRGN, {to16(p.x * t.b + p.y * t.d), to16(p.x * t.a + p.y * t.c)});
        return true;
      }
      case emf::EMR_EXTSELECTCLIPRGN: {
        const std::uint32_t bytes = r.u32();
        const std::uint32_t mode = r.u32();
        std::vector<std::array<std::int32_t, 4>> rects;
        if (bytes != 0) rects = region(r, region_at::kClipData, ctx_.device_to_out);
        select_clip(mode, rects);
        return true;
      }
      default:
        return false;
    }
  }

  // A region's rectangles (RGNDATA at byte at of the record), mapped and boxed.
  std::vector<std::array<std::int32_t, 4>> region(ByteReader& r, std::size_t at, const Affine& t) {
    r.seek(at + region_at::kDataCount);
    const std::uint32_t count = r.u32();
    r.seek(at + region_at::kDataRects);
    if (count > r.remaining() / region_at::kRectBytes)
      fail(r.error(), "region rectangles past the record");
    std::vector<std::array<std::int32_t, 4>> rects;
    for (std::uint32_t i = 0; i < count; ++i) rects.push_back(box_of(rect_points(r, t)));
    return rects;
  }

  void select_clip(std::uint32_t mode, const std::vector<std::array<std::int32_t, 4>>& rects) {
    if (mode == RGN_COPY) {
      // A new clip: the region, or the whole picture when there is none.
      write_region(rects.empty() ? std::vector<std::array<std::int32_t, 4>>{{ctx_.left, ctx_.top,
                                                                             ctx_.left + ctx_.w,
                                                                             ctx_.top + ctx_.h}}
                                 : rects);
    } else if (mode == RGN_AND && !rects.empty()) {
      const auto box = gdi::box_around(rects);
      emit(wmf::META_INTERSECTCLIPRECT, {box[3], box[2], box[1], box[0]});
    } else if (mode == RGN_DIFF) {
      for (const auto& q : rects) emit(wmf::META_EXCLUDECLIPRECT, {q[3], q[2], q[1], q[0]});
    }
    // RGN_OR and RGN_XOR widen the clip, which WMF's clip records cannot do: left as it is.
  }

  // META_CREATEREGION with one scan per rectangle, selected as the clip and deleted.
  void write_region(const std::vector<std::array<std::int32_t, 4>>& rects) {
    const auto box = gdi::box_around(rects);
    // Next in chain, object type 6, object count (2 words), size in bytes, scans, the largest
    // scan in words, the bounding box; then the scans.
    std::vector<std::int32_t> w{
        0, 6, 0, 0, 0, static_cast<std::int32_t>(rects.size()), 6, box[0], box[1], box[2], box[3]};
    for (const auto& q : rects) w.insert(w.end(), {2, q[1], q[3], q[0], q[2], 2});
    w[4] = static_cast<std::int32_t>(w.size() * 2);
    WmfRecord region(wmf::META_CREATEREGION);
    for (const std::int32_t v : w) region.word(v);
    const int slot = wmf_.acquire(region);
    emit(wmf::META_SELECTCLIPREGION, {slot});
    wmf_.drop_unless_held(slot);
  }

  bool objects(std::uint32_t type, ByteReader& r) {
    r.seek(8);
    switch (type) {
      case emf::EMR_SELECTOBJECT: {
        const std::uint32_t h = r.u32();
        if (h & STOCK_OBJECT) {
          using Kind = gdi::StockObject::Kind;
          const Kind k = gdi::stock_object(h & ~STOCK_OBJECT).kind;
          if (k == Kind::Brush) ctx_.dc.brush = h;
          if (k == Kind::Pen) ctx_.dc.pen = h;
          if (k == Kind::Font) ctx_.dc.font = h;
        } else if (h < objects_.size()) {
          const Object::Kind k = objects_[h].kind;
          if (k == Object::Kind::Pen) ctx_.dc.pen = h;
          if (k == Object::Kind::Brush) ctx_.dc.brush = h;
          if (k == Object::Kind::Font) ctx_.dc.font = h;
        }
        return true;
      }
      case emf::EMR_DELETEOBJECT: {
        const std::uint32_t h = r.u32();
        if (h < objects_.size()) objects_[h] = Object{};
        return true;
      }
      case emf::EMR_CREATEPEN: {
        Object& o = slot(r.u32());
        o = Object{};
        o.kind = Object::Kind::Pen;
        o.style = r.u32();
        o.width = r.i32();
        r.skip(4);
        o.colour = r.u32() & 0xFFFFFF;
        return true;
      }
      case emf::EMR_EXTCREATEPEN: {
        Object& o = slot(r.u32());
        o = Object{};
        o.kind = Object::Kind::Pen;
        r.seek(28);
        o.style = r.u32();
        o.width = r.u32();
        o.cosmetic = (o.style & PS_TYPE_MASK) == PS_COSMETIC;
        r.skip(4);
        o.colour = r.u32() & 0xFFFFFF;
        return true;
      }
      case emf::EMR_CREATEBRUSHINDIRECT: {
        Object& o = slot(r.u32());
        o = Object{};
        o.kind = Object::Kind::Brush;
        o.style = r.u32();
        o.colour = r.u32() & 0xFFFFFF;
        o.hatch = r.u32();
        if (o.style != BS_SOLID && o.style != BS_NULL && o.style != BS_HATCHED) o.style = BS_SOLID;
        return true;
      }
      case emf::EMR_CREATEDIBPATTERNBRUSHPT:
      case emf::EMR_CREATEMONOBRUSH: {
        Object& o = slot(r.u32());
        o = Object{};
        o.kind = Object::Kind::Brush;
        o.usage = r.u32() & 0xFFFF;
        o.pattern = gdi::packed_dib(r, pattern_brush::kHeader, pattern_brush::kBits);
        o.serial = ++serials_;
        return true;
      }
      case emf::EMR_EXTCREATEFONTINDIRECTW:
        font(r);
        return true;
      default:
        return false;
    }
  }

  Object& slot(std::uint32_t handle) {
    if (handle == 0 || handle >= objects_.size())
      fail(text::kMetafileInvalid, "object index out of range");
    return objects_[handle];
  }

  void font(ByteReader& r) {
    Object& o = slot(r.u32());
    o = Object{};
    o.kind = Object::Kind::Font;
    for (auto& v : o.font) v = r.i32();
    for (auto& v : o.font_flags) v = r.u8();
    for (std::size_t i = 0; i < LF_FACESIZE; ++i) {
      const char16_t c = r.u16();
      if (c == 0) break;
      o.face += c;
    }
  }

  // ---- shapes ----

  // The four corners of a rectangle read from r (left, top, right, bottom), mapped by t.
  static Figure rect_points(ByteReader& r, const Affine& t) {
    const double l = r.i32(), tp = r.i32(), rt = r.i32(), b = r.i32();
    return {t({l, tp}), t({rt, tp}), t({rt, b}), t({l, b})};
  }
  static std::array<std::int32_t, 4> box_of(const Figure& f) {
    double l = f[0].x, t = f[0].y, r = l, b = t;
    for (const Point& p : f) {
      l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
    }
    return {to16(l), to16(t), to16(r), to16(b)};
  }

  // Points of the ellipse in box (logical units), from angle a0 sweeping by sweep (radians,
  // counterclockwise on screen when sweep > 0), mapped by t.
  static Figure ellipse_points(double l, double tp, double rt, double b, double a0, double sweep,
                               const Affine& t) {
    const double cx = (l + rt) / 2, cy = (tp + b) / 2, rx = (rt - l) / 2, ry = (b - tp) / 2;
    const int steps =
        std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / (2 * kPi) * kEllipseSteps)));
    Figure f;
    for (int i = 0; i <= steps; ++i) {
      const double a = a0 + sweep * i / steps;
      f.push_back(t({cx + rx * std::cos(a), cy - ry * std::sin(a)}));
    }
    return f;
  }

  // The angles at which the radials through s and e meet the ellipse, and the counterclockwise
  // sweep between them (clockwise when the arc direction says so).
  std::pair<double, double> arc_angles(double l, double tp, double rt, double b, Point s,
                                       Point e) const {
    const double cx = (l + rt) / 2, cy = (tp + b) / 2;
    const double rx = std::max(std::abs(rt - l) / 2, 1e-9),
                 ry = std::max(std::abs(b - tp) / 2, 1e-9);
    const double a0 = std::atan2(-(s.y - cy) / ry, (s.x - cx) / rx);
    const double a1 = std::atan2(-(e.y - cy) / ry, (e.x - cx) / rx);
    double sweep = a1 - a0;
    if (ctx_.dc.clockwise) {
      if (sweep >= 0) sweep -= 2 * kPi;
    } else if (sweep <= 0) {
      sweep += 2 * kPi;
    }
    return {a0, sweep};
  }

  bool shapes(std::uint32_t type, ByteReader& r) {
    switch (type) {
      case emf::EMR_POLYGON:
      case emf::EMR_POLYLINE:
      case emf::EMR_POLYBEZIER:
      case emf::EMR_POLYLINETO:
      case emf::EMR_POLYBEZIERTO:
      case emf::EMR_POLYGON16:
      case emf::EMR_POLYLINE16:
      case emf::EMR_POLYBEZIER16:
      case emf::EMR_POLYLINETO16:
      case emf::EMR_POLYBEZIERTO16:
        poly(type, r);
        return true;
      case emf::EMR_POLYPOLYGON:
      case emf::EMR_POLYPOLYLINE:
      case emf::EMR_POLYPOLYGON16:
      case emf::EMR_POLYPOLYLINE16:
        poly_poly(type, r);
        return true;
      case emf::EMR_POLYDRAW:
      case emf::EMR_POLYDRAW16:
        poly_draw(type, r);
        return true;
      case emf::EMR_MOVETOEX:
      case emf::EMR_LINETO: {
        r.seek(8);
        const Point p = ctx_.total()(point(r));
        if (type == emf::EMR_MOVETOEX) {
          if (path_)
            path_->push_back({p});
          else
            emit(wmf::META_MOVETO, {to16(p.y), to16(p.x)});
        } else {
          line_to({p});
        }
        ctx_.dc.position = p;
        return true;
      }
      case emf::EMR_SETPIXELV: {
        r.seek(8);
        const Point p = ctx_.total()(point(r));
        const std::uint32_t c = r.u32() & 0xFFFFFF;
        emit(wmf::META_SETPIXEL, {lo(c), hi(c), to16(p.y), to16(p.x)});
        return true;
      }
      case emf::EMR_EXTFLOODFILL: {
        r.seek(8);
        const Point p = ctx_.total()(point(r));
        const std::uint32_t c = r.u32() & 0xFFFFFF;
        const std::int32_t mode = static_cast<std::int32_t>(r.u32() & 1);
        use_brush();
        emit(wmf::META_EXTFLOODFILL, {mode, lo(c), hi(c), to16(p.y), to16(p.x)});
        return true;
      }
      default:
        return boxes(type, r);
    }
  }

  // Line segments from the current position through pts; the position moves to the last.
  void line_to(const Figure& pts) {
    if (pts.empty()) return;
    if (path_) {
      if (path_->empty()) path_->push_back({ctx_.dc.position});
      path_->back().insert(path_->back().end(), pts.begin(), pts.end());
    } else if (pts.size() == 1) {
      use_pen(ctx_.total());
      emit(wmf::META_LINETO, {to16(pts[0].y), to16(pts[0].x)});
    } else {
      Figure f{ctx_.dc.position};
      f.insert(f.end(), pts.begin(), pts.end());
      stroke(f);
      emit(wmf::META_MOVETO, {to16(pts.back().y), to16(pts.back().x)});
    }
    ctx_.dc.position = pts.back();
  }

  void stroke(const Figure& f) {
    if (f.size() < 2) return;
    use_pen(ctx_.total());
    for (std::size_t at = 0; at + 1 < f.size(); at += kMaxPolyPoints - 1)
      emit_points(wmf::META_POLYLINE, f, at, std::min(kMaxPolyPoints, f.size() - at));
  }

  void fill(const Figure& f) {
    if (f.size() < 2) return;
    use_pen(ctx_.total());
    use_brush();
    emit_points(wmf::META_POLYGON, f, 0, std::min(kMaxPolyPoints, f.size()));
  }

  // A closed shape: drawn, or added to the path.
  void shape(Figure f) {
    if (path_) {
      path_->push_back(std::move(f));
      closed_.resize(path_->size());
      closed_.back() = true;
    } else {
      fill(f);
    }
  }

  static Figure bezier(Point p0, Point p1, Point p2, Point p3) {
    Figure f;
    for (int i = 1; i <= kBezierSteps; ++i) {
      const double t = static_cast<double>(i) / kBezierSteps, u = 1 - t;
      f.push_back(
          {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
           u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
    return f;
  }

  // Mapped points of a POLY… record; Béziers flattened from start.
  static Figure read_points(ByteReader& r, std::size_t count, bool small, const Affine& t,
                            bool curve, std::optional<Point> start) {
    Figure raw;
    for (std::size_t i = 0; i < count; ++i) raw.push_back(t(small ? point16(r) : point(r)));
    if (!curve) return raw;
    Figure f;
    std::size_t i = 0;
    Point last;
    if (start) {
      last = *start;
    } else if (!raw.empty()) {
      last = raw[0];
      f.push_back(last);
      i = 1;
    }
    for (; i + 3 <= raw.size(); i += 3) {
      const Figure seg = bezier(last, raw[i], raw[i + 1], raw[i + 2]);
      f.insert(f.end(), seg.begin(), seg.end());
      last = raw[i + 2];
    }
    return f;
  }

  void poly(std::uint32_t type, ByteReader& r) {
    const bool small = type >= emf::EMR_POLYBEZIER16;
    const std::uint32_t base = small ? type - emf::EMR_POLYBEZIER16 + emf::EMR_POLYBEZIER : type;
    r.seek(poly::kCount);
    const std::size_t count = r.u32();
    if (count > r.remaining() / (small ? 4 : 8)) fail(r.error(), "points past the record");
    const bool curve = base == emf::EMR_POLYBEZIER || base == emf::EMR_POLYBEZIERTO;
    const bool to = base == emf::EMR_POLYLINETO || base == emf::EMR_POLYBEZIERTO;
    Figure f = read_points(r, count, small, ctx_.total(), curve,
                           to ? std::optional<Point>(ctx_.dc.position) : std::nullopt);
    if (to) {
      line_to(f);
    } else if (base == emf::EMR_POLYGON) {
      shape(std::move(f));
    } else if (path_) {
      path_->push_back(std::move(f));
    } else {
      stroke(f);
    }
  }

  void poly_poly(std::uint32_t type, ByteReader& r) {
    const bool small = type == emf::EMR_POLYPOLYGON16 || type == emf::EMR_POLYPOLYLINE16;
    const bool polygon = type == emf::EMR_POLYPOLYGON || type == emf::EMR_POLYPOLYGON16;
    r.seek(poly_poly::kPolys);
    const std::size_t polys = r.u32();
    r.skip(4);
    if (polys > r.remaining() / 4) fail(r.error(), "polygon counts past the record");
    std::vector<std::size_t> counts;
    for (std::size_t i = 0; i < polys; ++i) counts.push_back(r.u32());
    const Affine t = ctx_.total();
    std::vector<Figure> figures;
    for (const std::size_t n : counts) {
      if (n > r.remaining() / (small ? 4 : 8)) fail(r.error(), "points past the record");
      figures.push_back(read_points(r, n, small, t, false, std::nullopt));
    }
    if (path_) {
      for (auto& f : figures) {
        path_->push_back(std::move(f));
        closed_.resize(path_->size());
        closed_.back() = polygon;
      }
    } else if (polygon) {
      fill_figures(figures, false);
    } else {
      for (const auto& f : figures) stroke(f);
    }
  }

  // META_POLYPOLYGON of the figures, with the pen (or a null one) and the brush.
  void fill_figures(const std::vector<Figure>& figures, bool null_pen) {
    // The figures of two points or more while they fit in one record.
    std::vector<const Figure*> kept;
    std::size_t points = 0;
    for (const Figure& f : figures)
      if (f.size() >= 2 && points + f.size() <= kMaxPolyPoints) {
        kept.push_back(&f);
        points += f.size();
      }
    if (kept.empty()) return;
    WmfRecord r(wmf::META_POLYPOLYGON);
    r.word(static_cast<std::int32_t>(kept.size()));
    for (const Figure* f : kept) r.word(static_cast<std::int32_t>(f->size()));
    for (const Figure* f : kept)
      for (const Point& p : *f) r.word(to16(p.x)).word(to16(p.y));
    use_pen(ctx_.total(), null_pen);
    use_brush();
    wmf_.emit(r);
  }

  void poly_draw(std::uint32_t type, ByteReader& r) {
    const bool small = type == emf::EMR_POLYDRAW16;
    r.seek(poly::kCount);
    const std::size_t count = r.u32();
    if (count > r.remaining() / (small ? 5 : 9)) fail(r.error(), "points past the record");
    const Figure pts = read_points(r, count, small, ctx_.total(), false, std::nullopt);
    std::vector<std::uint8_t> kinds(count);
    for (auto& k : kinds) k = r.u8();
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t k = kinds[i] & ~emf::PT_CLOSEFIGURE;
      if (k == emf::PT_MOVETO) {
        if (path_)
          path_->push_back({pts[i]});
        else
          emit(wmf::META_MOVETO, {to16(pts[i].y), to16(pts[i].x)});
        ctx_.dc.position = pts[i];
      } else if (k == emf::PT_BEZIERTO && i + 2 < count) {
        line_to(bezier(ctx_.dc.position, pts[i], pts[i + 1], pts[i + 2]));
        i += 2;
      } else {
        line_to({pts[i]});
      }
    }
  }

  // Rectangles, rounded rectangles, ellipses and arcs: the WMF record when the transform keeps
  // axes, else polygons. Their corners come from the box mapped by the whole transform.
  bool boxes(std::uint32_t type, ByteReader& r) {
    if (type != emf::EMR_RECTANGLE && type != emf::EMR_ELLIPSE && type != emf::EMR_ROUNDRECT &&
        type != emf::EMR_ARC && type != emf::EMR_ARCTO && type != emf::EMR_CHORD &&
        type != emf::EMR_PIE && type != emf::EMR_ANGLEARC)
      return false;
    const Affine t = ctx_.total();
    r.seek(8);
    if (type == emf::EMR_ANGLEARC) {
      const Point c = point(r);
      const double radius = r.u32(), start = f32(r), sweep = f32(r);
      if (!std::isfinite(start) || !std::isfinite(sweep) || radius > 1e7) return true;
      const double a0 = start * kPi / 180, s = std::clamp(sweep, -360.0, 360.0) * kPi / 180;
      line_to(ellipse_points(c.x - radius, c.y - radius, c.x + radius, c.y + radius, a0, s, t));
      return true;
    }
    const double l = r.i32(), tp = r.i32(), rt = r.i32(), b = r.i32();
    if (type == emf::EMR_RECTANGLE) {
      if (t.axis_aligned() && !path_) {
        const auto box = box_of({t({l, tp}), t({rt, b})});
        use_pen(t);
        use_brush();
        emit(wmf::META_RECTANGLE, {box[3], box[2], box[1], box[0]});
      } else {
        shape({t({l, tp}), t({rt, tp}), t({rt, b}), t({l, b})});
      }
      return true;
    }
    if (type == emf::EMR_ELLIPSE) {
      if (t.axis_aligned() && !path_) {
        const auto box = box_of({t({l, tp}), t({rt, b})});
        use_pen(t);
        use_brush();
        emit(wmf::META_ELLIPSE, {box[3], box[2], box[1], box[0]});
      } else {
        Figure f = ellipse_points(l, tp, rt, b, 0, 2 * kPi, t);
        f.pop_back();
        shape(std::move(f));
      }
      return true;
    }
    if (type == emf::EMR_ROUNDRECT) {
      const double cw = std::min<double>(std::abs(r.i32()), std::abs(rt - l)),
                   ch = std::min<double>(std::abs(r.i32()), std::abs(b - tp));
      if (t.axis_aligned() && !path_) {
        const auto box = box_of({t({l, tp}), t({rt, b})});
        use_pen(t);
        use_brush();
        emit(wmf::META_ROUNDRECT,
             {to16(ch * std::abs(t.d)), to16(cw * std::abs(t.a)), box[3], box[2], box[1], box[0]});
      } else {
        shape(round_rect(std::min(l, rt), std::min(tp, b), std::max(l, rt), std::max(tp, b), cw, ch,
                         t));
      }
      return true;
    }
    arc(type, r, l, tp, rt, b, t);
    return true;
  }

  static Figure round_rect(double l, double tp, double rt, double b, double cw, double ch,
                           const Affine& t) {
    Figure f;
    const double q = kPi / 2;
    auto corner = [&](double x0, double y0, double a) {
      Figure c = ellipse_points(x0, y0, x0 + cw, y0 + ch, a, q, t);
      f.insert(f.end(), c.begin(), c.end());
    };
    corner(rt - cw, tp, 0);
    corner(l, tp, q);
    corner(l, b - ch, 2 * q);
    corner(rt - cw, b - ch, 3 * q);
    return f;
  }

  void arc(std::uint32_t type, ByteReader& r, double l, double tp, double rt, double b,
           const Affine& t) {
    const Point s = point(r), e = point(r);
    if (t.axis_aligned() && !path_ && type != emf::EMR_ARCTO) {
      Point ms = t(s), me = t(e);
      // WMF arcs run counterclockwise on screen; a mirroring map or a clockwise direction
      // turns the EMF's arc around.
      if (t.mirrors() != ctx_.dc.clockwise) std::swap(ms, me);
      const auto box = box_of({t({l, tp}), t({rt, b})});
      use_pen(t);
      if (type != emf::EMR_ARC) use_brush();
      const std::uint16_t fn = type == emf::EMR_ARC     ? wmf::META_ARC
                               : type == emf::EMR_CHORD ? wmf::META_CHORD
                                                        : wmf::META_PIE;
      emit(fn, {to16(me.y), to16(me.x), to16(ms.y), to16(ms.x), box[3], box[2], box[1], box[0]});
      return;
    }
    const auto [a0, sweep] = arc_angles(l, tp, rt, b, s, e);
    Figure f = ellipse_points(l, tp, rt, b, a0, sweep, t);
    if (type == emf::EMR_ARCTO) {
      line_to(f);
    } else if (type == emf::EMR_ARC) {
      if (path_)
        path_->push_back(std::move(f));
      else
        stroke(f);
    } else {
      if (type == emf::EMR_PIE) f.push_back(t({(l + rt) / 2, (tp + b) / 2}));
      shape(std::move(f));
    }
  }

  // ---- paths: collected in output units, drawn as polygons and polylines ----

  bool paths(std::uint32_t type, ByteReader& r) {
    switch (type) {
      case emf::EMR_BEGINPATH:
        path_.emplace();
        closed_.clear();
        return true;
      case emf::EMR_ENDPATH:
        if (path_) finished_ = std::move(*path_);
        finished_closed_ = closed_;
        path_.reset();
        return true;
      case emf::EMR_ABORTPATH:
        path_.reset();
        finished_.clear();
        return true;
      case emf::EMR_CLOSEFIGURE:
        if (path_ && !path_->empty()) {
          closed_.resize(path_->size());
          closed_.back() = true;
          path_->push_back({path_->back().front()});
        }
        return true;
      case emf::EMR_FILLPATH:
      case emf::EMR_STROKEPATH:
      case emf::EMR_STROKEANDFILLPATH:
        draw_path(type);
        return true;
      case emf::EMR_SELECTCLIPPATH: {
        r.seek(8);
        const std::uint32_t mode = r.u32();
        Figure all;
        for (const Figure& f : finished_) all.insert(all.end(), f.begin(), f.end());
        finished_.clear();
        if (!all.empty()) select_clip(mode == RGN_COPY ? RGN_COPY : RGN_AND, {box_of(all)});
        return true;
      }
      default:
        return false;  // FLATTENPATH: the path is flat already; WIDENPATH: strokes as it is
    }
  }

  void draw_path(std::uint32_t type) {
    std::vector<Figure> figures = std::move(finished_);
    finished_.clear();
    if (type != emf::EMR_STROKEPATH) fill_figures(figures, true);
    if (type == emf::EMR_FILLPATH) return;
    for (std::size_t i = 0; i < figures.size(); ++i) {
      Figure& f = figures[i];
      if (i < finished_closed_.size() && finished_closed_[i] && f.size() > 1 &&
          (f.front().x != f.back().x || f.front().y != f.back().y))
        f.push_back(f.front());
      stroke(f);
    }
  }

  // Region fills: the region's rectangles (logical units) as polygons with a null pen, with
  // the record's brush or the current one; an inverted region as DSTINVERT pattern blits.
  bool regions(std::uint32_t type, ByteReader& r) {
    if (type != emf::EMR_FILLRGN && type != emf::EMR_PAINTRGN && type != emf::EMR_INVERTRGN)
      return false;
    const auto rects = region(
        r, type == emf::EMR_FILLRGN ? region_at::kFillData : region_at::kPaintData, ctx_.total());
    std::vector<Figure> figures;
    for (const auto& q : rects)
      figures.push_back({{static_cast<double>(q[0]), static_cast<double>(q[1])},
                         {static_cast<double>(q[2]), static_cast<double>(q[1])},
                         {static_cast<double>(q[2]), static_cast<double>(q[3])},
                         {static_cast<double>(q[0]), static_cast<double>(q[3])}});
    if (type == emf::EMR_INVERTRGN) {
      for (const auto& q : rects)
        emit(wmf::META_PATBLT,
             {lo(DSTINVERT), hi(DSTINVERT), q[3] - q[1], q[2] - q[0], q[1], q[0]});
      return true;
    }
    const std::uint32_t brush = ctx_.dc.brush;
    if (type == emf::EMR_FILLRGN) {
      r.seek(region_at::kBrush);
      ctx_.dc.brush = r.u32();
    }
    fill_figures(figures, true);
    ctx_.dc.brush = brush;
    return true;
  }

  // Gradients as solid polygons: a rectangle in kGradientBands bands of the colour at their
  // middle while the gradient budget lasts (then one band), a triangle in its mean colour.
  bool gradient(std::uint32_t type, ByteReader& r) {
    if (type != emf::EMR_GRADIENTFILL) return false;
    r.seek(24);
    const std::size_t vertices = r.u32(), meshes = r.u32();
    const std::uint32_t mode = r.u32();
    if (vertices > r.remaining() / 16) fail(r.error(), "gradient vertices past the record");
    struct Vertex {
      Point p;
      double c[3];
    };
    std::vector<Vertex> v(vertices);
    for (Vertex& x : v) {
      x.p = point(r);
      for (double& c : x.c) c = r.u16() >> 8;
      r.skip(2);
    }
    const bool triangles = mode == emf::GRADIENT_FILL_TRIANGLE;
    if (meshes > r.remaining() / (triangles ? 12 : 8))
      fail(r.error(), "gradient meshes past the record");
    const Affine t = ctx_.total();
    auto colour = [](const double* a, const double* b, double f) {
      std::uint32_t c = 0;
      for (int i = 0; i < 3; ++i)
        c |= static_cast<std::uint32_t>(std::lround(a[i] + (b[i] - a[i]) * f)) << (8 * i);
      return c;
    };
    for (std::size_t m = 0; m < meshes; ++m) {
      if (triangles) {
        const std::uint32_t a = r.u32(), b = r.u32(), c = r.u32();
        if (a >= vertices || b >= vertices || c >= vertices) continue;
        double mean[3];
        for (int i = 0; i < 3; ++i) mean[i] = (v[a].c[i] + v[b].c[i] + v[c].c[i]) / 3;
        solid({t(v[a].p), t(v[b].p), t(v[c].p)}, colour(mean, mean, 0));
        continue;
      }
      const std::uint32_t a = r.u32(), b = r.u32();
      if (a >= vertices || b >= vertices) continue;
      const int bands = gradient_budget_ >= kGradientBands ? kGradientBands : 1;
      gradient_budget_ -= std::min<std::size_t>(gradient_budget_, bands);
      const Point p0 = v[a].p, p1 = v[b].p;
      for (int i = 0; i < bands; ++i) {
        const double f0 = static_cast<double>(i) / bands, f1 = static_cast<double>(i + 1) / bands;
        Point q0 = p0, q1 = p1;
        if (mode == emf::GRADIENT_FILL_RECT_V) {
          q0.y = p0.y + (p1.y - p0.y) * f0, q1.y = p0.y + (p1.y - p0.y) * f1;
        } else {
          q0.x = p0.x + (p1.x - p0.x) * f0, q1.x = p0.x + (p1.x - p0.x) * f1;
        }
        solid({t(q0), t({q1.x, q0.y}), t(q1), t({q0.x, q1.y})},
              colour(v[a].c, v[b].c, (f0 + f1) / 2));
      }
    }
    return true;
  }

  // A polygon filled with one colour and no outline.
  void solid(const Figure& f, std::uint32_t colour) {
    use_pen(ctx_.total(), true);
    select(kBrushSlot,
           WmfRecord(wmf::META_CREATEBRUSHINDIRECT)
               .words({static_cast<std::int32_t>(BS_SOLID), lo(colour), hi(colour), 0}));
    emit_points(wmf::META_POLYGON, f, 0, f.size());
  }

  // ---- text ----

  bool text(std::uint32_t type, ByteReader& r) {
    if (type == emf::EMR_EXTTEXTOUTW || type == emf::EMR_EXTTEXTOUTA) {
      r.seek(gdi::emf_layout::ext_text::kReference);
      const Point ref = point(r);
      const std::size_t chars = r.u32();
      const std::uint32_t off_string = r.u32(), options = r.u32();
      const Figure box = rect_points(r, ctx_.total());
      const std::uint32_t off_dx = r.u32();
      std::u16string s;
      if (type == emf::EMR_EXTTEXTOUTW) {
        ByteReader t(r.at(off_string, r.checked_mul(chars, 2)), r.error());
        for (std::size_t i = 0; i < chars; ++i) s += static_cast<char16_t>(t.u16());
      } else {
        s = decode_text(r.at(off_string, chars), ANSI_CHARSET);
      }
      std::vector<double> dx;
      const std::size_t step = options & ETO_PDY ? 8 : 4;
      if (off_dx != 0 && off_dx <= r.size() && r.checked_mul(chars, step) <= r.size() - off_dx) {
        ByteReader d(r.at(off_dx, chars * step), r.error());
        for (std::size_t i = 0; i < chars; ++i) {
          dx.push_back(d.i32());
          if (step == 8) d.skip(4);
        }
      }
      if (!(options & ETO_GLYPH_INDEX)) text_out(ref, s, options, box, dx);
      return true;
    }
    if (type == emf::EMR_SMALLTEXTOUT) {
      r.seek(8);
      const Point ref = point(r);
      const std::size_t chars = r.u32();
      const std::uint32_t options = r.u32();
      r.skip(12);
      Figure box = {{0, 0}, {0, 0}};
      if (!(options & ETO_NO_RECT)) box = rect_points(r, ctx_.total());
      std::u16string s;
      for (std::size_t i = 0; i < chars; ++i)
        s += options & ETO_SMALL_CHARS ? static_cast<char16_t>(r.u8()) : r.u16();
      if (!(options & ETO_GLYPH_INDEX)) text_out(ref, s, options & ~ETO_NO_RECT, box, {});
      return true;
    }
    return false;
  }

  void text_out(Point ref, const std::u16string& s, std::uint32_t options, const Figure& box,
                const std::vector<double>& dx) {
    if (path_) return;  // text in a path: WMF has no outlines of glyphs
    const Affine t = ctx_.total();
    const Point p = t(ref);
    const std::uint8_t charset = use_font(t);
    const std::vector<std::uint8_t> bytes = encode_text(s, charset);
    const std::size_t n = std::min<std::size_t>(bytes.size(), 0x7FFF);
    options &= ETO_OPAQUE | ETO_CLIPPED;
    WmfRecord r(wmf::META_EXTTEXTOUT);
    r.words(
        {to16(p.y), to16(p.x), static_cast<std::int32_t>(n), static_cast<std::int32_t>(options)});
    if (options) {
      const auto b = box_of(box);
      r.words({b[0], b[1], b[2], b[3]});
    }
    r.append(Bytes(bytes).first(n)).pad_to_word();
    // Spacing per byte: a character of two bytes puts its advance on the first.
    if (!dx.empty() && n == s.size())
      for (std::size_t i = 0; i < n; ++i) r.word(to16(dx[i] * t.x_scale()));
    wmf_.emit(r);
  }

  // ---- bitmaps: META_STRETCHDIB and META_DIBSTRETCHBLT ----

  bool bitmaps(std::uint32_t type, ByteReader& r) {
    switch (type) {
      case emf::EMR_STRETCHDIBITS:
      case emf::EMR_SETDIBITSTODEVICE: {
        r.seek(dibits::kDest);
        const double x = r.i32(), y = r.i32();
        const std::int32_t xs = r.i32(), ys = r.i32(), ws = r.i32(), hs = r.i32();
        std::vector<std::uint8_t> d = gdi::packed_dib(r, dibits::kHeader, dibits::kBits);
        r.seek(dibits::kUsage);
        const std::uint32_t usage = r.u32();
        const std::uint32_t rop = type == emf::EMR_STRETCHDIBITS ? r.u32() : SRCCOPY;
        double wd = ws, hd = hs;
        if (type == emf::EMR_STRETCHDIBITS) wd = r.i32(), hd = r.i32();
        if (d.empty()) return true;
        const auto dst = dest(x, y, wd, hd);
        WmfRecord blit(wmf::META_STRETCHDIB);
        blit.words({lo(rop), hi(rop), static_cast<std::int32_t>(usage & 0xFFFF), hs, ws, ys, xs,
                    dst[3], dst[2], dst[1], dst[0]});
        wmf_.emit(blit.append(d));
        return true;
      }
      case emf::EMR_BITBLT:
      case emf::EMR_STRETCHBLT:
      case emf::EMR_ALPHABLEND:
      case emf::EMR_TRANSPARENTBLT:
        blt(type, r);
        return true;
      default:
        return false;
    }
  }

  // The destination rectangle mapped: x, y, width, height (signed: a mirroring map mirrors).
  std::array<std::int32_t, 4> dest(double x, double y, double w, double h) const {
    const Affine t = ctx_.total();
    const Point a = t({x, y}), b = t({x + w, y + h});
    if (t.axis_aligned()) return {to16(a.x), to16(a.y), to16(b.x - a.x), to16(b.y - a.y)};
    const auto box = box_of({a, b, t({x + w, y}), t({x, y + h})});
    return {box[0], box[1], box[2] - box[0], box[3] - box[1]};
  }

  void blt(std::uint32_t type, ByteReader& r) {
    r.seek(blt_at::kDest);
    const double x = r.i32(), y = r.i32(), w = r.i32(), h = r.i32();
    std::uint32_t rop = r.u32();
    const std::uint32_t blend = rop;
    const std::int32_t xs = r.i32(), ys = r.i32();
    std::vector<std::uint8_t> d = gdi::packed_dib(r, blt_at::kHeader, blt_at::kBits);
    std::int32_t ws = static_cast<std::int32_t>(w), hs = static_cast<std::int32_t>(h);
    if (type != emf::EMR_BITBLT) {
      r.seek(blt_at::kSourceSize);
      ws = r.i32(), hs = r.i32();
    }
    if (rop == DSTCOPY && type != emf::EMR_ALPHABLEND && type != emf::EMR_TRANSPARENTBLT) return;
    const auto dst = dest(x, y, w, h);
    if (type == emf::EMR_ALPHABLEND || type == emf::EMR_TRANSPARENTBLT) {
      rop = SRCCOPY;
      if (type == emf::EMR_ALPHABLEND && (blend >> 24) & emf::AC_SRC_ALPHA) onto_white(d);
    }
    if (d.empty()) {
      // No source: a pattern fill with the brush.
      use_brush();
      emit(wmf::META_PATBLT, {lo(rop), hi(rop), dst[3], dst[2], dst[1], dst[0]});
      return;
    }
    WmfRecord blit(wmf::META_DIBSTRETCHBLT);
    blit.words({lo(rop), hi(rop), hs, ws, ys, xs, dst[3], dst[2], dst[1], dst[0]});
    wmf_.emit(blit.append(d));
  }

  // A 32-bit DIB of premultiplied colours with alpha, composited onto white; alpha then opaque.
  static void onto_white(std::vector<std::uint8_t>& d) {
    if (d.size() < 40) return;
    const std::uint32_t header = le32(d, 0);
    if (header < 40 || header > d.size() || le16(d, 14) != 32 || le32(d, 16) != BI_RGB) return;
    for (std::size_t i = header; i + 4 <= d.size(); i += 4) {
      const int a = d[i + 3];
      for (int c = 0; c < 3; ++c)
        d[i + c] = static_cast<std::uint8_t>(std::min(255, d[i + c] + 255 - a));
      d[i + 3] = 0;
    }
  }

  Bytes in_;
  DeviceContext ctx_;
  WmfWriter wmf_;
  std::size_t pattern_budget_;   // bytes of pattern brushes that may still be written
  std::size_t gradient_budget_;  // gradient bands that may still be written
  std::vector<Object> objects_;  // the EMF's object table
  std::uint64_t serials_ = 0;
  std::optional<std::vector<Figure>> path_;
  std::vector<bool> closed_;
  std::vector<Figure> finished_;
  std::vector<bool> finished_closed_;
};

}  // namespace

std::vector<std::uint8_t> emf_to_wmf(const Metafile& emf) {
  EmfToWmf c(emf.bytes(), emf.width(), emf.height());
  return c.run();
}

}  // namespace blocklab::graphics
