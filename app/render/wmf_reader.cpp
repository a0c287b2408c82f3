// The WMF reader: 16-bit records decoded into calls of the GDI player. Parameters are words after
// the 6-byte record header, most in the reverse order of the call's arguments (y before x,
// bottom before top); a parameter past the record reads as 0. Handlers sit in tables by kind,
// and the playback loop finds a record's handler by the function's low byte, GDI's own index (a
// run of SETPIXEL goes to the player at once instead).
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <utility>

#include "gdi_detail.h"
#include "gdi_player.h"
#include "graphics/byte_reader.h"
#include "graphics/gdi/dib.h"
#include "graphics/gdi/record.h"
#include "graphics/gdi/region.h"
#include "graphics/wmf.h"
#include "metafile_player.h"

namespace blocklab::render {
namespace {

using namespace graphics::wmf;
using graphics::Bytes;

// The lenient parameters of the model (a word past the record reads as 0), with Qt's shapes.
struct Rec : graphics::gdi::LenientWmfParams {
  explicit Rec(Bytes b) : LenientWmfParams(b) {}
  // Reads y from word y_word and x from the word after it, the reverse order WMF stores them in;
  // words {20, 10} give QPointF(10, 20).
  QPointF point(std::size_t y_word) const { return QPointF(s(y_word + 1), s(y_word)); }
  // A rectangle given as bottom, right, top, left from word i.
  QRectF rect(std::size_t i) const {
    // Word i is the bottom, i+1 the right, i+2 the top and i+3 the left, so words 40, 30, 10, 5
    // give the corners (5, 10) and (30, 40).
    return QRectF(QPointF(s(i + 3), s(i + 2)), QPointF(s(i + 1), s(i)));
  }
  // Unlike point(), each pair here is x then y. The count is clamped to the whole pairs left after
  // first; a 6-word record with first 1 and count 3 gives (6 - 1) / 2 = 2 points.
  QPolygonF points(std::size_t first, std::size_t count) const {
    // As many as the record holds, at most count.
    const std::size_t n = std::min(count, first < words() ? (words() - first) / 2 : 0);
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) poly << QPointF(s(first + 2 * i), s(first + 2 * i + 1));
    return poly;
  }
};

using Handler = void (*)(GdiPlayer&, const Rec&);
// Holds the full function number next to its handler, because the table is indexed by the low byte
// only and the playback loop compares the whole number before calling.
struct Entry {
  std::uint16_t function;
  Handler handler;
};

// ---- state ---------------------------------------------------------------------------------

constexpr Entry kState[] = {
    {META_SAVEDC, [](GdiPlayer& p, const Rec&) { p.save_dc(); }},
    {META_RESTOREDC, [](GdiPlayer& p, const Rec& r) { p.restore_dc(r.s(0)); }},
    {META_SETBKCOLOR, [](GdiPlayer& p, const Rec& r) { p.set_bk_colour(r.u32(0)); }},
    {META_SETBKMODE, [](GdiPlayer& p, const Rec& r) { p.set_bk_mode(r.s(0)); }},
    {META_SETPOLYFILLMODE, [](GdiPlayer& p, const Rec& r) { p.set_poly_fill_mode(r.s(0)); }},
    {META_SETROP2, [](GdiPlayer& p, const Rec& r) { p.set_rop2(r.s(0)); }},
    {META_SETSTRETCHBLTMODE, [](GdiPlayer& p, const Rec& r) { p.set_stretch_mode(r.s(0)); }},
    {META_SETTEXTCOLOR, [](GdiPlayer& p, const Rec& r) { p.set_text_colour(r.u32(0)); }},
    {META_SETTEXTALIGN, [](GdiPlayer& p, const Rec& r) { p.set_text_align(r.u(0)); }},
    {META_SETTEXTCHAREXTRA, [](GdiPlayer& p, const Rec& r) { p.set_text_char_extra(r.s(0)); }},
    {META_SETMAPMODE, [](GdiPlayer& p, const Rec& r) { p.set_map_mode(r.s(0)); }},
    {META_SETWINDOWORG, [](GdiPlayer& p, const Rec& r) { p.set_window_org(r.point(0)); }},
    {META_SETWINDOWEXT,
     [](GdiPlayer& p, const Rec& r) { p.set_window_ext(QSizeF(r.s(1), r.s(0))); }},
    {META_OFFSETWINDOWORG, [](GdiPlayer& p, const Rec& r) { p.offset_window_org(r.point(0)); }},
    {META_SCALEWINDOWEXT,
     [](GdiPlayer& p, const Rec& r) { p.scale_window_ext(r.s(3), r.s(2), r.s(1), r.s(0)); }},
    {META_MOVETO, [](GdiPlayer& p, const Rec& r) { p.move_to(r.point(0)); }},
};

// ---- objects -------------------------------------------------------------------------------

GdiObject brush_object(int style, std::uint32_t colorref, int hatch, const GdiPlayer& p) {
  // Resolves the COLORREF through the player when the object is created; pattern brushes pass 0
  // for colour and hatch and set their pattern afterwards.
  GdiObject o;
  o.kind = GdiObject::Kind::Brush;
  o.brush.style = style;
  o.brush.colour = p.colour(colorref);
  o.brush.hatch = hatch;
  return o;
}

void create_pen(GdiPlayer& p, const Rec& r) {
  GdiObject o;
  o.kind = GdiObject::Kind::Pen;
  // Word 0 is the style, word 1 the width (the x of the width point; word 2, its y, is skipped),
  // and words 3-4 the colour.
  o.pen = {r.u(0), static_cast<double>(r.s(1)), p.colour(r.u32(3)), {}};
  // The slot the object takes is the index that later SELECTOBJECT and DELETEOBJECT records name.
  p.create_in_free_slot(std::move(o));
}

void create_font(GdiPlayer& p, const Rec& r) {
  GdiObject o;
  o.kind = GdiObject::Kind::Font;
  // Words 1 (width) and 3 (orientation) are not read. Word 5 packs italic in its low byte and
  // underline in its high byte, word 6 strike-out and the charset the same way, and the face name
  // starts at word 9.
  o.font.height = r.s(0);
  o.font.escapement = r.s(2);
  o.font.weight = r.s(4);
  o.font.italic = (r.u(5) & 0xFF) != 0;
  o.font.underline = (r.u(5) >> 8) != 0;
  o.font.strike = (r.u(6) & 0xFF) != 0;
  o.font.charset = r.u(6) >> 8;
  const Bytes face = r.from(9);
  std::size_t n = 0;
  while (n < face.size() && n < kFaceNameBytes && face[n] != 0) ++n;
  o.font.face =
      decode_8bit(QByteArray(reinterpret_cast<const char*>(face.data()), static_cast<qsizetype>(n)),
                  o.font.charset == SYMBOL_CHARSET ? ANSI_CHARSET : o.font.charset);
  p.create_in_free_slot(std::move(o));
}

void create_palette(GdiPlayer& p, const Rec& r) {
  GdiObject o;
  o.kind = GdiObject::Kind::Palette;
  // Word 1 is the entry count, capped at half the record's words; each entry takes two words, red
  // and green in the low and high bytes of the first and blue in the low byte of the second.
  const std::size_t n = std::min<std::size_t>(r.u(1), r.words() / 2);
  for (std::size_t i = 0; i < n; ++i)
    o.palette.emplace_back(r.u(2 + 2 * i) & 0xFF, r.u(2 + 2 * i) >> 8, r.u(3 + 2 * i) & 0xFF);
  p.create_in_free_slot(std::move(o));
}

// A region (graphics/gdi/region.h), its rectangles joined.
void create_region(GdiPlayer& p, const Rec& r) {
  GdiObject o;
  o.kind = GdiObject::Kind::Region;
  // At most kMaxClipRects rectangles are read. Their right and bottom edges are exclusive, so 1 is
  // taken off for QRect's inclusive corners: (0, 0, 10, 10) becomes a 10 by 10 QRect ending at (9,
  // 9).
  std::vector<QRegion> parts;
  for (const auto& [left, top, right, bottom] :
       graphics::gdi::wmf_region_rects(r.bytes(), static_cast<std::size_t>(kMaxClipRects)))
    parts.emplace_back(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
  o.region = detail::joined(std::move(parts));
  p.create_in_free_slot(std::move(o));
}

const QRegion* region_of(const GdiPlayer& p, std::uint32_t index) {
  // Gives null for an empty slot or an object of another kind, so the region records below draw
  // nothing for such an index.
  const GdiObject* o = p.object(index);
  return o && o->kind == GdiObject::Kind::Region ? &o->region : nullptr;
}

constexpr Entry kObjects[] = {
    {META_CREATEPENINDIRECT, create_pen},
    {META_CREATEBRUSHINDIRECT,
     [](GdiPlayer& p, const Rec& r) {
       // Word 0 is the style, words 1-2 the colour and word 3 the hatch.
       p.create_in_free_slot(brush_object(r.u(0), r.u32(1), r.u(3), p));
     }},
    {META_DIBCREATEPATTERNBRUSH,
     [](GdiPlayer& p, const Rec& r) {
       GdiObject o = brush_object(static_cast<int>(BS_DIBPATTERNPT), 0, 0, p);
       // The DIB starts at word 2, after the style and colour-usage words; if it does not decode,
       // the brush is kept without a pattern.
       if (auto img = p.dib(r.from(2), true)) o.brush.pattern = *img;
       p.create_in_free_slot(std::move(o));
     }},
    // A device-dependent pattern: its Bitmap16 in gray colours (graphics/gdi/dib.h), or a gray
    // brush when it is not one, as WMF-to-EMF writes it.
    {META_CREATEPATTERNBRUSH,
     [](GdiPlayer& p, const Rec& r) {
       GdiObject o = brush_object(static_cast<int>(BS_PATTERN), 0, 0, p);
       namespace bitmap16 = graphics::gdi::bitmap16;
       // The Bitmap16 starts at word 0 and is read with kPatternBits.
       if (auto img = p.dib(graphics::gdi::bitmap16_dib(r.from(0), bitmap16::kPatternBits), true))
         o.brush.pattern = *img;
       p.create_in_free_slot(std::move(o));
     }},
    {META_CREATEFONTINDIRECT, create_font},
    {META_CREATEPALETTE, create_palette},
    {META_CREATEREGION, create_region},
    {META_SELECTOBJECT, [](GdiPlayer& p, const Rec& r) { p.select_object(r.u(0)); }},
    {META_SELECTCLIPREGION, [](GdiPlayer& p, const Rec& r) { p.select_object(r.u(0)); }},
    {META_SELECTPALETTE, [](GdiPlayer& p, const Rec& r) { p.select_palette(r.u(0)); }},
    {META_DELETEOBJECT, [](GdiPlayer& p, const Rec& r) { p.delete_object(r.u(0)); }},
};

// ---- shapes and regions --------------------------------------------------------------------

void poly_polygon(GdiPlayer& p, const Rec& r) {
  // Word 0 counts the polygons, the next words hold each polygon's point count, and all the points
  // follow. With counts 3 and 4, the first polygon's points sit at words 3-8 and the second's from
  // word 9.
  const std::size_t polys = static_cast<std::size_t>(r.u(0));
  std::size_t next = 1 + polys;
  std::vector<QPolygonF> shapes;
  // Stops early once the points would start past the record; points() clamps a polygon that runs
  // off the end.
  for (std::size_t i = 0; i < polys && next < r.words(); ++i) {
    const auto count = static_cast<std::size_t>(r.u(1 + i));
    shapes.push_back(r.points(next, count));
    next += 2 * count;
  }
  p.poly_polygon(shapes);
}

template <ArcKind Kind>
void arc(GdiPlayer& p, const Rec& r) {
  // Words 4-7 hold the bounding box, words 2-3 the start point and words 0-1 the end point, each
  // stored y first.
  p.arc(Kind, r.rect(4), r.point(2), r.point(0));
}

constexpr Entry kShapes[] = {
    {META_LINETO, [](GdiPlayer& p, const Rec& r) { p.line_to(r.point(0)); }},
    {META_RECTANGLE, [](GdiPlayer& p, const Rec& r) { p.rectangle(r.rect(0)); }},
    {META_ELLIPSE, [](GdiPlayer& p, const Rec& r) { p.ellipse(r.rect(0)); }},
    {META_ROUNDRECT,
     [](GdiPlayer& p, const Rec& r) { p.round_rect(r.rect(2), QSizeF(r.s(1), r.s(0))); }},
    {META_POLYGON,
     [](GdiPlayer& p, const Rec& r) { p.polygon(r.points(1, static_cast<std::size_t>(r.u(0)))); }},
    {META_POLYLINE,
     [](GdiPlayer& p, const Rec& r) { p.polyline(r.points(1, static_cast<std::size_t>(r.u(0)))); }},
    {META_POLYPOLYGON, poly_polygon},
    {META_ARC, arc<ArcKind::Arc>},
    {META_PIE, arc<ArcKind::Pie>},
    {META_CHORD, arc<ArcKind::Chord>},
    {META_FILLREGION,
     [](GdiPlayer& p, const Rec& r) {
       // Word 0 is the region's index and word 1 the brush's; a bad region index draws nothing.
       if (const QRegion* g = region_of(p, r.u(0))) p.fill_region(*g, p.brush_of_object(r.u(1)));
     }},
    {META_PAINTREGION,
     [](GdiPlayer& p, const Rec& r) {
       // PAINTREGION uses the selected brush, not one named in the record.
       if (const QRegion* g = region_of(p, r.u(0))) p.fill_region(*g, p.current_brush());
     }},
    {META_FRAMEREGION,
     [](GdiPlayer& p, const Rec& r) {
       // Words 2 and 3 hold the frame's height and width, passed on as width then height.
       if (const QRegion* g = region_of(p, r.u(0)))
         p.frame_region(*g, p.brush_of_object(r.u(1)), QSizeF(r.s(3), r.s(2)));
     }},
    {META_INVERTREGION,
     [](GdiPlayer& p, const Rec& r) {
       if (const QRegion* g = region_of(p, r.u(0))) p.invert_region(*g);
     }},
    {META_INTERSECTCLIPRECT, [](GdiPlayer& p, const Rec& r) { p.intersect_clip_rect(r.rect(0)); }},
    {META_EXCLUDECLIPRECT, [](GdiPlayer& p, const Rec& r) { p.exclude_clip_rect(r.rect(0)); }},
    {META_OFFSETCLIPRGN, [](GdiPlayer& p, const Rec& r) { p.offset_clip(r.point(0)); }},
};

// ---- text ----------------------------------------------------------------------------------

QByteArray bytes_of(Bytes b, std::size_t n) {
  // Takes the first n bytes of b; both callers check that b holds at least n.
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(n));
}

void text_out(GdiPlayer& p, const Rec& r) {
  // Word 0 is the byte count, the string follows from word 1 padded to whole words, then y and x;
  // a count of 5 takes 3 words, so the reference point is read from words 4 and 5.
  const auto count = static_cast<std::size_t>(r.u(0));
  const Bytes chars = r.from(1);
  // A record too short for its string is dropped whole.
  if (chars.size() < count) return;
  TextRun run;
  run.reference = r.point(1 + (count + 1) / 2);
  // Decoded with p.charset(), the player's current charset.
  run.text = decode_8bit(bytes_of(chars, count), p.charset());
  p.text_out(run);
}

void ext_text_out(GdiPlayer& p, const Rec& r) {
  // Words 0-1 are the reference point (y first), word 2 the byte count and word 3 the options; the
  // box in words 4-7 is present only with ETO_OPAQUE or ETO_CLIPPED.
  const auto count = static_cast<std::size_t>(r.u(2));
  TextRun run;
  run.reference = r.point(0);
  run.options = r.u(3);
  std::size_t at = 4;
  if (run.options & (ETO_OPAQUE | ETO_CLIPPED)) {
    run.box = QRectF(QPointF(r.s(4), r.s(5)), QPointF(r.s(6), r.s(7)));  // left, top, right, bottom
    at = 8;
  }
  const Bytes chars = r.from(at);
  if (chars.size() < count) return;
  run.text = decode_8bit(bytes_of(chars, count), p.charset());
  // Advances count bytes: with a double-byte character set they do not match the characters.
  const std::size_t spacing = at + (count + 1) / 2;
  if (r.words() >= spacing + count && !multibyte_charset(p.charset()))
    for (std::size_t i = 0; i < count; ++i) run.advances.push_back(r.s(spacing + i));
  p.text_out(run);
}

constexpr Entry kText[] = {
    {META_TEXTOUT, text_out},
    {META_EXTTEXTOUT, ext_text_out},
};

// ---- bitmaps -------------------------------------------------------------------------------

// dest and source as x, y, width, height; source rows count from the bottom of the DIB.
void blit(GdiPlayer& p, std::uint32_t rop, QRectF dest, QRectF source, Bytes dib) {
  // A DIB that does not decode skips the whole blit.
  const auto img = p.dib(dib, false);
  if (!img) return;
  // Moves the source rectangle from bottom-up to top-down rows: in a 100-row image, y 10 with
  // height 20 becomes top 70.
  source.moveTop(img->height() - source.y() - source.height());
  p.blit(dest, *img, source, rop);
}

QRectF box(const Rec& r, std::size_t height_word) {
  // Reads height, width, y and x upward from height_word; box(r, 7) takes the height from word 7
  // and x from word 10.
  return QRectF(r.s(height_word + 3), r.s(height_word + 2), r.s(height_word + 1), r.s(height_word));
}

void stretch_dib(GdiPlayer& p, const Rec& r) {
  // Words 0-1 are the ROP, word 2 the colour usage, words 3-6 the source, words 7-10 the
  // destination and the DIB starts at word 11.
  blit(p, r.u32(0), box(r, 7), box(r, 3), r.from(11));
}

// Without a bitmap a reserved word follows the source position, and the record is a pattern
// blit.
void dib_stretch_blt(GdiPlayer& p, const Rec& r) {
  // With a DIB the source is at words 2-5, the destination at 6-9 and the DIB at 10; a record of
  // 11 words or fewer holds none, and its reserved word moves the destination to words 7-10.
  if (r.words() <= 11)
    p.pattern_blit(box(r, 7), r.u32(0));
  else
    blit(p, r.u32(0), box(r, 6), box(r, 2), r.from(10));
}

void dib_bit_blt(GdiPlayer& p, const Rec& r) {
  // A record of 9 words or fewer has no DIB; its reserved word puts the destination at words 5-8.
  if (r.words() <= 9) {
    p.pattern_blit(box(r, 5), r.u32(0));
    return;
  }
  const QRectF dest = box(r, 4);
  // No stretch here: the source at words 2-3 takes the destination's size.
  blit(p, r.u32(0), dest, QRectF(QPointF(r.s(3), r.s(2)), dest.size()), r.from(8));
}

void set_dib_to_dev(GdiPlayer& p, const Rec& r) {
  // Words 5 and 6 give one size for both source and destination; the source sits at words 3-4 and
  // the destination at 7-8, each y first, and the copy always uses SRCCOPY.
  const QRectF size(0, 0, r.s(6), r.s(5));
  blit(p, SRCCOPY, QRectF(QPointF(r.s(8), r.s(7)), size.size()),
       QRectF(QPointF(r.s(4), r.s(3)), size.size()), r.from(9));
}

// BITBLT and STRETCHBLT with a Bitmap16 at word bitmap, or without one a pattern blit.
void ddb_blit(GdiPlayer& p, const Rec& r, QRectF dest, QRectF source, std::size_t bitmap) {
  // More than five words must follow the bitmap's offset before it is read as a Bitmap16.
  if (r.words() <= bitmap + 5) {
    p.pattern_blit(dest, r.u32(0));
    return;
  }
  // The device's colours are unknown: graphics::gdi::bitmap16_dib gives gray ones.
  if (const auto img = p.dib(graphics::gdi::bitmap16_dib(r.from(bitmap)), false))
    p.blit(dest, *img, source, r.u32(0));
}

void bit_blt(GdiPlayer& p, const Rec& r) {
  // Same layout as DIBBITBLT, with a Bitmap16 at word 8 in place of the DIB.
  if (r.words() <= 9) {
    p.pattern_blit(box(r, 5), r.u32(0));
    return;
  }
  const QRectF dest = box(r, 4);
  ddb_blit(p, r, dest, QRectF(QPointF(r.s(3), r.s(2)), dest.size()), 8);
}

void stretch_blt(GdiPlayer& p, const Rec& r) {
  // Same layout as DIBSTRETCHBLT, with the Bitmap16 at word 10.
  if (r.words() <= 11) {
    p.pattern_blit(box(r, 7), r.u32(0));
    return;
  }
  ddb_blit(p, r, box(r, 6), box(r, 2), 10);
}

constexpr Entry kBitmaps[] = {
    {META_BITBLT, bit_blt},
    {META_STRETCHBLT, stretch_blt},
    {META_PATBLT, [](GdiPlayer& p, const Rec& r) { p.pattern_blit(box(r, 2), r.u32(0)); }},
    {META_STRETCHDIB, stretch_dib},
    {META_DIBSTRETCHBLT, dib_stretch_blt},
    {META_DIBBITBLT, dib_bit_blt},
    {META_SETDIBTODEV, set_dib_to_dev},
};

// ---- playback ------------------------------------------------------------------------------

using Table = std::array<Entry, 256>;

Table make_table() {
  // Unfilled slots keep a null handler and function 0; if two entries share a low byte, the later
  // group's entry wins.
  Table t{};
  for (const auto& group : {std::span<const Entry>(kState), std::span<const Entry>(kObjects),
                            std::span<const Entry>(kShapes), std::span<const Entry>(kText),
                            std::span<const Entry>(kBitmaps)})
    for (const Entry& e : group) t[e.function & 0xFF] = e;
  return t;
}

// A run of SETPIXEL records from at goes to the player at once, up to kPixelRun of them;
// returns where the run ends.
constexpr std::size_t kPixelRun = 1024;
std::size_t pixel_run(GdiPlayer& p, Bytes file, std::size_t at, std::vector<Pixel>& run) {
  // The caller's vector is reused from run to run; only its first n entries are sent to the
  // player.
  run.resize(kPixelRun);
  std::size_t n = 0;
  // Repeats the main loop's size checks, so a damaged record ends the run there and the main loop
  // then stops on it.
  while (n < kPixelRun && at + kRecordHeaderBytes <= file.size() &&
         graphics::le16(file, at + kRecordFunction) == META_SETPIXEL) {
    const std::uint64_t words = graphics::le32(file, at);
    if (words < 3 || words * 2 > file.size() - at) break;
    const Rec r{file.subspan(at, static_cast<std::size_t>(words * 2))};
    // Words 0-1 are the colour, word 2 y and word 3 x.
    run[n++] = {QPoint(r.s(3), r.s(2)), r.u32(0)};
    at += static_cast<std::size_t>(words * 2);
  }
  // The main loop checked the first record before calling, so n is at least 1 and at always moves
  // on.
  p.set_pixels(std::span(run).first(n));
  return at;
}

}  // namespace

void play_wmf(const graphics::Metafile& m, QPainter& painter, const QRectF& target,
              const std::atomic<bool>* stop) {
  // Built once, on the first call.
  static const Table table = make_table();
  const Bytes file = m.bytes();
  std::size_t at = 0;
  // A placeable header is skipped when the file opens with its key; the standard header must then
  // fit after it or nothing is drawn.
  if (file.size() >= placeable::kBytes && graphics::le32(file, 0) == placeable::kKey)
    at = placeable::kBytes;
  if (file.size() < at + header::kBytes) return;
  const auto& f = m.frame();
  QRectF frame(QPointF(f.left, f.top), QPointF(f.right, f.bottom));
  // A zero width or height is raised to 1, so the frame handed to the player never has an empty
  // side.
  if (frame.width() == 0) frame.setWidth(1);
  if (frame.height() == 0) frame.setHeight(1);
  // Takes the object count from the standard header along with the file's size.
  GdiPlayer player(painter, target, QTransform(), QSizeF(), frame,
                   graphics::le16(file, at + header::kObjects), file.size());
  player.set_stop(stop);
  at += header::kBytes;
  std::vector<Pixel> pixels;
  // Playback also ends once the player reports itself exhausted.
  while (at + kRecordHeaderBytes <= file.size() && !player.exhausted()) {
    const std::uint64_t words = graphics::le32(file, at);
    // The size word counts the whole record in 16-bit words; fewer than 3 (the 6-byte header
    // alone) or a record running past the file ends playback.
    if (words < 3 || words * 2 > file.size() - at) break;
    const std::uint16_t function = graphics::le16(file, at + kRecordFunction);
    if (function == META_EOF) break;
    if (function == META_SETPIXEL) {  // some files hold thousands of them
      at = pixel_run(player, file, at, pixels);
      continue;
    }
    // Indexes by the low byte, then requires the full function to match, so a record whose high
    // byte differs from the table's entry is skipped like an unknown one.
    const Entry& e = table[function & 0xFF];
    if (e.handler && e.function == function)
      e.handler(player, Rec{file.subspan(at, static_cast<std::size_t>(words * 2))});
    // Handled and unknown records both advance by their own size.
    at += static_cast<std::size_t>(words * 2);
  }
}

}  // namespace blocklab::render
