// blocklab-cli sweep: the shapes of the table, CSV and JSON, their figures against the core, the
// cells of figures that fail, and the SVG chart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "analysis/real_text.h"
#include "harness.h"
#include "svg_texts.h"

namespace blocklab::cli_test {
namespace {

using transform::Kind;

constexpr const char* kKeys[] = {"dft", "dht", "dct", "walsh", "hadamard"};
constexpr Kind kKinds[] = {Kind::Dft, Kind::Dht, Kind::Dct, Kind::Walsh, Kind::Hadamard};
constexpr const char* kCsvHeader =
    "transform,n,sum_error,psnr,snr,psnr_peak_255,psnr_whole_blocks,notice,error";

std::size_t width_of(const std::string& s) {
  std::size_t n = 0;
  for (const unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(Sweep, CsvHasOneRowPerTransformAndKeepSizeWithTheCoresFigures) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(37, 21, busy));
  const auto r = run_cli({"sweep", input, "--format", "csv"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto lines = split_lines(r.out);
  ASSERT_EQ(lines.size(), 41u);
  EXPECT_EQ(lines[0], kCsvHeader);
  for (int k = 0; k < 5; ++k)
    for (int n = 1; n <= 8; ++n) {
      SCOPED_TRACE(std::string(kKeys[k]) + " N=" + std::to_string(n));
      const auto f = fields_of(lines[static_cast<std::size_t>(k * 8 + n)]);
      ASSERT_EQ(f.size(), 9u);
      EXPECT_EQ(f[0], kKeys[k]);
      EXPECT_EQ(f[1], std::to_string(n));
      // The figures are those the run command logs for the same settings.
      const auto ex = expected_run(37, 21, busy, {kKinds[k], transform::Mode::Roundtrip, n, false},
                                   false, false);
      ASSERT_EQ(ex.lines.size(), 9u);
      EXPECT_EQ(analysis::real_text(std::strtod(f[2].c_str(), nullptr)), ex.lines[4]);
      EXPECT_EQ(analysis::real_text(std::strtod(f[3].c_str(), nullptr)), ex.lines[6]);
      EXPECT_EQ(analysis::real_text(std::strtod(f[4].c_str(), nullptr)), ex.lines[8]);
      // The conventional PSNR differs from the program's by 10 log10(65025 / 65535) exactly.
      EXPECT_NEAR(std::strtod(f[5].c_str(), nullptr) - std::strtod(f[3].c_str(), nullptr),
                  10 * std::log10(65025.0 / 65535.0), 1e-9);
      // Over the whole 32 x 16 blocks only, without the margin's cells, the PSNR is higher.
      EXPECT_GT(std::strtod(f[6].c_str(), nullptr), std::strtod(f[5].c_str(), nullptr));
      EXPECT_EQ(f[7], "");
      EXPECT_EQ(f[8], "");
    }
}

TEST(Sweep, JsonCarriesTheSameRowsAsCsv) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(37, 21, busy));
  const auto csv = split_lines(run_cli({"sweep", input, "--format", "csv"}).out);
  const auto r = run_cli({"sweep", input, "--format", "json"});
  ASSERT_EQ(r.code, 0);
  const auto doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["input"], input);
  EXPECT_EQ(doc["width"], 37);
  EXPECT_EQ(doc["height"], 21);
  EXPECT_EQ(doc["full_size"], false);
  EXPECT_EQ(doc["mode"], "roundtrip");
  const auto& rows = doc["rows"];
  ASSERT_TRUE(rows.is_array());
  ASSERT_EQ(rows.size(), 40u);
  ASSERT_EQ(csv.size(), 41u);
  for (std::size_t i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const auto& row = rows[i];
    const auto f = fields_of(csv[i + 1]);
    EXPECT_EQ(row["transform"], f[0]);
    EXPECT_EQ(row["n"], std::stoi(f[1]));
    EXPECT_EQ(row["sum_error"].get<double>(), std::strtod(f[2].c_str(), nullptr));
    EXPECT_EQ(row["psnr"].get<double>(), std::strtod(f[3].c_str(), nullptr));
    EXPECT_EQ(row["snr"].get<double>(), std::strtod(f[4].c_str(), nullptr));
    EXPECT_EQ(row["psnr_peak_255"].get<double>(), std::strtod(f[5].c_str(), nullptr));
    EXPECT_EQ(row["psnr_whole_blocks"].get<double>(), std::strtod(f[6].c_str(), nullptr));
    EXPECT_TRUE(row["error"].is_null());
    EXPECT_TRUE(row["notice"].is_null());
  }
  EXPECT_EQ(rows[39]["caption"], "Hadamand");  // the window's radio caption, kept for callers
  EXPECT_EQ(rows[39].at("name"), "Hadamard");
}

TEST(Sweep, TableIsAligned) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(37, 21, busy));
  const auto r = run_cli({"sweep", input});
  ASSERT_EQ(r.code, 0);
  const auto lines = split_lines(r.out);
  ASSERT_EQ(lines.size(), 43u);
  EXPECT_EQ(lines[0].substr(0, 12), "transform  N");
  EXPECT_NE(lines[0].find("PSNR (peak 255²)"), std::string::npos);
  // Numbers stand right-aligned, so every row is exactly as wide as the header.
  for (std::size_t i = 1; i <= 40; ++i)
    EXPECT_EQ(width_of(lines[i]), width_of(lines[0])) << lines[i];
  EXPECT_EQ(lines[1].substr(0, 12), "DFT        1");
  EXPECT_NE(lines[0].find("PSNR whole blocks"), std::string::npos);
  EXPECT_NE(lines[1].back(), ' ');  // every column filled
  EXPECT_EQ(lines[40].substr(0, 12), "Hadamard   8");
  EXPECT_EQ(lines[41],
            "PSNR uses the program's peak term 65535; PSNR (peak 255²) is the "
            "conventional 10·log10(255²/MSE).");
  // 37 x 21: columns 32 to 36 and rows 16 to 20 lie outside whole blocks.
  EXPECT_EQ(
      lines[42],
      "The window's figures count the 265 cells outside whole 8 × 8 blocks (columns 32 to 36 "
      "and rows 16 to 20), which are not coded, as error; PSNR whole blocks leaves them out.");
}

// A black picture: zero divided by zero stops every row's figures; the sweep says so in the
// error column (the numeric cells stay empty) and goes on.
TEST(Sweep, FailedFiguresAreReportedInTheirCells) {
  ScratchDir dir;
  const auto input = dir.path("black.bmp");
  write_file(input, bmp24(16, 16, [](int, int) { return graphics::Colour{0}; }));
  const auto csv = run_cli({"sweep", input, "--format", "csv"});
  EXPECT_EQ(csv.code, 0);
  const auto lines = split_lines(csv.out);
  ASSERT_EQ(lines.size(), 41u);
  EXPECT_EQ(lines[1],
            "dft,1,,,,,,,Invalid floating point operation; PSNR is infinite: the output equals "
            "the input");
  const auto json = nlohmann::json::parse(run_cli({"sweep", input, "--format", "json"}).out);
  const auto& row = json["rows"][17];
  EXPECT_EQ(row["transform"], "dct");
  EXPECT_EQ(row["n"], 2);
  EXPECT_TRUE(row["psnr"].is_null());
  EXPECT_TRUE(row["psnr_peak_255"].is_null());
  EXPECT_EQ(row["error"], "Invalid floating point operation");
  const auto table = split_lines(run_cli({"sweep", input}).out);
  ASSERT_EQ(table.size(), 42u);
  EXPECT_NE(table[5].find("Invalid floating point operation"), std::string::npos);
}

// No whole block: the output stays zero, log10 of zero is noticed for every row on standard
// error, and the SNR is minus infinity.
TEST(Sweep, Log10NoticesNameTheirRow) {
  ScratchDir dir;
  const auto input = dir.path("small.bmp");
  write_file(input, bmp24(7, 5, busy));
  const auto r = run_cli({"sweep", input, "--format", "csv"});
  EXPECT_EQ(r.code, 0);
  const auto notices = split_lines(r.err);
  ASSERT_EQ(notices.size(), 40u);
  EXPECT_EQ(notices[0], "DFT N=1: log10: SING error");
  EXPECT_EQ(notices[39], "Hadamard N=8: log10: SING error");
  const auto f = fields_of(split_lines(r.out).at(1));
  ASSERT_EQ(f.size(), 9u);
  EXPECT_EQ(f[4], "");  // minus infinity is not a number a CSV reader takes
  EXPECT_EQ(f[7], "log10: SING error");
  EXPECT_EQ(f[8], "a figure is not finite (log10: SING error); the picture has no whole 8x8 block");
}

TEST(Sweep, FullSizeSweepsTheWholePicture) {
  ScratchDir dir;
  const auto input = dir.path("large.bmp");
  write_file(input, bmp24(416, 304, busy));
  const auto window = nlohmann::json::parse(run_cli({"sweep", input, "--format", "json"}).out);
  const auto full =
      nlohmann::json::parse(run_cli({"sweep", input, "--format", "json", "--full-size"}).out);
  EXPECT_EQ(window["width"], 400);
  EXPECT_EQ(window["height"], 300);
  EXPECT_EQ(full["width"], 416);
  EXPECT_EQ(full["height"], 304);
  EXPECT_EQ(full["full_size"], true);
  const auto ex = expected_run(416, 304, busy, {Kind::Walsh, transform::Mode::Roundtrip, 6, false},
                               false, true);
  EXPECT_EQ(analysis::real_text(full["rows"][29]["psnr"].get<double>()), ex.lines[6]);
}

// expression must not hold a single quote: it goes inside one on the shell's line.
int xpath_count(const std::string& file, const std::string& expression) {
  const auto r = run_shell("xmllint --xpath 'count(" + expression + ")' '" + file + "'");
  return r.code == 0 ? std::atoi(r.out.c_str()) : -1;
}

struct PlotCase {
  const char* name;
  PixelFn pixel;
  int points;  // markers on the scale
  int arrows;  // values off the scale (N = 8 rebuilds to rounding)
};

TEST(Sweep, PlotIsWellFormedSvgWithFiveSeries) {
  const PlotCase cases[] = {
      {"every figure computed", busy, 35, 5},
      {"every figure failed", [](int, int) { return graphics::Colour{0}; }, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const auto input = dir.path("p.bmp"), plot = dir.path("plot.svg");
    write_file(input, bmp24(40, 24, c.pixel));
    const auto r = run_cli({"sweep", input, "--plot", plot, "--format", "csv"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(split_lines(r.out).size(), 41u);  // the plot changes nothing on standard output
    const auto lint = run_shell("xmllint --noout '" + plot + "'");
    EXPECT_EQ(lint.code, 0) << lint.err;
    EXPECT_EQ(xpath_count(plot, "/*[local-name()=\"svg\"]"), 1);
    EXPECT_EQ(xpath_count(plot, "//*[local-name()=\"g\"][@class=\"series\"]"), 5);
    EXPECT_EQ(xpath_count(plot, "//*[local-name()=\"g\"][@class=\"series\"]/*[@class=\"point\"]"),
              c.points);
    EXPECT_EQ(
        xpath_count(plot, "//*[local-name()=\"g\"][@class=\"series\"]/*[@class=\"off-scale\"]"),
        c.arrows);
    const auto svg = read_text(plot);
    for (const auto* text : {">DFT<", ">DHT<", ">DCT<", ">Walsh<", ">Hadamard<", "PSNR (dB)",
                             "N (top-left N × N coefficients kept in each 8 × 8 block)"})
      EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

// The plot says how the window's figures count the cells outside whole blocks and which part of
// the picture it shows, keeps every text inside the canvas, takes a title, and goes to standard
// output for "-".
TEST(Sweep, PlotNotesTitleAndStandardOutput) {
  ScratchDir dir;
  const auto input = dir.path("a-picture-with-a-rather-long-name-for-the-subtitle.bmp");
  write_file(input, bmp24(420, 310, busy));
  const auto r =
      run_cli({"sweep", input, "--plot", "-", "--format", "csv", "--title", "Lecture 3"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto svg = r.out.substr(r.out.find("<?xml"));
  EXPECT_NE(svg.find(">Lecture 3</text>"), std::string::npos);
  EXPECT_NE(svg.find("top-left 400 × 300 of 420 × 310"), std::string::npos);
  expect_texts_inside(svg);
  // The note, cut at the canvas's edge before, now in whole lines that read as the sentence.
  std::string note;
  for (const auto& t : texts_of(svg))
    if (t.size == 11.0) note += (note.empty() ? "" : " ") + t.content;
  EXPECT_NE(note.find("The window's figures count the 1600 cells outside whole 8 × 8 blocks (rows "
                      "296 to 299), which are not coded, as error; PSNR whole blocks leaves them "
                      "out."),
            std::string::npos)
      << note;
  // An SVG written under another format's name is still SVG, with a warning.
  const auto named = run_cli({"sweep", input, "--plot", dir.path("plot.png"), "--format", "csv"});
  EXPECT_EQ(named.code, 0);
  EXPECT_EQ(named.err, "blocklab-cli: warning: " + dir.path("plot.png") +
                           " is written as svg, not as its extension .png says\n");
}

TEST(Sweep, PlotThatCannotBeWrittenFails) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(16, 16, busy));
  const auto r = run_cli({"sweep", input, "--format", "csv", "--plot", dir.path("no/such/p.svg")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Cannot create file " + dir.path("no/such/p.svg") + "\n");
}

}  // namespace
}  // namespace blocklab::cli_test
