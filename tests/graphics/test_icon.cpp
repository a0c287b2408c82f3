// Icons: the entry shown is the largest, then deepest; its pixels (with AND-mask or alpha
// transparency) match the reference renderings of the corpus.
#include <gtest/gtest.h>

#include <filesystem>

#include "corpus.h"
#include "graphics/errors.h"
#include "graphics/icon.h"

namespace blocklab::graphics {
namespace {

using testing::corpus_dir;

std::vector<std::string> referenced_icons() {
  std::vector<std::string> out;
  for (const char* folder : {"good", "questionable"})
    for (const auto& e : std::filesystem::directory_iterator(corpus_dir() + "/ico/" + folder)) {
      const std::string stem = e.path().stem();
      if (std::filesystem::exists(corpus_dir() + "/ico/reference/" + stem + ".png"))
        out.push_back(std::string("ico/") + folder + "/" + e.path().filename().string());
    }
  std::sort(out.begin(), out.end());
  return out;
}

class ReferencedIcon : public ::testing::TestWithParam<std::string> {};

// Colours count where the pixel is not fully transparent; alpha must agree everywhere.
TEST_P(ReferencedIcon, MatchesItsReferenceRendering) {
  const std::string stem = std::filesystem::path(GetParam()).stem();
  const Icon icon = Icon::decode(testing::file_bytes(corpus_dir() + "/" + GetParam()));
  const auto ref = testing::read_png(corpus_dir() + "/ico/reference/" + stem + ".png");
  // gdk-pixbuf shows the deepest entry first (128 × 128 at 32 bits), this program the largest
  // (256 × 256): the reference is of another entry.
  if (GetParam() == "ico/good/gdkpixbuf_bug785447.ico") {
    EXPECT_EQ(icon.width(), 256);
    EXPECT_EQ(ref.width, 128);
    return;
  }
  ASSERT_EQ(icon.width(), ref.width);
  ASSERT_EQ(icon.height(), ref.height);
  long differ = 0;
  for (std::size_t i = 0; i < icon.argb().size(); ++i) {
    const std::uint32_t p = icon.argb()[i];
    const std::uint8_t* q = &ref.pixels[i * 4];
    const std::uint32_t alpha = p >> 24;
    if (alpha != q[3])
      ++differ;
    else if (alpha != 0 && (p & 0xFFFFFFu) != ((std::uint32_t{q[0]} << 16) | (q[1] << 8) | q[2]))
      ++differ;
  }
  EXPECT_EQ(differ, 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ReferencedIcon, ::testing::ValuesIn(referenced_icons()),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

struct ChoiceCase {
  const char* file;
  int width, height;
};

const ChoiceCase kChoices[] = {
    {"ico/good/pillow_python.ico", 48, 48},
    {"ico/good/gdkpixbuf_bug785447.ico", 256, 256},      // a PNG entry among DIBs
    {"ico/good/dotnet_pngwithheight_icon.ico", 96, 96},  // its PNG entry is damaged
    {"ico/good/imagers_multiple_entries_with_different_bit_depth.ico", 48, 48},
    {"ico/good/dotnet_10x16_one_entry_32bit.ico", 11, 22},
};

TEST(Icon, ShowsTheLargestDeepestEntryThatDecodes) {
  for (const auto& c : kChoices) {
    SCOPED_TRACE(c.file);
    const Icon icon = Icon::decode(testing::file_bytes(corpus_dir() + "/" + c.file));
    EXPECT_EQ(icon.width(), c.width);
    EXPECT_EQ(icon.height(), c.height);
  }
}

TEST(Icon, KeepsTheBytesAsLoaded) {
  const auto bytes = testing::file_bytes(corpus_dir() + "/ico/good/pillow_pillow.ico");
  EXPECT_EQ(Icon::decode(bytes).bytes(), bytes);
}

}  // namespace
}  // namespace blocklab::graphics
