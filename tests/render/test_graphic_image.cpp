// to_qimage: bitmaps and icons pixel for pixel, metafiles drawn at their size on white and close to
// the corpus references, and every metafile of the corpus drawn without a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphic_image.h"
#include "graphics/byte_writer.h"
#include "graphics/errors.h"
#include "likeness.h"
#include "offscreen_main.h"

namespace blocklab::render {
namespace {

namespace fs = std::filesystem;

std::string corpus(const std::string& path) {
  if (const char* env = std::getenv("BLOCKLAB_CORPUS_DIR"); env && *env)
    return std::string(env) + "/" + path;
  return std::string(BLOCKLAB_CORPUS_DIR) + "/" + path;
}

graphics::Picture load(const std::string& path) {
  graphics::Picture p;
  p.load(corpus(path));
  return p;
}

TEST(ToQImage, EmptyPictureGivesANullImage) {
  EXPECT_TRUE(to_qimage(graphics::Picture()).isNull());
}

TEST(ToQImage, BitmapPixelsAreExact) {
  // Files of every pixel kind, and bitmaps holding values no file gives: indices past the
  // palette, and 32-bit values with their top byte set.
  std::vector<std::pair<std::string, graphics::Picture>> cases;
  for (const char* f : {"bmp/good/pal8.bmp", "bmp/good/rgb16-565.bmp", "bmp/good/pal4rle.bmp",
                        "bmp/good/pal1.bmp", "bmp/good/rgb24.bmp", "bmp/good/rgb32.bmp",
                        "bmp/good/rgb32bf.bmp", "bmp/good/imagers_V4_A8_R8_G8_B8.bmp"})
    cases.emplace_back(f, load(f));
  graphics::Bitmap beyond(300, 2, graphics::default_format(4),
                          {graphics::make_colour(1, 2, 3), graphics::make_colour(200, 100, 50)});
  graphics::Bitmap topped(300, 2, graphics::default_format(32));
  for (int x = 0; x < 300; ++x)
    for (int y = 0; y < 2; ++y) {
      beyond.set_raw(x, y, static_cast<std::uint32_t>(x));
      topped.set_raw(x, y, 0xAB000000u | static_cast<std::uint32_t>(x * 40503 + y));
    }
  cases.emplace_back("indices past the palette", graphics::Picture(beyond));
  cases.emplace_back("32-bit values with a top byte", graphics::Picture(topped));
  for (const auto& [name, p] : cases) {
    SCOPED_TRACE(name);
    const QImage img = to_qimage(p);
    ASSERT_EQ(img.size(), QSize(p.width(), p.height()));
    long differ = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const graphics::Colour c = p.as_bitmap()->colour_at(x, y);
        differ += img.pixel(x, y) !=
                  qRgb(graphics::red_of(c), graphics::green_of(c), graphics::blue_of(c));
      }
    EXPECT_EQ(differ, 0);
  }
}

TEST(ToQImage, IconKeepsItsAlpha) {
  const graphics::Picture p = load("ico/good/imagers_bmp-32bpp-alpha.ico");
  const QImage img = to_qimage(p);
  ASSERT_EQ(img.size(), QSize(p.width(), p.height()));
  const auto& argb = p.as_icon()->argb();
  long differ = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      differ += img.pixel(x, y) != argb[static_cast<std::size_t>(y) * img.width() + x];
  EXPECT_EQ(differ, 0);
}

using blocklab::render::testing::distance;

struct ReferenceCase {
  const char* file;
  const char* reference;
};

TEST(ToQImage, MetafilesLookLikeTheirReferences) {
  const ReferenceCase cases[] = {
      {"wmf/good/dotnet_gdiwmfboundariesbug.wmf", "wmf/reference/dotnet_gdiwmfboundariesbug.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const graphics::Picture p = load(c.file);
    const QImage img = to_qimage(p);
    ASSERT_EQ(img.size(), QSize(p.width(), p.height()));
    const QImage ref(QString::fromStdString(corpus(c.reference)));
    ASSERT_FALSE(ref.isNull());
    const double blank = distance(QImage(img.size(), QImage::Format_RGB32), ref);
    const double d = distance(img, ref);
    RecordProperty(c.file, std::to_string(d));
    EXPECT_LT(d, 12.0) << "a black picture is " << blank << " away";
  }
}

// Pillow's drawing: its renderer fits the circle to the drawn box, where this program maps the
// header's frame (EMF) or window (WMF); the red circle is there all the same, mostly inside.
TEST(ToQImage, PillowDrawingShowsItsRedCircle) {
  for (const char* f : {"emf/good/pillow_drawing.emf", "wmf/good/pillow_drawing.wmf"}) {
    SCOPED_TRACE(f);
    const QImage img = to_qimage(load(f));
    long red = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) red += img.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(red, img.width() * img.height() * 4 / 10);
  }
}

// Good files that rightly draw nothing here: one selects a stock object and ends; the other holds
// only EMF+ records, which the player skips (it draws the GDI records of dual files).
const std::set<std::string> kDrawsNothing = {"libemf2svg_test-030.emf",
                                             "libuemf_test_libuemf_p_ref.emf"};

// A placeable WMF (200 × 100 units at 96 per inch) that writes text bytes in a font of the given
// character set.
std::vector<std::uint8_t> text_wmf(const std::vector<std::uint8_t>& text, int charset) {
  std::vector<std::uint8_t> body;
  auto u16 = [&](int v) { graphics::put16(body, static_cast<std::uint32_t>(v)); };
  auto record = [&](int function, int words) {
    u16(words + 3);
    u16(0);
    u16(function);
  };
  record(0x020C, 2);  // SETWINDOWEXT
  u16(100);
  u16(200);
  record(0x02FB, 9 + 16);  // CREATEFONTINDIRECT, height -40, the character set, no face
  for (int v : {-40, 0, 0, 0, 400, 0, charset << 8, 0, 0}) u16(v);
  for (int i = 0; i < 16; ++i) u16(0);
  record(0x012D, 1);  // SELECTOBJECT 0
  u16(0);
  const int count = static_cast<int>(text.size());
  record(0x0521, 1 + (count + 1) / 2 + 2);  // TEXTOUT
  u16(count);
  body.insert(body.end(), text.begin(), text.end());
  if (count % 2) body.push_back(0);
  u16(10);
  u16(10);
  record(0, 0);

  std::vector<std::uint8_t> file = {0xD7, 0xCD, 0xC6, 0x9A, 0,  0, 0, 0, 0, 0,
                                    200,  0,    100,  0,    96, 0, 0, 0, 0, 0};
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 20; i += 2)
    sum ^= static_cast<std::uint16_t>(file[i] | (file[i + 1] << 8));
  graphics::put16(file, sum);
  const std::size_t words = (18 + body.size()) / 2;
  for (int v :
       {1, 9, 0x300, static_cast<int>(words & 0xFFFF), static_cast<int>(words >> 16), 1, 64, 0, 0})
    graphics::put16(file, static_cast<std::uint32_t>(v));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

QImage render_wmf(const std::vector<std::uint8_t>& bytes) {
  const auto path =
      fs::temp_directory_path() / ("blocklab_text_" + std::to_string(::getpid()) + ".wmf");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  graphics::Picture p;
  p.load(path);
  fs::remove(path);
  return to_qimage(p);
}

// 中文字 in Big5 and in GBK: different bytes, the same characters once the font's character set
// is honoured; the Big5 bytes read as Western text draw something else.
TEST(ToQImage, WmfTextFollowsTheFontsCharacterSet) {
  const std::vector<std::uint8_t> big5 = {0xA4, 0xA4, 0xA4, 0xE5, 0xA6, 0x72};
  const std::vector<std::uint8_t> gbk = {0xD6, 0xD0, 0xCE, 0xC4, 0xD7, 0xD6};
  const QImage chinese = render_wmf(text_wmf(big5, 136));
  ASSERT_EQ(chinese.size(), QSize(200, 100));
  EXPECT_EQ(chinese, render_wmf(text_wmf(gbk, 134)));
  EXPECT_NE(chinese, render_wmf(text_wmf(big5, 0)));
  EXPECT_NE(chinese, render_wmf(text_wmf({}, 136)));
}

std::vector<std::string> metafiles() {
  std::vector<std::string> out;
  for (const char* kind : {"emf", "wmf"})
    for (const auto& e : fs::recursive_directory_iterator(corpus(kind))) {
      const std::string ext = e.path().extension();
      if (e.is_regular_file() && (ext == ".emf" || ext == ".wmf")) out.push_back(e.path());
    }
  std::sort(out.begin(), out.end());
  return out;
}

// Every metafile the picture layer accepts is drawn at its size, and draws something.
TEST(ToQImage, EveryAcceptedMetafileRenders) {
  int drawn = 0;
  for (const auto& file : metafiles()) {
    SCOPED_TRACE(file);
    graphics::Picture p;
    try {
      p.load(file);
    } catch (const graphics::GraphicsError&) {
      continue;
    }
    const QImage img = to_qimage(p);
    EXPECT_EQ(img.size(), QSize(std::min(p.width(), kMaxMetafilePixels),
                                std::min(p.height(), kMaxMetafilePixels)));
    bool any = false;
    for (int y = 0; y < img.height() && !any; ++y)
      for (int x = 0; x < img.width() && !any; ++x) any = img.pixel(x, y) != qRgb(255, 255, 255);
    if (file.find("/good/") != std::string::npos &&
        !kDrawsNothing.count(fs::path(file).filename())) {
      EXPECT_TRUE(any) << "nothing drawn";
    }
    ++drawn;
  }
  EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace blocklab::render

int main(int argc, char** argv) {
  return blocklab::render::testing::offscreen_gtest_main(argc, argv);
}
