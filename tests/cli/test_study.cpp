// blocklab-cli's study commands (rd, basis, diff, compaction) against the study core called
// directly, their notices and the figures they cannot give, the shared conventions of every
// command (JSON of run and info with the sweep's keys, "-" for standard output, a warning for an
// extension of another format), and PNG headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/outputs.h"
#include "harness.h"
#include "study/notices.h"
#include "study/pictures.h"
#include "study/rate_distortion.h"

namespace blocklab::cli_test {
namespace {

using transform::Kind;

// Holds the few PNG header fields the tests check; the defaults (no signature, zero size, colour
// type -1) are what a file too short to hold them yields.
struct PngHeader {
  bool signature = false;
  std::uint32_t width = 0, height = 0;
  int colour_type = -1;
};

// Reads a standard PNG start: the 8-byte signature, then the IHDR chunk with width at byte 16,
// height at byte 20 and colour type at byte 25, so 26 bytes are the least it needs; anything
// shorter returns the defaults untouched.
PngHeader png_header(const std::string& bytes) {
  PngHeader h;
  if (bytes.size() < 26) return h;
  h.signature = bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
  // Joins four bytes most significant first; the unsigned char cast stops bytes above 0x7f from
  // sign-extending, so 00 00 01 12 gives 274 and not a negative number.
  const auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  h.width = be32(16);
  h.height = be32(20);
  h.colour_type = static_cast<unsigned char>(bytes[25]);
  return h;
}

// Copies a file's bytes into a string so png_header, find and comparison with standard output can
// work on it.
std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The input matrix blocklab-cli computes for a busy picture, as the window's Gray/Load does.
picture::DynamicMatrix input_of(int width, int height) {
  // Keeps only the input matrix of a reference run; that run's output and log lines are dropped,
  // so the DCT settings passed here only serve to make the call.
  return expected_run(width, height, busy, {Kind::Dct, transform::Mode::Roundtrip, 3, false}, false,
                      false)
      .input;
}

// The CSV of the CLI must match, byte for byte, what write_rd_csv prints for the study core run
// directly on the same input matrix with the same transform and method.
TEST(StudyCli, RdCsvHasTheCoresFigures) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(44, 35, busy));
  const auto r = run_cli({"rd", input, "--method", "threshold", "-t", "dct", "--format", "csv"});
  ASSERT_EQ(r.code, 0) << r.err;
  // All other RdOptions stay at their defaults, so this also checks that the CLI's defaults are
  // the core's.
  study::RdOptions options;
  options.kinds = {Kind::Dct};
  options.methods = {study::Method::Threshold};
  std::ostringstream expected;
  study::write_rd_csv(expected, study::rate_distortion(input_of(44, 35).view(), options));
  EXPECT_EQ(r.out, expected.str());
  const auto lines = split_lines(r.out);
  // A header and 20 rows: one per setting of the single transform and method asked for.
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(fields_of(lines[1])[0], "dct");
  EXPECT_EQ(fields_of(lines[1])[1], "threshold");
}

// One picture, three outputs: the plain table with its footnote, the JSON document, and an SVG
// plot that needs exactly one method.
TEST(StudyCli, RdTableJsonAndPlot) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp"), plot = dir.path("rd.svg");
  write_file(input, bmp24(40, 32, busy));
  const auto table = run_cli({"rd", input, "--method", "zonal"});
  ASSERT_EQ(table.code, 0) << table.err;
  const auto lines = split_lines(table.out);
  ASSERT_GT(lines.size(), 1u + 5 * 8);
  EXPECT_EQ(lines[0],
            "transform  method  setting  bits/pixel  non-zero symbols/block        MSE  PSNR (dB)");
  // The transforms' proper names, not the window's radio captions.
  EXPECT_EQ(lines[1].substr(0, 9), "DFT      ");
  EXPECT_EQ(lines[32].substr(0, 9), "Walsh    ");
  EXPECT_EQ(lines[40].substr(0, 9), "Hadamard ");
  // The footnote says what the rate counts and which decode the distortion is of.
  std::string footnote = table.out;
  // Newlines become spaces so a phrase that wraps across two footnote lines is still found.
  std::replace(footnote.begin(), footnote.end(), '\n', ' ');
  for (const char* words :
       {"zeroth-order entropy", "rounded to whole numbers", "H(re) + H(im)",
        "rebuilt as that partner's conjugate", "decoding exactly these symbols"})
    EXPECT_NE(footnote.find(words), std::string::npos) << words;

  const auto json = run_cli({"rd", input, "--method", "quant", "--format", "json", "--plot", plot});
  ASSERT_EQ(json.code, 0) << json.err;
  const auto doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["input"], input);
  EXPECT_EQ(doc["width"], 40);
  EXPECT_EQ(doc["height"], 32);
  EXPECT_TRUE(doc.at("cropped_from").is_null());
  // 40 × 32 holds 5 × 4 = 20 whole 8x8 blocks, which is the count the few-blocks notice is given.
  EXPECT_EQ(doc.at("notice"), study::few_blocks_notice(20));
  // Five transforms with 20 quantiser steps each make 100 points, so index 99 is Hadamard's last.
  ASSERT_EQ(doc["points"].size(), 5u * 20);
  EXPECT_EQ(doc["points"][0]["transform"], "dft");
  EXPECT_EQ(doc["points"][0]["quantiser"], "uniform");
  EXPECT_TRUE(doc["points"][0]["bits_per_pixel"].is_number());
  EXPECT_TRUE(doc["points"][0].at("error").is_null());
  // The caption keeps the window's spelling while name carries the proper one; the SVG must show
  // only the proper name.
  EXPECT_EQ(doc["points"][99]["caption"], "Hadamand");  // the window's caption, kept for callers
  EXPECT_EQ(doc["points"][99].at("name"), "Hadamard");
  const auto svg = text_of(read_file(plot));
  EXPECT_NE(svg.find("bits per pixel"), std::string::npos);
  EXPECT_NE(svg.find("id=\"series-hadamard\""), std::string::npos);
  EXPECT_NE(svg.find(">Hadamard</text>"), std::string::npos);
  // Each plotted point carries a tooltip title that starts with its transform and setting.
  EXPECT_NE(svg.find("<title>DCT, step 16: "), std::string::npos);
  EXPECT_EQ(svg.find("Hadamand"), std::string::npos);
  // A plot of several methods at once would mix their curves.
  const auto mixed = run_cli({"rd", input, "--plot", plot});
  EXPECT_EQ(mixed.code, 2);
  // rfind at position 0 checks that standard error begins with the message, leaving room for text
  // after it.
  EXPECT_EQ(mixed.err.rfind("blocklab-cli: --plot needs one --method\n", 0), 0u) << mixed.err;
}

// A study of part of the picture says so on standard error, in its JSON and on its chart; a rate
// over few blocks says how far it can be trusted.
TEST(StudyCli, NoticesOfACroppedPictureAndFewBlocks) {
  // A 500 × 400 picture is cut to its top-left 400 × 300 unless --full-size is given.
  const std::string crop = "blocklab-cli: top-left 400 × 300 of 500 × 400\n";
  struct Case {
    const char* name;
    int width, height;
    std::vector<std::string> args;  // after the input
    std::string err;
  };
  // 500 × 20 is cut in width only, to 400 × 20, which holds 50 × 2 = 100 whole blocks, so both
  // notices appear, crop first.
  const std::vector<Case> cases = {
      {"rd of a large picture", 500, 400, {"rd", "-t", "dct", "--method", "zonal"}, crop},
      {"rd of all of it", 500, 400, {"rd", "-t", "dct", "--method", "zonal", "--full-size"}, ""},
      {"rd of few blocks",
       40,
       32,
       {"rd", "-t", "dct", "--method", "zonal"},
       "blocklab-cli: " + study::few_blocks_notice(20) + "\n"},
      {"rd of part of a picture of few blocks",
       500,
       20,
       {"rd", "-t", "dct", "--method", "zonal"},
       "blocklab-cli: top-left 400 × 20 of 500 × 20\nblocklab-cli: " +
           study::few_blocks_notice(100) + "\n"},
      {"compaction of a large picture", 500, 400, {"compaction"}, crop},
      {"diff of a large picture", 500, 400, {"diff", "-o", "-"}, crop},
      {"diff of a small picture", 300, 200, {"diff", "-o", "-"}, ""},
  };
  // The input path goes in after the command word, since each case's arguments start with it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const auto input = dir.path("p.bmp");
    write_file(input, bmp24(c.width, c.height, busy));
    auto args = c.args;
    args.insert(args.begin() + 1, input);
    const auto r = run_cli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
  // The crop is also recorded in JSON, as the width used and the original size under cropped_from,
  // and in the plot's title.
  ScratchDir dir;
  const auto input = dir.path("large.bmp"), plot = dir.path("rd.svg");
  write_file(input, bmp24(500, 400, busy));
  for (const char* command : {"rd", "compaction"}) {
    SCOPED_TRACE(command);
    const auto r = run_cli({command, input, "--format", "json"});
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["width"], 400);
    EXPECT_EQ(doc.at("cropped_from"), nlohmann::json({{"width", 500}, {"height", 400}}));
  }
  ASSERT_EQ(run_cli({"rd", input, "--method", "zonal", "-t", "dct", "--plot", plot}).code, 0);
  // The plot names the file by its base name, followed by the crop.
  EXPECT_NE(read_text(plot).find("large.bmp, top-left 400 × 300 of 500 × 400"), std::string::npos);
}

// The last n cells (words) of the first line that starts with prefix; empty when there is none.
std::vector<std::string> last_cells(const std::vector<std::string>& lines,
                                    const std::string& prefix, std::size_t n) {
  // rfind with position 0 matches only lines that start with the prefix; the first such line wins.
  const auto row = std::find_if(lines.begin(), lines.end(),
                                [&](const auto& l) { return l.rfind(prefix, 0) == 0; });
  if (row == lines.end()) return {};
  std::vector<std::string> cells;
  std::stringstream words(*row);
  // The row is split at whitespace, so a cell holding a space counts as two words.
  for (std::string w; words >> w;) cells.push_back(w);
  // With fewer than n words the whole row is returned, so the comparison fails and the row shows
  // in the message.
  if (cells.size() < n) return cells;
  return {cells.end() - static_cast<long>(n), cells.end()};
}

// A figure that is not defined is a mark in the table with the reason under it, and null in JSON
// with the reason beside it; never a number.
TEST(StudyCli, FiguresThatAreNotDefined) {
  // An all-black picture has zero energy in every block, which drives the zero-over-zero cases.
  const PixelFn black = [](int, int) { return graphics::Colour{0}; };
  struct Case {
    const char* name;
    int width, height;
    PixelFn pixel;
    std::vector<std::string> args;   // after the input
    std::string row;                 // the table's row that starts so
    std::vector<std::string> tail;   // its last cells
    std::string footnote;            // a line under the table
    std::vector<std::string> nulls;  // JSON pointers to figures that are null
    std::string error_at;            // a JSON pointer to the "error" that says why
    std::string_view error;
  };
  // 7 × 5 has no whole 8x8 block; a black 16 × 16 has four, each rebuilt exactly, so MSE is 0 and
  // PSNR infinite; index 2 in transforms is DCT, the order being DFT, DHT, DCT, Walsh, Hadamard.
  const std::vector<Case> cases = {
      {"rd of a picture of no whole block",
       7,
       5,
       busy,
       {"rd", "-t", "dct", "--method", "zonal"},
       "DCT",
       {"–", "–", "–", "–"},
       "–: the picture has no whole 8x8 block.",
       {"/points/0/bits_per_pixel", "/points/0/nonzero_per_block", "/points/0/mse",
        "/points/0/psnr"},
       "/points/0/error",
       study::text::kNoWholeBlock},
      {"rd of a black picture, rebuilt exactly",
       16,
       16,
       black,
       {"rd", "-t", "dct", "--method", "zonal"},
       "DCT",
       {"0.0000", "∞"},
       "∞: PSNR is infinite: the rebuilt blocks equal the input.",
       {"/points/0/psnr"},
       "/points/0/error",
       study::text::kExact},
      {"compaction of a black picture",
       16,
       16,
       black,
       {"compaction"},
       "top-left 8 × 8",
       {"–", "–", "–", "–", "–"},
       "–: every whole 8x8 block has zero energy.",
       {"/transforms/2/zonal/7", "/transforms/2/largest/0", "/transforms/2/zonal_left/0",
        "/transforms/2/largest_left/63"},
       "/transforms/2/error",
       study::text::kNoEnergy},
      {"compaction of a picture of no whole block",
       7,
       5,
       busy,
       {"compaction"},
       "1 largest",
       {"–", "–", "–", "–", "–"},
       "–: the picture has no whole 8x8 block.",
       {"/transforms/0/zonal/0"},
       "/transforms/0/error",
       study::text::kNoWholeBlock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const auto input = dir.path("p.bmp");
    write_file(input, bmp24(c.width, c.height, c.pixel));
    auto args = c.args;
    args.insert(args.begin() + 1, input);
    const auto table = run_cli(args);
    ASSERT_EQ(table.code, 0) << table.err;
    const auto lines = split_lines(table.out);
    EXPECT_EQ(last_cells(lines, c.row, c.tail.size()), c.tail) << table.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.footnote), lines.end()) << table.out;
    // The same arguments are run again with --format json, so table and JSON come from two
    // separate runs.
    args.insert(args.end(), {"--format", "json"});
    const auto doc = nlohmann::json::parse(run_cli(args).out);
    // A pointer that is absent yields the string "missing" in place of throwing, so a lost key
    // fails the null and error checks with a readable message.
    const auto at = [&](const std::string& pointer) {
      return doc.value(nlohmann::json::json_pointer(pointer), nlohmann::json("missing"));
    };
    for (const auto& pointer : c.nulls) EXPECT_TRUE(at(pointer).is_null()) << pointer;
    EXPECT_EQ(at(c.error_at), std::string(c.error));
  }
}

TEST(StudyCli, BasisAtlasesArePng) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::uint32_t width, height;
  };
  // Eight tiles a side, each 8 basis pixels at 4 pixels per cell plus a 2-pixel gap, plus a
  // 2-pixel outer margin: 2 + 8 × 34 = 274; with --cell 2 a tile is 18 wide, so 146.
  const std::uint32_t side = 2 + 8 * (8 * 4 + 2);
  const Case kCases[] = {
      {"DCT", {"-t", "dct"}, side, side},
      {"DFT, both parts", {"-t", "dft"}, 2 * side, side},
      {"DFT, imaginary part", {"-t", "dft", "--part", "imaginary"}, side, side},
      {"Walsh, cells of 2", {"-t", "walsh", "--cell", "2"}, 2 + 8 * 18, 2 + 8 * 18},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    auto args = std::vector<std::string>{"basis"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-o", dir.path("atlas.png")});
    const auto r = run_cli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto h = png_header(text_of(read_file(dir.path("atlas.png"))));
    EXPECT_TRUE(h.signature);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height);
    // PNG colour type 0 is grayscale.
    EXPECT_EQ(h.colour_type, 0);  // gray
  }
}

// Encodes an image with the CLI's own PNG writer, so the expected bytes can be compared with what
// diff writes.
std::string png_text(const study::Image& image) {
  const auto png = cli::png_of(image);
  return {png.begin(), png.end()};
}

// What Run leaves for a transform and N: the picture the difference is taken of.
picture::DynamicMatrix runs_output(picture::ConstMatrixView input, Kind kind, int keep) {
  const auto kernels = study::kernels_of(kind);
  return study::run_rebuild(study::forward_blocks(input, kernels), kernels,
                            transform::zonal_mask(keep));
}

// The difference pictures are those of Run's own output, byte for byte; the heat map carries its
// colour bar, scaled to its own largest error, to the largest of the five transforms, or to a
// given number of gray levels.
TEST(StudyCli, DiffPicturesOnStandardOutput) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(45, 30, busy));
  const auto in = input_of(45, 30);
  const auto rebuilt = runs_output(in.view(), Kind::Dct, 2);
  // The shared scale is the largest error over all five transforms, each rebuilt with N 2 like the
  // DCT under test.
  double shared = 0.0;
  for (const Kind kind : study::kKinds)
    shared =
        std::max(shared, study::largest_error(in.view(), runs_output(in.view(), kind, 2).view()));
  // A heat map scaled so that full is the top colour, with its colour bar added.
  const auto heat = [&](double full) {
    return study::with_heat_scale(study::error_heat_map(in.view(), rebuilt.view(), full), full);
  };
  const auto difference = [&](int gain, study::DifferenceStyle style) {
    return study::difference_picture(in.view(), rebuilt.view(), gain, style);
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    study::Image expected;
  };
  const std::vector<Case> cases = {
      {"gray, gain 16", {"--gain", "16"}, difference(16, study::DifferenceStyle::Gray)},
      {"gray, the gain left at 4", {}, difference(4, study::DifferenceStyle::Gray)},
      {"diverging, gain 1",
       {"--style", "diverging", "--gain", "1"},
       difference(1, study::DifferenceStyle::Diverging)},
      {"heat, its own scale",
       {"--style", "heat"},
       heat(study::largest_error(in.view(), rebuilt.view()))},
      {"heat, the scale shared", {"--style", "heat", "--scale", "shared"}, heat(shared)},
      {"heat, 12.5 gray levels", {"--style", "heat", "--scale", "12.5"}, heat(12.5)},
  };
  // If DCT's own largest error equalled the shared one, the own and shared heat cases would give
  // the same picture and prove nothing.
  ASSERT_GT(shared, study::largest_error(in.view(), rebuilt.view()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // -o - sends the PNG to standard output, which is compared byte for byte.
    std::vector<std::string> args{"diff", input, "-t", "dct", "-n", "2", "-o", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = run_cli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // EXPECT_TRUE reports only the outcome rather than printing both PNG byte strings.
    EXPECT_TRUE(r.out == png_text(c.expected));
    const auto h = png_header(r.out);
    EXPECT_EQ(h.width, static_cast<std::uint32_t>(c.expected.width));
    EXPECT_EQ(h.height, static_cast<std::uint32_t>(c.expected.height));
  }
  // A PNG under a BMP's name: written as PNG, with a warning.
  const auto named = run_cli({"diff", input, "-o", dir.path("d.bmp")});
  EXPECT_EQ(named.code, 0);
  EXPECT_EQ(named.err, "blocklab-cli: warning: " + dir.path("d.bmp") +
                           " is written as png, not as its extension .bmp says\n");
  EXPECT_TRUE(png_header(text_of(read_file(dir.path("d.bmp")))).signature);
  // A gain of 3 is a usage error with code 2, while 1, 4 and 16 above are accepted.
  EXPECT_EQ(run_cli({"diff", input, "--gain", "3", "-o", "-"}).code, 2);
}

// --gain has no meaning for a heat map nor --scale for the other styles: each is refused, not
// ignored; a scale that is not own, shared or a positive number is a usage error.
TEST(StudyCli, DiffRefusesAnOptionOfTheOtherStyle) {
  // An option of the other style is a user failure with code 1; a --scale value that cannot be
  // read is a usage error with code 2.
  const std::string gain =
      "blocklab-cli: --gain is for --style gray and diverging; a heat map's scale is set with "
      "--scale\n";
  const std::string scale = "blocklab-cli: --scale is for --style heat\n";
  const std::string usage =
      "blocklab-cli: --scale: must be own, shared or a number greater than 0\n";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;  // its first line, or the whole of it
  };
  // "SHARED" is accepted, so the scale's keywords ignore case; "inf" and "20x" are refused even
  // though strtod would read a number from the front of each.
  const std::vector<Case> cases = {
      {{"--style", "heat", "--gain", "4"}, 1, gain},
      {{"--style", "heat", "--gain", "16", "--scale", "own"}, 1, gain},
      {{"--scale", "shared"}, 1, scale},
      {{"--style", "diverging", "--scale", "20"}, 1, scale},
      {{"--style", "heat", "--scale", "0"}, 2, usage},
      {{"--style", "heat", "--scale", "-3"}, 2, usage},
      {{"--style", "heat", "--scale", "wide"}, 2, usage},
      {{"--style", "heat", "--scale", "inf"}, 2, usage},
      {{"--style", "heat", "--scale", "20x"}, 2, usage},
      {{"--style", "heat", "--scale", "SHARED"}, 0, ""},
      {{"--style", "gray", "--gain", "4"}, 0, ""},
  };
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(24, 16, busy));
  for (const auto& c : cases) {
    std::vector<std::string> args{"diff", input, "-o", dir.path("d.png")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = run_cli(args);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.code, c.code);
    // Only the start of standard error is compared, as long as the expected text; for code 0 the
    // expected text is empty, hence the full check below.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    if (c.code == 0) {
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST(StudyCli, CompactionFormats) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(48, 40, busy));
  const auto json = run_cli({"compaction", input, "--format", "json"});
  ASSERT_EQ(json.code, 0) << json.err;
  const auto doc = nlohmann::json::parse(json.out);
  ASSERT_EQ(doc["transforms"].size(), 5u);
  // Asking for DCT alone gives one family, expected[0], set against the DCT entry at index 2 of
  // the CLI's five.
  const auto expected = study::compaction_family(input_of(48, 40).view(), {Kind::Dct});
  const auto& dct = doc["transforms"][2];
  EXPECT_EQ(dct["transform"], "dct");
  EXPECT_EQ(dct.at("name"), "DCT");
  // 48 × 40 holds 6 × 5 = 30 whole blocks, so every block counted is whole.
  EXPECT_EQ(dct["blocks"], 30);
  EXPECT_EQ(dct.at("whole_blocks"), 30);
  EXPECT_TRUE(dct.at("error").is_null());
  // Exact equality: the JSON numbers must read back as the very doubles the core computed.
  EXPECT_EQ(dct["zonal"][2].get<double>(), expected[0].zonal[2]);
  EXPECT_EQ(dct["largest"][9].get<double>(), expected[0].largest[9]);
  EXPECT_EQ(dct.at("zonal_left")[2].get<double>(), expected[0].zonal_left[2]);
  EXPECT_EQ(dct.at("largest_left")[9].get<double>(), expected[0].largest_left[9]);
  EXPECT_EQ(doc["transforms"][4]["caption"], "Hadamand");
  EXPECT_EQ(doc["transforms"][4].at("name"), "Hadamard");
  const auto csv = run_cli({"compaction", input, "--format", "csv", "-o", dir.path("c.csv")});
  ASSERT_EQ(csv.code, 0) << csv.err;
  const auto lines = split_lines(read_text(dir.path("c.csv")));
  // A header, then for each of five transforms eight zonal rows and 64 rows of the largest
  // coefficients.
  ASSERT_EQ(lines.size(), 1u + 5 * (8 + 64));
  EXPECT_EQ(lines[0], "transform,measure,n,share,left,error");
  const auto table = run_cli({"compaction", input});
  EXPECT_EQ(table.code, 0);
  const auto rows = split_lines(table.out);
  // The table has two sections of 16 lines, shares and then energy left, split by a blank line at
  // 16.
  ASSERT_GE(rows.size(), 2u * 16);
  EXPECT_EQ(rows[0], "share of the energy in       DFT       DHT       DCT     Walsh  Hadamard");
  EXPECT_EQ(rows[16], "");
  EXPECT_EQ(rows[17], "energy left outside          DFT       DHT       DCT     Walsh  Hadamard");
  // Zonal rows run top-left 1 × 1, 2 × 2, 3 × 3 after each header, so the 3 × 3 row is three below
  // it.
  EXPECT_EQ(rows[3].rfind("top-left 3 × 3", 0), 0u);
  EXPECT_EQ(rows[20].rfind("top-left 3 × 3", 0), 0u);
  char left[32];
  // The energy left is printed with two decimals in exponent form, as %.2e gives it.
  std::snprintf(left, sizeof left, "%.2e", expected[0].zonal_left[2]);
  EXPECT_NE(rows[20].find(left), std::string::npos) << rows[20];
}

// run and info as JSON documents with the sweep's keys; the output matrix on standard output.
TEST(StudyCli, RunAndInfoJson) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(37, 21, busy));
  const auto r = run_cli({"run", input, "-t", "walsh", "-n", "4", "--format", "json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out);
  const auto sweep = nlohmann::json::parse(run_cli({"sweep", input, "--format", "json"}).out);
  // Sweep rows run eight values of N, 1 to 8, per transform; Walsh is the fourth transform, so
  // Walsh with N 4 sits at 3 × 8 + 3 = 27.
  const auto& row = sweep["rows"][3 * 8 + 3];
  // Keys about the input and the run as a whole match the sweep document; per-run figures match
  // the sweep's row.
  for (const char* key : {"input", "width", "height", "full_size", "mode", "psnr_peak"})
    EXPECT_EQ(doc[key], sweep[key]) << key;
  for (const char* key : {"transform", "caption", "n", "sum_error", "psnr", "snr", "psnr_peak_255",
                          "psnr_whole_blocks", "error", "notice"})
    EXPECT_EQ(doc[key], row[key]) << key;
  const auto ex =
      expected_run(37, 21, busy, {Kind::Walsh, transform::Mode::Roundtrip, 4, false}, false, false);
  // The JSON log holds the same lines the text output prints.
  EXPECT_EQ(doc["log"].get<std::vector<std::string>>(), ex.lines);

  const auto info = run_cli({"info", input, "--format", "json"});
  ASSERT_EQ(info.code, 0) << info.err;
  const auto i = nlohmann::json::parse(info.out);
  EXPECT_EQ(i["input"], input);
  EXPECT_EQ(i["width"], 37);
  EXPECT_EQ(i["height"], 21);
  EXPECT_EQ(i["kind"], "bitmap");
  EXPECT_EQ(i["bits_per_pixel"], 24);
  EXPECT_EQ(i["line"], "bitmap 37x21 24bpp");

  // --matrix - puts the matrix on standard output, which also carries the log lines, so only its
  // presence is checked.
  const auto matrix =
      run_cli({"run", input, "-t", "walsh", "-n", "4", "--no-analyse", "--matrix", "-"});
  ASSERT_EQ(matrix.code, 0) << matrix.err;
  EXPECT_NE(matrix.out.find(matrix_text(ex.output.view())), std::string::npos);
}

}  // namespace
}  // namespace blocklab::cli_test
