// blocklab-cli code and diff with a coding named: each coding's figures are the rate-distortion
// family's point of the same setting (a second path through the core: the family counts its
// rates incrementally), a mask given as rows or as the first K in zig-zag order is the same
// coding as the top-left N x N it equals, diff draws what the symbols decode to, and a setting
// out of range is refused with the core's own text.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "cli/outputs.h"
#include "harness.h"
#include "study/pictures.h"
#include "study/rate_distortion.h"

namespace blocklab::cli_test {
namespace {

using transform::Kind;

constexpr const char* kTopLeft2 =
    "11000000/11000000/00000000/00000000/00000000/00000000/00000000/00000000";

// The input matrix blocklab-cli computes for a busy picture, as the window's Gray/Load does.
picture::DynamicMatrix input_of(int width, int height) {
  return expected_run(width, height, busy, {Kind::Dct, transform::Mode::Roundtrip, 3, false}, false,
                      false)
      .input;
}

// The CSV of the family's point of a method and setting, for one kind.
std::string family_row(picture::ConstMatrixView in, Kind kind, study::Method method, bool jpeg,
                       double setting) {
  study::RdOptions options;
  options.kinds = {kind};
  options.methods = {method};
  options.jpeg_for_dct = jpeg;
  for (const auto& p : study::rate_distortion(in, options))
    if (p.setting == setting) {
      std::ostringstream out;
      study::write_rd_csv(out, {p});
      return out.str();
    }
  return "no such point";
}

TEST(CodeCli, EachCodingIsTheFamilysPoint) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(48, 40, busy));
  const auto in = input_of(48, 40);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    study::Method method;
    bool jpeg;
    double setting;
  };
  const Case cases[] = {
      {"the K largest", {"--largest", "8"}, study::Method::Threshold, false, 8},
      {"a uniform step", {"--step", "16"}, study::Method::Quantise, false, 16},
      {"a step of one and a half", {"--step", "1.5"}, study::Method::Quantise, false, 1.5},
  };
  for (const Kind kind : study::kKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(transform::kind_info(kind).key) + ", " + c.name);
      std::vector<std::string> args{
          "code", input, "-t", std::string(transform::kind_info(kind).key), "--format", "csv"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const auto r = run_cli(args);
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(r.out, family_row(in.view(), kind, c.method, c.jpeg, c.setting));
    }
  }
  const auto jpeg = run_cli({"code", input, "-t", "dct", "--quality", "50", "--format", "csv"});
  ASSERT_EQ(jpeg.code, 0) << jpeg.err;
  EXPECT_EQ(jpeg.out, family_row(in.view(), Kind::Dct, study::Method::Quantise, true, 50));
}

// -n N is the family's zonal point, Run's own figures included, and a mask given as rows that is
// the top-left N x N is the same coding; the first 6 in zig-zag order are a mask of their own, the
// triangle (0,0), (1,0), (0,1), (0,2), (1,1), (2,0).
TEST(CodeCli, MasksAsRowsAsZigZagAndAsN) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(48, 40, busy));
  const auto in = input_of(48, 40);
  const auto csv = [&](std::vector<std::string> coding) {
    std::vector<std::string> args{"code", input, "-t", "walsh", "--format", "csv"};
    args.insert(args.end(), coding.begin(), coding.end());
    const auto r = run_cli(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  };
  const std::string zonal = csv({"-n", "2"});
  const auto lines = split_lines(zonal);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(fields_of(lines[0])[4], "mask");
  EXPECT_EQ(fields_of(lines[1])[1], "zonal");
  EXPECT_EQ(fields_of(lines[1])[3], "2");
  EXPECT_EQ(fields_of(lines[1])[4], kTopLeft2);
  // The figures are the family's N = 2 point, Run's figures included.
  auto family = split_lines(family_row(in.view(), Kind::Walsh, study::Method::Mask, false, 2));
  auto figures = fields_of(lines[1]);
  figures.erase(figures.begin() + 4);
  EXPECT_EQ(figures, fields_of(family[1]));
  EXPECT_EQ(csv({"--mask", kTopLeft2}), zonal);

  const auto triangle = split_lines(csv({"--zig-zag", "6"}));
  ASSERT_EQ(triangle.size(), 2u);
  EXPECT_EQ(fields_of(triangle[1])[1], "mask");
  EXPECT_EQ(fields_of(triangle[1])[3], "");
  EXPECT_EQ(fields_of(triangle[1])[4],
            "11100000/11000000/10000000/00000000/00000000/00000000/00000000/00000000");
}

// diff with a coding draws the difference of its decode, not of Run's output.
TEST(CodeCli, DiffOfACodingIsThatOfItsDecode) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(40, 32, busy));
  const auto in = input_of(40, 32);
  const auto kernels = study::kernels_of(Kind::Dct);
  study::Coding coding;
  coding.method = study::Method::Quantise;
  coding.quantiser = study::Quantiser::JpegTable;
  coding.quality = 20;
  const auto decoded =
      study::code_blocks(study::forward_blocks(in.view(), kernels), kernels, coding).output;
  const auto png = cli::png_of(
      study::difference_picture(in.view(), decoded.view(), 16, study::DifferenceStyle::Gray));
  const auto r =
      run_cli({"diff", input, "-t", "dct", "--quality", "20", "--gain", "16", "-o", "-"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out == std::string(png.begin(), png.end()));
  const auto zonal = run_cli({"diff", input, "-t", "dct", "--gain", "16", "-o", "-"});
  EXPECT_NE(r.out, zonal.out);
  // The shared heat scale compares the five transforms at N x N: not for another coding.
  const auto shared =
      run_cli({"diff", input, "--largest", "4", "--style", "heat", "--scale", "shared", "-o", "-"});
  EXPECT_EQ(shared.code, 1);
  EXPECT_EQ(shared.out, "");
}

// Settings out of range are the core's to refuse, in its words, with exit 1.
TEST(CodeCli, SettingsOutOfRangeSayTheCoresText) {
  ScratchDir dir;
  const auto input = dir.path("busy.bmp");
  write_file(input, bmp24(16, 16, busy));
  struct Case {
    std::vector<std::string> args;
    const char* text;
  };
  const Case cases[] = {
      {{"--largest", "0"}, "K must be from 1 to 64"},
      {{"--largest", "65"}, "K must be from 1 to 64"},
      {{"--step", "0"}, "the quantiser step must be greater than 0"},
      {{"--step", "-4"}, "the quantiser step must be greater than 0"},
      {{"-t", "dct", "--quality", "0"}, "the JPEG quality must be from 1 to 100"},
      {{"-t", "dct", "--quality", "101"}, "the JPEG quality must be from 1 to 100"},
      {{"-t", "hadamard", "--quality", "50"}, "the JPEG table is for the DCT only"},
  };
  for (const char* command : {"code", "diff"}) {
    for (const auto& c : cases) {
      std::vector<std::string> args{command, input, "-o", dir.path("out.png")};
      args.insert(args.end(), c.args.begin(), c.args.end());
      SCOPED_TRACE(std::string(command) + " " + args.back());
      const auto r = run_cli(args);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.err, std::string("blocklab-cli: ") + c.text + "\n");
    }
  }
}

}  // namespace
}  // namespace blocklab::cli_test
