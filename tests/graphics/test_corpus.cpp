// Walks the corpus manifest: files marked load must open, reject must fail with their kind's text,
// either may do one or the other; BMPs are compared with their reference renderings and saved and
// loaded again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "corpus.h"
#include "graphics/bmp.h"
#include "graphics/errors.h"
#include "graphics/picture.h"

namespace blocklab::graphics {
namespace {

using testing::corpus_dir;
using testing::ManifestRow;

// Files of the bad set that are only odd, not damaged: their pixels are all there and readable.
const std::map<std::string, const char*> kOddButReadable = {
    {"bmp/bad/baddens1.bmp", "an absurd density says nothing about the pixels"},
    {"bmp/bad/baddens2.bmp", "an absurd density says nothing about the pixels"},
    {"bmp/bad/badfilesize.bmp", "the file-size field is wrong in many real files; it is not used"},
    {"bmp/bad/badbitssize.bmp", "the image-size field is not used; the pixels are measured"},
};

std::string kind_text(const std::string& path) {
  const std::string kind = path.substr(0, 3);
  if (kind == "bmp") return std::string(text::kBitmapInvalid);
  if (kind == "ico") return std::string(text::kIconInvalid);
  return std::string(text::kMetafileInvalid);
}

std::vector<ManifestRow> inputs() {
  std::vector<ManifestRow> rows;
  for (const auto& row : testing::manifest())
    if (row.expect == "load" || row.expect == "reject" || row.expect == "either")
      rows.push_back(row);
  return rows;
}

std::string row_name(const ::testing::TestParamInfo<ManifestRow>& info) {
  std::string name = info.param.path;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class CorpusFile : public ::testing::TestWithParam<ManifestRow> {};

TEST_P(CorpusFile, OpensOrFailsWithItsText) {
  const ManifestRow& row = GetParam();
  Picture picture;
  std::string error, detail;
  try {
    picture.load(corpus_dir() + "/" + row.path);
  } catch (const GraphicsError& e) {
    error = e.what();
    detail = e.detail();
  }
  std::string expect = row.expect;
  if (kOddButReadable.count(row.path)) expect = "either";
  if (expect == "load") {
    EXPECT_EQ(error, "");
    EXPECT_GT(picture.width(), 0);
    EXPECT_GT(picture.height(), 0);
  } else if (expect == "reject") {
    EXPECT_EQ(error, kind_text(row.path));
    EXPECT_NE(detail, "") << "a rejection says why";
    EXPECT_TRUE(picture.empty());
  } else if (!error.empty()) {
    EXPECT_EQ(error, kind_text(row.path));
  }
}

INSTANTIATE_TEST_SUITE_P(Manifest, CorpusFile, ::testing::ValuesIn(inputs()), row_name);

// The good and questionable BMPs that have a reference rendering must match one of them exactly.
bool bmp_loads(const std::string& path) {
  try {
    Picture().load(corpus_dir() + "/" + path);
    return true;
  } catch (const GraphicsError&) {
    return false;
  }
}

// The BMPs that have a reference picture, split by whether this program opens them: those it
// refuses (questionable files only) have nothing to compare and are listed once.
struct Referenced {
  std::vector<std::string> opened, refused;
};

const Referenced& referenced() {
  static const Referenced split = [] {
    Referenced out;
    for (const auto& row : inputs()) {
      if (row.path.rfind("bmp/", 0) != 0 || row.path.rfind("bmp/bad/", 0) == 0) continue;
      const std::string stem = std::filesystem::path(row.path).stem();
      if (std::filesystem::exists(corpus_dir() + "/bmp/reference/" + stem + ".png"))
        (bmp_loads(row.path) ? out.opened : out.refused).push_back(row.path);
    }
    return out;
  }();
  return split;
}

std::vector<std::string> referenced_bmps() { return referenced().opened; }

std::vector<std::string> references_of(const std::string& path) {
  const std::string stem = std::filesystem::path(path).stem();
  std::vector<std::string> refs;
  for (const auto& entry : std::filesystem::directory_iterator(corpus_dir() + "/bmp/reference")) {
    const std::string name = entry.path().filename();
    if (entry.path().extension() == ".png" &&
        (name == stem + ".png" || name.rfind(stem + ".alt-", 0) == 0))
      refs.push_back(entry.path());
  }
  return refs;
}

// Reference pictures of questionable files come from a generator whose rounding of channels wider
// than 8 bits we do not share, and show transparent pixels that this program paints opaque.
struct Leeway {
  int levels = 0;
  bool opaque_only = false;
};

// How many pixels differ from the reference in red, green or blue (alpha is not shown).
long differing_pixels(const Bitmap& b, const testing::Rgba& ref, Leeway leeway) {
  if (ref.width != b.width() || ref.height != b.height()) return -1;
  long differ = 0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const std::uint8_t* p = &ref.pixels[(static_cast<std::size_t>(y) * ref.width + x) * 4];
      if (leeway.opaque_only && p[3] != 255) continue;
      const Colour c = b.colour_at(x, y);
      if (std::abs(red_of(c) - p[0]) > leeway.levels ||
          std::abs(green_of(c) - p[1]) > leeway.levels ||
          std::abs(blue_of(c) - p[2]) > leeway.levels)
        ++differ;
    }
  return differ;
}

// Questionable files whose reference shows something else than the stored colours.
const std::map<std::string, const char*> kOtherRendering = {
    {"bmp/questionable/rgb24prof2.bmp", "the reference is colour-managed through the profile"},
    {"bmp/questionable/rgba16-5551.bmp", "the reference blends transparent pixels onto gray"},
};

class ReferencedBmp : public ::testing::TestWithParam<std::string> {};

// Only questionable files are refused: a good BMP that stops opening fails here instead of
// leaving its comparison unseen.
TEST(ReferencedBmps, LeaveOutOnlyRefusedQuestionableFiles) {
  std::string left_out;
  for (const std::string& path : referenced().refused) {
    EXPECT_NE(path.rfind("bmp/questionable/", 0), std::string::npos) << path << " is refused";
    left_out += " " + path;
  }
  std::printf("%zu BMPs with a reference picture are refused and not compared:%s\n",
              referenced().refused.size(), left_out.c_str());
}

TEST_P(ReferencedBmp, MatchesItsReferenceRendering) {
  const std::string& path = GetParam();
  Picture picture;
  picture.load(corpus_dir() + "/" + path);
  const bool good = path.rfind("bmp/good/", 0) == 0;
  const Leeway leeway = good ? Leeway{} : Leeway{1, true};
  const auto other = kOtherRendering.find(path);
  std::string report;
  for (const auto& ref : references_of(path)) {
    const long differ = differing_pixels(*picture.as_bitmap(), testing::read_png(ref), leeway);
    // A reference that shows something else than the stored colours stays listed only while
    // it does.
    if (other != kOtherRendering.end()) {
      EXPECT_NE(differ, 0) << ref << " now matches: take " << path << " off kOtherRendering";
      continue;
    }
    if (differ == 0) return;
    report += ref + ": " + std::to_string(differ) + " pixels differ\n";
  }
  if (other == kOtherRendering.end()) ADD_FAILURE() << report;
}

INSTANTIATE_TEST_SUITE_P(Reference, ReferencedBmp, ::testing::ValuesIn(referenced_bmps()),
                         [](const auto& info) {
                           return row_name({ManifestRow{info.param, ""}, info.index});
                         });

// Every good BMP saved and loaded again gives the same size, format, palette and pixels.
std::vector<ManifestRow> good_bmps() {
  std::vector<ManifestRow> out;
  for (const auto& row : inputs())
    if (row.path.rfind("bmp/good/", 0) == 0) out.push_back(row);
  return out;
}

class GoodBmp : public ::testing::TestWithParam<ManifestRow> {};

TEST_P(GoodBmp, RoundTripsThroughSave) {
  Picture first;
  first.load(corpus_dir() + "/" + GetParam().path);
  const auto saved = std::filesystem::temp_directory_path() /
                     ("blocklab_roundtrip_" + std::to_string(::getpid()) + ".bmp");
  first.save(saved);
  Picture second;
  second.load(saved);
  std::filesystem::remove(saved);
  const Bitmap& a = *first.as_bitmap();
  const Bitmap& b = *second.as_bitmap();
  ASSERT_EQ(b.width(), a.width());
  ASSERT_EQ(b.height(), a.height());
  EXPECT_EQ(b.format(), a.format());
  EXPECT_EQ(b.palette(), a.palette());
  long differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differ += a.raw_at(x, y) != b.raw_at(x, y);
  EXPECT_EQ(differ, 0);
}

INSTANTIATE_TEST_SUITE_P(Manifest, GoodBmp, ::testing::ValuesIn(good_bmps()), row_name);

}  // namespace
}  // namespace blocklab::graphics
