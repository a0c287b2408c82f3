// Work bounded by the input: each row makes a hostile file and loads it in a process of its own
// under a time and memory budget; the load must finish inside it, with the picture or the text
// the row expects. Icons get a second table on which entry is shown when entries share bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>

#include "corpus.h"
#include "graphics/bmp.h"
#include "graphics/errors.h"
#include "graphics/file_io.h"
#include "graphics/icon.h"
#include "graphics/metafile.h"
#include "graphics/picture.h"
#include "tests/graphics/child_budget.h"
#include "tests/graphics/hostile_files.h"

namespace blocklab::graphics {
namespace {

namespace fs = std::filesystem;
using testing::Budget;
using testing::Data;
using testing::IconEntry;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

class BoundedLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("blocklab_bounded_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// What a load prints in the child: the picture's size, or the error's text and detail.
int load_and_report(const std::string& file) {
  Picture p;
  try {
    p.load(file);
    std::cout << p.width() << "x" << p.height() << std::flush;
  } catch (const GraphicsError& e) {
    std::cout << e.what() << " / " << e.detail() << std::flush;
  }
  return 0;
}

const Data& late_png() {
  static const Data png = testing::png_missing_last_row(4096);
  return png;
}

// count different late-failing PNGs, one after the other.
Data distinct_late_pngs(std::size_t count) {
  std::vector<IconEntry> entries;
  Data images;
  for (std::size_t i = 0; i < count; ++i) {
    entries.push_back({images.size(), late_png().size()});
    images.insert(images.end(), late_png().begin(), late_png().end());
  }
  return testing::icon_file(entries, images);
}

struct BoundedCase {
  const char* name;
  const char* file;
  // Writes the file at the path given.
  std::function<void(const std::string&)> make;
  const char* expect;  // "WxH", or the error text ("%s": the file's path)
  const char* detail;  // the error's detail; empty for "WxH"
  Budget budget;
  bool needs_memory_limit = false;  // the outcome depends on the memory budget being set
};

void write(const std::string& path, const Data& d) { testing::write_sparse(path, d, d.size()); }

// Processor seconds for a row: a few decodes of a 4096 x 4096 picture, slower under the sanitizers.
constexpr int kSeconds = testing::kAddressSanitizer ? 30 : 10;
const Budget kQuick{kSeconds, 3 * kSeconds, 512 * kMiB};

const BoundedCase kBounded[] = {
    {"icon: 65535 entries name one PNG that fails at its last row", "repeat.ico",
     [](const std::string& p) { write(p, testing::icon_repeating(late_png(), 65535)); },
     "Icon image is not valid", "entry at 0xffff6: png: IDAT stream too short", kQuick},
    {"icon: 65535 entries start at that PNG with sizes one byte apart", "sizes.ico",
     [](const std::string& p) {
       Data images = late_png();
       images.resize(images.size() + 65535, 0);
       std::vector<IconEntry> entries;
       for (std::size_t i = 0; i < 65535; ++i) entries.push_back({0, images.size() - i});
       write(p, testing::icon_file(entries, images));
     },
     "Icon image is not valid", "entry at 0xffff6: png: IDAT stream too short", kQuick},
    {"icon: 256 different PNGs that fail at their last rows", "distinct.ico",
     [](const std::string& p) { write(p, distinct_late_pngs(256)); }, "Icon image is not valid",
     "entry at 0x1006: png: IDAT stream too short", kQuick},
    {"bitmap: 1 GiB whose header is impossible", "bad-header.bmp",
     [](const std::string& p) {
       testing::write_sparse(p, {'B', 'M'}, kGiB);
     },
     "Bitmap image is not valid", "header size 0 unknown",
     Budget{kSeconds, 3 * kSeconds, 128 * kMiB}},
    {"bitmap: one pixel, then 1 GiB that no row reaches", "padded.bmp",
     [](const std::string& p) {
       Data bmp = {'B', 'M'};
       testing::put32(bmp, 58);
       testing::put32(bmp, 0);
       testing::put32(bmp, 54);
       testing::put32(bmp, 40);
       testing::put32(bmp, 1);
       testing::put32(bmp, 1);
       testing::put16(bmp, 1);
       testing::put16(bmp, 24);
       for (int i = 0; i < 6; ++i) testing::put32(bmp, 0);
       testing::put32(bmp, 0x00FF00);  // the pixel and its row's padding byte
       testing::write_sparse(p, bmp, kGiB);
     },
     "1x1", "", Budget{kSeconds, 3 * kSeconds, 128 * kMiB}},
    {"metafile: a whole 1 GiB EMF, more than memory holds", "huge.emf",
     [](const std::string& p) {
       testing::write_sparse(p, testing::emf_header(100, 100, kGiB - 88 - 12 - 20), kGiB,
                             testing::emf_eof());
     },
     "Metafile is not valid", "out of memory holding the file",
     Budget{kSeconds, 3 * kSeconds, 512 * kMiB}, true},
    {"metafile: a frame of 32768 x 32768 pixels in 108 bytes", "frame.emf",
     [](const std::string& p) { write(p, testing::emf_with_frame(32768, 32768)); }, "32768x32768",
     "", Budget{kSeconds, 3 * kSeconds, 64 * kMiB}},
    {"bitmap: a FIFO", "fifo.bmp", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); },
     "Cannot open file %s", "not a regular file", Budget{5, 5, 0}},
    {"metafile: a FIFO", "fifo.wmf", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); },
     "Cannot open file %s", "not a regular file", Budget{5, 5, 0}},
};

TEST_F(BoundedLoad, EachLoadFinishesWithinItsBudget) {
  for (const auto& c : kBounded) {
    SCOPED_TRACE(c.name);
    if (c.needs_memory_limit && testing::kAddressSanitizer) continue;  // no memory limit there
    const std::string file = path(c.file);
    c.make(file);
    const auto result = testing::run_in_child(c.budget, [&] { return load_and_report(file); });
    EXPECT_TRUE(result.finished()) << "killed by signal " << result.signal;
    const std::string detail = *c.detail ? std::string(" / ") + c.detail : "";
    EXPECT_EQ(result.out, format_text(c.expect, file) + detail);
    fs::remove(file);
  }
}

struct ChoiceCase {
  const char* name;
  std::function<Data()> make;
  int side;  // of the entry shown; 0 for "Icon image is not valid"
};

const ChoiceCase kChoices[] = {
    {"an entry cut short shares its offset with a whole one",
     [] {
       const Data dib = testing::icon_dib(32, 0x112233);
       return testing::icon_file({{0, 60}, {0, dib.size()}}, dib);
     },
     32},
    {"a failing PNG named by 1000 entries gives way to a good bitmap",
     [] {
       const Data png = late_png(), dib = testing::icon_dib(16, 0x445566);
       std::vector<IconEntry> entries(1000, IconEntry{0, png.size()});
       entries.push_back({png.size(), dib.size()});
       Data images = png;
       images.insert(images.end(), dib.begin(), dib.end());
       return testing::icon_file(entries, images);
     },
     16},
    {"three failing PNGs leave budget for a good bitmap",
     [] {
       Data images;
       std::vector<IconEntry> entries;
       for (int i = 0; i < 3; ++i) {
         entries.push_back({images.size(), late_png().size()});
         images.insert(images.end(), late_png().begin(), late_png().end());
       }
       const Data dib = testing::icon_dib(32, 0x778899);
       entries.push_back({images.size(), dib.size()});
       images.insert(images.end(), dib.begin(), dib.end());
       return testing::icon_file(entries, images);
     },
     32},
    {"an entry whose bytes overlap a failed one is not tried",
     [] {
       // The bitmap starts inside the PNG's bytes (its trailing ones, which the PNG never
       // reads), so it is part of an image already tried.
       Data images = late_png();
       const Data dib = testing::icon_dib(8, 0x0000FF);
       images.insert(images.end(), dib.begin(), dib.end());
       return testing::icon_file({{0, images.size()}, {late_png().size(), dib.size()}}, images);
     },
     0},
};

TEST(IconChoice, SharedBytesAreDecodedOnce) {
  for (const auto& c : kChoices) {
    SCOPED_TRACE(c.name);
    try {
      const Icon icon = Icon::decode(c.make());
      EXPECT_EQ(icon.width(), c.side);
      EXPECT_EQ(icon.height(), c.side);
    } catch (const GraphicsError& e) {
      EXPECT_EQ(c.side, 0) << e.what();
      EXPECT_STREQ(e.what(), "Icon image is not valid");
    }
  }
}

// A file is judged from its first bytes before the rest is read, and a bitmap is read only up to
// its rows' end: no file of the corpus that decodes whole may be refused from its head, and what
// is read must decode to the same picture.
TEST(HeadFirst, EveryCorpusFileThatDecodesIsReadAsBefore) {
  struct Kind {
    const char* name;
    std::function<std::uint64_t(Bytes, std::uint64_t)> needed;
    std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> decode;
  };
  const auto metafile = [](Metafile::Format f) {
    return Kind{
        f == Metafile::Format::Emf ? "emf" : "wmf",
        [f](Bytes head, std::uint64_t size) { return Metafile::bytes_needed(head, size, f); },
        [f](const std::vector<std::uint8_t>& b) {
          const Metafile m = Metafile::decode(b, f);
          return std::vector<std::uint8_t>{static_cast<std::uint8_t>(m.width()),
                                           static_cast<std::uint8_t>(m.height())};
        }};
  };
  const Kind kinds[] = {
      {"bmp", bmp::bytes_needed,
       [](const std::vector<std::uint8_t>& b) { return bmp::encode(bmp::decode(b)); }},
      {"ico", Icon::bytes_needed,
       [](const std::vector<std::uint8_t>& b) {
         const Icon icon = Icon::decode(b);
         std::vector<std::uint8_t> out(icon.argb().size() * 4);
         std::memcpy(out.data(), icon.argb().data(), out.size());
         return out;
       }},
      metafile(Metafile::Format::Emf),
      metafile(Metafile::Format::Wmf),
  };
  int decoded = 0;
  for (const auto& row : testing::manifest()) {
    const auto bytes = testing::file_bytes(testing::corpus_dir() + "/" + row.path);
    for (const auto& kind : kinds) {
      std::vector<std::uint8_t> whole;
      try {
        whole = kind.decode(bytes);
      } catch (const GraphicsError&) {
        continue;
      }
      SCOPED_TRACE(row.path + " as " + kind.name);
      ++decoded;
      const Bytes head(bytes.data(), std::min(bytes.size(), kHeadBytes));
      std::uint64_t needed = 0;
      ASSERT_NO_THROW(needed = kind.needed(head, bytes.size()));
      ASSERT_LE(needed, bytes.size());
      const std::vector<std::uint8_t> read(bytes.begin(), bytes.begin() + needed);
      EXPECT_EQ(kind.decode(read), whole);
    }
  }
  EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace blocklab::graphics
