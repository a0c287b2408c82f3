// WMF playback. Record parameters are little-endian 16-bit words after the 6-byte record header,
// most of them in reverse order (y before x, bottom before top). Logical coordinates are mapped to
// device pixels here, and everything is drawn with the painter's identity transform, so that pen
// widths and font heights scale with the window like GDI's do.
#include "wmf_player.h"

#include "graphic_image.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "graphics/bmp.h"
#include "graphics/errors.h"

namespace blocklab::render {
namespace {

using graphics::Bytes;

namespace fn {
enum : std::uint16_t {
  kEof = 0x0000,
  kSaveDc = 0x001E,
  kSetBkColor = 0x0201,
  kSetBkMode = 0x0102,
  kSetPolyFillMode = 0x0106,
  kSetTextColor = 0x0209,
  kSetTextAlign = 0x012E,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kOffsetWindowOrg = 0x020F,
  kScaleWindowExt = 0x0410,
  kRestoreDc = 0x0127,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kCreatePenIndirect = 0x02FA,
  kCreateBrushIndirect = 0x02FC,
  kCreateFontIndirect = 0x02FB,
  kCreatePalette = 0x00F7,
  kCreatePatternBrush = 0x01F9,
  kDibCreatePatternBrush = 0x0142,
  kCreateRegion = 0x06FF,
  kMoveTo = 0x0214,
  kLineTo = 0x0213,
  kRectangle = 0x041B,
  kEllipse = 0x0418,
  kRoundRect = 0x061C,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kPolyPolygon = 0x0538,
  kArc = 0x0817,
  kPie = 0x081A,
  kChord = 0x0830,
  kTextOut = 0x0521,
  kExtTextOut = 0x0A32,
  kIntersectClipRect = 0x0416,
  kPatBlt = 0x061D,
  kStretchDib = 0x0F43,
  kDibStretchBlt = 0x0B41,
  kDibBitBlt = 0x0940,
  kSetPixel = 0x041F,
};
}  // namespace fn

constexpr std::uint32_t kBlackness = 0x00000042, kWhiteness = 0x00FF0062;

struct Record {
  Bytes bytes;  // the whole record
  std::size_t words() const { return (bytes.size() - 6) / 2; }
  // Parameter i as a signed word; 0 past the record.
  int s(std::size_t i) const {
    return i < words() ? static_cast<std::int16_t>(graphics::le16(bytes, 6 + i * 2)) : 0;
  }
  int u(std::size_t i) const { return s(i) & 0xFFFF; }
  std::uint32_t u32(std::size_t i) const {
    return static_cast<std::uint32_t>(u(i)) | (static_cast<std::uint32_t>(u(i + 1)) << 16);
  }
  Bytes from(std::size_t word) const {
    const std::size_t at = 6 + word * 2;
    return at <= bytes.size() ? bytes.subspan(at) : Bytes{};
  }
};

QColor colour_ref(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

struct PenSpec {
  int style = 0;  // PS_SOLID
  int width = 0;  // logical units; 0 = one device pixel
  QColor colour = Qt::black;
};
struct BrushSpec {
  int style = 0;  // BS_SOLID
  QColor colour = Qt::white;
  int hatch = 0;
  QImage pattern;
};
struct FontSpec {
  int height = 0, escapement = 0, weight = 400;
  bool italic = false, underline = false, strike = false;
  int charset = 0;  // ANSI_CHARSET
  QString face;
};

// The code page behind a font's character set, for the text records' bytes.
const char* codec_of(int charset) {
  switch (charset) {
    case 128:
      return "Shift_JIS";
    case 129:
      return "EUC-KR";
    case 134:
      return "GBK";
    case 136:
      return "Big5";
    case 161:
      return "windows-1253";
    case 162:
      return "windows-1254";
    case 177:
      return "windows-1255";
    case 178:
      return "windows-1256";
    case 186:
      return "windows-1257";
    case 204:
      return "windows-1251";
    case 222:
      return "windows-874";
    case 238:
      return "windows-1250";
    default:
      return "windows-1252";
  }
}

bool multibyte(int charset) {
  return charset == 128 || charset == 129 || charset == 134 || charset == 136;
}

// The Symbol font's letters are Greek.
QString from_symbol(const QByteArray& bytes) {
  static constexpr char16_t kUpper[] = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
  static constexpr char16_t kLower[] = u"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";
  QString out;
  for (const char c : bytes) {
    if (c >= 'A' && c <= 'Z')
      out += QChar(kUpper[c - 'A']);
    else if (c >= 'a' && c <= 'z')
      out += QChar(kLower[c - 'a']);
    else
      out += QChar::fromLatin1(c);
  }
  return out;
}

QString decode_text(const QByteArray& bytes, int charset) {
  if (charset == 2) return from_symbol(bytes);  // SYMBOL_CHARSET
  QStringDecoder decoder(codec_of(charset));
  if (!decoder.isValid()) return QString::fromLatin1(bytes);
  return decoder.decode(bytes);
}

struct Object {
  enum class Kind { Free, Pen, Brush, Font, Other } kind = Kind::Free;
  PenSpec pen;
  BrushSpec brush;
  FontSpec font;
};

struct Dc {
  PenSpec pen;
  BrushSpec brush;
  FontSpec font;
  QColor text = Qt::black, background = Qt::white;
  bool opaque_background = true;
  Qt::FillRule fill = Qt::OddEvenFill;
  int text_align = 0;
  QPointF window_org{0, 0};
  QSizeF window_ext{0, 0};
  QPointF position{0, 0};
};

// Decode failures come back as nullopt rather than as an exception, so a damaged bitmap only skips
// its own record and playback goes on.
std::optional<QImage> dib_image(Bytes dib) {
  try {
    return bitmap_image(graphics::bmp::decode_dib(dib));
  } catch (const graphics::GraphicsError&) {
    return std::nullopt;
  }
}

class Player {
 public:
  Player(const graphics::Metafile& m, QPainter& p, const QRectF& target)
      : painter_(p), target_(target) {
    const auto& f = m.frame();
    frame_org_ = QPointF(f.left, f.top);
    frame_ext_ = QSizeF(f.right - f.left, f.bottom - f.top);
    // A zero frame extent is set to 1 so that map never divides by zero when no window extent has
    // been set.
    if (frame_ext_.width() == 0) frame_ext_.setWidth(1);
    if (frame_ext_.height() == 0) frame_ext_.setHeight(1);
  }

  void play(Bytes file) {
    std::size_t at = 0;
    // When the file starts with this 32-bit value, a 22-byte block sits before the 18-byte header
    // and is skipped. Otherwise the header is taken from offset 0.
    if (file.size() >= 22 && graphics::le32(file, 0) == 0x9AC6CDD7u) at = 22;
    if (file.size() < at + 18) return;
    // The object table gets as many free slots as the header's word at offset 10 gives. Create
    // records fill these slots, and later records name an object by its slot index.
    objects_.assign(graphics::le16(file, at + 10), Object{});
    at += 18;
    painter_.save();
    // Everything drawn is clipped to the target. The save here pairs with the restore after the
    // loop, so the caller's painter state comes back unchanged.
    painter_.setClipRect(target_);
    while (at + 6 <= file.size()) {
      const std::uint64_t words = graphics::le32(file, at);
      // A record's first four bytes give its size in 16-bit words. A size under 3 words (smaller
      // than the header) or one running past the file's end stops playback, and what was drawn
      // stays.
      if (words < 3 || words * 2 > file.size() - at) break;
      const Record rec{file.subspan(at, static_cast<std::size_t>(words * 2))};
      const std::uint16_t function = graphics::le16(file, at + 4);
      if (function == fn::kEof) break;
      record(function, rec);
      at += static_cast<std::size_t>(words * 2);
    }
    while (!saved_.empty()) restore();
    painter_.restore();
  }

 private:
  // Logical to device: the window (when set) or the frame fills the target.
  QPointF map(double x, double y) const {
    // A window extent of zero on either axis counts as unset, and the metafile's frame is used
    // instead. Example: target 200×100 at the origin, window origin (0,0), extent (1000,500).
    // Logical (500,250) then maps to device (100,50). A negative extent flips that axis.
    const bool window = dc_.window_ext.width() != 0 && dc_.window_ext.height() != 0;
    const QPointF org = window ? dc_.window_org : frame_org_;
    const QSizeF ext = window ? dc_.window_ext : frame_ext_;
    return {target_.left() + (x - org.x()) * target_.width() / ext.width(),
            target_.top() + (y - org.y()) * target_.height() / ext.height()};
  }
  QPointF scale() const {
    // Gives device pixels per logical unit on each axis, with a sign. A negative component means
    // that axis is flipped, which arc and font sizing rely on.
    const QPointF a = map(0, 0), b = map(1, 1);
    return {b.x() - a.x(), b.y() - a.y()};
  }
  QRectF rect(int left, int top, int right, int bottom) const {
    // Normalizing lets boxes given right-to-left or under a flipped mapping still have a positive
    // width and height.
    return QRectF(map(left, top), map(right, bottom)).normalized();
  }

  QPen pen() const {
    // The low four bits pick the dash style, and style 5 draws no outline. Bits 0x0F00 pick the
    // cap and bits 0xF000 pick the join, both round by default.
    const int style = dc_.pen.style & 0x0F;
    if (style == 5) return Qt::NoPen;
    // A zero width is one device pixel at any scale. Other widths scale with the x axis and never
    // go below one pixel.
    const double w =
        dc_.pen.width == 0 ? 1.0 : std::max(1.0, dc_.pen.width * std::abs(scale().x()));
    QPen p(dc_.pen.colour, w);
    switch (style) {
      case 1:
        p.setStyle(Qt::DashLine);
        break;
      case 2:
        p.setStyle(Qt::DotLine);
        break;
      case 3:
        p.setStyle(Qt::DashDotLine);
        break;
      case 4:
        p.setStyle(Qt::DashDotDotLine);
        break;
      default:
        break;
    }
    const int cap = dc_.pen.style & 0x0F00, join = dc_.pen.style & 0xF000;
    p.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    p.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
    return p;
  }
  QBrush brush() const {
    // Style 1 draws no fill, and style 2 uses the hatch index. Styles 3 and 5 use the pattern
    // image, or flat gray when it failed to decode. Every other style is a solid colour.
    switch (dc_.brush.style) {
      case 1:
        return Qt::NoBrush;
      case 2: {
        static constexpr Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,
                                                    Qt::FDiagPattern, Qt::BDiagPattern,
                                                    Qt::CrossPattern, Qt::DiagCrossPattern};
        const int h = dc_.brush.hatch;
        // A hatch index outside the six known patterns falls back to a solid fill in the brush
        // colour.
        return QBrush(dc_.brush.colour, h >= 0 && h < 6 ? kHatch[h] : Qt::SolidPattern);
      }
      case 3:
      case 5:
        if (!dc_.brush.pattern.isNull()) return QBrush(dc_.brush.pattern);
        return QBrush(Qt::gray);
      default:
        return QBrush(dc_.brush.colour);
    }
  }
  void prepare(bool filled) {
    painter_.setPen(pen());
    painter_.setBrush(filled ? brush() : Qt::NoBrush);
    // A hatched brush paints its gaps with the background colour when the mode is opaque.
    painter_.setBackgroundMode(dc_.opaque_background ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_.setBackground(dc_.background);
  }

  QFont font() const {
    QFont f(dc_.font.face.isEmpty() ? QStringLiteral("Sans Serif") : dc_.font.face);
    // A zero height gives 12 device pixels whatever the mapping. Otherwise the height scales by
    // the y axis. Example: height 20 with y scale 0.5 gives 10, which becomes 8.5 after the 85 %
    // rule and rounds to a pixel size of 9.
    const double h = dc_.font.height == 0 ? 12 : std::abs(dc_.font.height) * std::abs(scale().y());
    // A positive height counts the internal leading too: take the character height as 85 % of it.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(dc_.font.height > 0 ? h * 0.85 : h))));
    f.setWeight(static_cast<QFont::Weight>(
        std::clamp(dc_.font.weight == 0 ? 400 : dc_.font.weight, 100, 900)));
    f.setItalic(dc_.font.italic);
    f.setUnderline(dc_.font.underline);
    f.setStrikeOut(dc_.font.strike);
    return f;
  }

  // advances: the writer's spacing of each character in logical units, when it gave one.
  void text(double x, double y, const QByteArray& bytes, const std::optional<QRectF>& opaque_box,
            bool clipped, const std::vector<int>& advances = {}) {
    const QString s = decode_text(bytes, dc_.font.charset);
    const QFont f = font();
    const QFontMetricsF m(f);
    // With bit 1 of the alignment set, text starts at the current position, already in device
    // pixels, and the record's own point is ignored.
    QPointF at = (dc_.text_align & 1) ? dc_.position : map(x, y);
    // Advances count bytes: with a double-byte character set they do not match the characters.
    const bool spaced = !advances.empty() && !multibyte(dc_.font.charset) &&
                        advances.size() >= static_cast<std::size_t>(s.size());
    std::vector<double> offsets;  // of each character, device pixels
    double width = 0;
    if (spaced) {
      const double sx = std::abs(scale().x());
      for (qsizetype i = 0; i < s.size(); ++i) {
        offsets.push_back(width);
        // Advances scale by the size of the x scale, so a flipped axis still lays characters out
        // left to right.
        width += advances[static_cast<std::size_t>(i)] * sx;
      }
    } else {
      width = m.horizontalAdvance(s);
    }
    // Horizontal bits 6 centre the text and 2 right-align it, and 0 keeps it left-aligned.
    // Vertical bits 24 put the baseline on the point and 8 the bottom, and 0 the top. The vertical
    // shift is applied to the drawing baseline.
    const int h = dc_.text_align & 6, v = dc_.text_align & 24;
    double dx = h == 6 ? -width / 2 : h == 2 ? -width : 0;
    double dy = v == 24 ? 0 : v == 8 ? -m.descent() : m.ascent();
    painter_.save();
    // The opaque box is filled in device space, before the translate and rotate, so it is never
    // turned with the escapement.
    if (opaque_box) painter_.fillRect(*opaque_box, dc_.background);
    if (clipped && opaque_box) painter_.setClipRect(*opaque_box, Qt::IntersectClip);
    painter_.translate(at);
    if (dc_.font.escapement != 0) painter_.rotate(-dc_.font.escapement / 10.0);
    // With an opaque background mode and no box, only the run's own cell is painted, in the
    // rotated frame.
    if (dc_.opaque_background && !opaque_box)
      painter_.fillRect(QRectF(dx, dy - m.ascent(), width, m.height()), dc_.background);
    painter_.setFont(f);
    painter_.setPen(dc_.text);
    if (spaced) {
      for (qsizetype i = 0; i < s.size(); ++i)
        painter_.drawText(QPointF(dx + offsets[static_cast<std::size_t>(i)], dy), QString(s[i]));
    } else {
      painter_.drawText(QPointF(dx, dy), s);
    }
    painter_.restore();
    // Only left-aligned text moves the current position, by the run's width in device pixels.
    // Centred and right-aligned runs leave it where the run started.
    if (dc_.text_align & 1) dc_.position = at + QPointF(h == 0 ? width : 0, 0);
  }

  QPolygonF points(const Record& r, std::size_t first, std::size_t count) const {
    QPolygonF poly;
    // Points are read as x then y pairs. A count larger than the record holds stops at the last
    // whole pair instead of reading zeros.
    for (std::size_t i = 0; i < count && first + 2 * i + 1 < r.words(); ++i)
      poly << map(r.s(first + 2 * i), r.s(first + 2 * i + 1));
    return poly;
  }

  // Arc, pie and chord: an ellipse in a box, from the ray through the start point to the ray
  // through the end point, counter-clockwise as seen (clockwise when the mapping mirrors once).
  void arc(const Record& r, std::uint16_t function) {
    const QRectF box = rect(r.s(7), r.s(6), r.s(5), r.s(4));
    if (box.width() <= 0 || box.height() <= 0) return;
    const QPointF c = box.center();
    // The offsets are divided by the box's width and height, so the angle is measured on the
    // ellipse as if it were a circle, matching how arcTo takes angles. The y offset is negated
    // because device y grows downward while Qt's angles run counter-clockwise.
    auto angle = [&](QPointF p) {
      return std::atan2(-(p.y() - c.y()) / box.height(), (p.x() - c.x()) / box.width()) * 180 /
             std::numbers::pi;
    };
    double start = angle(map(r.s(3), r.s(2))), end = angle(map(r.s(1), r.s(0)));
    const QPointF s = scale();
    // A mapping that flips exactly one axis reverses the turning direction, so start and end trade
    // places.
    if (s.x() * s.y() < 0) std::swap(start, end);
    double span = end - start;
    while (span <= 0) span += 360;
    QPainterPath path;
    if (function == fn::kPie) {
      path.moveTo(c);
      path.arcTo(box, start, span);
      path.closeSubpath();
    } else {
      path.arcMoveTo(box, start);
      path.arcTo(box, start, span);
      if (function == fn::kChord) path.closeSubpath();
    }
    prepare(function != fn::kArc);
    painter_.drawPath(path);
  }

  void blit(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, Bytes dib) {
    const auto img = dib_image(dib);
    if (!img) return;
    const QRectF dest = rect(dx, dy, dx + dw, dy + dh);
    // Source rows count from the bottom of a DIB.
    const QRectF src(sx, img->height() - sy - sh, sw, sh);
    // A negative destination width or height mirrors the image on that axis. rect has already
    // normalized the destination box.
    const QImage shown = img->mirrored(dw < 0, dh < 0);
    painter_.drawImage(dest, shown, src);
  }

  void fill_blit(std::uint32_t rop, int x, int y, int w, int h) {
    const QRectF box = rect(x, y, x + w, y + h);
    // Blackness and whiteness paint flat colours. Any other operation fills with the current brush
    // unless it is the null style 1.
    if (rop == kBlackness)
      painter_.fillRect(box, Qt::black);
    else if (rop == kWhiteness)
      painter_.fillRect(box, Qt::white);
    else if (dc_.brush.style != 1)
      painter_.fillRect(box, brush());
  }

  int create(Object o) {
    // The object takes the lowest free slot. With no free slot it is dropped and later records
    // naming it find nothing.
    for (std::size_t i = 0; i < objects_.size(); ++i)
      if (objects_[i].kind == Object::Kind::Free) {
        objects_[i] = std::move(o);
        return static_cast<int>(i);
      }
    return -1;
  }

  void restore() {
    dc_ = saved_.back();
    saved_.pop_back();
    painter_.restore();
  }

  void record(std::uint16_t function, const Record& r) {
    switch (function) {
      case fn::kSaveDc:
        saved_.push_back(dc_);
        painter_.save();
        break;
      case fn::kRestoreDc: {
        const int n = r.s(0);
        // A negative n pops that many saved states. A positive n pops back to the nth saved state.
        // Example: three saved and n = 2 gives 3 − 2 + 1 = 2 pops, leaving one. The loop stops
        // once nothing is left to pop.
        int pops = n < 0 ? -n : static_cast<int>(saved_.size()) - n + 1;
        while (pops-- > 0 && !saved_.empty()) restore();
        break;
      }
      case fn::kSetBkColor:
        dc_.background = colour_ref(r.u32(0));
        break;
      case fn::kSetBkMode:
        // Mode 2 is opaque, and every other value is taken as transparent.
        dc_.opaque_background = r.s(0) == 2;
        break;
      case fn::kSetPolyFillMode:
        dc_.fill = r.s(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
      case fn::kSetTextColor:
        dc_.text = colour_ref(r.u32(0));
        break;
      case fn::kSetTextAlign:
        dc_.text_align = r.u(0);
        break;
      case fn::kSetWindowOrg:
        // Parameters come y first, so the second word is x.
        dc_.window_org = QPointF(r.s(1), r.s(0));
        break;
      case fn::kSetWindowExt:
        dc_.window_ext = QSizeF(r.s(1), r.s(0));
        break;
      case fn::kOffsetWindowOrg:
        dc_.window_org += QPointF(r.s(1), r.s(0));
        break;
      case fn::kScaleWindowExt:
        // The record holds y denominator, y numerator, x denominator, x numerator in that order. A
        // zero denominator skips the record instead of dividing by zero.
        if (r.s(0) != 0 && r.s(2) != 0)
          dc_.window_ext = QSizeF(dc_.window_ext.width() * r.s(3) / r.s(2),
                                  dc_.window_ext.height() * r.s(1) / r.s(0));
        break;
      case fn::kCreatePenIndirect: {
        Object o;
        o.kind = Object::Kind::Pen;
        // Word 2, between the width and the colour, is not read.
        o.pen = {r.u(0), r.s(1), colour_ref(r.u32(3))};
        create(std::move(o));
        break;
      }
      case fn::kCreateBrushIndirect: {
        Object o;
        o.kind = Object::Kind::Brush;
        o.brush.style = r.u(0);
        o.brush.colour = colour_ref(r.u32(1));
        o.brush.hatch = r.u(3);
        create(std::move(o));
        break;
      }
      case fn::kDibCreatePatternBrush: {
        Object o;
        o.kind = Object::Kind::Brush;
        // Style 3 marks a pattern brush, so brush() uses the image. A bitmap that fails to decode
        // leaves the pattern null, and brush() then fills gray.
        o.brush.style = 3;
        if (auto img = dib_image(r.from(2))) o.brush.pattern = *img;
        create(std::move(o));
        break;
      }
      case fn::kCreateFontIndirect: {
        Object o;
        o.kind = Object::Kind::Font;
        o.font.height = r.s(0);
        o.font.escapement = r.s(2);
        o.font.weight = r.s(4);
        o.font.italic = (r.u(5) & 0xFF) != 0;
        o.font.underline = (r.u(5) >> 8) != 0;
        o.font.strike = (r.u(6) & 0xFF) != 0;
        o.font.charset = r.u(6) >> 8;
        const Bytes face = r.from(9);
        std::size_t n = 0;
        while (n < face.size() && n < 32 && face[n] != 0) ++n;
        o.font.face = decode_text(
            QByteArray(reinterpret_cast<const char*>(face.data()), static_cast<qsizetype>(n)),
            o.font.charset == 2 ? 0 : o.font.charset);
        create(std::move(o));
        break;
      }
      case fn::kCreatePalette:
      case fn::kCreatePatternBrush:
      case fn::kCreateRegion: {
        // Palettes, bitmap pattern brushes and regions are not played. They still take a slot, so
        // the indices of later objects stay in step with the file.
        Object o;
        o.kind = Object::Kind::Other;
        create(std::move(o));
        break;
      }
      case fn::kSelectObject: {
        const int i = r.u(0);
        // The selected object is copied into the device context, so deleting it later leaves the
        // current pen, brush or font in use. Free and other slots change nothing.
        if (i >= static_cast<int>(objects_.size())) break;
        const Object& o = objects_[i];
        if (o.kind == Object::Kind::Pen)
          dc_.pen = o.pen;
        else if (o.kind == Object::Kind::Brush)
          dc_.brush = o.brush;
        else if (o.kind == Object::Kind::Font)
          dc_.font = o.font;
        break;
      }
      case fn::kDeleteObject:
        // The slot becomes free for the next create record to reuse.
        if (r.u(0) < static_cast<int>(objects_.size())) objects_[r.u(0)] = Object{};
        break;
      case fn::kMoveTo:
        dc_.position = map(r.s(1), r.s(0));
        break;
      case fn::kLineTo: {
        const QPointF to = map(r.s(1), r.s(0));
        prepare(false);
        // The line starts at the current position, and the end point becomes the new current
        // position.
        painter_.drawLine(dc_.position, to);
        dc_.position = to;
        break;
      }
      case fn::kRectangle:
        prepare(true);
        painter_.drawRect(rect(r.s(3), r.s(2), r.s(1), r.s(0)));
        break;
      case fn::kEllipse:
        prepare(true);
        painter_.drawEllipse(rect(r.s(3), r.s(2), r.s(1), r.s(0)));
        break;
      case fn::kRoundRect: {
        const QPointF s = scale();
        prepare(true);
        // The record's corner ellipse width and height are halved into radii, each scaled by its
        // own axis.
        painter_.drawRoundedRect(rect(r.s(5), r.s(4), r.s(3), r.s(2)), std::abs(r.s(1) * s.x()) / 2,
                                 std::abs(r.s(0) * s.y()) / 2);
        break;
      }
      case fn::kPolygon:
        prepare(true);
        painter_.drawPolygon(points(r, 1, static_cast<std::size_t>(r.u(0))), dc_.fill);
        break;
      case fn::kPolyline:
        prepare(false);
        painter_.drawPolyline(points(r, 1, static_cast<std::size_t>(r.u(0))));
        break;
      case fn::kPolyPolygon: {
        // Word 0 gives the polygon count. The point counts follow it, then all the points, with
        // each polygon taking two words per point.
        const std::size_t polys = static_cast<std::size_t>(r.u(0));
        std::size_t next = 1 + polys;
        QPainterPath path;
        path.setFillRule(dc_.fill);
        for (std::size_t i = 0; i < polys; ++i) {
          const auto count = static_cast<std::size_t>(r.u(1 + i));
          path.addPolygon(points(r, next, count));
          path.closeSubpath();
          next += 2 * count;
        }
        prepare(true);
        painter_.drawPath(path);
        break;
      }
      case fn::kArc:
      case fn::kPie:
      case fn::kChord:
        arc(r, function);
        break;
      case fn::kTextOut: {
        const auto count = static_cast<std::size_t>(r.u(0));
        const Bytes chars = r.from(1);
        if (chars.size() < count) break;
        // The string is padded to a whole number of words. Example: 5 bytes take 3 words, so after
        // is 4, y is read from word 4 and x from word 5.
        const std::size_t after = 1 + (count + 1) / 2;
        text(r.s(after + 1), r.s(after),
             QByteArray(reinterpret_cast<const char*>(chars.data()), static_cast<qsizetype>(count)),
             std::nullopt, false);
        break;
      }
      case fn::kExtTextOut: {
        // After y and x come the count and the options. The rectangle follows only when either
        // option bit 0x0004 or 0x0002 is set, and the characters come after it.
        const auto count = static_cast<std::size_t>(r.u(2));
        const int options = r.u(3);
        std::size_t at = 4;
        std::optional<QRectF> box;
        if (options & 0x0006) {
          box = rect(r.s(4), r.s(5), r.s(6), r.s(7));  // left, top, right, bottom
          at = 8;
        }
        const Bytes chars = r.from(at);
        if (chars.size() < count) break;
        const bool opaque = options & 0x0002;
        std::vector<int> advances;
        // The spacing array starts after the padded string, one word per byte. Example: count 3
        // with no rectangle starts it at word 4 + 2 = 6. If the record is too short to hold it, no
        // advances are used.
        const std::size_t spacing = at + (count + 1) / 2;
        if (r.words() >= spacing + count)
          for (std::size_t i = 0; i < count; ++i) advances.push_back(r.s(spacing + i));
        // A box given only for clipping clips through this save, which text never sees. An opaque
        // box goes to text, which fills it and clips to it when the clip bit is set too.
        if (box && !opaque) {
          painter_.save();
          painter_.setClipRect(*box, Qt::IntersectClip);
        }
        text(r.s(1), r.s(0),
             QByteArray(reinterpret_cast<const char*>(chars.data()), static_cast<qsizetype>(count)),
             opaque ? box : std::nullopt, opaque && (options & 0x0004), advances);
        if (box && !opaque) painter_.restore();
        break;
      }
      case fn::kIntersectClipRect:
        // The clip stays in the painter's state until a restore record pops back past it, or until
        // playback ends.
        painter_.setClipRect(rect(r.s(3), r.s(2), r.s(1), r.s(0)), Qt::IntersectClip);
        break;
      case fn::kPatBlt:
        fill_blit(r.u32(0), r.s(5), r.s(4), r.s(3), r.s(2));
        break;
      case fn::kSetPixel:
        // One device pixel whatever the mapping's scale.
        painter_.fillRect(QRectF(map(r.s(3), r.s(2)), QSizeF(1, 1)), colour_ref(r.u32(0)));
        break;
      case fn::kStretchDib:
        blit(r.s(10), r.s(9), r.s(8), r.s(7), r.s(6), r.s(5), r.s(4), r.s(3), r.from(11));
        break;
      case fn::kDibStretchBlt:
        // Without a bitmap a reserved word follows the source position.
        if (r.words() <= 11)
          fill_blit(r.u32(0), r.s(10), r.s(9), r.s(8), r.s(7));
        else
          blit(r.s(9), r.s(8), r.s(7), r.s(6), r.s(5), r.s(4), r.s(3), r.s(2), r.from(10));
        break;
      case fn::kDibBitBlt:
        if (r.words() <= 9)
          fill_blit(r.u32(0), r.s(8), r.s(7), r.s(6), r.s(5));
        else
          blit(r.s(7), r.s(6), r.s(5), r.s(4), r.s(3), r.s(2), r.s(5), r.s(4), r.from(8));
        break;
      default:
        break;
    }
  }

  QPainter& painter_;
  QRectF target_;
  QPointF frame_org_;
  QSizeF frame_ext_;
  Dc dc_;
  std::vector<Dc> saved_;
  std::vector<Object> objects_;
};

}  // namespace

void play_wmf(const graphics::Metafile& metafile, QPainter& painter, const QRectF& target) {
  Player(metafile, painter, target).play(metafile.bytes());
}

}  // namespace blocklab::render
