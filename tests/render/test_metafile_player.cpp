// The GDI player against the drawings of the former metafile path (tests/render/reference, made
// once by scripts/metafile-references), and against files that ask for unbounded work.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gdi_player.h"
#include "graphic_image.h"
#include "graphics/errors.h"
#include "graphics/metafile_convert.h"
#include "graphics/picture.h"
#include "likeness.h"
#include "metafile_player.h"
#include "offscreen_main.h"
#include "tests/graphics/child_budget.h"

// AddressSanitizer reserves more address space than any limit worth setting: under it only the
// CPU time is limited.
#if !defined(BLOCKLAB_ASAN) && defined(__SANITIZE_ADDRESS__)
#define BLOCKLAB_ASAN 1
#endif
#if !defined(BLOCKLAB_ASAN) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BLOCKLAB_ASAN 1
#endif
#endif

namespace blocklab::render {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = BLOCKLAB_CORPUS_DIR;
const fs::path kReferences = BLOCKLAB_RENDER_REFERENCES;

using blocklab::render::testing::distance;

constexpr double kLikeness = 12.0;

// Drawings that differ from the former path beyond kLikeness, and why the player's is kept.
const std::map<std::string, const char*> kDiffer = {
    // Pens of a few logical units under a shrinking mapping: GDI draws them one pixel wide at
    // the size shown; the former path widened them.
    {"emf-good-libemf2svg_test-007.emf", "thin pens"},
    {"emf-good-libemf2svg_test-008.emf", "thin pens"},
    {"emf-good-libemf2svg_test-009.emf", "thin pens"},
    {"emf-good-libemf2svg_test-010.emf", "thin pens"},
    {"emf-good-libemf2svg_test-012.emf", "thin pens"},
    {"emf-good-libemf2svg_test-025.emf", "thin pens"},
    {"emf-good-libemf2svg_test-026.emf", "thin pens"},
    {"emf-good-libemf2svg_test-027.emf", "thin pens"},
    {"emf-good-libemf2svg_test-028.emf", "thin pens"},
    {"emf-good-libemf2svg_test-029.emf", "thin pens"},
    {"emf-good-libemf2svg_test-034.emf", "thin pens"},
    {"emf-good-libemf2svg_test-104.emf", "thin pens"},
    {"emf-good-libemf2svg_test-123.emf", "thin pens"},
    {"emf-good-libemf2svg_test-132.emf", "thin pens"},
    {"emf-good-libemf2svg_test-133.emf", "thin pens"},
    {"emf-good-libemf2svg_test-134.emf", "thin pens"},
    {"emf-good-libemf2svg_test-152.emf", "thin pens"},
    {"emf-good-libemf2svg_test-180.emf", "thin pens"},
    // The pen is PS_USERSTYLE: dashes, which the former path drew solid.
    {"emf-good-libemf2svg_test-154.emf", "user-styled dashes"},
    // The path is stroked only; the former path filled it as well.
    {"emf-good-libemf2svg_test-186.emf", "stroked path"},
    // The frame fills the picture, as GDI maps it; the former path mapped the bounds.
    {"emf-good-pillow_drawing.emf", "frame mapping"},
    {"emf-bad-derived_nbytes_huge.emf", "frame mapping"},
    // Drawn with its clip and gradient; the former WMF player left white bands.
    {"wmf-good-libwmf_Eg.wmf", "clip and gradient"},
    // A white rectangle crossed by two lines: the former path filled it black.
    {"emf-good-libemf2svg_test-065.emf", "white rectangle"},
    // A 32 x 9 pixel icon of clipped paths: its colours differ, neither drawing is clearly right.
    {"emf-questionable-libemf2svg_test-182.emf", "not judged"},
    // Damaged files: the former path gave up on them early, the player draws their records.
    {"emf-bad-libemf2svg_bad_corrupted_2014-12-02-215339.emf", "damaged"},
    {"emf-bad-libemf2svg_bad_corrupted_2014-12-02-215358.emf", "damaged"},
    {"emf-bad-libemf2svg_bad_corrupted_2014-12-07-160856.emf", "damaged"},
    {"emf-bad-libemf2svg_bad_corrupted_2014-12-09-002112.emf", "damaged"},
    {"emf-bad-libemf2svg_bad_corrupted_2017-02-12-010400.emf", "damaged"},
};

TEST(MetafilePlayer, DrawsLikeTheFormerPath) {
  int compared = 0;
  for (const auto& e : fs::directory_iterator(kReferences)) {
    const std::string name = e.path().stem().string();  // <kind>-<folder>-<file>
    const auto first = name.find('-'), second = name.find('-', first + 1);
    const fs::path file = kCorpus / name.substr(0, first) /
                          name.substr(first + 1, second - first - 1) / name.substr(second + 1);
    SCOPED_TRACE(file.string());
    graphics::Picture p;
    ASSERT_NO_THROW(p.load(file.string()));
    const QImage img = to_qimage(p);
    const QImage ref(QString::fromStdString(e.path().string()));
    ASSERT_FALSE(ref.isNull());
    const double d = distance(img, ref);
    RecordProperty(name, std::to_string(d));
    if (!kDiffer.count(name)) {
      EXPECT_LT(d, kLikeness);
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// ---- hand-made files ------------------------------------------------------------------------

// An EMF of 100 x 100 pixels at 96 dpi (reference device 480 px over 127 mm) around the given
// records, each a type and its 32-bit parameters.
struct Emf {
  std::vector<std::uint8_t> body;
  int records = 0;
  Emf& add(std::uint32_t type, const std::vector<std::uint32_t>& params,
           const std::vector<std::uint8_t>& tail = {}) {
    const std::uint32_t size = static_cast<std::uint32_t>(8 + params.size() * 4 + tail.size());
    for (const std::uint32_t v : std::vector<std::uint32_t>{type, size}) put(v);
    for (const std::uint32_t v : params) put(v);
    body.insert(body.end(), tail.begin(), tail.end());
    ++records;
    return *this;
  }
  void put(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // The whole file: bounds of side x side pixels, and a frame of as many pixels of the
  // reference device, or of frame_w x frame_h hundredths of a millimetre when given.
  std::vector<std::uint8_t> bytes(int side = 100, std::uint32_t frame_w = 0,
                                  std::uint32_t frame_h = 0) const {
    Emf file;
    const auto s = static_cast<std::uint32_t>(side);
    const auto frame = static_cast<std::uint32_t>(std::lround(side * 2540.0 / 96));
    if (frame_w == 0) frame_w = frame;
    if (frame_h == 0) frame_h = frame;
    file.add(1, {0, 0, s - 1, s - 1, 0, 0, frame_w, frame_h, 0x464D4520, 0x10000,
                 0, 0, 16,    0,     0, 0, 480,     480,     127,        127});
    file.body.insert(file.body.end(), body.begin(), body.end());
    file.add(14, {0, 16, 20});
    return file.body;
  }
  QImage draw(QImage::Format format = QImage::Format_RGB32) const {
    const auto m = graphics::Metafile::decode(bytes(), graphics::Metafile::Format::Emf);
    QImage img(m.width(), m.height(), format);
    img.fill(Qt::white);
    QPainter painter(&img);
    play_emf(m, painter, QRectF(0, 0, m.width(), m.height()));
    return img;
  }
};

std::uint32_t f32(float f) { return std::bit_cast<std::uint32_t>(f); }
constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;

// A solid brush of the colour in slot 1 and the null pen, selected.
Emf& solid(Emf& e, std::uint32_t colour) {
  return e.add(39, {1, 0, colour, 0}).add(37, {1}).add(37, {0x80000008});
}

bool near(QRgb a, QRgb b, int tolerance = 8) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(MetafilePlayer, HandMadeRecordsDrawWhereGdiDrawsThem) {
  struct Case {
    const char* name;
    Emf file;
    QPoint at;
    QRgb expected;
  };
  std::vector<Case> cases;
  {  // SETWORLDTRANSFORM: a 10 x 10 rectangle moved by (50, 50) and scaled twice.
    Emf e;
    solid(e, kRed).add(35, {f32(2), 0, 0, f32(2), f32(50), f32(50)}).add(43, {0, 0, 10, 10});
    cases.push_back({"world transform, inside", e, {65, 65}, qRgb(255, 0, 0)});
    cases.push_back({"world transform, outside", e, {5, 5}, qRgb(255, 255, 255)});
  }
  {  // MODIFYWORLDTRANSFORM left-multiplies: the scale applies before the translation.
    Emf e;
    solid(e, kRed).add(35, {f32(1), 0, 0, f32(1), f32(50), f32(50)});
    e.add(36, {f32(3), 0, 0, f32(3), 0, 0, 2}).add(43, {0, 0, 10, 10});
    cases.push_back({"modified world transform", e, {75, 75}, qRgb(255, 0, 0)});
  }
  {  // A clip made after SAVEDC goes with RESTOREDC.
    Emf e;
    solid(e, kBlue).add(33, {}).add(30, {0, 0, 50, 100}).add(34, {0xFFFFFFFF});
    e.add(43, {0, 0, 100, 100});
    cases.push_back({"clip restored", e, {75, 50}, qRgb(0, 0, 255)});
    Emf kept;
    solid(kept, kBlue).add(33, {}).add(30, {0, 0, 50, 100}).add(43, {0, 0, 100, 100});
    cases.push_back({"clip kept", kept, {75, 50}, qRgb(255, 255, 255)});
    cases.push_back({"inside the clip", kept, {25, 50}, qRgb(0, 0, 255)});
  }
  {  // EXCLUDECLIPRECT cuts a hole.
    Emf e;
    solid(e, kBlue).add(29, {40, 40, 60, 60}).add(43, {0, 0, 100, 100});
    cases.push_back({"excluded", e, {50, 50}, qRgb(255, 255, 255)});
  }
  {  // A Bézier path closed and filled.
    Emf e;
    solid(e, kRed).add(59, {}).add(27, {10, 90});
    e.add(88, {0, 0, 0, 0, 3}, {10, 0, 10, 0, 90, 0, 10, 0, 90, 0, 90, 0});  // POLYBEZIERTO16
    e.add(61, {}).add(60, {}).add(62, {0, 0, 0, 0});
    cases.push_back({"filled Bezier path", e, {50, 60}, qRgb(255, 0, 0)});
  }
  {  // MM_LOMETRIC counts y upwards from the window origin: a rectangle at negative y shows.
    Emf e;
    solid(e, kRed).add(17, {2}).add(
        43, {20, static_cast<std::uint32_t>(-20), 200, static_cast<std::uint32_t>(-200)});
    cases.push_back({"MM_LOMETRIC", e, {10, 10}, qRgb(255, 0, 0)});
  }
  {  // ALPHABLEND of one red pixel at half constant alpha over white.
    Emf e;
    std::vector<std::uint8_t> dib = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0};
    dib.resize(40, 0);
    const std::vector<std::uint8_t> pixel = {0, 0, 255, 0};
    std::vector<std::uint8_t> tail = dib;
    tail.insert(tail.end(), pixel.begin(), pixel.end());
    e.add(114, {0, 0,      0, 0, 0, 0, 100, 100, 0x00800000, 0, 0, f32(1), 0,
                0, f32(1), 0, 0, 0, 0, 108, 40,  148,        4, 1, 1},
          tail);
    cases.push_back({"ALPHABLEND half", e, {50, 50}, qRgb(255, 127, 127)});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage img = c.file.draw();
    ASSERT_EQ(img.size(), QSize(100, 100));
    const QRgb got = img.pixel(c.at);
    EXPECT_TRUE(near(got, c.expected)) << qRed(got) << "," << qGreen(got) << "," << qBlue(got);
  }
}

// Runs of SETPIXELV are written straight into a 32-bit image; on other images they go through
// the painter one by one, as they always did. Both give the same pixels, under any mapping and
// clip, in the order of the records around them.
TEST(MetafilePlayer, PixelRunsDrawWhatThePainterDraws) {
  const auto with_pixels = [](Emf e) {
    solid(e, kBlue).add(43, {0, 0, 20, 20});  // drawn before the pixels
    const std::uint32_t colours[] = {kRed, kBlue, 0x00FF00, 0x808080};
    for (int i = 0; i < 600; ++i) {  // some fall outside the picture or the clip
      const int x = (i * 37) % 140 - 20, y = (i * 53) % 140 - 20;
      e.add(15, {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), colours[i % 4]});
    }
    e.add(15, {50, 50, kRed}).add(15, {50, 50, 0x00FF00});  // the later one stays
    solid(e, kRed).add(43, {80, 80, 100, 100});             // drawn over them
    return e;
  };
  struct Case {
    const char* name;
    Emf setup;
  };
  std::vector<Case> cases;
  cases.push_back({"device units", Emf{}});
  {  // MM_ANISOTROPIC: 70 logical units across 100 pixels, so points fall between pixels.
    Emf e;
    e.add(17, {8}).add(9, {70, 70}).add(11, {100, 100});
    cases.push_back({"scaled", e});
  }
  {
    Emf e;
    e.add(17, {8}).add(9, {static_cast<std::uint32_t>(-70), 70}).add(11, {100, 100});
    e.add(10, {70, 0});
    cases.push_back({"mirrored", e});
  }
  {  // A world transform that turns the picture by 30 degrees about (50, 50).
    Emf e;
    e.add(35, {f32(0.866f), f32(0.5f), f32(-0.5f), f32(0.866f), f32(31.7f), f32(-18.3f)});
    cases.push_back({"rotated", e});
  }
  {
    Emf e;
    e.add(30, {10, 15, 70, 80});
    cases.push_back({"clip of one rectangle", e});
  }
  {
    Emf e;
    e.add(29, {30, 30, 60, 60}).add(29, {5, 70, 25, 90});
    cases.push_back({"clip of several rectangles", e});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Emf file = with_pixels(c.setup);
    const QImage direct = file.draw(QImage::Format_RGB32);
    const QImage painted = file.draw(QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(direct.size(), painted.size());
    int drawn = 0, differ = 0;
    for (int y = 0; y < direct.height(); ++y)
      for (int x = 0; x < direct.width(); ++x) {
        drawn += direct.pixel(x, y) != qRgb(255, 255, 255);
        differ += direct.pixel(x, y) != painted.pixel(x, y);
      }
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(differ, 0);
  }
  // The frame makes a device unit a little less than a pixel: (50, 50) falls in pixel (49, 49).
  const QImage plain = with_pixels(Emf{}).draw();
  EXPECT_EQ(plain.pixel(49, 49), qRgb(0, 255, 0));
  EXPECT_EQ(plain.pixel(90, 90), qRgb(255, 0, 0));
}

// Writers tile an area with shapes that share edges, a gradient as bands or a map as regions.
// Fills are aliased, as GDI's are, so the shared edge leaves no seam of background between them,
// however the mapping places it between pixels.
TEST(MetafilePlayer, FillsThatShareAnEdgeLeaveNoSeam) {
  const auto triangle = [](Emf& e, std::vector<std::uint8_t> points) {
    e.add(86, {0, 0, 0, 0, 3}, points);  // POLYGON16
  };
  struct Case {
    const char* name;
    Emf setup;
  };
  std::vector<Case> cases;
  cases.push_back({"device units", Emf{}});
  {
    Emf e;
    e.add(17, {8}).add(9, {73, 73}).add(11, {100, 100});
    cases.push_back({"scaled", e});
  }
  {
    Emf e;
    e.add(35, {f32(0.866f), f32(0.5f), f32(-0.5f), f32(0.866f), f32(31.7f), f32(-18.3f)});
    cases.push_back({"rotated", e});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Emf e = c.setup;
    solid(e, kRed);
    // Two triangles that together make the square (10, 10)-(63, 63), split along a diagonal.
    triangle(e, {10, 0, 10, 0, 63, 0, 10, 0, 10, 0, 63, 0});
    triangle(e, {63, 0, 10, 0, 63, 0, 63, 0, 10, 0, 63, 0});
    const QImage img = e.draw();
    const QImage first_only = [&] {
      Emf one = c.setup;
      solid(one, kRed);
      triangle(one, {10, 0, 10, 0, 63, 0, 10, 0, 10, 0, 63, 0});
      return one.draw();
    }();
    int red = 0, seam = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        red += p == qRgb(255, 0, 0);
        // A pixel the first triangle touched, inside the square: it must be wholly red.
        const bool inner = first_only.pixel(x, y) != qRgb(255, 255, 255) &&
                           img.pixel(std::max(x - 1, 0), y) == qRgb(255, 0, 0) &&
                           img.pixel(std::min(x + 1, img.width() - 1), y) == qRgb(255, 0, 0);
        seam += inner && p != qRgb(255, 0, 0);
      }
    EXPECT_GT(red, 1000);
    EXPECT_EQ(seam, 0);
  }
}

// Text by TA_RIGHT | TA_BASELINE ends at its reference point and stands on it.
TEST(MetafilePlayer, TextAlignsOnItsReferencePoint) {
  Emf e;
  std::vector<std::uint8_t> font(92, 0);
  font[0] = 0xE0, font[1] = 0xFF, font[2] = 0xFF, font[3] = 0xFF;  // height -32
  e.add(82, {1}, font).add(37, {1}).add(22, {2 | 24});
  const std::vector<std::uint8_t> text = {'H', 0, 'H', 0, 'H', 0, 0, 0};
  e.add(84, {0, 0, 0, 0, 1, 0, 0, 70, 60, 3, 76, 0, 0, 0, 0, 0, 0}, text);
  const QImage img = e.draw();
  int left = 100, right = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        left = std::min(left, x), right = std::max(right, x), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "no text drawn";
  EXPECT_LE(right, 70);
  EXPECT_GE(right, 62);
  EXPECT_LT(left, 50);
  EXPECT_LE(bottom, 61);
  EXPECT_GE(bottom, 55);
}

// A stop flag set (as the Open dialog sets it when it closes) ends the drawing at the next record,
// with what was drawn kept: set before the first, nothing is drawn.
TEST(MetafilePlayer, AStopFlagEndsTheDrawing) {
  Emf e;
  solid(e, kRed).add(43, {0, 0, 100, 100});
  const auto m = graphics::Metafile::decode(e.bytes(), graphics::Metafile::Format::Emf);
  std::atomic<bool> stop{false};
  EXPECT_EQ(metafile_image(m, &stop).pixel(50, 50), qRgb(255, 0, 0));
  stop = true;
  EXPECT_EQ(metafile_image(m, &stop).pixel(50, 50), qRgb(255, 255, 255));
}

// ---- budgets -------------------------------------------------------------------------------

std::vector<std::uint8_t>& operator<<(std::vector<std::uint8_t>& v, std::uint16_t w) {
  v.push_back(static_cast<std::uint8_t>(w));
  v.push_back(static_cast<std::uint8_t>(w >> 8));
  return v;
}

// A placeable WMF of side x side units at 96 per inch (side pixels) around the given records.
std::vector<std::uint8_t> wmf(const std::vector<std::uint8_t>& records, std::uint16_t objects,
                              std::uint16_t side = 100) {
  std::vector<std::uint8_t> f;
  const std::uint16_t head[] = {0xCDD7, 0x9AC6, 0, 0, 0, side, side, 96, 0, 0};
  std::uint16_t sum = 0;
  for (const std::uint16_t w : head) f << w, sum ^= w;
  f << sum;
  const std::size_t words = 9 + records.size() / 2 + 3;
  for (const std::uint16_t w :
       {std::uint16_t{1}, std::uint16_t{9}, std::uint16_t{0x300}, static_cast<std::uint16_t>(words),
        static_cast<std::uint16_t>(words >> 16), objects, std::uint16_t{0}, std::uint16_t{0},
        std::uint16_t{0}})
    f << w;
  f.insert(f.end(), records.begin(), records.end());
  f << 3 << 0 << 0;  // META_EOF
  return f;
}

void record(std::vector<std::uint8_t>& out, std::uint16_t function,
            const std::vector<std::uint16_t>& params, const std::vector<std::uint8_t>& tail = {}) {
  const std::size_t words = 3 + params.size() + tail.size() / 2;
  out << static_cast<std::uint16_t>(words) << static_cast<std::uint16_t>(words >> 16) << function;
  for (const std::uint16_t w : params) out << w;
  out.insert(out.end(), tail.begin(), tail.end());
}

// A 56-byte-or-so RLE8 DIB of side x side pixels: runs of 255 of index 1, row by row.
std::vector<std::uint8_t> huge_rle_dib(int side) {
  std::vector<std::uint8_t> d;
  auto u32 = [&](std::uint32_t v) {
    d << static_cast<std::uint16_t>(v) << static_cast<std::uint16_t>(v >> 16);
  };
  u32(40), u32(static_cast<std::uint32_t>(side)), u32(static_cast<std::uint32_t>(side));
  d << 1 << 8;                                     // planes, bits
  u32(1), u32(0), u32(0), u32(0), u32(2), u32(0);  // BI_RLE8, two colours
  u32(0x000000), u32(0xFF0000);
  d.insert(d.end(), {0, 1});  // end of bitmap at once: every pixel index 0
  return d;
}

std::vector<std::uint8_t> nested_clips(int pairs) {
  std::vector<std::uint8_t> r;
  for (int i = 0; i < pairs; ++i) {
    record(r, 0x0416,
           {static_cast<std::uint16_t>(99 - i % 50), 99, static_cast<std::uint16_t>(i % 50), 0});
    record(r, 0x001E, {});
  }
  record(r, 0x041B, {90, 90, 10, 10});  // a rectangle through all of them
  return wmf(r, 1);
}

std::vector<std::uint8_t> stretched_dibs(int count) {
  std::vector<std::uint8_t> r;
  const auto dib = huge_rle_dib(8192);
  for (int i = 0; i < count; ++i)
    record(r, 0x0F43, {0x0020, 0x00CC, 0, 8192, 8192, 0, 0, 100, 100, 0, 0}, dib);
  return wmf(r, 1);
}

std::vector<std::uint8_t> pattern_brushes(int count) {
  std::vector<std::uint8_t> r;
  const auto dib = huge_rle_dib(8192);
  for (int i = 0; i < count; ++i) record(r, 0x0142, {5, 0}, dib);
  return wmf(r, static_cast<std::uint16_t>(count));
}

// A full table of 65535 pens, then its last pen deleted and made again, many times: finding the
// free slot must not walk the table.
std::vector<std::uint8_t> churned_objects(int pairs) {
  std::vector<std::uint8_t> r;
  for (int i = 0; i < 65535; ++i) record(r, 0x02FA, {0, 1, 0, 0, 0});
  for (int i = 0; i < pairs; ++i) {
    record(r, 0x01F0, {65534});
    record(r, 0x02FA, {0, 1, 0, 0, 0});
  }
  return wmf(r, 65535);
}

std::uint32_t u(int v) { return static_cast<std::uint32_t>(v); }

// An EMF path bracket left open around one POLYLINETO16 of the given points, then SAVEDC and
// LINETO as many times as states can be saved: every LINETO changes a path the saved states hold.
std::vector<std::uint8_t> path_under_saves(int points) {
  Emf e;
  std::vector<std::uint8_t> xy;
  for (int i = 0; i < points; ++i)
    xy << static_cast<std::uint16_t>(i % 100) << static_cast<std::uint16_t>(i / 100 % 100);
  e.add(59, {}).add(89, {0, 0, 0, 0, u(points)}, xy);
  for (int i = 0; i < 255; ++i) e.add(33, {}).add(54, {u(i % 100), 50});
  return e.bytes();
}

// A font of the given LOGFONT height and face in slot 1, selected.
Emf& font(Emf& e, int height, const std::u16string& face) {
  std::vector<std::uint8_t> logfont(92, 0);
  for (int i = 0; i < 4; ++i) logfont[i] = static_cast<std::uint8_t>(u(height) >> (8 * i));
  for (std::size_t i = 0; i < face.size() && i < 31; ++i) {
    logfont[28 + 2 * i] = static_cast<std::uint8_t>(face[i]);
    logfont[29 + 2 * i] = static_cast<std::uint8_t>(face[i] >> 8);
  }
  return e.add(82, {1}, logfont).add(37, {1});
}

// EXTTEXTOUTW of the characters at (x, y), laid out by the font.
Emf& text(Emf& e, int x, int y, const std::u16string& chars) {
  std::vector<std::uint8_t> utf16;
  for (const char16_t c : chars) utf16 << static_cast<std::uint16_t>(c);
  utf16.resize((utf16.size() + 3) / 4 * 4, 0);
  return e.add(
      84,
      {0, 0, 0, 0, 1, 0, 0, u(x), u(y), u(static_cast<int>(chars.size())), 76, 0, 0, 0, 0, 0, 0},
      utf16);
}

// Text inside a path bracket becomes glyph outlines: a large CJK font and many ideographs of
// many strokes each.
std::vector<std::uint8_t> text_in_path(int characters) {
  Emf e;
  font(e, -200, u"Noto Sans CJK TC").add(59, {});
  text(e, 0, 200, std::u16string(static_cast<std::size_t>(characters), u'\u9F49'));
  return e.bytes(400);
}

// Text too large for the glyph cache, so that each character is outlined, every other record
// placed far off the picture.
std::vector<std::uint8_t> huge_text(int records, int characters) {
  Emf e;
  font(e, -3000, u"DejaVu Sans");
  for (int i = 0; i < records; ++i)
    text(e, i % 2 ? 2000000 : 0, i % 2 ? 2000000 : 3000,
         std::u16string(static_cast<std::size_t>(characters), u'W'));
  return e.bytes(4096);
}

// A placeable WMF of side² with a pen 32767 units wide and lines between its corners.
std::vector<std::uint8_t> wide_pen(std::uint16_t side, int lines) {
  std::vector<std::uint8_t> r;
  record(r, 0x02FA, {0, 32767, 0, 0, 0});  // CREATEPENINDIRECT
  record(r, 0x012D, {0});                  // SELECTOBJECT
  record(r, 0x0214, {0, 0});               // MOVETO
  const std::uint16_t far = side - 1;
  for (int i = 0; i < lines; ++i) {
    const std::uint16_t x = i % 2 ? 0 : far, y = i % 4 < 2 ? far : 0;
    record(r, 0x0213, {y, x});  // LINETO
  }
  return wmf(r, 1, side);
}

// A 4096-rectangle checkerboard region made once, then used again and again: selected as the
// clip; selected as the clip with a line drawn and the clip cut by a rectangle after each; filled.
enum class Checkerboard { SelectedAsClip, ClipChangedAroundLines, Filled };
std::vector<std::uint8_t> checkerboard(Checkerboard use, int times) {
  std::vector<std::uint8_t> region(12, 0);  // words 5 to 10: scans, longest scan, bounds
  region[0] = 64;
  std::vector<std::uint8_t> scans;
  for (int row = 0; row < 64; ++row) {
    scans << 128 << static_cast<std::uint16_t>(row * 64)
          << static_cast<std::uint16_t>(row * 64 + 64);
    for (int k = 0; k < 64; ++k) {
      const auto left = static_cast<std::uint16_t>(k * 64 + (row % 2) * 32);
      scans << left << static_cast<std::uint16_t>(left + 32);
    }
    scans << 128;
  }
  std::vector<std::uint8_t> r;
  std::vector<std::uint8_t> tail = region;
  tail.insert(tail.end(), scans.begin(), scans.end());
  record(r, 0x02FC, {0, 0xFF, 0, 0});        // CREATEBRUSHINDIRECT: red, slot 0
  record(r, 0x06FF, {0, 6, 0, 0, 0}, tail);  // CREATEREGION, slot 1
  for (int i = 0; i < times; ++i) {
    switch (use) {
      case Checkerboard::SelectedAsClip:
        record(r, 0x012C, {1});  // SELECTCLIPREGION
        break;
      case Checkerboard::ClipChangedAroundLines:
        record(r, 0x012C, {1});
        record(r, 0x0213, {static_cast<std::uint16_t>(i % 4096), 2048});  // LINETO
        record(r, 0x0416, {4000, 4000, 0, 0});                            // INTERSECTCLIPRECT
        break;
      case Checkerboard::Filled:
        record(r, 0x0228, {1, 0});  // FILLREGION
        break;
    }
  }
  record(r, 0x041B, {4000, 4000, 0, 0});  // a rectangle through it
  return wmf(r, 2, 4096);
}

// 45 degrees about (2048, 2048), the middle of what the window draws of a larger picture.
Emf& turned(Emf& e) {
  const float c = 0.70710678f;
  return e.add(35, {f32(c), f32(c), f32(-c), f32(c), f32(2048), f32(2048 * (1 - 2 * c))});
}

// A picture declared 32768 pixels a side, of which the window draws the top-left 4096², and many
// records that each cover what is drawn.
enum class Costly { RasterOpFill, TurnedGradient, TurnedBlit };
std::vector<std::uint8_t> declared_large(Costly kind, int count) {
  Emf e;
  if (kind != Costly::RasterOpFill) turned(e);
  const int lo = -852, hi = 4948;  // a square about (2048, 2048) that covers the drawn part turned
  for (int i = 0; i < count; ++i) {
    switch (kind) {
      case Costly::RasterOpFill:  // BITBLT without a bitmap: DSTINVERT
        e.add(76,
              {0, 0, 0, 0, 0, 0, 4096, 4096, 0x00550009, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        break;
      case Costly::TurnedGradient:  // GRADIENTFILL of one rectangle, red to blue
        e.add(118,
              {0, 0, 0, 0, 2, 1, 0, u(lo), u(lo), 0xFF000000, 0, u(hi), u(hi), 0, 0xFF00, 0, 1});
        break;
      case Costly::TurnedBlit: {  // STRETCHDIBITS of a 2 x 2 24-bit DIB
        std::vector<std::uint8_t> dib = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
        dib.resize(40, 0);
        for (int p = 0; p < 16; ++p) dib.push_back(static_cast<std::uint8_t>(p * 40));
        e.add(81,
              {0, 0, 0, 0, u(lo), u(lo), 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, u(hi - lo),
               u(hi - lo)},
              dib);
        break;
      }
    }
  }
  return e.bytes(32768);
}

struct Spent {
  bool finished = false;  // exited by itself, nothing thrown
  int signal = 0;
  double cpu_seconds = 0;
  double peak_mib = 0;  // growth of the peak resident set while drawing
};

unsigned long long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field)));
  return 0;
}

constexpr const char* kDrawOption = "--draw-metafile";

// The child's part, in a fresh process of this program (Qt's raster engine fills through a pool of
// threads, which a forked copy of a process that has drawn no longer has): draws the file as the
// window does under the guarantee's address space on top of what it holds so far, and prints how
// much its peak resident set grew (KiB). 0 when drawn, 2 for no picture, 3 when memory ran out.
int draw_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
#if !defined(BLOCKLAB_ASAN)
  const rlim_t space =
      status_kib("VmSize:") * 1024 + kGuaranteedMemoryBytes * guarantee_scale(bytes.size());
  const rlimit memory{space, space};
  setrlimit(RLIMIT_AS, &memory);
#endif
  const unsigned long long before = status_kib("VmHWM:");
  int code = 0;
  try {
    const auto m = graphics::Metafile::decode(bytes, graphics::Metafile::Format::Emf);
    code = metafile_image(m).isNull() ? 2 : 0;
  } catch (const graphics::GraphicsError&) {
  } catch (...) {
    code = 3;
  }
  std::printf("%llu\n", status_kib("VmHWM:") - before);
  return code;
}

// Processor time (user and system) and peak resident set (KiB) of the children waited for so far.
struct ChildrenUsage {
  double cpu_seconds;
  long peak_kib;
};
ChildrenUsage children_usage() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return {static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
              static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
          u.ru_maxrss};
}

// Draws the file as the window does, in a fresh process of this program under the guarantee's
// processor time and memory, scaled as the guarantee allows for a file larger than
// kGuaranteedFileBytes. The wall clock only stops a child that hangs without spending time.
Spent draw_in_child(const std::vector<std::uint8_t>& bytes) {
  char name[] = "/tmp/blocklab-hostile-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  if (!written) {
    unlink(name);
    return {};
  }
  graphics::testing::Budget budget;
  budget.cpu_seconds = kGuaranteedCpuSeconds * static_cast<int>(guarantee_scale(bytes.size()));
  budget.wall_seconds = 60 * budget.cpu_seconds;
  const ChildrenUsage before = children_usage();
  const auto child = graphics::testing::run_program(budget, {"/proc/self/exe", kDrawOption, name});
  const ChildrenUsage after = children_usage();
  unlink(name);
  Spent s;
  s.finished = !child.out.empty() && child.finished() && child.exit_code == 0;
  s.signal = child.signal;
  s.cpu_seconds = after.cpu_seconds - before.cpu_seconds;
  // A child killed before it could say: the largest peak of any child so far, its own included.
  s.peak_mib = (!child.out.empty() ? std::strtod(child.out.c_str(), nullptr)
                                   : static_cast<double>(after.peak_kib)) /
               1024;
  return s;
}

// One row per construction that once beat a budget: drawn as the window draws it, each stays
// within the guarantee's processor time and memory.
TEST(MetafilePlayer, HostileFilesStayWithinTheGuarantee) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"EMF path of 100000 points changed after each of 255 SaveDCs", path_under_saves(100000)},
      {"EMF text of 40000 ideographs at -200 px inside a path", text_in_path(40000)},
      {"EMF text at -3000 px, 100 x 1000 characters, half far off", huge_text(100, 1000)},
      {"WMF 4096^2, pen 32767 wide, 1000 lines between corners", wide_pen(4096, 1000)},
      {"WMF 400^2, pen 32767 wide, 20000 lines between corners", wide_pen(400, 20000)},
      {"WMF 4096^2, 4096-rectangle region selected as clip 5000 times",
       checkerboard(Checkerboard::SelectedAsClip, 5000)},
      {"WMF 4096^2, that region as clip, a line, the clip cut; 2000 times",
       checkerboard(Checkerboard::ClipChangedAroundLines, 2000)},
      {"WMF 4096^2, that region filled 60 times", checkerboard(Checkerboard::Filled, 60)},
      {"EMF 32768^2, 3000 raster-op fills of the drawn part",
       declared_large(Costly::RasterOpFill, 3000)},
      {"EMF 32768^2, 2000 turned gradients over the drawn part",
       declared_large(Costly::TurnedGradient, 2000)},
      {"EMF 32768^2, 2000 turned stretched blits over the drawn part",
       declared_large(Costly::TurnedBlit, 2000)},
      {"WMF 20000 IntersectClipRect + SaveDC pairs", nested_clips(20000)},
      {"WMF StretchDIB of an 8192^2 RLE8 bitmap, 2000 times", stretched_dibs(2000)},
      {"WMF DibCreatePatternBrush of an 8192^2 RLE8 bitmap, 64 times", pattern_brushes(64)},
      {"WMF 65535 objects, then 30000 deleted and made again", churned_objects(30000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Spent s = draw_in_child(c.bytes);
    std::printf("%-66s %6zu KiB %6.2f s %7.1f MiB%s\n", c.name, c.bytes.size() / 1024,
                s.cpu_seconds, s.peak_mib, s.finished ? "" : "  (did not finish)");
    EXPECT_TRUE(s.finished) << "signal " << s.signal << " after " << s.cpu_seconds << " s";
    EXPECT_LE(s.peak_mib * (1 << 20), static_cast<double>(kGuaranteedMemoryBytes));
  }
}

// What the player's fuzzer found stays found: each file is drawn (when the picture layer takes
// it) within the guarantee.
TEST(MetafilePlayer, FuzzRegressionsDrawWithinTheGuarantee) {
  for (const auto& e : fs::directory_iterator(BLOCKLAB_FUZZ_REGRESSIONS)) {
    SCOPED_TRACE(e.path().string());
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    EXPECT_TRUE(draw_in_child(bytes).finished);
  }
}

// ---- one model under the player, the validator and the converters -------------------------

// The picture as it opens (the validator's size) and as it is drawn, by the player and by the
// player after saving under the other kind: at each point the colour expected.
void expect_drawn(const graphics::Metafile& m, QSize size,
                  const std::vector<std::pair<QPoint, QRgb>>& points) {
  const graphics::Metafile::Format other = m.format() == graphics::Metafile::Format::Emf
                                               ? graphics::Metafile::Format::Wmf
                                               : graphics::Metafile::Format::Emf;
  const graphics::Metafile converted =
      graphics::Metafile::decode(graphics::convert_metafile(m, other), other);
  for (const auto* file : {&m, &converted}) {
    SCOPED_TRACE(file == &m ? "as loaded" : "converted");
    EXPECT_EQ(QSize(file->width(), file->height()), size);
    const QImage img = metafile_image(*file);
    for (const auto& [at, expected] : points) {
      const QRgb got = img.pixel(at);
      EXPECT_TRUE(near(got, expected)) << "at " << at.x() << "," << at.y() << ": " << qRed(got)
                                       << "," << qGreen(got) << "," << qBlue(got);
    }
  }
}

// A frame under one pixel at 96 dpi gives way to the bounds (100 x 100 pixels here) in the
// drawing as in the size; a red rectangle over the bounds' left half shows there.
TEST(MetafilePlayer, TheFrameRuleSetsSizeAndDrawingAlike) {
  struct Case {
    const char* name;
    std::uint32_t frame_w, frame_h;  // hundredths of a millimetre
  };
  const Case cases[] = {
      {"frame of 100 pixels", 2646, 2646},
      {"frame under a pixel both ways", 10, 10},
      {"frame under a pixel across", 10, 2646},
      {"frame under a pixel down", 2646, 10},
      {"frame inside out", 0xFFFFF000u, 0xFFFFF000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Emf e;
    solid(e, kRed).add(43, {0, 0, 50, 100});
    const auto m = graphics::Metafile::decode(e.bytes(100, c.frame_w, c.frame_h),
                                              graphics::Metafile::Format::Emf);
    expect_drawn(m, {100, 100}, {{{25, 50}, qRgb(255, 0, 0)}, {{75, 50}, qRgb(255, 255, 255)}});
  }
}

// A Bitmap16 (WMF's device-dependent bitmap) of two pixels, black then white, in each depth it
// may have, stretched over the picture by META_STRETCHBLT: its rows start right after its 10-byte
// header, and the player and the converted EMF both draw it.
TEST(MetafilePlayer, Bitmap16InEveryDepthDrawsConvertedAlike) {
  struct Case {
    std::uint16_t bits;
    std::vector<std::uint8_t> row;  // a whole number of words, as a Bitmap16's rows are
  };
  const Case cases[] = {
      {1, {0x40, 0}},
      {4, {0x0F, 0}},
      {8, {0x00, 0xFF}},
      {16, {0x00, 0x00, 0xFF, 0x7F}},
      {24, {0, 0, 0, 0xFF, 0xFF, 0xFF}},
      {32, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits a pixel");
    std::vector<std::uint8_t> bitmap;
    bitmap << 0 << 2 << 1 << static_cast<std::uint16_t>(c.row.size())
           << static_cast<std::uint16_t>(1 | (c.bits << 8));  // type, size, stride, planes, bits
    bitmap.insert(bitmap.end(), c.row.begin(), c.row.end());
    std::vector<std::uint8_t> records;
    // META_STRETCHBLT: SRCCOPY, source 2 x 1 at (0, 0), destination 100 x 100 at (0, 0).
    record(records, 0x0B23, {0x0020, 0x00CC, 1, 2, 0, 0, 100, 100, 0, 0}, bitmap);
    const auto m = graphics::Metafile::decode(wmf(records, 0), graphics::Metafile::Format::Wmf);
    expect_drawn(m, {100, 100}, {{{25, 50}, qRgb(0, 0, 0)}, {{75, 50}, qRgb(255, 255, 255)}});
  }
}

// A WMF region of no scans is its bounds: selected as the clip, it keeps a red rectangle over
// the picture to its left half, drawn and converted alike.
TEST(MetafilePlayer, ARegionWithoutScansIsItsBounds) {
  std::vector<std::uint8_t> records;
  record(records, 0x06FF, {0, 6, 0, 0, 22, 0, 0, 0, 0, 50, 100});  // CREATEREGION: bounds only
  record(records, 0x012C, {0});                                    // SELECTCLIPREGION
  record(records, 0x02FC, {0, 0x00FF, 0, 0});                      // a red solid brush
  record(records, 0x012D, {1});
  record(records, 0x02FA, {5, 0, 0, 0, 0});  // a null pen
  record(records, 0x012D, {2});
  record(records, 0x041B, {100, 100, 0, 0});  // RECTANGLE over the picture
  const auto m = graphics::Metafile::decode(wmf(records, 3), graphics::Metafile::Format::Wmf);
  expect_drawn(m, {100, 100}, {{{25, 50}, qRgb(255, 0, 0)}, {{75, 50}, qRgb(255, 255, 255)}});
}

// META_CREATEPATTERNBRUSH keeps its Bitmap16's rows 22 bytes past a blit's (after the bits'
// pointer and reserved bytes, not zero here): a pattern of one red pixel fills the picture red,
// drawn and converted alike.
TEST(MetafilePlayer, APatternBrushOfABitmap16FillsWithItsPixels) {
  std::vector<std::uint8_t> bitmap;
  bitmap << 0 << 1 << 1 << 4 << static_cast<std::uint16_t>(1 | (32 << 8));
  bitmap.insert(bitmap.end(), 22, 0x55);
  bitmap.insert(bitmap.end(), {0, 0, 0xFF, 0});
  std::vector<std::uint8_t> records;
  record(records, 0x01F9, {}, bitmap);  // CREATEPATTERNBRUSH
  record(records, 0x012D, {0});
  record(records, 0x02FA, {5, 0, 0, 0, 0});  // a null pen
  record(records, 0x012D, {1});
  record(records, 0x041B, {100, 100, 0, 0});  // RECTANGLE over the picture
  const auto m = graphics::Metafile::decode(wmf(records, 2), graphics::Metafile::Format::Wmf);
  expect_drawn(m, {100, 100}, {{{50, 50}, qRgb(255, 0, 0)}});
}

}  // namespace
}  // namespace blocklab::render

int main(int argc, char** argv) {
  return blocklab::render::testing::offscreen_gtest_main(
      argc, argv, [](int n, char** args) -> std::optional<int> {
        if (n == 3 && std::strcmp(args[1], blocklab::render::kDrawOption) == 0)
          return blocklab::render::draw_file(args[2]);
        return std::nullopt;
      });
}
