// to_qimage: bitmaps and icons pixel for pixel, metafiles drawn at their size on white and close to
// the corpus references, and every metafile of the corpus drawn without a crash.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <set>

#include "graphic_image.h"
#include "graphics/errors.h"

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
  for (const char* f : {"bmp/good/pal8.bmp", "bmp/good/rgb16-565.bmp", "bmp/good/pal4rle.bmp"}) {
    SCOPED_TRACE(f);
    const graphics::Picture p = load(f);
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

// Mean absolute difference per channel (0-255) after scaling both to 64 × 64, on white.
double distance(const QImage& a, const QImage& b) {
  const auto small = [](const QImage& img) {
    QImage on_white(img.size(), QImage::Format_RGB32);
    on_white.fill(Qt::white);
    QPainter(&on_white).drawImage(0, 0, img);
    return on_white.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  };
  const QImage x = small(a), y = small(b);
  double sum = 0;
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 64; ++i) {
      const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (64 * 64 * 3);
}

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
// only EMF+ records, which libemf2svg does not draw.
const std::set<std::string> kDrawsNothing = {"libemf2svg_test-030.emf",
                                             "libuemf_test_libuemf_p_ref.emf"};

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
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
