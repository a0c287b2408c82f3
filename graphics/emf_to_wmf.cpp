// EMF to WMF. The EMF's coordinate state is played here (mapping mode, window and viewport,
// world transform, saved states), and every point is written already mapped onto one fixed WMF
// window that covers the picture: the EMF's frame, in its reference device's pixels, becomes the
// window (L, T) + (W, H), W = width × k, with k logical units per pixel so that the window uses
// the 16-bit range well. Pens and fonts are recreated at the scale and angle they are drawn at;
// shapes under a rotating transform, Béziers and paths become polygons and polylines.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>

#include "graphics/emf.h"
#include "graphics/metafile_convert.h"
#include "graphics/metafile_text.h"
#include "graphics/metafile_writer.h"
#include "graphics/wmf.h"

namespace blocklab::graphics {
namespace {

using namespace gdi;

constexpr std::int32_t kMaxExtent = 32767;     // a WMF window's extent, either way
constexpr std::size_t kMaxSavedStates = 256;   // deeper saves are ignored, with their restores
constexpr std::size_t kMaxLiveObjects = 32;    // WMF objects kept for reuse before deletion
constexpr int kBezierSteps = 12;               // segments per cubic Bézier
constexpr int kEllipseSteps = 32;              // segments per full ellipse
constexpr std::size_t kMaxPolyPoints = 16000;  // per WMF record
constexpr int kGradientBands = 16;
constexpr double kPi = std::numbers::pi;
constexpr std::uint32_t kKeepDestination = 0x00AA0029;  // the raster operation "D": draws nothing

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

class EmfToWmf {
 public:
  EmfToWmf(Bytes in, int width, int height)
      : in_(in),
        out_(output_budget(in.size(), kMaxGrowth, kSlackBytes)),
        pattern_budget_(4 * in.size()),
        gradient_budget_(in.size() / 32 + 4096) {
    read_header(width, height);
  }

  std::vector<std::uint8_t> run() {
    write_headers();
    ByteReader r(in_, text::kMetafileInvalid);
    std::size_t at = le32(in_, emf::kRecordSize);
    while (at + emf::kRecordHeaderBytes <= in_.size()) {
      const std::uint32_t type = le32(in_, at);
      const std::size_t size = le32(in_, at + emf::kRecordSize);
      if (type == emf::EMR_EOF || size < 8 || size > in_.size() - at) break;
      try {
        record(type, ByteReader(in_.subspan(at, size), text::kMetafileInvalid));
      } catch (const GraphicsError&) {
        if (out_.full()) throw;  // out of room: the output would be cut short
        // A record that is shorter than its contents say is passed over, as a player does.
      }
      at += size;
    }
    emit(wmf::META_EOF, {});
    finish_headers();
    return std::move(out_.bytes());
  }

 private:
  // ---- header and mapping ----

  void read_header(int width, int height) {
    ByteReader r(in_, text::kMetafileInvalid);
    r.seek(emf::header::kBounds);
    const double bl = r.i32(), bt = r.i32(), br = r.i32(), bb = r.i32();
    const double fl = r.i32(), ft = r.i32(), fr = r.i32(), fb = r.i32();
    handles_ = le16(in_, emf::header::kHandles);
    objects_.assign(handles_, Object{});
    r.seek(emf::header::kDevice);
    const double dev_x = r.i32(), dev_y = r.i32(), mm_x = r.i32(), mm_y = r.i32();
    px_per_mm_x_ = dev_x > 0 && mm_x > 0 ? dev_x / mm_x : 96 / 25.4;
    px_per_mm_y_ = dev_y > 0 && mm_y > 0 ? dev_y / mm_y : 96 / 25.4;
    // The picture: the frame (0.01 mm) in device pixels, or the bounds when the size came from
    // them (as Metafile::decode decides).
    const bool frame =
        std::lround((fr - fl) * 96 / 2540) >= 1 && std::lround((fb - ft) * 96 / 2540) >= 1;
    Point org{bl, bt}, ext{br - bl + 1, bb - bt + 1};
    if (frame) {
      org = {fl * px_per_mm_x_ / 100, ft * px_per_mm_y_ / 100};
      ext = {(fr - fl) * px_per_mm_x_ / 100, (fb - ft) * px_per_mm_y_ / 100};
    }
    k_ = std::clamp(16000 / std::max(width, height), 1, 682);
    frame_w_ = width * k_;
    frame_h_ = height * k_;
    // A window extent is a signed 16-bit number: an axis of 32768 units (a picture of 32768
    // pixels) is written at half a unit a pixel, the other axis as it is (the mapping is
    // anisotropic).
    w_ = frame_w_ > kMaxExtent ? (frame_w_ + 1) / 2 : frame_w_;
    h_ = frame_h_ > kMaxExtent ? (frame_h_ + 1) / 2 : frame_h_;
    left_ = -(w_ / 2);
    top_ = -(h_ / 2);
    device_to_out_ = {
        w_ / ext.x, 0, 0, h_ / ext.y, left_ - org.x * w_ / ext.x, top_ - org.y * h_ / ext.y};
  }

  // Logical units to output units under the current state.
  Affine total() const {
    Point scale{1, 1};
    double units_per_mm = 0;  // of a fixed mapping mode
    switch (dc_.map_mode) {
      case MM_LOMETRIC:
        units_per_mm = 10;
        break;
      case MM_HIMETRIC:
        units_per_mm = 100;
        break;
      case MM_LOENGLISH:
        units_per_mm = 100 / 25.4;
        break;
      case MM_HIENGLISH:
        units_per_mm = 1000 / 25.4;
        break;
      case MM_TWIPS:
        units_per_mm = 1440 / 25.4;
        break;
      case MM_ISOTROPIC:
      case MM_ANISOTROPIC:
        if (dc_.window_ext.x != 0 && dc_.window_ext.y != 0)
          scale = {dc_.viewport_ext.x / dc_.window_ext.x, dc_.viewport_ext.y / dc_.window_ext.y};
        if (dc_.map_mode == MM_ISOTROPIC) {
          const double m = std::min(std::abs(scale.x), std::abs(scale.y));
          scale = {std::copysign(m, scale.x), std::copysign(m, scale.y)};
        }
        break;
      default:
        break;
    }
    if (units_per_mm > 0) scale = {px_per_mm_x_ / units_per_mm, -px_per_mm_y_ / units_per_mm};
    const Affine page{scale.x,
                      0,
                      0,
                      scale.y,
                      dc_.viewport_org.x - dc_.window_org.x * scale.x,
                      dc_.viewport_org.y - dc_.window_org.y * scale.y};
    return dc_.world.then(page).then(device_to_out_);
  }

  void write_headers() {
    // The frame counts k_ units a pixel from -16384 at most to 16384 at most, whatever the
    // window's units.
    const std::int32_t left = -(frame_w_ / 2), top = -(frame_h_ / 2);
    const std::int32_t right = left + frame_w_, bottom = top + frame_h_;
    const std::array<std::uint16_t, 10> words{
        static_cast<std::uint16_t>(wmf::placeable::kKey & 0xFFFF),
        static_cast<std::uint16_t>(wmf::placeable::kKey >> 16),
        0,
        static_cast<std::uint16_t>(left),
        static_cast<std::uint16_t>(top),
        static_cast<std::uint16_t>(right),
        static_cast<std::uint16_t>(bottom),
        static_cast<std::uint16_t>(96 * k_),
        0,
        0};
    std::uint16_t sum = 0;
    for (const std::uint16_t w : words) {
      out_.u16(w);
      sum ^= w;
    }
    out_.u16(sum);
    out_.u16(wmf::header::MEMORYMETAFILE);
    out_.u16(wmf::header::kWords);
    out_.u16(wmf::header::METAVERSION300);
    out_.u32(0);  // size, set at the end
    out_.u16(0);  // objects, set at the end
    out_.u32(0);  // largest record, set at the end
    out_.u16(0);
    emit(wmf::META_SETMAPMODE, {MM_ANISOTROPIC});
    emit(wmf::META_SETWINDOWORG, {top_, left_});
    emit(wmf::META_SETWINDOWEXT, {h_, w_});
  }

  void finish_headers() {
    const std::size_t start = wmf::placeable::kBytes;
    out_.set_u32(start + wmf::header::kSizeWords,
                 static_cast<std::uint32_t>((out_.size() - start) / 2));
    out_.set_u16(start + wmf::header::kObjects, static_cast<std::uint32_t>(slots_.size()));
    out_.set_u32(start + wmf::header::kMaxRecordWords, max_record_words_);
  }

  // ---- WMF records ----

  void emit(std::uint16_t function, std::initializer_list<std::int32_t> words, Bytes tail = {}) {
    const std::size_t total = 3 + words.size() + (tail.size() + 1) / 2;
    max_record_words_ =
        std::max<std::uint32_t>(max_record_words_, static_cast<std::uint32_t>(total));
    out_.u32(static_cast<std::uint32_t>(total));
    out_.u16(function);
    for (const std::int32_t w : words) out_.u16(static_cast<std::uint32_t>(w) & 0xFFFF);
    out_.append(tail);
    out_.pad_to(2);
  }
  void emit_points(std::uint16_t function, const Figure& pts, std::size_t from, std::size_t n) {
    std::vector<std::uint8_t> tail;
    tail.reserve(2 + n * 4);
    auto put = [&](std::int32_t v) {
      tail.push_back(static_cast<std::uint8_t>(v));
      tail.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put(static_cast<std::int32_t>(n));
    for (std::size_t i = from; i < from + n; ++i) {
      put(to16(pts[i].x));
      put(to16(pts[i].y));
    }
    emit(function, {}, tail);
  }
  static std::int32_t lo(std::uint32_t v) { return static_cast<std::int32_t>(v & 0xFFFF); }
  static std::int32_t hi(std::uint32_t v) { return static_cast<std::int32_t>(v >> 16); }

  // ---- objects: WMF puts a new object in its lowest free slot ----

  struct WmfObject {
    std::vector<std::uint8_t> record;  // function and parameters
    std::uint64_t source = 0;          // the serial of the pattern brush it was made from
    int refs = 0;                      // selections, current and saved, that name it
    bool live = false;
  };

  int acquire(const std::vector<std::uint8_t>& record) {
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].live && slots_[i].record == record) return static_cast<int>(i);
    std::size_t live = 0;
    for (const auto& s : slots_) live += s.live;
    if (live >= kMaxLiveObjects)
      for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].live && slots_[i].refs == 0) {
          emit(wmf::META_DELETEOBJECT, {static_cast<std::int32_t>(i)});
          slots_[i] = WmfObject{};
        }
    std::size_t i = 0;
    while (i < slots_.size() && slots_[i].live) ++i;
    if (i == slots_.size()) slots_.emplace_back();
    const std::uint16_t function = static_cast<std::uint16_t>(record[0] | (record[1] << 8));
    emit(function, {}, Bytes(record).subspan(2));
    slots_[i].record = record;
    slots_[i].live = true;
    return static_cast<int>(i);
  }

  void select(Slot kind, const std::vector<std::uint8_t>& record) {
    select_slot(kind, acquire(record));
  }
  void select_slot(Slot kind, int slot) {
    int& current = dc_.selected[kind];
    if (current == slot) return;
    emit(wmf::META_SELECTOBJECT, {slot});
    if (current >= 0) --slots_[static_cast<std::size_t>(current)].refs;
    ++slots_[static_cast<std::size_t>(slot)].refs;
    current = slot;
  }

  static std::vector<std::uint8_t> words_record(std::uint16_t function,
                                                std::initializer_list<std::int32_t> words) {
    std::vector<std::uint8_t> r{static_cast<std::uint8_t>(function),
                                static_cast<std::uint8_t>(function >> 8)};
    for (const std::int32_t w : words) {
      r.push_back(static_cast<std::uint8_t>(w));
      r.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return r;
  }

  const Object* object(std::uint32_t handle, Object::Kind kind) const {
    if (handle & STOCK_OBJECT || handle >= objects_.size()) return nullptr;
    const Object& o = objects_[handle];
    return o.kind == kind ? &o : nullptr;
  }

  void use_pen(const Affine& t, bool null = false) {
    std::uint32_t style = PS_SOLID, colour = 0;
    double width = 0;
    const std::uint32_t stock = dc_.pen & ~STOCK_OBJECT;
    if (const Object* o = object(dc_.pen, Object::Kind::Pen)) {
      style = o->style & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK);
      colour = o->colour;
      width = o->cosmetic ? 0 : o->width * t.x_scale();
    } else if (dc_.pen & STOCK_OBJECT) {
      if (stock == NULL_PEN) style = PS_NULL;
      if (stock == WHITE_PEN) colour = 0xFFFFFF;
    }
    if (null) style = PS_NULL;
    select(kPenSlot,
           words_record(wmf::META_CREATEPENINDIRECT, {static_cast<std::int32_t>(style), to16(width),
                                                      0, lo(colour), hi(colour)}));
  }

  void use_brush(bool null = false) {
    std::uint32_t style = BS_SOLID, colour = 0xFFFFFF, hatch = 0;
    const Object* o = object(dc_.brush, Object::Kind::Brush);
    if (o && !null) {
      // A pattern brush already written is found by its serial, not by comparing its bitmap;
      // each one written is charged to the pattern budget.
      for (std::size_t i = 0; !o->pattern.empty() && i < slots_.size(); ++i)
        if (slots_[i].live && slots_[i].source == o->serial) {
          select_slot(kBrushSlot, static_cast<int>(i));
          return;
        }
      if (!o->pattern.empty() && pattern_budget_ >= o->pattern.size()) {
        std::vector<std::uint8_t> r = words_record(
            wmf::META_DIBCREATEPATTERNBRUSH,
            {static_cast<std::int32_t>(BS_DIBPATTERNPT), static_cast<std::int32_t>(o->usage)});
        r.insert(r.end(), o->pattern.begin(), o->pattern.end());
        pattern_budget_ -= o->pattern.size();
        const int slot = acquire(r);
        slots_[static_cast<std::size_t>(slot)].source = o->serial;
        select_slot(kBrushSlot, slot);
        return;
      }
      style = o->pattern.empty() ? o->style : BS_SOLID;
      colour = o->pattern.empty() ? o->colour : 0x808080;
      hatch = o->hatch;
    } else if (null) {
      style = BS_NULL;
    } else {
      static constexpr std::uint32_t kStock[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
      const std::uint32_t stock = dc_.brush & ~STOCK_OBJECT;
      if (stock < 5) colour = kStock[stock];
      if (stock == NULL_BRUSH) style = BS_NULL;
    }
    select(kBrushSlot, words_record(wmf::META_CREATEBRUSHINDIRECT,
                                    {static_cast<std::int32_t>(style), lo(colour), hi(colour),
                                     static_cast<std::int32_t>(hatch)}));
  }

  // The font at the current scale and angle; returns its character set.
  std::uint8_t use_font(const Affine& t) {
    const Object* o = object(dc_.font, Object::Kind::Font);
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
    std::vector<std::uint8_t> r =
        words_record(wmf::META_CREATEFONTINDIRECT,
                     {to16(o->font[0] * t.y_scale()), to16(o->font[1] * t.x_scale()), escapement,
                      orientation, o->font[4], f[0] | (f[1] << 8), f[2] | (f[3] << 8),
                      f[4] | (f[5] << 8), f[6] | (f[7] << 8)});
    std::vector<std::uint8_t> face = encode_text(o->face, f[3]);
    face.resize(std::min<std::size_t>(face.size(), wmf::kFaceNameBytes - 1));
    face.push_back(0);
    if (face.size() % 2) face.push_back(0);
    r.insert(r.end(), face.begin(), face.end());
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
        if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC) dc_.map_mode = mode;
        return true;
      }
      case emf::EMR_SETWINDOWEXTEX:
        if (dc_.map_mode >= MM_ISOTROPIC) dc_.window_ext = point(r);
        return true;
      case emf::EMR_SETWINDOWORGEX:
        dc_.window_org = point(r);
        return true;
      case emf::EMR_SETVIEWPORTEXTEX:
        if (dc_.map_mode >= MM_ISOTROPIC) dc_.viewport_ext = point(r);
        return true;
      case emf::EMR_SETVIEWPORTORGEX:
        dc_.viewport_org = point(r);
        return true;
      case emf::EMR_SCALEVIEWPORTEXTEX:
      case emf::EMR_SCALEWINDOWEXTEX: {
        const double xn = r.i32(), xd = r.i32(), yn = r.i32(), yd = r.i32();
        Point& ext = type == emf::EMR_SCALEWINDOWEXTEX ? dc_.window_ext : dc_.viewport_ext;
        if (xd != 0 && yd != 0 && xn != 0 && yn != 0 && dc_.map_mode >= MM_ISOTROPIC)
          ext = {ext.x * xn / xd, ext.y * yn / yd};
        return true;
      }
      case emf::EMR_SETWORLDTRANSFORM:
      case emf::EMR_MODIFYWORLDTRANSFORM:
        world(type, r);
        return true;
      case emf::EMR_SAVEDC:
        if (saved_.size() < kMaxSavedStates) {
          saved_.push_back(dc_);
          for (const int s : dc_.selected)
            if (s >= 0) ++slots_[static_cast<std::size_t>(s)].refs;
          emit(wmf::META_SAVEDC, {});
        }
        return true;
      case emf::EMR_RESTOREDC:
        restore(r.i32());
        return true;
      case emf::EMR_SETARCDIRECTION:
        dc_.clockwise = r.u32() == AD_CLOCKWISE;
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
      dc_.world = Affine{};
    else if (mode == emf::MWT_LEFTMULTIPLY)
      dc_.world = x.then(dc_.world);
    else if (mode == emf::MWT_RIGHTMULTIPLY)
      dc_.world = dc_.world.then(x);
    else if (mode == emf::MWT_SET)
      dc_.world = x;
  }

  void restore(std::int32_t relative) {
    // EMF counts back from the current state (-1 is the last save); WMF does the same.
    if (relative >= 0 ||
        static_cast<std::size_t>(-static_cast<std::int64_t>(relative)) > saved_.size())
      return;
    for (std::int32_t i = 0; i < -relative; ++i) {
      for (const int s : dc_.selected)
        if (s >= 0) --slots_[static_cast<std::size_t>(s)].refs;
      dc_ = saved_.back();
      saved_.pop_back();
    }
    emit(wmf::META_RESTOREDC, {relative});
  }

  // Clipping: rectangles map onto the WMF records (their box when the transform rotates);
  // regions become a WMF region selected as the clip.
  bool clipping(std::uint32_t type, ByteReader& r) {
    switch (type) {
      case emf::EMR_INTERSECTCLIPRECT:
      case emf::EMR_EXCLUDECLIPRECT: {
        const auto box = box_of(rect_points(r, total()));
        emit(type == emf::EMR_INTERSECTCLIPRECT ? wmf::META_INTERSECTCLIPRECT
                                                : wmf::META_EXCLUDECLIPRECT,
             {box[3], box[2], box[1], box[0]});
        return true;
      }
      case emf::EMR_OFFSETCLIPRGN: {
        const Affine t = total();
        const Point p = point(r);
        emit(wmf::META_OFFSETCLIPRGN, {to16(p.x * t.b + p.y * t.d), to16(p.x * t.a + p.y * t.c)});
        return true;
      }
      case emf::EMR_EXTSELECTCLIPRGN: {
        const std::uint32_t bytes = r.u32();
        const std::uint32_t mode = r.u32();
        std::vector<std::array<std::int32_t, 4>> rects;
        if (bytes != 0) rects = region(r, device_to_out_);
        select_clip(mode, rects);
        return true;
      }
      default:
        return false;
    }
  }

  // A region's rectangles (RGNDATA at the reader's position), mapped and boxed.
  std::vector<std::array<std::int32_t, 4>> region(ByteReader& r, const Affine& t) {
    r.skip(8);
    const std::uint32_t count = r.u32();
    r.skip(20);
    if (count > r.remaining() / 16) fail(r.error(), "region rectangles past the record");
    std::vector<std::array<std::int32_t, 4>> rects;
    for (std::uint32_t i = 0; i < count; ++i) rects.push_back(box_of(rect_points(r, t)));
    return rects;
  }

  void select_clip(std::uint32_t mode, const std::vector<std::array<std::int32_t, 4>>& rects) {
    if (mode == RGN_COPY) {
      // A new clip: the region, or the whole picture when there is none.
      write_region(rects.empty() ? std::vector<std::array<std::int32_t, 4>>{{left_, top_,
                                                                             left_ + w_, top_ + h_}}
                                 : rects);
    } else if (mode == RGN_AND && !rects.empty()) {
      std::array<std::int32_t, 4> box = rects[0];
      for (const auto& q : rects)
        box = {std::min(box[0], q[0]), std::min(box[1], q[1]), std::max(box[2], q[2]),
               std::max(box[3], q[3])};
      emit(wmf::META_INTERSECTCLIPRECT, {box[3], box[2], box[1], box[0]});
    } else if (mode == RGN_DIFF) {
      for (const auto& q : rects) emit(wmf::META_EXCLUDECLIPRECT, {q[3], q[2], q[1], q[0]});
    }
    // RGN_OR and RGN_XOR widen the clip, which WMF's clip records cannot do: left as it is.
  }

  // META_CREATEREGION with one scan per rectangle, selected as the clip and deleted.
  void write_region(const std::vector<std::array<std::int32_t, 4>>& rects) {
    std::array<std::int32_t, 4> box = rects[0];
    for (const auto& q : rects)
      box = {std::min(box[0], q[0]), std::min(box[1], q[1]), std::max(box[2], q[2]),
             std::max(box[3], q[3])};
    // Next in chain, object type 6, object count (2 words), size in bytes, scans, the largest
    // scan in words, the bounding box; then the scans.
    std::vector<std::int32_t> w{
        0, 6, 0, 0, 0, static_cast<std::int32_t>(rects.size()), 6, box[0], box[1], box[2], box[3]};
    for (const auto& q : rects) w.insert(w.end(), {2, q[1], q[3], q[0], q[2], 2});
    w[4] = static_cast<std::int32_t>(w.size() * 2);
    std::vector<std::uint8_t> rec = words_record(wmf::META_CREATEREGION, {});
    for (const std::int32_t v : w) {
      rec.push_back(static_cast<std::uint8_t>(v));
      rec.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    const int slot = acquire(rec);
    emit(wmf::META_SELECTCLIPREGION, {slot});
    if (slots_[static_cast<std::size_t>(slot)].refs == 0) {
      emit(wmf::META_DELETEOBJECT, {slot});
      slots_[static_cast<std::size_t>(slot)] = WmfObject{};
    }
  }

  bool objects(std::uint32_t type, ByteReader& r) {
    r.seek(8);
    switch (type) {
      case emf::EMR_SELECTOBJECT: {
        const std::uint32_t h = r.u32();
        if (h & STOCK_OBJECT) {
          const std::uint32_t s = h & ~STOCK_OBJECT;
          if (s <= NULL_BRUSH || s == DC_BRUSH) dc_.brush = h;
          if ((s >= WHITE_PEN && s <= NULL_PEN) || s == DC_PEN) dc_.pen = h;
          if ((s >= OEM_FIXED_FONT && s <= DEVICE_DEFAULT_FONT) || s == SYSTEM_FIXED_FONT ||
              s == DEFAULT_GUI_FONT)
            dc_.font = h;
        } else if (h < objects_.size()) {
          const Object::Kind k = objects_[h].kind;
          if (k == Object::Kind::Pen) dc_.pen = h;
          if (k == Object::Kind::Brush) dc_.brush = h;
          if (k == Object::Kind::Font) dc_.font = h;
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
        o.pattern = dib(r, 16);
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

  // A packed DIB from the (offset, size) pairs of the header and bits at byte pos of the record.
  std::vector<std::uint8_t> dib(ByteReader& r, std::size_t pos) {
    r.seek(pos);
    const std::uint32_t off_bmi = r.u32(), cb_bmi = r.u32(), off_bits = r.u32(), cb_bits = r.u32();
    if (cb_bmi < 12) return {};
    const Bytes head = r.at(off_bmi, cb_bmi), bits = r.at(off_bits, cb_bits);
    std::vector<std::uint8_t> out(head.begin(), head.end());
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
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
    if (dc_.clockwise) {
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
        const Point p = total()(point(r));
        if (type == emf::EMR_MOVETOEX) {
          if (path_)
            path_->push_back({p});
          else
            emit(wmf::META_MOVETO, {to16(p.y), to16(p.x)});
        } else {
          line_to({p});
        }
        dc_.position = p;
        return true;
      }
      case emf::EMR_SETPIXELV: {
        r.seek(8);
        const Point p = total()(point(r));
        const std::uint32_t c = r.u32() & 0xFFFFFF;
        emit(wmf::META_SETPIXEL, {lo(c), hi(c), to16(p.y), to16(p.x)});
        return true;
      }
      case emf::EMR_EXTFLOODFILL: {
        r.seek(8);
        const Point p = total()(point(r));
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
      if (path_->empty()) path_->push_back({dc_.position});
      path_->back().insert(path_->back().end(), pts.begin(), pts.end());
    } else if (pts.size() == 1) {
      use_pen(total());
      emit(wmf::META_LINETO, {to16(pts[0].y), to16(pts[0].x)});
    } else {
      Figure f{dc_.position};
      f.insert(f.end(), pts.begin(), pts.end());
      stroke(f);
      emit(wmf::META_MOVETO, {to16(pts.back().y), to16(pts.back().x)});
    }
    dc_.position = pts.back();
  }

  void stroke(const Figure& f) {
    if (f.size() < 2) return;
    use_pen(total());
    for (std::size_t at = 0; at + 1 < f.size(); at += kMaxPolyPoints - 1)
      emit_points(wmf::META_POLYLINE, f, at, std::min(kMaxPolyPoints, f.size() - at));
  }

  void fill(const Figure& f) {
    if (f.size() < 2) return;
    use_pen(total());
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
    r.seek(24);
    const std::size_t count = r.u32();
    if (count > r.remaining() / (small ? 4 : 8)) fail(r.error(), "points past the record");
    const bool curve = base == emf::EMR_POLYBEZIER || base == emf::EMR_POLYBEZIERTO;
    const bool to = base == emf::EMR_POLYLINETO || base == emf::EMR_POLYBEZIERTO;
    Figure f = read_points(r, count, small, total(), curve,
                           to ? std::optional<Point>(dc_.position) : std::nullopt);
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
    r.seek(24);
    const std::size_t polys = r.u32();
    r.skip(4);
    if (polys > r.remaining() / 4) fail(r.error(), "polygon counts past the record");
    std::vector<std::size_t> counts;
    for (std::size_t i = 0; i < polys; ++i) counts.push_back(r.u32());
    const Affine t = total();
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
    std::vector<std::uint8_t> tail;
    auto put = [&](std::int32_t v) {
      tail.push_back(static_cast<std::uint8_t>(v));
      tail.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    std::size_t polys = 0, points = 0;
    for (const Figure& f : figures)
      if (f.size() >= 2 && points + f.size() <= kMaxPolyPoints) ++polys, points += f.size();
    if (polys == 0) return;
    put(static_cast<std::int32_t>(polys));
    points = 0;
    for (const Figure& f : figures)
      if (f.size() >= 2 && points + f.size() <= kMaxPolyPoints) {
        put(static_cast<std::int32_t>(f.size()));
        points += f.size();
      }
    points = 0;
    for (const Figure& f : figures)
      if (f.size() >= 2 && points + f.size() <= kMaxPolyPoints) {
        points += f.size();
        for (const Point& p : f) put(to16(p.x)), put(to16(p.y));
      }
    use_pen(total(), null_pen);
    use_brush();
    emit(wmf::META_POLYPOLYGON, {}, tail);
  }

  void poly_draw(std::uint32_t type, ByteReader& r) {
    const bool small = type == emf::EMR_POLYDRAW16;
    r.seek(24);
    const std::size_t count = r.u32();
    if (count > r.remaining() / (small ? 5 : 9)) fail(r.error(), "points past the record");
    const Figure pts = read_points(r, count, small, total(), false, std::nullopt);
    std::vector<std::uint8_t> kinds(count);
    for (auto& k : kinds) k = r.u8();
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t k = kinds[i] & ~emf::PT_CLOSEFIGURE;
      if (k == emf::PT_MOVETO) {
        if (path_)
          path_->push_back({pts[i]});
        else
          emit(wmf::META_MOVETO, {to16(pts[i].y), to16(pts[i].x)});
        dc_.position = pts[i];
      } else if (k == emf::PT_BEZIERTO && i + 2 < count) {
        line_to(bezier(dc_.position, pts[i], pts[i + 1], pts[i + 2]));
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
    const Affine t = total();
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
      if (t.mirrors() != dc_.clockwise) std::swap(ms, me);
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
    r.seek(type == emf::EMR_FILLRGN ? 32 : 28);
    const auto rects = region(r, total());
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
    const std::uint32_t brush = dc_.brush;
    if (type == emf::EMR_FILLRGN) {
      r.seek(28);
      dc_.brush = r.u32();
    }
    fill_figures(figures, true);
    dc_.brush = brush;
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
    const Affine t = total();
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
    use_pen(total(), true);
    select(kBrushSlot,
           words_record(wmf::META_CREATEBRUSHINDIRECT,
                        {static_cast<std::int32_t>(BS_SOLID), lo(colour), hi(colour), 0}));
    emit_points(wmf::META_POLYGON, f, 0, f.size());
  }

  // ---- text ----

  bool text(std::uint32_t type, ByteReader& r) {
    if (type == emf::EMR_EXTTEXTOUTW || type == emf::EMR_EXTTEXTOUTA) {
      r.seek(36);
      const Point ref = point(r);
      const std::size_t chars = r.u32();
      const std::uint32_t off_string = r.u32(), options = r.u32();
      const Figure box = rect_points(r, total());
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
      if (!(options & ETO_NO_RECT)) box = rect_points(r, total());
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
    const Affine t = total();
    const Point p = t(ref);
    const std::uint8_t charset = use_font(t);
    const std::vector<std::uint8_t> bytes = encode_text(s, charset);
    const std::size_t n = std::min<std::size_t>(bytes.size(), 0x7FFF);
    options &= ETO_OPAQUE | ETO_CLIPPED;
    std::vector<std::uint8_t> tail(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    if (n % 2) tail.push_back(0);
    // Spacing per byte: a character of two bytes puts its advance on the first.
    if (!dx.empty() && n == s.size()) {
      for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t v = to16(dx[i] * t.x_scale());
        tail.push_back(static_cast<std::uint8_t>(v));
        tail.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
    const auto b = box_of(box);
    if (options)
      emit(wmf::META_EXTTEXTOUT,
           {to16(p.y), to16(p.x), static_cast<std::int32_t>(n), static_cast<std::int32_t>(options),
            b[0], b[1], b[2], b[3]},
           tail);
    else
      emit(wmf::META_EXTTEXTOUT, {to16(p.y), to16(p.x), static_cast<std::int32_t>(n), 0}, tail);
  }

  // ---- bitmaps: META_STRETCHDIB and META_DIBSTRETCHBLT ----

  bool bitmaps(std::uint32_t type, ByteReader& r) {
    switch (type) {
      case emf::EMR_STRETCHDIBITS:
      case emf::EMR_SETDIBITSTODEVICE: {
        r.seek(24);
        const double x = r.i32(), y = r.i32();
        const std::int32_t xs = r.i32(), ys = r.i32(), ws = r.i32(), hs = r.i32();
        std::vector<std::uint8_t> d = dib(r, 48);
        r.seek(64);
        const std::uint32_t usage = r.u32();
        const std::uint32_t rop = type == emf::EMR_STRETCHDIBITS ? r.u32() : SRCCOPY;
        double wd = ws, hd = hs;
        if (type == emf::EMR_STRETCHDIBITS) wd = r.i32(), hd = r.i32();
        if (d.empty()) return true;
        const auto dst = dest(x, y, wd, hd);
        std::vector<std::int32_t> w{lo(rop), hi(rop), static_cast<std::int32_t>(usage & 0xFFFF),
                                    hs,      ws,      ys,
                                    xs,      dst[3],  dst[2],
                                    dst[1],  dst[0]};
        blit(wmf::META_STRETCHDIB, w, d);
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
    const Affine t = total();
    const Point a = t({x, y}), b = t({x + w, y + h});
    if (t.axis_aligned()) return {to16(a.x), to16(a.y), to16(b.x - a.x), to16(b.y - a.y)};
    const auto box = box_of({a, b, t({x + w, y}), t({x, y + h})});
    return {box[0], box[1], box[2] - box[0], box[3] - box[1]};
  }

  void blit(std::uint16_t function, const std::vector<std::int32_t>& words,
            const std::vector<std::uint8_t>& d) {
    std::vector<std::uint8_t> rec;
    for (const std::int32_t v : words) {
      rec.push_back(static_cast<std::uint8_t>(v));
      rec.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    rec.insert(rec.end(), d.begin(), d.end());
    emit(function, {}, rec);
  }

  void blt(std::uint32_t type, ByteReader& r) {
    r.seek(24);
    const double x = r.i32(), y = r.i32(), w = r.i32(), h = r.i32();
    std::uint32_t rop = r.u32();
    const std::uint32_t blend = rop;
    const std::int32_t xs = r.i32(), ys = r.i32();
    r.seek(80);
    const std::uint32_t usage = r.u32();
    std::vector<std::uint8_t> d = dib(r, 84);
    std::int32_t ws = static_cast<std::int32_t>(w), hs = static_cast<std::int32_t>(h);
    if (type != emf::EMR_BITBLT) {
      r.seek(100);
      ws = r.i32(), hs = r.i32();
    }
    if (rop == kKeepDestination && type != emf::EMR_ALPHABLEND && type != emf::EMR_TRANSPARENTBLT)
      return;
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
    (void)usage;
    blit(wmf::META_DIBSTRETCHBLT,
         {lo(rop), hi(rop), hs, ws, ys, xs, dst[3], dst[2], dst[1], dst[0]}, d);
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
  ByteWriter out_;
  std::size_t pattern_budget_;   // bytes of pattern brushes that may still be written
  std::size_t gradient_budget_;  // gradient bands that may still be written
  std::uint32_t handles_ = 1;
  std::vector<Object> objects_;
  double px_per_mm_x_ = 1, px_per_mm_y_ = 1;
  // k_ frame units a pixel; the window (w_, h_) from (left_, top_), in the units points are in.
  std::int32_t k_ = 1, frame_w_ = 1, frame_h_ = 1, w_ = 1, h_ = 1, left_ = 0, top_ = 0;
  Affine device_to_out_;
  Dc dc_;
  std::vector<Dc> saved_;
  std::vector<WmfObject> slots_;
  std::uint32_t max_record_words_ = 0;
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
