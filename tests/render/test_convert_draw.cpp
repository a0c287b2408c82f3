// Saving under the other kind draws like the original: every loadable corpus metafile is
// converted (EMF -> WMF, WMF -> EMF), loaded again and drawn, and the drawing is compared with the
// original's. Files that do not load are not cases: they are listed once, in one line.
//
// The measure: both drawings in grey, averaged over cells of 4 × 4 pixels (so that a line moved
// by a pixel or drawn with other antialiasing counts little), then
//   similarity = 1 - Σ|a - b| / Σ max(ink(a), ink(b)),   ink(v) = 255 - v,
// summed over the cells: the share of the ink, in either drawing, that the other one matches. A
// white page on both sides counts as similar. kThreshold is the lowest similarity accepted.
// With BLOCKLAB_CONVERT_DRAWINGS=<folder> each file's two drawings are written there side by side.
//
// A file of kConversionLosses is checked to be below the threshold still, with what is lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "graphic_image.h"
#include "graphics/errors.h"
#include "graphics/metafile_convert.h"

namespace blocklab::render {
namespace {

namespace fs = std::filesystem;

constexpr double kThreshold = 0.5;
constexpr int kCell = 4;

std::string corpus_dir() {
  if (const char* env = std::getenv("BLOCKLAB_CORPUS_DIR"); env && *env) return env;
  return BLOCKLAB_CORPUS_DIR;
}

double similarity(const QImage& a, const QImage& b) {
  const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
  const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
  const int w = std::min(ga.width(), gb.width()), h = std::min(ga.height(), gb.height());
  double diff = 0, ink = 0;
  for (int cy = 0; cy < h; cy += kCell)
    for (int cx = 0; cx < w; cx += kCell) {
      double sa = 0, sb = 0;
      int n = 0;
      for (int y = cy; y < std::min(h, cy + kCell); ++y)
        for (int x = cx; x < std::min(w, cx + kCell); ++x, ++n) {
          sa += ga.constScanLine(y)[x];
          sb += gb.constScanLine(y)[x];
        }
      sa /= n, sb /= n;
      diff += std::abs(sa - sb);
      ink += std::max(255 - sa, 255 - sb);
    }
  return ink == 0 ? 1.0 : 1.0 - diff / ink;
}

// Files whose conversion loses what the GDI player draws of the original, until the converter
// says it in WMF terms.
const std::map<std::string, const char*> kConversionLosses = {
    {"emf/good/libemf2svg_test-154.emf", "PS_USERSTYLE dashes become a solid WMF pen"},
    {"emf/good/libemf2svg_test-185.emf", "ETO_GLYPH_INDEX text is left out of the WMF"},
};

struct Case {
  std::string path;  // in the corpus
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.path; }

bool loads(const std::string& path) {
  try {
    graphics::Picture picture;
    picture.load(corpus_dir() + "/" + path);
    return true;
  } catch (const graphics::GraphicsError&) {
    return false;
  }
}

// The corpus metafiles, sorted, split by whether they load: those that do are the cases, the
// others have nothing to convert and are left out (the decoder's tests say why they fail).
struct Corpus {
  std::vector<Case> loading;
  std::vector<std::string> not_loading;
};

const Corpus& corpus() {
  static const Corpus split = [] {
    std::vector<std::string> paths;
    for (const char* kind : {"emf", "wmf"})
      for (const char* folder : {"good", "questionable", "bad"}) {
        const fs::path dir = fs::path(corpus_dir()) / kind / folder;
        if (!fs::exists(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir))
          paths.push_back(std::string(kind) + "/" + folder + "/" + e.path().filename().string());
      }
    std::sort(paths.begin(), paths.end());
    Corpus out;
    for (auto& path : paths) {
      if (loads(path))
        out.loading.push_back({std::move(path)});
      else
        out.not_loading.push_back(std::move(path));
    }
    return out;
  }();
  return split;
}

std::vector<Case> cases() { return corpus().loading; }

// Only broken files are left out: a good one that stops loading fails here instead of leaving
// the conversion tests unseen.
TEST(ConvertDrawCorpus, LeavesOutOnlyBrokenFiles) {
  std::string left_out;
  for (const std::string& path : corpus().not_loading) {
    EXPECT_EQ(path.find("/good/"), std::string::npos) << path << " does not load";
    left_out += " " + path;
  }
  std::printf("%zu corpus metafiles do not load and are not converted:%s\n",
              corpus().not_loading.size(), left_out.c_str());
}

class ConvertDraw : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("blocklab_convert_draw_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(ConvertDraw, DrawsLikeTheOriginal) {
  graphics::Picture original;
  original.load(corpus_dir() + "/" + GetParam().path);
  const graphics::Metafile& m = *original.as_metafile();
  const bool to_wmf = m.format() == graphics::Metafile::Format::Emf;
  const std::string saved = (dir_ / (to_wmf ? "converted.wmf" : "converted.emf")).string();
  original.save(saved);
  graphics::Picture converted;
  converted.load(saved);
  ASSERT_EQ(converted.width(), original.width());
  ASSERT_EQ(converted.height(), original.height());

  const QImage before = to_qimage(original), after = to_qimage(converted);
  ASSERT_EQ(before.size(), after.size());
  const double s = similarity(before, after);
  RecordProperty("similarity", std::to_string(s));
  std::printf("similarity %.3f %s\n", s, GetParam().path.c_str());
  if (const char* out = std::getenv("BLOCKLAB_CONVERT_DRAWINGS"); out && *out) {
    QImage pair(before.width() * 2 + 8, before.height(), QImage::Format_RGB32);
    pair.fill(Qt::gray);
    QPainter p(&pair);
    p.drawImage(0, 0, before);
    p.drawImage(before.width() + 8, 0, after);
    p.end();
    std::string name = GetParam().path;
    std::replace(name.begin(), name.end(), '/', '_');
    pair.save(QString::fromStdString(std::string(out) + "/" + name + ".png"));
  }
  // A known loss stays listed only while it is one: a converter that keeps what it lost fails
  // here, so that the file comes off the list and is held to the threshold like the others.
  if (const auto known = kConversionLosses.find(GetParam().path);
      known != kConversionLosses.end()) {
    std::printf("a known loss, similarity %.3f: %s\n", s, known->second);
    EXPECT_LT(s, kThreshold) << GetParam().path << " converts well now: take it off the list";
    return;
  }
  EXPECT_GE(s, kThreshold) << GetParam().path;
}

std::string test_name(const ::testing::TestParamInfo<Case>& info) {
  std::string s = info.param.path;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ConvertDraw, ::testing::ValuesIn(cases()), test_name);

}  // namespace
}  // namespace blocklab::render
