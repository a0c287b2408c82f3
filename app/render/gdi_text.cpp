// Text output. Glyphs are drawn in a space of device pixels along the text's own axes: the
// mapping's linear part with any mirror taken out (GDI's text stays readable under a y-up
// mapping), scaled so that one unit is one device pixel up the glyphs. Character spacing given by
// the writer is kept, as the layout of the picture depends on it.
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "gdi_detail.h"
#include "gdi_player.h"
#include "graphics/gdi.h"

namespace blocklab::render {

using namespace graphics::gdi;

namespace {

const char* codec_of(int charset) {
  switch (charset) {
    case SHIFTJIS_CHARSET:
      return "Shift_JIS";
    case HANGUL_CHARSET:
      return "EUC-KR";
    case GB2312_CHARSET:
      return "GBK";
    case CHINESEBIG5_CHARSET:
      return "Big5";
    case GREEK_CHARSET:
      return "windows-1253";
    case TURKISH_CHARSET:
      return "windows-1254";
    case HEBREW_CHARSET:
      return "windows-1255";
    case ARABIC_CHARSET:
      return "windows-1256";
    case BALTIC_CHARSET:
      return "windows-1257";
    case RUSSIAN_CHARSET:
      return "windows-1251";
    case THAI_CHARSET:
      return "windows-874";
    case EASTEUROPE_CHARSET:
      return "windows-1250";
    default:
      return "windows-1252";
  }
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

// The largest and smallest stretches of t's linear part (its singular values).
std::pair<double, double> stretches(const QTransform& t) {
  const double squares =
      t.m11() * t.m11() + t.m12() * t.m12() + t.m21() * t.m21() + t.m22() * t.m22();
  const double det = std::abs(t.m11() * t.m22() - t.m12() * t.m21());
  const double largest =
      std::sqrt((squares + std::sqrt(std::max(0.0, squares * squares - 4 * det * det))) / 2);
  return {largest, largest > 0 ? det / largest : 0};
}

// Whether the glyph cache may draw the font under t: its stretches stay within the bounds above.
bool cacheable_glyphs(const QFont& font, const QTransform& t) {
  const auto [largest, smallest] = stretches(t);
  return std::isfinite(largest) && font.pixelSize() * largest <= kMaxGlyphPixels &&
         largest <= kMaxGlyphStretch * smallest;
}

}  // namespace

bool multibyte_charset(int charset) {
  return charset == SHIFTJIS_CHARSET || charset == HANGUL_CHARSET || charset == GB2312_CHARSET ||
         charset == CHINESEBIG5_CHARSET;
}

QString decode_8bit(const QByteArray& bytes, int charset) {
  if (charset == SYMBOL_CHARSET) return from_symbol(bytes);
  // Opening a decoder has ICU look its converter up by name; a file may hold thousands of text
  // records, so each thread keeps one decoder per code page (codec_of's names are literals).
  thread_local std::map<const char*, QStringDecoder> decoders;
  const char* name = codec_of(charset);
  auto it = decoders.find(name);
  if (it == decoders.end()) it = decoders.emplace(name, QStringDecoder(name)).first;
  QStringDecoder& decoder = it->second;
  if (!decoder.isValid()) return QString::fromLatin1(bytes);
  decoder.resetState();
  return decoder.decode(bytes);
}

QFont GdiPlayer::font_for(double pixel_height) const {
  QFont f(dc_.font.face.isEmpty() ? QStringLiteral("Sans Serif") : dc_.font.face);
  f.setPixelSize(static_cast<int>(std::clamp(std::lround(pixel_height), 1L, 4096L)));
  f.setWeight(static_cast<QFont::Weight>(
      std::clamp(dc_.font.weight == 0 ? 400 : dc_.font.weight, 100, 900)));
  f.setItalic(dc_.font.italic);
  f.setUnderline(dc_.font.underline);
  f.setStrikeOut(dc_.font.strike);
  return f;
}

void GdiPlayer::text_out(const TextRun& run) {
  if (exhausted()) return;
  const QTransform t = full();
  QTransform linear(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
  const bool mirrored = linear.determinant() < 0;
  if (mirrored) linear = QTransform::fromScale(1, -1) * linear;
  const double s = std::hypot(linear.m21(), linear.m22());
  if (!std::isfinite(s) || s < 1e-9 || s > 1e9) return;
  if (run.box && (run.options & ETO_OPAQUE) && !dc_.in_path) {
    QPainterPath box;
    box.addRect(run.box->normalized());
    fill_device(t.map(box), dc_.background);
  }
  if (run.text.isEmpty() || (run.options & ETO_GLYPH_INDEX)) return;

  const double height =
      dc_.font.height == 0 ? 12 / s : std::abs(static_cast<double>(dc_.font.height));
  const QFont font = font_for(height * s * (dc_.font.height > 0 ? 0.85 : 1));
  const bool update_cp = dc_.text_align & TA_UPDATECP;
  const QPointF origin = t.map(update_cp ? dc_.position : run.reference);
  const QTransform glyphs =
      QTransform().rotate(-(dc_.font.escapement / 10.0)) * QTransform::fromScale(1 / s, 1 / s) *
      linear * QTransform::fromTranslate(detail::tame(origin.x()), detail::tame(origin.y()));
  if (!dc_.in_path) prepare_painter();  // before the save, so the clip it hands over stays
  painter_.save();
  draw_text_glyphs(run, run.text, font, glyphs, s, mirrored);
  painter_.restore();
}

// Lays the characters out from the reference point by the alignment, paints the background cell
// when the mode is opaque, and draws them, into the path when a bracket is open.
void GdiPlayer::draw_text_glyphs(const TextRun& run, const QString& text, const QFont& font,
                                 const QTransform& glyphs, double s, bool mirrored) {
  const QFontMetricsF metrics(font);
  std::vector<QPointF> at;  // each character's pen position, glyph space
  double width = 0;
  const bool spaced = run.advances.size() >= static_cast<std::size_t>(text.size());
  if (spaced) {
    double y = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      at.emplace_back(width, y);
      width += run.advances[static_cast<std::size_t>(i)] * s;
      if (i < static_cast<qsizetype>(run.rises.size()))
        y += run.rises[static_cast<std::size_t>(i)] * s * (mirrored ? -1 : 1);
    }
  } else {
    width = metrics.horizontalAdvance(text) + dc_.char_extra * s * static_cast<double>(text.size());
  }
  const std::uint32_t h = static_cast<std::uint32_t>(dc_.text_align) & TA_HORIZONTAL_MASK;
  const std::uint32_t v = static_cast<std::uint32_t>(dc_.text_align) & TA_VERTICAL_MASK;
  const double dx = h == TA_CENTER ? -width / 2 : h == TA_RIGHT ? -width : 0;
  const double dy = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? -metrics.descent() : metrics.ascent();
  if (dc_.text_align & TA_UPDATECP)
    dc_.position += QPointF(h == TA_CENTER ? 0 : h == TA_RIGHT ? -width / s : width / s, 0);

  // Each character at its own place when the writer spaced them, else the characters [first,
  // last) at once from the place of the first.
  qsizetype first = 0, last = text.size();
  double first_x = 0;
  const auto pieces = [&](const auto& take) {
    if (!spaced) return take(QPointF(dx + first_x, dy), text.mid(first, last - first));
    for (qsizetype i = first; i < last; ++i) {
      const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      take(at[static_cast<std::size_t>(i)] + QPointF(dx, dy), text.mid(i, n));
      i += n - 1;
    }
  };
  const auto count = static_cast<std::uint64_t>(text.size());
  if (dc_.in_path) {
    // Every glyph is outlined, wherever the path is used later.
    work_ += count * kWorkPerOutlinedGlyph;
    if (exhausted()) return;
    QPainterPath outline;
    pieces([&](QPointF p, const QString& piece) { outline.addText(p, font, piece); });
    const QPainterPath device = glyphs.map(outline);
    grow_path(static_cast<std::uint64_t>(device.elementCount()));
    if (!exhausted()) edit_path().addPath(device);
    return;
  }
  // The box the characters may reach: their cells, and an em around them for glyphs that reach
  // out of their cells. Text wholly off the picture draws nothing.
  const double em = font.pixelSize();
  double left = std::min(0.0, width), right = std::max(0.0, width), low = 0, high = 0;
  for (const QPointF& p : at) {
    left = std::min(left, p.x()), right = std::max(right, p.x());
    low = std::min(low, p.y()), high = std::max(high, p.y());
  }
  const QRectF reach(dx + left - em, dy + low - metrics.ascent() - em, right - left + 2 * em,
                     high - low + metrics.height() + 2 * em);
  const QRectF box = glyphs.mapRect(reach);
  if (!box.intersects(shown_)) {
    work_ += count;
    return;
  }
  // Glyphs larger than the glyph cache takes are outlined one by one, each time: only the
  // characters that can show are drawn, each charged for its outline and the box for its fill.
  const bool outlined = em * stretches(glyphs * base_).first > kMaxCachedGlyphPixels;
  if (outlined) {
    const QRectF seen = glyphs.inverted().mapRect(shown_).adjusted(-em, 0, em, 0);
    std::vector<double> xs;  // each character's pen position along the run
    if (spaced) {
      for (const QPointF& p : at) xs.push_back(p.x() + dx);
    } else {
      double x = dx;
      for (const QChar c : text) xs.push_back(x), x += metrics.horizontalAdvance(c);
    }
    while (first < last && !(xs[static_cast<std::size_t>(first)] >= seen.left() &&
                             xs[static_cast<std::size_t>(first)] <= seen.right()))
      ++first;
    while (last > first && !(xs[static_cast<std::size_t>(last - 1)] >= seen.left() &&
                             xs[static_cast<std::size_t>(last - 1)] <= seen.right()))
      --last;
    if (first > 0 && text[first].isLowSurrogate()) --first;
    if (last < text.size() && text[last].isLowSurrogate()) ++last;
    first_x = xs.empty() || first >= last ? 0 : xs[static_cast<std::size_t>(first)] - dx;
    charge(box, static_cast<std::uint64_t>(last - first) * kWorkPerOutlinedGlyph,
           kWorkPerOutlinePixel);
  } else {
    charge(box, count + new_glyphs(font, glyphs * base_, text) * kWorkPerNewGlyph);
  }
  if (exhausted()) return;
  const QRectF cell(dx, dy - metrics.ascent(), width, metrics.height());
  if (run.box && (run.options & ETO_CLIPPED)) {
    QPainterPath box;
    box.addRect(run.box->normalized());
    painter_.setClipPath(detail::tamed(full().map(box)), Qt::IntersectClip);
  }
  painter_.setTransform(glyphs * painter_.transform());
  if (dc_.opaque_background && !(run.box && (run.options & ETO_OPAQUE)))
    painter_.fillRect(cell, dc_.background);
  if (first >= last) return;
  if (!cacheable_glyphs(font, painter_.transform())) {
    QPainterPath outline;
    pieces([&](QPointF p, const QString& piece) { outline.addText(p, font, piece); });
    painter_.fillPath(outline, dc_.text);
    return;
  }
  painter_.setFont(font);
  painter_.setPen(dc_.text);
  if (spaced && first == 0 && last == text.size() &&
      draw_spaced_glyphs(text, font, at, QPointF(dx, dy)))
    return;
  pieces([&](QPointF p, const QString& piece) { painter_.drawText(p, piece); });
}

// Glyphs the glyph cache has not yet drawn in this font under this mapping: each is rendered once
// through FreeType (a file that asks for thousands of sizes and characters makes as many). Past a
// million kept, every glyph counts as new.
std::uint64_t GdiPlayer::new_glyphs(const QFont& font, const QTransform& t, const QString& text) {
  constexpr std::size_t kMaxKept = std::size_t{1} << 20;
  std::uint64_t key = qHash(font.key());
  for (const double v : {t.m11(), t.m12(), t.m21(), t.m22()})
    key = key * 31 + static_cast<std::uint64_t>(
                         std::isfinite(v) ? std::llround(std::clamp(v, -1e6, 1e6) * 64) : 0);
  std::uint64_t fresh = 0;
  for (const QChar c : text)
    fresh +=
        glyphs_seen_.size() >= kMaxKept || glyphs_seen_.insert(key * 65599 + c.unicode()).second;
  return fresh;
}

// Characters the writer spaced, drawn as one run of the font's own glyphs at their places: the
// glyphs drawText would find for each character alone, without laying each out anew. False
// (nothing drawn) when a character needs more than its own glyph: one the font lacks, a pair of
// surrogates, or lines under or through the text.
bool GdiPlayer::draw_spaced_glyphs(const QString& text, const QFont& font,
                                   const std::vector<QPointF>& at, QPointF offset) {
  if (font.underline() || font.strikeOut()) return false;
  for (const QChar c : text)
    if (c.isSurrogate()) return false;
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid()) return false;
  const QList<quint32> glyphs = raw.glyphIndexesForString(text);
  if (glyphs.size() != text.size()) return false;
  for (const quint32 g : glyphs)
    if (g == 0) return false;
  QList<QPointF> positions;
  positions.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) positions << at[static_cast<std::size_t>(i)] + offset;
  QGlyphRun run;
  run.setRawFont(raw);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  painter_.drawGlyphRun(QPointF(0, 0), run);
  return true;
}

}  // namespace blocklab::render
