// The EMF reader: 32-bit records decoded into calls of the GDI player. Handlers are short
// functions in tables by kind (state, objects, shapes, paths and clipping, text, bitmaps); the
// playback loop looks each record's type up in one table made from them (a run of SETPIXELV goes
// to the player at once instead). A field past the end of its record reads as 0, and a count
// larger than its record holds is cut to what is there, so a short record draws less rather than
// reading outside the file. EMF+ comments are skipped: a file that carries GDI records beside
// them draws those, an EMF+-only file stays empty.
#include <QPolygonF>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "gdi_detail.h"
#include "gdi_player.h"
#include "graphics/byte_reader.h"
#include "graphics/emf.h"
#include "graphics/gdi/dib.h"
#include "graphics/gdi/frame.h"
#include "graphics/gdi/record.h"
#include "graphics/gdi/units.h"
#include "metafile_player.h"

namespace blocklab::render {
namespace {

using namespace graphics::emf;
using graphics::Bytes;
using graphics::gdi::packed_dib;
namespace poly = graphics::gdi::emf_layout::poly;
namespace poly_poly = graphics::gdi::emf_layout::poly_poly;
namespace blt_at = graphics::gdi::emf_layout::blt;
namespace dibits = graphics::gdi::emf_layout::dibits;
namespace pattern_brush = graphics::gdi::emf_layout::pattern_brush;
namespace region = graphics::gdi::emf_layout::region;
namespace emr_text = graphics::gdi::emf_layout::ext_text;

// The lenient reader of the model (a field past the end reads as 0), with Qt's shapes.
struct Rec : graphics::gdi::LenientRecord {
  // Wraps one record's bytes, header included, so every offset below counts from the record's
  // start and the type and size sit in the first eight bytes.
  explicit Rec(Bytes b) : LenientRecord(b) {}
  using LenientRecord::size;
  // Reads the 32 bits at the offset as an IEEE float; NaN or an infinity becomes 0, so one bad
  // field cannot carry a non-finite value into a transform or an arc angle.
  double f32(std::size_t at) const {
    const float f = std::bit_cast<float>(u32(at));
    return std::isfinite(f) ? f : 0;
  }
  // Two signed 32-bit fields, x then y, as POINTL; a missing field reads as 0.
  QPointF point(std::size_t at) const { return QPointF(i32(at), i32(at + 4)); }
  QSizeF size(std::size_t at) const { return QSizeF(i32(at), i32(at + 4)); }
  // A RECTL (left, top, right, bottom).
  QRectF rect(std::size_t at) const { return QRectF(point(at), point(at + 8)); }
  // The six XFORM floats in file order (eM11, eM12, eM21, eM22, eDx, eDy) map onto QTransform's
  // m11, m12, m21, m22, dx, dy, so a record's transform becomes Qt's row-vector matrix with no
  // transpose.
  QTransform xform(std::size_t at) const {
    return QTransform(f32(at), f32(at + 4), f32(at + 8), f32(at + 12), f32(at + 16), f32(at + 20));
  }
  // Reads up to count points from at, either 16-bit pairs sign-extended through int16_t or 32-bit
  // pairs, with count first cut by fit to what the record holds. For example, a 60-byte record
  // claiming 10 32-bit points from offset 28 yields the 4 whole points that fit.
  QPolygonF points(std::size_t count, std::size_t at, bool small) const {
    QPolygonF out;
    const std::size_t n = fit(count, at, small ? poly::kPoint16Bytes : poly::kPointBytes);
    out.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i)
      out << (small ? QPointF(static_cast<std::int16_t>(u16(at + i * 4)),
                              static_cast<std::int16_t>(u16(at + i * 4 + 2)))
                    : point(at + i * 8));
    return out;
  }
};

// The state every handler shares, which is only the player; all drawing state lives in GdiPlayer.
struct Ctx {
  GdiPlayer& p;
};

using Handler = void (*)(Ctx&, const Rec&);
// One table row, a record type and the function that handles it; make_table turns the rows into a
// lookup by type.
struct Entry {
  std::uint32_t type;
  Handler handler;
};

// ---- state ---------------------------------------------------------------------------------

constexpr Entry kState[] = {
    {EMR_SETMAPMODE, [](Ctx& c, const Rec& r) { c.p.set_map_mode(r.i32(8)); }},
    {EMR_SETWINDOWEXTEX, [](Ctx& c, const Rec& r) { c.p.set_window_ext(r.size(8)); }},
    {EMR_SETWINDOWORGEX, [](Ctx& c, const Rec& r) { c.p.set_window_org(r.point(8)); }},
    {EMR_SETVIEWPORTEXTEX, [](Ctx& c, const Rec& r) { c.p.set_viewport_ext(r.size(8)); }},
    {EMR_SETVIEWPORTORGEX, [](Ctx& c, const Rec& r) { c.p.set_viewport_org(r.point(8)); }},
    {EMR_SCALEVIEWPORTEXTEX,
     [](Ctx& c, const Rec& r) {
       // The numerator and denominator pairs are passed in record order, x first and then y, for
       // the player to scale the current extent.
       c.p.scale_viewport_ext(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
     }},
    {EMR_SCALEWINDOWEXTEX,
     [](Ctx& c, const Rec& r) { c.p.scale_window_ext(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); }},
    {EMR_SETWORLDTRANSFORM, [](Ctx& c, const Rec& r) { c.p.set_world_transform(r.xform(8)); }},
    {EMR_MODIFYWORLDTRANSFORM,
     [](Ctx& c, const Rec& r) { c.p.modify_world_transform(r.xform(8), r.i32(32)); }},
    {EMR_SAVEDC, [](Ctx& c, const Rec&) { c.p.save_dc(); }},
    {EMR_RESTOREDC, [](Ctx& c, const Rec& r) { c.p.restore_dc(r.i32(8)); }},
    {EMR_SETBKMODE, [](Ctx& c, const Rec& r) { c.p.set_bk_mode(r.i32(8)); }},
    {EMR_SETBKCOLOR, [](Ctx& c, const Rec& r) { c.p.set_bk_colour(r.u32(8)); }},
    {EMR_SETTEXTCOLOR, [](Ctx& c, const Rec& r) { c.p.set_text_colour(r.u32(8)); }},
    {EMR_SETTEXTALIGN, [](Ctx& c, const Rec& r) { c.p.set_text_align(r.i32(8)); }},
    {EMR_SETPOLYFILLMODE, [](Ctx& c, const Rec& r) { c.p.set_poly_fill_mode(r.i32(8)); }},
    {EMR_SETROP2, [](Ctx& c, const Rec& r) { c.p.set_rop2(r.i32(8)); }},
    {EMR_SETSTRETCHBLTMODE, [](Ctx& c, const Rec& r) { c.p.set_stretch_mode(r.i32(8)); }},
    {EMR_SETARCDIRECTION, [](Ctx& c, const Rec& r) { c.p.set_arc_direction(r.i32(8)); }},
    {EMR_SETMITERLIMIT, [](Ctx& c, const Rec& r) { c.p.set_miter_limit(r.u32(8)); }},
    {EMR_MOVETOEX, [](Ctx& c, const Rec& r) { c.p.move_to(r.point(8)); }},
};

// ---- objects -------------------------------------------------------------------------------

GdiObject pen_object(int style, double width, std::uint32_t colorref, const GdiPlayer& p) {
  // Builds a pen object whose COLORREF is resolved through the player's colour, so the current
  // palette state applies at creation time.
  GdiObject o;
  o.kind = GdiObject::Kind::Pen;
  o.pen.style = style;
  o.pen.width = width;
  o.pen.colour = p.colour(colorref);
  return o;
}

// The ELP style is at 28, the width at 32, the brush style at 36, the colour at 40 and the dash
// count at 48. A cosmetic pen gets width 0 whatever the record says, and a BS_NULL brush style
// turns the pen into PS_NULL so nothing is stroked.
void ext_create_pen(Ctx& c, const Rec& r) {
  const std::uint32_t style = r.u32(28);
  const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  GdiObject o =
      pen_object(r.u32(36) == BS_NULL ? static_cast<int>(PS_NULL) : static_cast<int>(style),
                 geometric ? r.u32(32) : 0, r.u32(40), c.p);
  // Dash entries are 4 bytes each from 52; the count is cut to what the record holds, and the loop
  // below also stops at 64 entries.
  const std::size_t n = r.fit(r.u32(48), 52, 4);
  for (std::size_t i = 0; i < n && i < 64; ++i) o.pen.dashes.push_back(r.u32(52 + i * 4));
  c.p.create_object(r.u32(8), std::move(o));
}

// The handle at 8 and the LOGBRUSH style, colour and hatch at 12, 16 and 20; the object is stored
// under the handle for a later SELECTOBJECT.
void create_brush(Ctx& c, const Rec& r) {
  GdiObject o;
  o.kind = GdiObject::Kind::Brush;
  o.brush.style = static_cast<int>(r.u32(12));
  o.brush.colour = c.p.colour(r.u32(16));
  o.brush.hatch = static_cast<int>(r.u32(20));
  c.p.create_object(r.u32(8), std::move(o));
}

// Serves both DIB pattern brushes and mono brushes. The brush flag makes dib apply its smaller
// brush pixel limit; when decoding fails or is refused, the brush is still created without a
// pattern, so selecting its handle later finds an object.
void create_pattern_brush(Ctx& c, const Rec& r) {
  GdiObject o;
  o.kind = GdiObject::Kind::Brush;
  o.brush.style = BS_DIBPATTERNPT;
  if (auto img = c.p.dib(packed_dib(r, pattern_brush::kHeader, pattern_brush::kBits), true))
    o.brush.pattern = *img;
  c.p.create_object(r.u32(8), std::move(o));
}

// The LOGFONTW fields start at 12. The face name is read as UTF-16 units from 40 until a NUL or
// LF_FACESIZE units, and a short record ends the name early because missing units read as 0.
void create_font(Ctx& c, const Rec& r) {
  GdiObject o;
  o.kind = GdiObject::Kind::Font;
  o.font.height = r.i32(12);
  o.font.escapement = r.i32(20);
  o.font.weight = r.i32(28);
  o.font.italic = r.u8(32) != 0;
  o.font.underline = r.u8(33) != 0;
  o.font.strike = r.u8(34) != 0;
  o.font.charset = r.u8(35);
  for (std::size_t i = 0; i < LF_FACESIZE && r.u16(40 + i * 2) != 0; ++i)
    o.font.face += QChar(r.u16(40 + i * 2));
  c.p.create_object(r.u32(8), std::move(o));
}

// The entry count is the 16-bit field at 14, with 4-byte entries from 16. Only the first three
// bytes of each entry become the colour, and the count is cut to the entries present.
void create_palette(Ctx& c, const Rec& r) {
  GdiObject o;
  o.kind = GdiObject::Kind::Palette;
  const std::size_t n = r.fit(r.u16(14), 16, 4);
  for (std::size_t i = 0; i < n; ++i)
    o.palette.emplace_back(r.u8(16 + i * 4), r.u8(17 + i * 4), r.u8(18 + i * 4));
  c.p.create_object(r.u32(8), std::move(o));
}

// Object records: creators store under the handle at offset 8, and select, delete and
// select-palette pass that handle on.
constexpr Entry kObjects[] = {
    {EMR_CREATEPEN,
     [](Ctx& c, const Rec& r) {
       // CREATEPEN takes the pen width from the x of its width point at 16 and skips the y; the
       // colour is at 24.
       c.p.create_object(r.u32(8),
                         pen_object(static_cast<int>(r.u32(12)), r.i32(16), r.u32(24), c.p));
     }},
    {EMR_EXTCREATEPEN, ext_create_pen},
    {EMR_CREATEBRUSHINDIRECT, create_brush},
    {EMR_CREATEDIBPATTERNBRUSHPT, create_pattern_brush},
    {EMR_CREATEMONOBRUSH, create_pattern_brush},
    {EMR_EXTCREATEFONTINDIRECTW, create_font},
    {EMR_CREATEPALETTE, create_palette},
    {EMR_SELECTOBJECT, [](Ctx& c, const Rec& r) { c.p.select_object(r.u32(8)); }},
    {EMR_DELETEOBJECT, [](Ctx& c, const Rec& r) { c.p.delete_object(r.u32(8)); }},
    {EMR_SELECTPALETTE, [](Ctx& c, const Rec& r) { c.p.select_palette(r.u32(8)); }},
};

// ---- shapes --------------------------------------------------------------------------------

template <void (GdiPlayer::*Draw)(const QPolygonF&), bool Small>
void poly_shape(Ctx& c, const Rec& r) {
  (c.p.*Draw)(r.points(r.u32(poly::kCount), poly::kPoints, Small));
}

// nPolys counts, then all the points: polygons or polylines.
template <bool Polygons, bool Small>
void poly_poly_shape(Ctx& c, const Rec& r) {
  // The per-polygon point counts start at kCounts, 4 bytes each, and their number is cut to the
  // counts that fit in the record.
  const std::size_t polys = r.fit(r.u32(poly_poly::kPolys), poly_poly::kCounts, 4);
  std::vector<QPolygonF> shapes;
  // All the points follow the whole count array, one polygon after another.
  std::size_t at = poly_poly::kCounts + polys * 4;
  // Stops once the points reach the record's end, so polygons whose points are missing are dropped
  // rather than passed on empty.
  for (std::size_t i = 0; i < polys && at < r.size(); ++i) {
    shapes.push_back(r.points(r.u32(poly_poly::kCounts + i * 4), at, Small));
    // Advances by the points actually read. For example, counts 3 and 4 with 8-byte points put the
    // second polygon 24 bytes after the first.
    at += static_cast<std::size_t>(shapes.back().size()) *
          (Small ? poly::kPoint16Bytes : poly::kPointBytes);
  }
  // Polygons is a template constant, so each instantiation calls only one of the two.
  if (Polygons)
    c.p.poly_polygon(shapes);
  else
    c.p.poly_polyline(shapes);
}

template <bool Small>
void poly_draw(Ctx& c, const Rec& r) {
  // POLYDRAW holds the points first and then one type byte per point.
  const QPolygonF points = r.points(r.u32(poly::kCount), poly::kPoints, Small);
  const std::size_t types_at =
      poly::kPoints +
      static_cast<std::size_t>(points.size()) * (Small ? poly::kPoint16Bytes : poly::kPointBytes);
  // The type bytes are taken for exactly as many points as were read, so a truncated point list
  // also shortens the types.
  c.p.poly_draw(points, r.span(types_at, static_cast<std::size_t>(points.size())));
}

template <ArcKind Kind>
void arc(Ctx& c, const Rec& r) {
  // The bounding box is at 8, the start radial point at 24 and the end radial point at 32; Kind
  // selects between arc, arc-to, chord and pie.
  c.p.arc(Kind, r.rect(8), r.point(24), r.point(32));
}

// Each 16-bit record shares its 32-bit handler through the Small template flag, which only changes
// the size of each point.
constexpr Entry kShapes[] = {
    {EMR_LINETO, [](Ctx& c, const Rec& r) { c.p.line_to(r.point(8)); }},
    {EMR_POLYLINE, poly_shape<&GdiPlayer::polyline, false>},
    {EMR_POLYLINE16, poly_shape<&GdiPlayer::polyline, true>},
    {EMR_POLYLINETO, poly_shape<&GdiPlayer::polyline_to, false>},
    {EMR_POLYLINETO16, poly_shape<&GdiPlayer::polyline_to, true>},
    {EMR_POLYGON, poly_shape<&GdiPlayer::polygon, false>},
    {EMR_POLYGON16, poly_shape<&GdiPlayer::polygon, true>},
    {EMR_POLYBEZIER, poly_shape<&GdiPlayer::poly_bezier, false>},
    {EMR_POLYBEZIER16, poly_shape<&GdiPlayer::poly_bezier, true>},
    {EMR_POLYBEZIERTO, poly_shape<&GdiPlayer::poly_bezier_to, false>},
    {EMR_POLYBEZIERTO16, poly_shape<&GdiPlayer::poly_bezier_to, true>},
    {EMR_POLYPOLYGON, poly_poly_shape<true, false>},
    {EMR_POLYPOLYGON16, poly_poly_shape<true, true>},
    {EMR_POLYPOLYLINE, poly_poly_shape<false, false>},
    {EMR_POLYPOLYLINE16, poly_poly_shape<false, true>},
    {EMR_POLYDRAW, poly_draw<false>},
    {EMR_POLYDRAW16, poly_draw<true>},
    {EMR_RECTANGLE, [](Ctx& c, const Rec& r) { c.p.rectangle(r.rect(8)); }},
    {EMR_ROUNDRECT, [](Ctx& c, const Rec& r) { c.p.round_rect(r.rect(8), r.size(24)); }},
    {EMR_ELLIPSE, [](Ctx& c, const Rec& r) { c.p.ellipse(r.rect(8)); }},
    {EMR_ARC, arc<ArcKind::Arc>},
    {EMR_ARCTO, arc<ArcKind::ArcTo>},
    {EMR_CHORD, arc<ArcKind::Chord>},
    {EMR_PIE, arc<ArcKind::Pie>},
    {EMR_ANGLEARC,
     [](Ctx& c, const Rec& r) { c.p.angle_arc(r.point(8), r.u32(16), r.f32(20), r.f32(24)); }},
};

// ---- paths and clipping --------------------------------------------------------------------

// The rectangles of a RGNDATA at the given offset.
std::vector<QRectF> region_rects(const Rec& r, std::size_t at) {
  // RGNDATA has a count at kDataCount and then rectangles of kRectBytes from kDataRects, all
  // relative to at; the count is cut to the rectangles present.
  std::vector<QRectF> out;
  const std::size_t rects = at + region::kDataRects;
  const std::size_t n = r.fit(r.u32(at + region::kDataCount), rects, region::kRectBytes);
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(r.rect(rects + i * region::kRectBytes));
  return out;
}

// The region's rectangles, each cut to the far box first: QRegion's integer rectangles overflow
// their width beyond it.
QRegion logical_region(const Rec& r, std::size_t at) {
  // At most kMaxClipRects rectangles are used. Each is normalized so inverted edges still cover
  // area, then widened to integer pixels by toAlignedRect, and the parts are joined into one
  // region.
  std::vector<QRegion> parts;
  const auto rects = region_rects(r, at);
  for (std::size_t i = 0; i < rects.size() && i < static_cast<std::size_t>(kMaxClipRects); ++i) {
    const QRectF& f = rects[i];
    parts.emplace_back(QRectF(QPointF(detail::tame(f.left()), detail::tame(f.top())),
                              QPointF(detail::tame(f.right()), detail::tame(f.bottom())))
                           .normalized()
                           .toAlignedRect());
  }
  return detail::joined(std::move(parts));
}

// Path and clip records. Only SELECTCLIPPATH and the clip-rectangle and region records read
// fields; the rest are bare calls.
constexpr Entry kPaths[] = {
    {EMR_BEGINPATH, [](Ctx& c, const Rec&) { c.p.begin_path(); }},
    {EMR_ENDPATH, [](Ctx& c, const Rec&) { c.p.end_path(); }},
    {EMR_ABORTPATH, [](Ctx& c, const Rec&) { c.p.abort_path(); }},
    {EMR_CLOSEFIGURE, [](Ctx& c, const Rec&) { c.p.close_figure(); }},
    {EMR_FILLPATH, [](Ctx& c, const Rec&) { c.p.fill_path(); }},
    {EMR_STROKEPATH, [](Ctx& c, const Rec&) { c.p.stroke_path(); }},
    {EMR_STROKEANDFILLPATH, [](Ctx& c, const Rec&) { c.p.stroke_and_fill_path(); }},
    {EMR_FLATTENPATH, [](Ctx& c, const Rec&) { c.p.flatten_path(); }},
    {EMR_WIDENPATH, [](Ctx& c, const Rec&) { c.p.widen_path(); }},
    {EMR_SELECTCLIPPATH, [](Ctx& c, const Rec& r) { c.p.select_clip_path(r.i32(8)); }},
    {EMR_INTERSECTCLIPRECT, [](Ctx& c, const Rec& r) { c.p.intersect_clip_rect(r.rect(8)); }},
    {EMR_EXCLUDECLIPRECT, [](Ctx& c, const Rec& r) { c.p.exclude_clip_rect(r.rect(8)); }},
    {EMR_OFFSETCLIPRGN, [](Ctx& c, const Rec& r) { c.p.offset_clip(r.point(8)); }},
    {EMR_SETMETARGN, [](Ctx& c, const Rec&) { c.p.set_meta_region(); }},
    {EMR_EXTSELECTCLIPRGN,
     [](Ctx& c, const Rec& r) {
       // A zero region byte count passes an empty rectangle list instead of reading a region
       // header from whatever follows, with the mode always passed alongside.
       c.p.select_clip_region(r.u32(region::kClipBytes) == 0 ? std::vector<QRectF>{}
                                                             : region_rects(r, region::kClipData),
                              r.i32(region::kClipMode));
     }},
    {EMR_FILLRGN,
     [](Ctx& c, const Rec& r) {
       // FILLRGN and FRAMERGN name their brush by object handle, while PAINTRGN uses the brush
       // currently selected.
       c.p.fill_region(logical_region(r, region::kFillData),
                       c.p.brush_of_object(r.u32(region::kBrush)));
     }},
    {EMR_PAINTRGN,
     [](Ctx& c, const Rec& r) {
       c.p.fill_region(logical_region(r, region::kPaintData), c.p.current_brush());
     }},
    {EMR_FRAMERGN,
     [](Ctx& c, const Rec& r) {
       // FRAMERGN also carries the frame's width and height at kFrameSize for the player to stroke
       // the region's edges.
       c.p.frame_region(logical_region(r, region::kFrameData),
                        c.p.brush_of_object(r.u32(region::kBrush)), r.size(region::kFrameSize));
     }},
    {EMR_INVERTRGN,
     [](Ctx& c, const Rec& r) { c.p.invert_region(logical_region(r, region::kPaintData)); }},
};

// ---- text ----------------------------------------------------------------------------------

// The EMRTEXT at 36 of EXTTEXTOUTW/A: reference, count, string offset, options, rectangle and
// spacing offset; wide selects UTF-16 characters over bytes in the font's code page.
void ext_text_out(Ctx& c, const Rec& r, bool wide) {
  // Builds one TextRun for the player: the reference point, options, optional box, decoded text
  // and optional per-character advances.
  TextRun run;
  run.reference = r.point(emr_text::kReference);
  // The character count is capped at the record's size, which keeps count * 2 and the spacing
  // arithmetic below small even for a huge stored count.
  const std::size_t count = std::min<std::size_t>(r.u32(emr_text::kChars), r.size());
  // The string offset counts from the record's start, like every other offset here.
  const std::size_t text_at = r.u32(emr_text::kStringOffset);
  run.options = static_cast<int>(r.u32(emr_text::kOptions));
  // The rectangle is used only when it clips or is filled; otherwise the box stays empty.
  if (run.options & (ETO_OPAQUE | ETO_CLIPPED)) run.box = r.rect(emr_text::kRect);
  const Bytes chars = r.span(text_at, wide ? count * 2 : count);
  if (wide && (run.options & ETO_GLYPH_INDEX)) {
    // Glyph indices of a font we do not have: in the usual TrueType order the printable ASCII
    // characters are glyphs 3 to 97, so those are shown as the characters; others as nothing.
    for (std::size_t i = 0; i + 1 < chars.size(); i += 2) {
      // Each glyph index is read little-endian. For example, glyph 36 becomes QChar(65), 'A', and
      // glyph 2 becomes a space.
      const int glyph = chars[i] | (chars[i + 1] << 8);
      run.text += glyph >= 3 && glyph <= 97 ? QChar(glyph + 29) : QChar(' ');
    }
    // The flag is cleared because run.text now holds characters rather than glyph indices.
    run.options &= ~static_cast<int>(ETO_GLYPH_INDEX);
  } else if (wide) {
    for (std::size_t i = 0; i + 1 < chars.size(); i += 2)
      run.text += QChar(static_cast<char16_t>(chars[i] | (chars[i + 1] << 8)));
  } else {
    // ANSI text is decoded with the selected font's charset, so the same bytes can give different
    // characters under different fonts.
    run.text = decode_8bit(QByteArray(reinterpret_cast<const char*>(chars.data()),
                                      static_cast<qsizetype>(chars.size())),
                           c.p.charset());
  }
  // With ETO_PDY the spacing array holds x and y pairs, so each character takes 8 bytes instead of
  // 4.
  const bool pdy = run.options & ETO_PDY;
  const std::size_t dx_at = r.u32(emr_text::kSpacingOffset);
  // Spacing is used only when the whole array fits. For example, 5 characters with PDY need
  // fit(10, dx_at, 4) to return 10. Spacing is also skipped for ANSI text in a multibyte charset,
  // where the counted bytes need not match the decoded characters.
  if (dx_at != 0 && r.fit(count * (pdy ? 2 : 1), dx_at, 4) == count * (pdy ? 2 : 1) &&
      (wide || !multibyte_charset(c.p.charset()))) {
    for (std::size_t i = 0; i < count; ++i) {
      // Advance i is read at dx_at + 4i, or at dx_at + 8i with PDY, where its rise follows it 4
      // bytes later.
      run.advances.push_back(r.i32(dx_at + i * (pdy ? 8 : 4)));
      if (pdy) run.rises.push_back(r.i32(dx_at + i * 8 + 4));
    }
  }
  c.p.text_out(run);
}

// SMALLTEXTOUT has the reference point at 8, the count at 16 and the options at 20. Its characters
// start at 36, or at 52 when a clip rectangle precedes them.
void small_text_out(Ctx& c, const Rec& r) {
  TextRun run;
  run.reference = r.point(8);
  const std::size_t count = std::min<std::size_t>(r.u32(16), r.size());
  run.options = static_cast<int>(r.u32(20));
  std::size_t at = 36;
  if (!(run.options & ETO_NO_RECT)) {
    run.box = r.rect(36);
    at += 16;
  }
  // ETO_SMALL_CHARS stores one byte per character, decoded through the charset; otherwise
  // characters are UTF-16.
  const bool small = run.options & ETO_SMALL_CHARS;
  const Bytes chars = r.span(at, small ? count : count * 2);
  if (small) {
    run.text = decode_8bit(QByteArray(reinterpret_cast<const char*>(chars.data()),
                                      static_cast<qsizetype>(chars.size())),
                           c.p.charset());
  } else {
    for (std::size_t i = 0; i + 1 < chars.size(); i += 2)
      run.text += QChar(static_cast<char16_t>(chars[i] | (chars[i + 1] << 8)));
  }
  c.p.text_out(run);
}

constexpr Entry kText[] = {
    {EMR_EXTTEXTOUTW, [](Ctx& c, const Rec& r) { ext_text_out(c, r, true); }},
    {EMR_EXTTEXTOUTA, [](Ctx& c, const Rec& r) { ext_text_out(c, r, false); }},
    {EMR_SMALLTEXTOUT, small_text_out},
};

// ---- bitmaps -------------------------------------------------------------------------------

// BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND and TRANSPARENTBLT share their first fields
// (emf_layout::blt); BITBLT and MASKBLT copy their source at the destination's size.
void blt(Ctx& c, const Rec& r, bool stretch, int alpha = -1, bool alpha_channel = false) {
  // The destination position and size, whose signs are kept so that blit can mirror on negative
  // extents.
  const QRectF dest(r.point(blt_at::kDest), r.size(blt_at::kDestSize));
  const std::uint32_t rop = r.u32(blt_at::kRop);
  // A zero in the field after the source header's offset means the record has no source bitmap, so
  // only the pattern half of the operation is applied.
  if (r.u32(blt_at::kHeader + 4) == 0) {
    c.p.pattern_blit(dest, rop);
    return;
  }
  const auto image = c.p.dib(packed_dib(r, blt_at::kHeader, blt_at::kBits), false, alpha_channel);
  // A bitmap that is refused by the pixel budget or fails to decode draws nothing.
  if (!image) return;
  const QSizeF source_size = stretch ? r.size(blt_at::kSourceSize) : dest.size();
  // Source rows count from the top of the picture here, as GDI's device bitmaps do.
  const QRectF source(r.point(blt_at::kSource), source_size);
  // When an alpha is given, the rop field holds the blend function instead, so the blit uses plain
  // SRCCOPY with that alpha.
  c.p.blit(dest, *image, source, alpha >= 0 ? SRCCOPY : rop, alpha);
}

void alpha_blend(Ctx& c, const Rec& r) {
  // The blend function shares the rop field: its third byte is the constant alpha and its top byte
  // the alpha format. For example, 0x01FF0000 gives constant 255 with per_pixel true, if
  // AC_SRC_ALPHA is 1.
  const std::uint32_t blend = r.u32(blt_at::kRop);
  const int constant = static_cast<int>((blend >> 16) & 0xFF);
  const bool per_pixel = ((blend >> 24) & 0xFF) & AC_SRC_ALPHA;
  blt(c, r, true, constant, per_pixel);
}

// TRANSPARENTBLT's rop field holds the transparent colour. Every pixel matching it exactly becomes
// fully transparent, and all other pixels are copied as they are.
void transparent_blt(Ctx& c, const Rec& r) {
  const auto image = c.p.dib(packed_dib(r, blt_at::kHeader, blt_at::kBits), false);
  if (!image) return;
  // After conversion each pixel is opaque ARGB32, and QColor::rgb() also carries full alpha, so
  // the equality test compares only colour.
  QImage keyed = image->convertToFormat(QImage::Format_ARGB32);
  const QRgb key = c.p.colour(r.u32(blt_at::kRop)).rgb();
  for (int y = 0; y < keyed.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x)
      if (line[x] == key) line[x] = 0;
  }
  c.p.blit(QRectF(r.point(blt_at::kDest), r.size(blt_at::kDestSize)), keyed,
           QRectF(r.point(blt_at::kSource), r.size(blt_at::kSourceSize)), SRCCOPY);
}

// STRETCHDIBITS and SETDIBITSTODEVICE (emf_layout::dibits); SETDIBITSTODEVICE copies the source
// rectangle unscaled.
void stretch_dibits(Ctx& c, const Rec& r, bool stretch) {
  // STRETCHDIBITS scales its source to the destination size, while SETDIBITSTODEVICE draws it at
  // the source size.
  const auto image = c.p.dib(packed_dib(r, dibits::kHeader, dibits::kBits), false);
  if (!image) return;
  const QSizeF source_size = r.size(dibits::kSourceSize);
  const QRectF dest(r.point(dibits::kDest), stretch ? r.size(dibits::kDestSize) : source_size);
  // A DIB's source rectangle counts its rows from the bottom.
  const QRectF source(r.i32(dibits::kSource),
                      image->height() - r.i32(dibits::kSource + 4) - source_size.height(),
                      source_size.width(), source_size.height());
  // Only STRETCHDIBITS has a raster operation field; SETDIBITSTODEVICE always copies.
  c.p.blit(dest, *image, source, stretch ? r.u32(dibits::kRop) : SRCCOPY);
}

void gradient_fill(Ctx& c, const Rec& r) {
  // TRIVERTEX entries are 16 bytes from 36: x and y, then 16-bit red, green and blue at 8, 10 and
  // 12. The vertex count at 24 is cut to the entries present.
  const std::size_t vertices = r.fit(r.u32(24), 36, 16);
  const auto colour = [&](std::size_t v) {
    const std::size_t at = 36 + v * 16;
    // Keeps the high byte of each 16-bit channel, so 0xFF00 becomes 255.
    return QColor(r.u16(at + 8) >> 8, r.u16(at + 10) >> 8, r.u16(at + 12) >> 8);
  };
  const std::uint32_t mode = r.u32(32);
  // A triangle is three 32-bit vertex indices and a rectangle is two; the mesh count at 28 is cut
  // to whole meshes present.
  const std::size_t each = mode == GRADIENT_FILL_TRIANGLE ? 12 : 8;
  const std::size_t shapes_at = 36 + vertices * 16;
  const std::size_t shapes = r.fit(r.u32(28), shapes_at, each);
  // The loop checks the player's budget on each shape, since one record can hold very many shapes.
  for (std::size_t i = 0; i < shapes && !c.p.exhausted(); ++i) {
    std::uint32_t v[3] = {r.u32(shapes_at + i * each), r.u32(shapes_at + i * each + 4),
                          r.u32(shapes_at + i * each + 8)};
    // A shape that names a vertex outside the vertex list is skipped, and later shapes are still
    // drawn.
    if (v[0] >= vertices || v[1] >= vertices || (each == 12 && v[2] >= vertices)) continue;
    if (mode == GRADIENT_FILL_TRIANGLE) {
      QPolygonF t;
      int red = 0, green = 0, blue = 0;
      for (std::uint32_t k : v) {
        t << r.point(36 + k * 16);
        // A triangle is filled with the mean of its vertex colours. For example, pure red, green
        // and blue give (85, 85, 85).
        red += colour(k).red(), green += colour(k).green(), blue += colour(k).blue();
      }
      c.p.gradient_triangle(t, QColor(red / 3, green / 3, blue / 3));
    } else {
      // The two indices are opposite corners; GRADIENT_FILL_RECT_V runs the gradient vertically
      // and any other rectangle mode runs it horizontally.
      c.p.gradient_rect(QRectF(r.point(36 + v[0] * 16), r.point(36 + v[1] * 16)), colour(v[0]),
                        colour(v[1]), mode == GRADIENT_FILL_RECT_V);
    }
  }
}

// Bitmap records: BITBLT and MASKBLT copy without scaling, STRETCHBLT scales, and ALPHABLEND and
// TRANSPARENTBLT have their own handlers.
constexpr Entry kBitmaps[] = {
    {EMR_BITBLT, [](Ctx& c, const Rec& r) { blt(c, r, false); }},
    {EMR_STRETCHBLT, [](Ctx& c, const Rec& r) { blt(c, r, true); }},
    {EMR_MASKBLT, [](Ctx& c, const Rec& r) { blt(c, r, false); }},
    {EMR_ALPHABLEND, alpha_blend},
    {EMR_TRANSPARENTBLT, transparent_blt},
    {EMR_STRETCHDIBITS, [](Ctx& c, const Rec& r) { stretch_dibits(c, r, true); }},
    {EMR_SETDIBITSTODEVICE, [](Ctx& c, const Rec& r) { stretch_dibits(c, r, false); }},
    {EMR_GRADIENTFILL, gradient_fill},
};

// ---- playback ------------------------------------------------------------------------------

using Table = std::array<Handler, EMR_MAX + 1>;

// Types with no entry stay null, and playback skips those records. Every entry type must be at
// most EMR_MAX, and a type listed twice keeps the later group's handler.
Table make_table() {
  Table t{};
  for (const auto& group : {std::span<const Entry>(kState), std::span<const Entry>(kObjects),
                            std::span<const Entry>(kShapes), std::span<const Entry>(kPaths),
                            std::span<const Entry>(kText), std::span<const Entry>(kBitmaps)})
    for (const Entry& e : group) t[e.type] = e.handler;
  return t;
}

// The reference device's pixels onto the target: the rectangle of the frame rule
// (gdi/frame.h) fills it, the frame (0.01 mm) in those pixels or the bounds (inclusive pixels).
// The device's pixels per millimetre may differ between x and y (1280 x 800 pixels on
// 320 x 240 mm is a common header).
QTransform device_transform(const Rec& h, const QRectF& target, QSizeF& pixels_per_mm) {
  const QSizeF px = h.size(header::kDevice), mm = h.size(header::kMillimeters);
  // If any device or millimetre size is not positive, the default screen density is used for both
  // axes.
  pixels_per_mm =
      px.width() > 0 && px.height() > 0 && mm.width() > 0 && mm.height() > 0
          ? QSizeF(px.width() / mm.width(), px.height() / mm.height())
          : QSizeF(graphics::gdi::kScreenPixelsPerMm, graphics::gdi::kScreenPixelsPerMm);
  // Converts hundredths of a millimetre to reference pixels. For example, 1280 pixels on 320 mm
  // gives 4 per mm, so a frame coordinate of 1000 becomes 40.
  const auto device = [&](QPointF hundredths) {
    return QPointF(hundredths.x() * pixels_per_mm.width() / 100,
                   hundredths.y() * pixels_per_mm.height() / 100);
  };
  const auto rect32 = [&](std::size_t at) {
    return graphics::gdi::Rect32{h.i32(at), h.i32(at + 4), h.i32(at + 8), h.i32(at + 12)};
  };
  // Bounds are inclusive, so one pixel is added. For example, bounds 0,0 to 99,49 make a 100 x 50
  // rectangle.
  QRectF frame(h.point(header::kBounds), h.point(header::kBounds + 8) + QPointF(1, 1));
  if (graphics::gdi::emf_picture_box(rect32(header::kFrame), rect32(header::kBounds)).from_frame)
    frame = QRectF(device(h.point(header::kFrame)), device(h.point(header::kFrame + 8)));
  // A degenerate rectangle falls back to the target itself, which makes the transform the
  // identity.
  if (frame.width() <= 0 || frame.height() <= 0) frame = target;
  // The steps apply left to right. For example, a frame of (10,10) with size 100 x 50 on a 200 x
  // 100 target at the origin maps (10,10) to (0,0) and (110,60) to (200,100).
  return QTransform::fromTranslate(-frame.x(), -frame.y()) *
         QTransform::fromScale(target.width() / frame.width(), target.height() / frame.height()) *
         QTransform::fromTranslate(target.x(), target.y());
}

// A run of SETPIXELV records from at (some files hold thousands) goes to the player at once, up
// to kPixelRun of them; returns where the run ends.
constexpr std::size_t kPixelRun = 1024, kPixelRecordBytes = 20;
std::size_t pixel_run(GdiPlayer& p, Bytes file, std::size_t at, std::vector<Pixel>& run) {
  // The buffer is reused across runs to avoid a new allocation each time, and only its first n
  // entries are passed.
  run.resize(kPixelRun);
  std::size_t n = 0;
  while (n < kPixelRun && at + kRecordHeaderBytes <= file.size() &&
         graphics::le32(file, at) == EMR_SETPIXELV) {
    const std::uint32_t size = graphics::le32(file, at + 4);
    // A bad size ends the run without advancing, so the main loop then meets the same record and
    // stops there.
    if (size < kRecordHeaderBytes || size > file.size() - at) break;
    // The fast path copies the three fields directly, which reads them correctly only on a
    // little-endian host and only when the record has exactly the usual size.
    if (std::endian::native == std::endian::little && size == kPixelRecordBytes) [[likely]] {
      std::int32_t fields[3];  // x, y, COLORREF
      std::memcpy(fields, file.data() + at + 8, sizeof fields);
      run[n++] = {QPoint(fields[0], fields[1]), static_cast<std::uint32_t>(fields[2])};
      // The next record's place as a constant, not through the size just read: the loads of
      // one record need not wait for those of the one before.
      at += kPixelRecordBytes;
      continue;
    } else {
      // Other sizes go through the lenient reader, so a short record gives 0 for its missing
      // fields.
      const Rec r{file.subspan(at, size)};
      run[n++] = {QPoint(r.i32(8), r.i32(12)), r.u32(16)};
    }
    at += size;
  }
  // A run stopped at kPixelRun returns to the main loop, which starts a new run from the same
  // place.
  p.set_pixels(std::span(run).first(n));
  return at;
}

}  // namespace

void play_emf(const graphics::Metafile& metafile, QPainter& painter, const QRectF& target,
              const std::atomic<bool>* stop) {
  // The table is built once, on first use, and shared by every later call.
  static const Table table = make_table();
  const Bytes file = metafile.bytes();
  // A file too short for the base header draws nothing.
  if (file.size() < header::kBaseBytes) return;
  // The header record is bounded by its own size field, capped at the file size, so header fields
  // beyond that size read as 0.
  const Rec header{file.subspan(0, std::min<std::size_t>(graphics::le32(file, 4), file.size()))};
  QSizeF pixels_per_mm;
  const QTransform device = device_transform(header, target, pixels_per_mm);
  GdiPlayer player(painter, target, device, pixels_per_mm, std::nullopt,
                   header.u16(header::kHandles), file.size());
  // Passes the stop flag to the player, which can report itself exhausted and end the loop below.
  player.set_stop(stop);
  Ctx ctx{player};
  std::vector<Pixel> pixels;
  std::size_t at = 0;
  // Each pass needs at least a whole record header, and playback ends once the player is
  // exhausted.
  while (at + kRecordHeaderBytes <= file.size() && !player.exhausted()) {
    const std::uint32_t type = graphics::le32(file, at);
    const std::uint32_t size = graphics::le32(file, at + 4);
    // A record whose size is too small or runs past the file ends playback at that point, as
    // EMR_EOF does; whatever was already drawn stays.
    if (size < kRecordHeaderBytes || size > file.size() - at || type == EMR_EOF) break;
    if (type == EMR_SETPIXELV) {  // some files hold thousands of them
      at = pixel_run(player, file, at, pixels);
      continue;
    }
    // Unknown types and types with no handler, EMF+ comments among them, are stepped over by their
    // size.
    if (type <= EMR_MAX && table[type]) table[type](ctx, Rec{file.subspan(at, size)});
    at += size;
  }
}

}  // namespace blocklab::render
