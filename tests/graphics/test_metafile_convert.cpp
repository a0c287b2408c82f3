// EMF <-> WMF conversion: every loadable corpus metafile converts both ways and keeps its size
// (those that do not load are listed once, in one line);
// hand-made files check the records that are hard to carry (world transform, Bézier, text with
// alignment and code pages, bitmaps with alpha) and the bounds on what a file can make us write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "child_budget.h"
#include "corpus.h"
#include "graphics/bmp.h"
#include "graphics/emf.h"
#include "graphics/errors.h"
#include "graphics/metafile.h"
#include "graphics/metafile_convert.h"
#include "graphics/wmf.h"
#include "little_endian.h"

namespace blocklab::graphics {
namespace {

using namespace testing;

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ---- the corpus: load, convert, load again; and back ----

Metafile decode_corpus_file(const std::string& path) {
  return Metafile::decode(file_bytes(corpus_dir() + "/" + path),
                          ends_with(path, ".wmf") ? Metafile::Format::Wmf : Metafile::Format::Emf);
}

// The manifest's metafiles split by whether they load: those that do are the cases, the others
// have nothing to convert and are left out (the decoder's tests check that they fail).
struct Corpus {
  std::vector<ManifestRow> loading, not_loading;
};

const Corpus& corpus() {
  static const Corpus split = [] {
    Corpus out;
    for (const auto& row : manifest()) {
      if ((!ends_with(row.path, ".emf") && !ends_with(row.path, ".wmf")) ||
          row.expect == "reference" || row.expect == "doc")
        continue;
      try {
        decode_corpus_file(row.path);
        out.loading.push_back(row);
      } catch (const GraphicsError&) {
        out.not_loading.push_back(row);
      }
    }
    return out;
  }();
  return split;
}

// Only files that need not load are left out: one that should and stops fails here instead of
// leaving the conversion tests unseen.
TEST(CorpusConversionFiles, LeavesOutOnlyFilesThatNeedNotLoad) {
  std::string left_out;
  for (const ManifestRow& row : corpus().not_loading) {
    EXPECT_NE(row.expect, "load") << row.path << " does not load";
    left_out += " " + row.path;
  }
  std::printf("%zu corpus metafiles do not load and are not converted:%s\n",
              corpus().not_loading.size(), left_out.c_str());
}

class CorpusConversion : public ::testing::TestWithParam<ManifestRow> {};

TEST_P(CorpusConversion, KeepsTheSizeBothWays) {
  const Metafile m = decode_corpus_file(GetParam().path);
  const auto other =
      m.format() == Metafile::Format::Emf ? Metafile::Format::Wmf : Metafile::Format::Emf;
  const std::vector<std::uint8_t> converted = convert_metafile(m, other);
  EXPECT_LE(converted.size(), m.bytes().size() * kMaxGrowth + kSlackBytes);
  const Metafile once = Metafile::decode(converted, m.format());  // the content decides
  EXPECT_EQ(once.format(), other);
  EXPECT_EQ(once.width(), m.width());
  EXPECT_EQ(once.height(), m.height());
  const Metafile twice = Metafile::decode(convert_metafile(once, m.format()), other);
  EXPECT_EQ(twice.format(), m.format());
  EXPECT_EQ(twice.width(), m.width());
  EXPECT_EQ(twice.height(), m.height());
  EXPECT_EQ(convert_metafile(m, m.format()), m.bytes());  // the same kind: the bytes as loaded
}

std::vector<ManifestRow> metafiles() { return corpus().loading; }

std::string test_name(const ::testing::TestParamInfo<ManifestRow>& info) {
  std::string s = info.param.path;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Metafiles, CorpusConversion, ::testing::ValuesIn(metafiles()), test_name);

// ---- hand-made EMFs ----

// An EMF of 96 × 64 pixels (or the size given): frame 2540 × 1693 hundredths of a millimetre on a
// 96-dpi reference device, so that one logical unit in MM_TEXT is one pixel of the picture.
class Emf {
 public:
  explicit Emf(std::uint16_t handles = 8, int width = 96, int height = 64) {
    put32(d_, emf::EMR_HEADER);
    put32(d_, 108);
    const auto hundredths = [](int pixels) {
      return static_cast<int>(std::lround(pixels * 2540.0 / 96));
    };
    for (int v : {0, 0, width - 1, height - 1, 0, 0, hundredths(width), hundredths(height)})
      put32(d_, static_cast<std::uint32_t>(v));
    put32(d_, emf::ENHMETA_SIGNATURE);
    put32(d_, emf::ENHMETA_VERSION);
    put32(d_, 0);
    put32(d_, 0);
    put16(d_, handles);
    put16(d_, 0);
    for (int v : {0, 0, 0, 1920, 1440, 508, 381, 0, 0, 0, 508000, 381000})
      put32(d_, static_cast<std::uint32_t>(v));
  }
  Emf& rec(std::uint32_t type, std::initializer_list<std::int64_t> values, const Data& tail = {}) {
    const std::size_t start = d_.size();
    put32(d_, type);
    put32(d_, 0);
    for (const std::int64_t v : values) put32(d_, static_cast<std::uint32_t>(v));
    d_.insert(d_.end(), tail.begin(), tail.end());
    while (d_.size() % 4) d_.push_back(0);
    set32(d_, start + 4, static_cast<std::uint32_t>(d_.size() - start));
    return *this;
  }
  Metafile finish() {
    rec(emf::EMR_EOF, {0, 16, 20});
    set32(d_, 48, static_cast<std::uint32_t>(d_.size()));
    return Metafile::decode(d_, Metafile::Format::Emf);
  }

 private:
  Data d_;
};

std::uint32_t bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

struct WmfRecord {
  std::uint16_t function;
  std::vector<std::int16_t> words;
  Bytes raw;  // the parameters
};

// A converted WMF: its records and the mapping from the EMF's pixels to its logical units.
struct Wmf {
  std::vector<WmfRecord> records;
  double left = 0, top = 0, units_per_pixel = 1;

  explicit Wmf(const std::vector<std::uint8_t>& b) : bytes(b) {
    const Metafile m = Metafile::decode(bytes, Metafile::Format::Wmf);
    left = static_cast<std::int16_t>(le16(bytes, 6));
    top = static_cast<std::int16_t>(le16(bytes, 8));
    units_per_pixel = (static_cast<std::int16_t>(le16(bytes, 10)) - left) / m.width();
    std::size_t at = wmf::placeable::kBytes + wmf::header::kBytes;
    while (at + 6 <= bytes.size()) {
      const std::size_t size = le32(bytes, at) * 2;
      WmfRecord r{le16(bytes, at + 4), {}, Bytes(bytes).subspan(at + 6, size - 6)};
      for (std::size_t i = 6; i + 1 < size; i += 2)
        r.words.push_back(static_cast<std::int16_t>(le16(bytes, at + i)));
      records.push_back(r);
      at += size;
    }
  }
  std::vector<WmfRecord> all(std::uint16_t function) const {
    std::vector<WmfRecord> out;
    for (const auto& r : records)
      if (r.function == function) out.push_back(r);
    return out;
  }
  // A pixel of the EMF picture in the WMF's logical units.
  double x(double px) const { return left + px * units_per_pixel; }
  double y(double px) const { return top + px * units_per_pixel; }

  std::vector<std::uint8_t> bytes;
};

Wmf to_wmf(const Metafile& m) { return Wmf(convert_metafile(m, Metafile::Format::Wmf)); }

TEST(EmfToWmf, WorldTransformRotatesARectangleIntoAPolygon) {
  // 90° counterclockwise on screen about the origin, then moved by (50, 40):
  // (x, y) -> (y + 50, -x + 40).
  const Metafile m = Emf()
                         .rec(emf::EMR_SETWORLDTRANSFORM,
                              {bits(0), bits(-1), bits(1), bits(0), bits(50), bits(40)})
                         .rec(emf::EMR_RECTANGLE, {0, 0, 20, 10})
                         .finish();
  const Wmf w = to_wmf(m);
  EXPECT_TRUE(w.all(wmf::META_RECTANGLE).empty());
  const auto polygons = w.all(wmf::META_POLYGON);
  ASSERT_EQ(polygons.size(), 1u);
  const auto& p = polygons[0].words;
  ASSERT_EQ(p[0], 4);
  const double expected[4][2] = {{50, 40}, {50, 20}, {60, 20}, {60, 40}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(p[1 + 2 * i], w.x(expected[i][0]), 1) << i;
    EXPECT_NEAR(p[2 + 2 * i], w.y(expected[i][1]), 1) << i;
  }
}

TEST(EmfToWmf, ScalingTransformKeepsRectanglesAndScalesPens) {
  const Metafile m =
      Emf()
          .rec(emf::EMR_SETWORLDTRANSFORM, {bits(2), bits(0), bits(0), bits(3), bits(0), bits(0)})
          .rec(emf::EMR_CREATEPEN, {1, emf::PS_SOLID, 4, 0, 0x0000FF})
          .rec(emf::EMR_SELECTOBJECT, {1})
          .rec(emf::EMR_RECTANGLE, {1, 2, 11, 12})
          .finish();
  const Wmf w = to_wmf(m);
  const auto rects = w.all(wmf::META_RECTANGLE);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_NEAR(rects[0].words[3], w.x(2), 1);   // left
  EXPECT_NEAR(rects[0].words[2], w.y(6), 1);   // top
  EXPECT_NEAR(rects[0].words[1], w.x(22), 1);  // right
  EXPECT_NEAR(rects[0].words[0], w.y(36), 1);  // bottom
  const auto pens = w.all(wmf::META_CREATEPENINDIRECT);
  ASSERT_FALSE(pens.empty());
  EXPECT_NEAR(pens.back().words[1], 4 * 2 * w.units_per_pixel, 1);  // width along x
  EXPECT_EQ(pens.back().words[3], 0xFF);                            // red
}

TEST(EmfToWmf, MetricMappingModeCountsTenthsOfAMillimetreUpwards) {
  // In MM_LOMETRIC, 254 units are an inch (96 pixels here) and y grows upwards.
  const Metafile m = Emf()
                         .rec(emf::EMR_SETMAPMODE, {emf::MM_LOMETRIC})
                         .rec(emf::EMR_RECTANGLE, {0, 0, 254, -127})
                         .finish();
  const Wmf w = to_wmf(m);
  const auto rects = w.all(wmf::META_RECTANGLE);
  ASSERT_EQ(rects.size(), 1u);
  const double tenth = w.units_per_pixel / 10;  // the frame's height is 64 pixels within 0.01 mm
  EXPECT_NEAR(rects[0].words[3], w.x(0), tenth);
  EXPECT_NEAR(rects[0].words[2], w.y(0), tenth);
  EXPECT_NEAR(rects[0].words[1], w.x(96), tenth);
  EXPECT_NEAR(rects[0].words[0], w.y(48), tenth);
}

TEST(EmfToWmf, RegionFillBecomesPolygonsWithTheRecordsBrush) {
  Data region;
  for (int v : {32, 1, 2, 32, 0, 0, 30, 20, 0, 0, 10, 10, 20, 10, 30, 20})
    put32(region, static_cast<std::uint32_t>(v));
  const Metafile m = Emf()
                         .rec(emf::EMR_CREATEBRUSHINDIRECT, {1, emf::BS_SOLID, 0x00FF00, 0})
                         .rec(emf::EMR_FILLRGN, {0, 0, 30, 20, 64, 1}, region)
                         .finish();
  const Wmf w = to_wmf(m);
  const auto brushes = w.all(wmf::META_CREATEBRUSHINDIRECT);
  ASSERT_FALSE(brushes.empty());
  EXPECT_EQ(brushes.back().words[1], static_cast<std::int16_t>(0xFF00));
  const auto fills = w.all(wmf::META_POLYPOLYGON);
  ASSERT_EQ(fills.size(), 1u);
  const auto& p = fills[0].words;
  ASSERT_EQ(p[0], 2);  // two polygons of four corners
  EXPECT_EQ(p[1], 4);
  EXPECT_NEAR(p[3 + 2 * 4], w.x(20), 1);  // the second one's first corner
  EXPECT_NEAR(p[4 + 2 * 4], w.y(10), 1);
  const auto pens = w.all(wmf::META_CREATEPENINDIRECT);
  ASSERT_FALSE(pens.empty());
  EXPECT_EQ(pens.back().words[0], wmf::PS_NULL);
}

TEST(EmfToWmf, HorizontalGradientBecomesBandsFromTheFirstColourToTheSecond) {
  Data mesh;
  // Vertices (0, 0) red and (32, 16) blue, 16-bit channels; one rectangle of the two.
  for (std::uint32_t v : {0u, 0u}) put32(mesh, v);
  for (std::uint32_t v : {0xFF00u, 0u, 0u, 0u}) put16(mesh, v);
  for (std::uint32_t v : {32u, 16u}) put32(mesh, v);
  for (std::uint32_t v : {0u, 0u, 0xFF00u, 0u}) put16(mesh, v);
  for (std::uint32_t v : {0u, 1u}) put32(mesh, v);
  const Metafile m =
      Emf()
          .rec(emf::EMR_GRADIENTFILL, {0, 0, 32, 16, 2, 1, emf::GRADIENT_FILL_RECT_H}, mesh)
          .finish();
  const Wmf w = to_wmf(m);
  const auto bands = w.all(wmf::META_POLYGON);
  const auto brushes = w.all(wmf::META_CREATEBRUSHINDIRECT);
  ASSERT_GE(bands.size(), 2u);
  ASSERT_EQ(brushes.size(), bands.size());
  auto red = [](const WmfRecord& b) { return static_cast<std::uint16_t>(b.words[1]) & 0xFF; };
  auto blue = [](const WmfRecord& b) { return static_cast<std::uint16_t>(b.words[2]) & 0xFF; };
  EXPECT_GT(red(brushes.front()), blue(brushes.front()));
  EXPECT_LT(red(brushes.back()), blue(brushes.back()));
  EXPECT_NEAR(bands.front().words[1], w.x(0), 1);
  EXPECT_NEAR(bands.back().words[5], w.x(32), 1);  // the last band's right edge
}

TEST(EmfToWmf, BezierIsFlattenedThroughItsControlPolygon) {
  Data points;
  for (int v : {0, 0, 0, 40, 40, 40, 40, 0}) put16(points, static_cast<std::uint32_t>(v));
  const Metafile m = Emf().rec(emf::EMR_POLYBEZIER16, {0, 0, 40, 40, 4}, points).finish();
  const Wmf w = to_wmf(m);
  const auto lines = w.all(wmf::META_POLYLINE);
  ASSERT_EQ(lines.size(), 1u);
  const auto& p = lines[0].words;
  const int n = p[0];
  ASSERT_GT(n, 4);
  EXPECT_NEAR(p[1], w.x(0), 1);
  EXPECT_NEAR(p[2], w.y(0), 1);
  EXPECT_NEAR(p[2 * n - 1], w.x(40), 1);
  EXPECT_NEAR(p[2 * n], w.y(0), 1);
  // The curve's middle is at (20, 30): B(½) = (P0 + 3 P1 + 3 P2 + P3) / 8.
  bool middle = false;
  for (int i = 0; i < n; ++i)
    middle |= std::abs(p[1 + 2 * i] - w.x(20)) <= 1 && std::abs(p[2 + 2 * i] - w.y(30)) <= 1;
  EXPECT_TRUE(middle);
}

// The end of an EXTTEXTOUTW's text part: no rectangle, the offset of the advances, the string
// (at byte 76) and advances of 7 units.
Data ext_text(const std::u16string& s) {
  Data d;
  for (int v : {0, 0, 0, 0}) put32(d, static_cast<std::uint32_t>(v));
  put32(d, static_cast<std::uint32_t>(76 + (s.size() * 2 + 3) / 4 * 4));
  for (const char16_t c : s) put16(d, c);
  while (d.size() % 4) d.push_back(0);
  for (std::size_t i = 0; i < s.size(); ++i) put32(d, 7);
  return d;
}

TEST(EmfToWmf, TextKeepsAlignmentPositionSpacingAndCodePage) {
  const std::u16string s = u"A\u0e01\u4e2d";  // A, a Thai letter, a CJK ideograph
  // LOGFONTW: height -20, a Chinese (GB2312) character set, face "SimSun".
  Data font;
  for (int v : {-20, 0, 0, 0, 400}) put32(font, static_cast<std::uint32_t>(v));
  for (int v : {0, 0, 0, 134, 0, 0, 0, 0}) font.push_back(static_cast<std::uint8_t>(v));
  for (int i = 0; i < 32; ++i) put16(font, i < 6 ? u"SimSun"[i] : 0);
  const std::uint32_t off_string = 76;
  const Metafile m =
      Emf()
          .rec(emf::EMR_EXTCREATEFONTINDIRECTW, {1}, font)
          .rec(emf::EMR_SELECTOBJECT, {1})
          .rec(emf::EMR_SETTEXTALIGN, {emf::TA_CENTER | emf::TA_BASELINE})
          .rec(emf::EMR_EXTTEXTOUTW, {0, 0, 0, 0, 1, 0, 0, 30, 20, 3, off_string, 0}, ext_text(s))
          .finish();
  const Wmf w = to_wmf(m);
  const auto align = w.all(wmf::META_SETTEXTALIGN);
  ASSERT_EQ(align.size(), 1u);
  EXPECT_EQ(align[0].words[0], wmf::TA_CENTER | wmf::TA_BASELINE);
  const auto fonts = w.all(wmf::META_CREATEFONTINDIRECT);
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_NEAR(fonts[0].words[0], -20 * w.units_per_pixel, 1);
  EXPECT_EQ(fonts[0].words[6] >> 8 & 0xFF, 134);
  const auto texts = w.all(wmf::META_EXTTEXTOUT);
  ASSERT_EQ(texts.size(), 1u);
  const auto& t = texts[0].words;
  EXPECT_NEAR(t[0], w.y(20), 1);
  EXPECT_NEAR(t[1], w.x(30), 1);
  // In code page 936: 'A', '?' (no Thai there), then D6 D0 for the ideograph.
  ASSERT_EQ(t[2], 4);
  const Bytes chars = texts[0].raw.subspan(8, 4);
  EXPECT_EQ(Data(chars.begin(), chars.end()), (Data{'A', '?', 0xD6, 0xD0}));
}

// A BITMAPINFOHEADER of a w × h DIB at bpp bits per pixel, BI_RGB, no colour table.
Data info_header(int w, int h, int bpp) {
  Data d;
  for (std::uint32_t v : {40u, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)})
    put32(d, v);
  put16(d, 1);
  put16(d, static_cast<std::uint32_t>(bpp));
  for (int i = 0; i < 6; ++i) put32(d, 0);
  return d;
}

TEST(EmfToWmf, StretchDibitsBecomesStretchDibWithTheSameBitmap) {
  Data tail = info_header(2, 2, 24);
  const Data pixels{0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
  tail.insert(tail.end(), pixels.begin(), pixels.end());
  const Metafile m = Emf()
                         .rec(emf::EMR_STRETCHDIBITS,
                              {0, 0, 0, 0, 10, 20, 0, 0, 2, 2, 80, 40, 120, 16, emf::DIB_RGB_COLORS,
                               emf::SRCCOPY, 30, 40},
                              tail)
                         .finish();
  const Wmf w = to_wmf(m);
  const auto blits = w.all(wmf::META_STRETCHDIB);
  ASSERT_EQ(blits.size(), 1u);
  const auto& p = blits[0].words;
  EXPECT_EQ(static_cast<std::uint16_t>(p[0]) | static_cast<std::uint16_t>(p[1]) << 16,
            emf::SRCCOPY);
  EXPECT_NEAR(p[10], w.x(10), 1);
  EXPECT_NEAR(p[9], w.y(20), 1);
  EXPECT_NEAR(p[8], 30 * w.units_per_pixel, 1);
  EXPECT_NEAR(p[7], 40 * w.units_per_pixel, 1);
  const Bytes dib = blits[0].raw.subspan(22);
  EXPECT_EQ(Data(dib.begin(), dib.begin() + 56), tail);
  EXPECT_EQ(bmp::decode_dib(dib).width(), 2);
}

TEST(EmfToWmf, AlphaBlendIsCompositedOntoWhiteAndDrawnOpaque) {
  Data tail = info_header(2, 1, 32);
  // Premultiplied: half-transparent red, and a fully transparent pixel.
  const Data pixels{0, 0, 128, 128, 0, 0, 0, 0};
  tail.insert(tail.end(), pixels.begin(), pixels.end());
  const std::uint32_t blend = std::uint32_t{emf::AC_SRC_ALPHA} << 24 | 0xFF << 16;
  const Metafile m = Emf()
                         .rec(emf::EMR_ALPHABLEND, {0,
                                                    0,
                                                    0,
                                                    0,
                                                    5,
                                                    5,
                                                    2,
                                                    1,
                                                    blend,
                                                    0,
                                                    0,
                                                    bits(1),
                                                    0,
                                                    0,
                                                    bits(1),
                                                    0,
                                                    0,
                                                    0,
                                                    emf::DIB_RGB_COLORS,
                                                    108,
                                                    40,
                                                    148,
                                                    8,
                                                    2,
                                                    1},
                              tail)
                         .finish();
  const Wmf w = to_wmf(m);
  const auto blits = w.all(wmf::META_DIBSTRETCHBLT);
  ASSERT_EQ(blits.size(), 1u);
  const Bytes px = blits[0].raw.subspan(20 + 40, 8);
  EXPECT_EQ(Data(px.begin(), px.end()), (Data{127, 127, 255, 0, 255, 255, 255, 0}));
}

TEST(EmfToWmf, EmfPlusOnlyFileKeepsItsSizeAndDrawsNothing) {
  Data comment;
  put32(comment, 8);
  put32(comment, emf::EMR_COMMENT_EMFPLUS);
  put32(comment, 0);
  const Metafile m = Emf().rec(emf::EMR_GDICOMMENT, {}, comment).finish();
  const Wmf w = to_wmf(m);
  const Metafile back = Metafile::decode(w.bytes, Metafile::Format::Wmf);
  EXPECT_EQ(back.width(), 96);
  EXPECT_EQ(back.height(), 64);
  EXPECT_TRUE(w.all(wmf::META_POLYGON).empty());
}

// Pattern brushes re-selected over and over must not be written over and over: past a budget
// they become plain fills, and the output stays within its bound.
TEST(EmfToWmf, ObjectChurnStaysWithinTheOutputBound) {
  Emf e(64);
  Data pattern = info_header(64, 64, 24);
  pattern.resize(40 + 64 * 64 * 3, 0x55);
  for (int h = 1; h <= 40; ++h)
    e.rec(emf::EMR_CREATEDIBPATTERNBRUSHPT, {h, emf::DIB_RGB_COLORS, 32, 40, 72, 64 * 64 * 3},
          pattern);
  for (int i = 0; i < 4000; ++i) {
    e.rec(emf::EMR_SELECTOBJECT, {1 + i % 40});
    e.rec(emf::EMR_RECTANGLE, {0, 0, 10, 10});
  }
  const Metafile m = e.finish();
  const std::vector<std::uint8_t> out = convert_metafile(m, Metafile::Format::Wmf);
  EXPECT_LE(out.size(), m.bytes().size() * 5);
  EXPECT_EQ(Metafile::decode(out, Metafile::Format::Wmf).width(), 96);
}

// A window extent is a signed 16-bit number: a picture 32768 pixels wide keeps its size, and its
// window runs the same way as the picture (a wrapped extent of -32768 mirrored it).
TEST(EmfToWmf, APictureOf32768PixelsKeepsItsSizeAndItsSides) {
  const Metafile m = Emf(8, 32768, 64).rec(emf::EMR_RECTANGLE, {0, 0, 1000, 48}).finish();
  ASSERT_EQ(m.width(), 32768);
  const std::vector<std::uint8_t> out = convert_metafile(m, Metafile::Format::Wmf);
  const Metafile back = Metafile::decode(out, Metafile::Format::Wmf);
  EXPECT_EQ(back.width(), 32768);
  EXPECT_EQ(back.height(), 64);
  const Wmf w(out);
  const auto org = w.all(wmf::META_SETWINDOWORG), ext = w.all(wmf::META_SETWINDOWEXT);
  const auto rects = w.all(wmf::META_RECTANGLE);
  ASSERT_EQ(ext.size(), 1u);
  ASSERT_EQ(org.size(), 1u);
  ASSERT_EQ(rects.size(), 1u);
  const double wide = ext[0].words[1], high = ext[0].words[0];
  ASSERT_GT(wide, 0);
  ASSERT_GT(high, 0);
  // Where the rectangle's sides fall across the window, as shares of it.
  const auto across = [&](int word) { return (rects[0].words[word] - org[0].words[1]) / wide; };
  const auto down = [&](int word) { return (rects[0].words[word] - org[0].words[0]) / high; };
  EXPECT_NEAR(across(3), 0, 1e-3);
  EXPECT_NEAR(across(1), 1000 / 32768.0, 1e-3);
  EXPECT_NEAR(down(2), 0, 1e-2);
  EXPECT_NEAR(down(0), 48 / 64.0, 1e-2);
}

// ---- hand-made WMFs ----

// A placeable WMF over (0, 0)-(960, 640) at 960 units per inch (96 × 64 pixels), with records,
// its header saying the number of objects.
class WmfFile {
 public:
  explicit WmfFile(int objects = 8) {
    put32(d_, wmf::placeable::kKey);
    put16(d_, 0);
    for (int v : {0, 0, 960, 640, 960}) put16(d_, static_cast<std::uint32_t>(v));
    put32(d_, 0);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= le16(d_, i);
    put16(d_, sum);
    for (int v : {1, 9, 0x300, 0, 0, objects, 0, 0, 0}) put16(d_, static_cast<std::uint32_t>(v));
  }
  WmfFile& rec(std::uint16_t function, std::initializer_list<std::int32_t> words,
               const Data& tail = {}) {
    const std::size_t start = d_.size();
    put32(d_, 0);
    put16(d_, function);
    for (const std::int32_t v : words) put16(d_, static_cast<std::uint32_t>(v));
    d_.insert(d_.end(), tail.begin(), tail.end());
    if (d_.size() % 2) d_.push_back(0);
    set32(d_, start, static_cast<std::uint32_t>((d_.size() - start) / 2));
    return *this;
  }
  Metafile finish() {
    rec(wmf::META_EOF, {});
    return Metafile::decode(d_, Metafile::Format::Wmf);
  }

 private:
  Data d_;
};

struct EmfRecord {
  std::uint32_t type;
  Bytes raw;  // the whole record
  std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(le32(raw, at)); }
};

std::vector<EmfRecord> emf_records(const std::vector<std::uint8_t>& b, std::uint32_t type) {
  std::vector<EmfRecord> out;
  for (std::size_t at = 0; at + 8 <= b.size();) {
    const std::uint32_t t = le32(b, at), size = le32(b, at + 4);
    if (t == type) out.push_back({t, Bytes(b).subspan(at, size)});
    if (t == emf::EMR_EOF || size < 8) break;
    at += size;
  }
  return out;
}

TEST(WmfToEmf, HeaderFramesThePictureAndTheWindowMapsOntoIt) {
  const Metafile m = WmfFile().rec(wmf::META_RECTANGLE, {600, 900, 100, 100}).finish();
  const std::vector<std::uint8_t> out = convert_metafile(m, Metafile::Format::Emf);
  const Metafile e = Metafile::decode(out, Metafile::Format::Emf);
  EXPECT_EQ(e.format(), Metafile::Format::Emf);
  EXPECT_EQ(e.width(), 96);
  EXPECT_EQ(e.height(), 64);
  const auto ext = emf_records(out, emf::EMR_SETWINDOWEXTEX);
  ASSERT_FALSE(ext.empty());
  EXPECT_EQ(ext.back().i32(8), 960);
  EXPECT_EQ(ext.back().i32(12), 640);
  const auto view = emf_records(out, emf::EMR_SETVIEWPORTEXTEX);
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].i32(8), 96);
  const auto rect = emf_records(out, emf::EMR_RECTANGLE);
  ASSERT_EQ(rect.size(), 1u);
  EXPECT_EQ(rect[0].i32(8), 100);
  EXPECT_EQ(rect[0].i32(16), 900);
  EXPECT_EQ(rect[0].i32(20), 600);
}

TEST(WmfToEmf, TextIsDecodedWithTheFontsCodePage) {
  Data face{'S', 'i', 'm', 'S', 'u', 'n', 0, 0};
  Data text{'A', 0xD6, 0xD0, 0};  // 'A' and the ideograph U+4E2D in code page 936
  const Metafile m =
      WmfFile()
          .rec(wmf::META_CREATEFONTINDIRECT, {-100, 0, 0, 0, 400, 0, 134 << 8, 0, 0}, face)
          .rec(wmf::META_SELECTOBJECT, {0})
          .rec(wmf::META_EXTTEXTOUT, {200, 100, 3, 0}, text)
          .finish();
  const std::vector<std::uint8_t> out = convert_metafile(m, Metafile::Format::Emf);
  const auto texts = emf_records(out, emf::EMR_EXTTEXTOUTW);
  ASSERT_EQ(texts.size(), 1u);
  const EmfRecord& t = texts[0];
  EXPECT_EQ(t.i32(36), 100);
  EXPECT_EQ(t.i32(40), 200);
  ASSERT_EQ(t.i32(44), 2);
  const std::size_t at = static_cast<std::size_t>(t.i32(48));
  EXPECT_EQ(le16(t.raw, at), u'A');
  EXPECT_EQ(le16(t.raw, at + 2), 0x4E2D);
  const auto fonts = emf_records(out, emf::EMR_EXTCREATEFONTINDIRECTW);
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0].i32(12), -100);
  EXPECT_EQ(le16(fonts[0].raw, 40), u'S');
}

TEST(WmfToEmf, StretchDibKeepsItsBitmapSplitIntoHeaderAndBits) {
  Data dib = info_header(2, 2, 24);
  const Data pixels{0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
  dib.insert(dib.end(), pixels.begin(), pixels.end());
  const Metafile m =
      WmfFile()
          .rec(wmf::META_STRETCHDIB, {0x20, 0xCC, 0, 2, 2, 0, 0, 300, 400, 20, 10}, dib)
          .finish();
  const std::vector<std::uint8_t> out = convert_metafile(m, Metafile::Format::Emf);
  const auto blits = emf_records(out, emf::EMR_STRETCHDIBITS);
  ASSERT_EQ(blits.size(), 1u);
  const EmfRecord& b = blits[0];
  EXPECT_EQ(b.i32(24), 10);   // x
  EXPECT_EQ(b.i32(28), 20);   // y
  EXPECT_EQ(b.i32(72), 400);  // width
  EXPECT_EQ(b.i32(76), 300);  // height
  EXPECT_EQ(static_cast<std::uint32_t>(b.i32(68)), emf::SRCCOPY);
  const std::size_t off_bmi = static_cast<std::size_t>(b.i32(48)), cb_bmi = b.i32(52),
                    off_bits = b.i32(56), cb_bits = b.i32(60);
  EXPECT_EQ(cb_bmi, 40u);
  EXPECT_EQ(cb_bits, 16u);
  EXPECT_EQ(Data(b.raw.begin() + off_bmi, b.raw.begin() + off_bmi + cb_bmi),
            Data(dib.begin(), dib.begin() + 40));
  EXPECT_EQ(Data(b.raw.begin() + off_bits, b.raw.begin() + off_bits + cb_bits), pixels);
}

// A region used again and again is written in full only while a budget lasts, then as its box.
TEST(WmfToEmf, RegionReuseStaysWithinTheOutputBound) {
  Data scans;
  const int count = 1000;
  for (int i = 0; i < count; ++i)
    for (int v : {2, i, i + 1, 0, 10, 2}) put16(scans, static_cast<std::uint32_t>(v));
  WmfFile w;
  w.rec(wmf::META_CREATEBRUSHINDIRECT, {0, 0xFF, 0, 0});
  w.rec(wmf::META_CREATEREGION, {0, 6, 0, 0, 22 + 12 * count, count, 6, 0, 0, 10, count}, scans);
  for (int i = 0; i < 20000; ++i) w.rec(wmf::META_FILLREGION, {1, 0});
  const Metafile m = w.finish();
  const std::vector<std::uint8_t> out = convert_metafile(m, Metafile::Format::Emf);
  EXPECT_LE(out.size(), m.bytes().size() * kMaxGrowth);  // each use in full: 1300 times
  EXPECT_EQ(emf_records(out, emf::EMR_FILLRGN).size(), 20000u);
}

// Objects take the lowest free slot: freed slots are taken lowest first, then the table grows.
// On a full table of 65534 pens, the last pen deleted and made again finds its slot without a walk
// over the table: a churn of 3.4 MB converts within 2 s of processor time and 2 GiB (the window's
// guarantee allows 8 s for a file of that size).
TEST(WmfToEmf, ObjectChurnTakesTheLowestFreeSlotWithoutAWalk) {
  WmfFile small;
  for (int i = 0; i < 4; ++i) small.rec(wmf::META_CREATEPENINDIRECT, {0, 1, 0, i, 0});
  small.rec(wmf::META_DELETEOBJECT, {2}).rec(wmf::META_DELETEOBJECT, {0});
  for (int i = 0; i < 3; ++i) small.rec(wmf::META_CREATEPENINDIRECT, {0, 1, 0, 9, 0});
  const std::vector<std::uint8_t> out = convert_metafile(small.finish(), Metafile::Format::Emf);
  std::vector<std::int32_t> handles;
  for (const auto& r : emf_records(out, emf::EMR_CREATEPEN)) handles.push_back(r.i32(8));
  EXPECT_EQ(handles, (std::vector<std::int32_t>{1, 2, 3, 4, 1, 3, 5}));

  WmfFile full(65534);
  for (int i = 0; i < 65534; ++i) full.rec(wmf::META_CREATEPENINDIRECT, {0, 1, 0, 0, 0});
  for (int i = 0; i < 100000; ++i)
    full.rec(wmf::META_DELETEOBJECT, {65533}).rec(wmf::META_CREATEPENINDIRECT, {0, 1, 0, 0, 0});
  const Metafile churn = full.finish();
  ASSERT_GT(churn.bytes().size(), std::size_t{3} << 20);
  const ChildResult r = run_in_child(
      Budget{.cpu_seconds = 2, .wall_seconds = 60, .memory_bytes = std::uint64_t{2048} << 20},
      [&] { return convert_metafile(churn, Metafile::Format::Emf).empty() ? 1 : 0; });
  EXPECT_TRUE(r.finished()) << "signal " << r.signal;
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
}  // namespace blocklab::graphics
