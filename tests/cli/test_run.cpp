// blocklab-cli run: the window's log lines for Open, Gray/Load, Run and Analyse, the matrix file,
// the saved pictures, the capacity rule and --full-size, checked against the core's reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "analysis/real_text.h"
#include "harness.h"
#include "picture/gray.h"

namespace blocklab::cli_test {
namespace {

using transform::Kind;
using transform::Mode;

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + '\n';
  return text;
}

struct RunCase {
  const char* name;
  std::vector<std::string> options;
  transform::Settings settings;
  bool proof;
};

// 37 x 21: four whole blocks across and two down, with columns and rows left over that no block
// writes but the analysis still reads.
const RunCase kRunCases[] = {
    {"defaults are DFT, roundtrip, N 3", {}, {Kind::Dft, Mode::Roundtrip, 3, false}, false},
    {"DFT transform mode",
     {"-t", "dft", "-m", "transform"},
     {Kind::Dft, Mode::Transform, 3, false},
     false},
    {"DHT transform mode without PLUS",
     {"-t", "dht", "-m", "transform"},
     {Kind::Dht, Mode::Transform, 3, false},
     false},
    {"DCT transform mode with PLUS",
     {"--transform", "DCT", "--mode", "transform", "--plus"},
     {Kind::Dct, Mode::Transform, 3, true},
     false},
    {"DCT roundtrip N 5 with Proof",
     {"-t", "dct", "-n", "5", "--proof"},
     {Kind::Dct, Mode::Roundtrip, 5, false},
     true},
    {"WALSH roundtrip N 1",
     {"-t", "walsh", "-n", "1"},
     {Kind::Walsh, Mode::Roundtrip, 1, false},
     false},
    {"Hadamard roundtrip N 2 with Proof",
     {"-t", "hadamard", "--keep", "2", "--proof"},
     {Kind::Hadamard, Mode::Roundtrip, 2, false},
     true},
    {"DHT roundtrip N 7, PLUS changes nothing",
     {"-t", "dht", "-n", "7", "--plus"},
     {Kind::Dht, Mode::Roundtrip, 7, true},
     false},
    {"DFT with Proof lists zeros", {"--proof"}, {Kind::Dft, Mode::Roundtrip, 3, false}, true},
};

TEST(Run, LinesAndMatrixMatchTheCore) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(37, 21, busy));
  for (const auto& c : kRunCases) {
    SCOPED_TRACE(c.name);
    auto args = std::vector<std::string>{"run", input, "--matrix", dir.path("m.txt")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = run_cli(args);
    const auto ex = expected_run(37, 21, busy, c.settings, c.proof, false);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, joined(ex.lines));
    EXPECT_EQ(read_text(dir.path("m.txt")), matrix_text(ex.output.view()));
  }
}

// A flat picture of gray 100 in DCT transform mode with PLUS: each block's DC coefficient is
// 800, clamped to 255; every other coefficient is within 1e-6 of zero and truncates to 0.
TEST(Run, FlatPictureCoefficientsWorkedOutByHand) {
  ScratchDir dir;
  const auto input = dir.path("flat.bmp");
  // (128, 100, 23) has the gray level (77*128 + 151*100 + 28*23) / 256 = 100 exactly.
  write_file(input, bmp24(16, 8, [](int, int) { return graphics::make_colour(128, 100, 23); }));
  const auto r =
      run_cli({"run", input, "-t", "dct", "-m", "transform", "--plus", "--matrix",
               dir.path("m.txt"), "--gray", dir.path("gray.bmp"), "-o", dir.path("out.bmp")});
  // Two cells of 255 and 126 of 0 against 128 cells of 100.
  const double sq = 2 * 155.0 * 155.0 + 126 * 100.0 * 100.0;
  const double mse = sq / 128;
  const double power = 2 * 255.0 * 255.0 / 128 * 0.0000152587890625;
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, joined({"開檔完成", "灰階運算完成,載入矩陣!!", "DCT運算完成",
                           "SUM ERROR=", "102.19140625",
                           "PSNR=", analysis::real_text(10 * std::log10(65535 / mse)),
                           "SNR=", analysis::real_text(10 * std::log10(power / mse))}));
  const std::string zeros7 = " 0 0 0 0 0 0 0";
  std::string rows = "255" + zeros7 + " 255" + zeros7 + "\n";
  for (int y = 1; y < 8; ++y) rows += "0" + zeros7 + " 0" + zeros7 + "\n";
  EXPECT_EQ(read_text(dir.path("m.txt")), rows);

  const auto gray = read_file(dir.path("gray.bmp"));
  const auto out = read_file(dir.path("out.bmp"));
  for (const auto& [x, y] : {std::pair{0, 0}, {8, 0}, {1, 0}, {15, 7}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(pixel_of_bmp24(gray, x, y), graphics::gray_colour(100));
    EXPECT_EQ(pixel_of_bmp24(out, x, y), graphics::gray_colour(x % 8 == 0 && y == 0 ? 255 : 0));
  }
}

TEST(Run, MatrixFileFormat) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(37, 21, busy));
  ASSERT_EQ(
      run_cli({"run", input, "-t", "dct", "-n", "2", "--matrix", dir.path("m.txt"), "--no-analyse"})
          .code,
      0);
  const auto ex = expected_run(37, 21, busy, {Kind::Dct, Mode::Roundtrip, 2, false}, false, false);
  const auto text = read_text(dir.path("m.txt"));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const auto lines = split_lines(text);
  ASSERT_EQ(lines.size(), 21u);  // one line per row y
  for (int y = 0; y < 21; ++y) {
    SCOPED_TRACE(y);
    const auto& line = lines[static_cast<std::size_t>(y)];
    EXPECT_EQ(line.find("  "), std::string::npos);
    EXPECT_NE(line.front(), ' ');
    EXPECT_NE(line.back(), ' ');
    const char* p = line.c_str();
    for (int x = 0; x < 37; ++x) {
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      ASSERT_NE(end, p) << "column " << x;
      // Read back, every value is the very double the pipeline stored.
      const double want = ex.output.view()(x, y);
      EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0)
          << "column " << x << ": " << v << " vs " << want;
      p = end;
    }
    EXPECT_EQ(*p, '\0');
  }
  // Cells outside whole blocks were never written: they stay 0.
  std::string zeros = "0";
  for (int x = 1; x < 37; ++x) zeros += " 0";
  EXPECT_EQ(lines[20], zeros);
}

TEST(Run, NoAnalyseStopsAfterTheCompletionLine) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(37, 21, busy));
  const auto r = run_cli({"run", input, "-t", "walsh", "--no-analyse"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, joined({"開檔完成", "灰階運算完成,載入矩陣!!", "Walsh運算完成"}));
}

// The window uses the top-left 400 x 300 part of a larger picture: the lines and the matrix are
// those of that part cut out as a picture of its own, and the output picture keeps the file's
// pixels outside it.
TEST(Run, LargerPictureUsesItsTopLeftPart) {
  ScratchDir dir;
  const auto large = dir.path("large.bmp"), cut = dir.path("cut.bmp");
  write_file(large, bmp24(424, 312, busy));
  write_file(cut, bmp24(400, 300, busy));
  const auto a =
      run_cli({"run", large, "-t", "dct", "--matrix", dir.path("a.txt"), "-o", dir.path("a.bmp")});
  const auto b = run_cli({"run", cut, "-t", "dct", "--matrix", dir.path("b.txt")});
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.out, joined(expected_run(400, 300, busy, {Kind::Dct, Mode::Roundtrip, 3, false},
                                       false, false)
                              .lines));
  EXPECT_EQ(read_text(dir.path("a.txt")), read_text(dir.path("b.txt")));

  const auto out = read_file(dir.path("a.bmp"));
  EXPECT_EQ(pixel_of_bmp24(out, 410, 5), busy(410, 5));  // right of the part: as in the file
  EXPECT_EQ(pixel_of_bmp24(out, 5, 305), busy(5, 305));  // below it: as in the file
  const auto g = pixel_of_bmp24(out, 5, 5);              // inside it: drawn gray
  EXPECT_EQ(g, graphics::gray_colour(graphics::red_of(g)));
}

TEST(Run, FullSizeUsesTheWholePicture) {
  ScratchDir dir;
  const auto large = dir.path("large.bmp");
  write_file(large, bmp24(424, 312, busy));
  const auto r = run_cli({"run", large, "--full-size", "-t", "hadamard", "-n", "4", "--matrix",
                          dir.path("m.txt"), "-o", dir.path("o.bmp")});
  const auto ex =
      expected_run(424, 312, busy, {Kind::Hadamard, Mode::Roundtrip, 4, false}, false, true);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");  // no progress display when standard error is not a terminal
  EXPECT_EQ(r.out, joined(ex.lines));
  EXPECT_EQ(read_text(dir.path("m.txt")), matrix_text(ex.output.view()));
  const auto out = read_file(dir.path("o.bmp"));
  EXPECT_EQ(pixel_of_bmp24(out, 410, 305),
            graphics::gray_colour(picture::gray_byte(ex.output.view()(410, 305))));
}

// Over 16,000 blocks, with columns and rows left over: the pipeline spreads such a picture over
// the cores, and the result must still be the reference's, bit for bit.
TEST(Run, FullSizeLargePictureMatchesTheReference) {
  ScratchDir dir;
  const auto large = dir.path("large.bmp");
  write_file(large, bmp24(1035, 1029, busy));
  for (const auto kind : {Kind::Dft, Kind::Dct}) {
    const transform::Settings s{kind, Mode::Transform, 3, true};
    SCOPED_TRACE(transform::completion_line(kind));
    const auto r =
        run_cli({"run", large, "--full-size", "-m", "transform", "--plus", "-t",
                 std::string(transform::kind_info(kind).key), "--matrix", dir.path("m.txt")});
    const auto ex = expected_run(1035, 1029, busy, s, false, true);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, joined(ex.lines));
    EXPECT_EQ(read_text(dir.path("m.txt")), matrix_text(ex.output.view()));
  }
}

TEST(Run, FullSizeOfAPictureThatFitsChangesNothing) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(37, 21, busy));
  const auto a = run_cli({"run", input, "-t", "dht", "--proof", "--matrix", dir.path("a.txt")});
  const auto b =
      run_cli({"run", input, "-t", "dht", "--proof", "--full-size", "--matrix", dir.path("b.txt")});
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(read_text(dir.path("a.txt")), read_text(dir.path("b.txt")));
}

// --gray and --output write the graphic in its own format, whatever the name: a paletted bitmap
// stays paletted, with gray drawn as its nearest palette colours.
TEST(Run, SavedPicturesKeepTheirFormat) {
  ScratchDir dir;
  std::vector<graphics::Colour> palette;
  for (int i = 0; i < 256; ++i)
    palette.push_back(graphics::make_colour(static_cast<std::uint8_t>(i),
                                            static_cast<std::uint8_t>(255 - i),
                                            static_cast<std::uint8_t>(i / 2)));
  const auto input = dir.path("pal.bmp");
  write_file(input, bmp8(19, 11, palette,
                         [](int x, int y) { return static_cast<std::uint8_t>(x * 13 + y * 7); }));
  const auto r = run_cli({"run", input, "--gray", dir.path("gray.jpg"), "-o", dir.path("out.png")});
  EXPECT_EQ(r.code, 0);
  for (const auto* name : {"gray.jpg", "out.png"}) {
    SCOPED_TRACE(name);
    const auto bytes = read_file(dir.path(name));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    write_file(dir.path("copy.bmp"), bytes);
    const auto info = run_cli({"info", dir.path("copy.bmp")});
    EXPECT_EQ(info.out, "bitmap 19x11 8bpp 256-colour palette\n");
  }
}

struct FailureCase {
  const char* name;
  std::string file;                 // written into the scratch folder
  std::vector<std::uint8_t> bytes;  // empty: no file is written
  std::vector<std::string> options;
  std::string out, err;  // whole texts; "@" stands for the folder
  int code;
};

std::string with_dir(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir);
  return text;
}

TEST(Run, Failures) {
  auto damaged = bmp24(16, 8, busy);
  damaged.resize(60);
  const auto black = bmp24(16, 8, [](int, int) { return graphics::Colour{0}; });
  const FailureCase cases[] = {
      {"missing file", "missing.bmp", {}, {}, "", "Cannot open file @/missing.bmp\n", 1},
      {"unknown extension",
       "photo.jpg",
       bmp24(8, 8, busy),
       {},
       "",
       "Unknown picture file extension (.jpg)\n",
       1},
      {"no extension",
       "picture",
       bmp24(8, 8, busy),
       {},
       "",
       "Unknown picture file extension (.)\n",
       1},
      {"damaged bitmap", "damaged.bmp", damaged, {}, "", "Bitmap image is not valid\n", 1},
      {"icon cannot be grayed",
       "icon.ico",
       ico32(16, busy),
       {},
       "開檔完成\n",
       "Can only modify an image if it contains a bitmap\n",
       1},
      {"black picture: zero over zero",
       "black.bmp",
       black,
       {},
       "開檔完成\n灰階運算完成,載入矩陣!!\nDFT運算完成\n",
       "Invalid floating point operation\n",
       1},
      {"output cannot be created",
       "busy.bmp",
       bmp24(16, 8, busy),
       {"-o", "@/no/such/folder/out.bmp"},
       "開檔完成\n灰階運算完成,載入矩陣!!\nDFT運算完成\n",
       "Cannot create file @/no/such/folder/out.bmp\n",
       1},
      {"matrix cannot be created",
       "busy.bmp",
       bmp24(16, 8, busy),
       {"--matrix", "@/no/such/m.txt"},
       "開檔完成\n灰階運算完成,載入矩陣!!\nDFT運算完成\n",
       "Cannot create file @/no/such/m.txt\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string root = dir.path("");
    const std::string folder = root.substr(0, root.size() - 1);
    if (!c.bytes.empty()) write_file(dir.path(c.file), c.bytes);
    std::vector<std::string> args{"run", dir.path(c.file)};
    for (const auto& o : c.options) args.push_back(with_dir(o, folder));
    const auto r = run_cli(args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, with_dir(c.out, folder));
    EXPECT_EQ(r.err, with_dir(c.err, folder));
  }
}

// A picture with no whole block leaves the output all zero: log10 of zero is reported on
// standard error and the run goes on, the SNR reading -INF.
TEST(Run, Log10NoticeGoesToStandardErrorAndTheRunGoesOn) {
  ScratchDir dir;
  const auto input = dir.path("small.bmp");
  write_file(input, bmp24(7, 5, busy));
  const auto r = run_cli({"run", input});
  const auto ex = expected_run(7, 5, busy, {}, false, false);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "log10: SING error\n");
  EXPECT_EQ(r.out, joined(ex.lines));
  EXPECT_EQ(ex.lines.back(), "-INF");
}

}  // namespace
}  // namespace blocklab::cli_test
