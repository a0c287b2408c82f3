// blocklab-cli's command line (exit codes, usage lines, --help), info, copy and the sample chart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "harness.h"

namespace blocklab::cli_test {
namespace {

// The second line of standard error when no known subcommand is given. The lines below are each
// subcommand's own, compared character for character.
constexpr const char* kUsage =
    "Usage: blocklab-cli run INPUT [options] | info FILE [options] | copy IN OUT | "
    "sweep INPUT [options] | rd INPUT... [options] | basis -t KIND -o FILE.png [options] | "
    "diff INPUT -o FILE.png [options] | code INPUT [options] | compaction INPUT... [options]";
// -n and --keep are one option: the rows pass -n, yet the range errors name --keep.
constexpr const char* kRunUsage =
    "Usage: blocklab-cli run INPUT [-t dft|dht|dct|walsh|hadamard] [-m transform|roundtrip] "
    "[-n 1..8] [--plus] [--proof] [-o FILE] [--gray FILE] [--matrix FILE|-] [--no-analyse] "
    "[--format table|json] [--full-size]";
constexpr const char* kSweepUsage =
    "Usage: blocklab-cli sweep INPUT [--format table|csv|json] [--plot FILE.svg|-] [--title TEXT] "
    "[--full-size]";
constexpr const char* kRdUsage =
    "Usage: blocklab-cli rd INPUT... [--method zonal|threshold|quant] "
    "[-t dft|dht|dct|walsh|hadamard] [--jpeg] [--format table|csv|json|jsonl] [-o FILE|-] "
    "[--plot FILE.svg|-] [--title TEXT] [--full-size]";
constexpr const char* kBasisUsage =
    "Usage: blocklab-cli basis -t dft|dht|dct|walsh|hadamard -o FILE.png|- "
    "[--part real|imaginary] [--cell 1..64]";
// --gain and --scale stand beside the styles they belong to.
// The codings are one choice, shown as one fragment.
constexpr const char* kCodings =
    "[-n 1..8 | --mask ROWS | --zig-zag 1..64 | --largest 1..64 | --step STEP | "
    "--quality 1..100]";
// Built at static initialisation from kCodings rather than as a constant expression. kCodeUsage
// shares the fragment, so the two lines always show the codings alike.
const std::string kDiffUsage =
    std::string("Usage: blocklab-cli diff INPUT [-t dft|dht|dct|walsh|hadamard] ") + kCodings +
    " [--style gray|diverging [--gain 1|4|16] | --style heat [--scale own|shared|VALUE]] "
    "-o FILE.png|- [--full-size]";
const std::string kCodeUsage =
    std::string("Usage: blocklab-cli code INPUT [-t dft|dht|dct|walsh|hadamard] ") + kCodings +
    " [--format table|csv|json] [-o FILE|-] [--rebuilt FILE.png|-] [--full-size]";
constexpr const char* kCompactionUsage =
    "Usage: blocklab-cli compaction INPUT... [--format table|csv|json|jsonl] [-o FILE|-] "
    "[--full-size]";

// An empty error checks only the "blocklab-cli: " prefix of the first line, not the words after
// it.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string error;  // the first line, after "blocklab-cli: "
  std::string usage;
};

TEST(CommandLine, UsageErrorsExitTwoWithAShortUsageLine) {
  // An unknown first word gets the same message and usage line as no word at all.
  const UsageCase cases[] = {
      {"nothing", {}, "A subcommand is required", kUsage},
      {"unknown command", {"show", "x.bmp"}, "A subcommand is required", kUsage},
      {"run without a picture", {"run"}, "INPUT is required", kRunUsage},
      {"keep size 0",
       {"run", "x.bmp", "-n", "0"},
       "--keep: Value 0 not in range 1 to 8",
       kRunUsage},
      {"keep size 9",
       {"run", "x.bmp", "--keep", "9"},
       "--keep: Value 9 not in range 1 to 8",
       kRunUsage},
      {"keep size not a number", {"run", "x.bmp", "-n", "three"}, "", kRunUsage},
      {"unknown transform",
       {"run", "x.bmp", "-t", "fft"},
       "--transform: fft not in {dct,dft,dht,hadamard,walsh}",
       kRunUsage},
      {"unknown mode",
       {"run", "x.bmp", "-m", "both"},
       "--mode: both not in {roundtrip,transform}",
       kRunUsage},
      {"unknown option", {"run", "x.bmp", "--fast"}, "", kRunUsage},
      {"unknown format",
       {"sweep", "x.bmp", "--format", "xml"},
       "--format: xml not in {csv,json,table}",
       kSweepUsage},
      {"copy with one name", {"copy", "a.bmp"}, "", "Usage: blocklab-cli copy IN OUT"},
      {"info with two names",
       {"info", "a.bmp", "b.bmp"},
       "",
       "Usage: blocklab-cli info FILE [--format table|json] [-v]"},
      {"a picture from standard input",
       {"run", "-"},
       "INPUT: pictures are read from files: - (standard input) cannot be one",
       kRunUsage},
      {"an output of no name",
       {"rd", "x.bmp", "-o", ""},
       "--output: an empty name names no file",
       kRdUsage},
      {"a matrix of no name",
       {"run", "x.bmp", "--matrix", ""},
       "--matrix: an empty name names no file",
       kRunUsage},
      {"a plot of several methods",
       {"rd", "x.bmp", "--plot", "p.svg"},
       "--plot needs one --method",
       kRdUsage},
      {"an unknown method", {"rd", "x.bmp", "--method", "dpcm"}, "", kRdUsage},
      {"basis without a transform",
       {"basis", "-o", "a.png"},
       "--transform is required",
       kBasisUsage},
      {"a basis cell too large",
       {"basis", "-t", "dct", "-o", "a.png", "--cell", "65"},
       "--cell: Value 65 not in range 1 to 64",
       kBasisUsage},
      {"an unknown style",
       {"diff", "x.bmp", "--style", "blue", "-o", "d.png"},
       "--style: blue not in {diverging,gray,heat}",
       kDiffUsage},
      {"compaction of nothing", {"compaction"}, "INPUT is required", kCompactionUsage},
      {"two codings",
       {"code", "x.bmp", "-n", "3", "--step", "8"},
       "give one coding: -n, --mask, --zig-zag, --largest, --step or --quality",
       kCodeUsage},
      {"a mask of seven rows",
       {"code", "x.bmp", "--mask", "1/0/0/0/0/0/0"},
       "--mask: must be eight rows of eight 0s and 1s split by /",
       kCodeUsage},
      {"a mask of other digits",
       {"diff", "x.bmp", "-o", "d.png", "--mask",
        "20000000/00000000/00000000/00000000/00000000/00000000/00000000/00000000"},
       "--mask: must be eight rows of eight 0s and 1s split by /",
       kDiffUsage},
      {"zig-zag past the block",
       {"code", "x.bmp", "--zig-zag", "65"},
       "--zig-zag: Value 65 not in range 1 to 64",
       kCodeUsage},
      {"a step that is no number", {"code", "x.bmp", "--step", "fine"}, "", kCodeUsage},
      {"a quality that is no whole number", {"code", "x.bmp", "--quality", "7.5"}, "", kCodeUsage},
      {"an unknown code format",
       {"code", "x.bmp", "--format", "jsonl"},
       "--format: jsonl not in {csv,json,table}",
       kCodeUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run_cli(c.args);
    // Every usage failure exits 2, writes nothing to standard output and writes exactly two lines
    // to standard error.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    const auto lines = split_lines(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    // rfind at position 0 tests for the prefix only.
    EXPECT_EQ(lines[0].rfind("blocklab-cli: ", 0), 0u) << lines[0];
    if (!c.error.empty()) {
      EXPECT_EQ(lines[0], "blocklab-cli: " + c.error);
    }
    // The second line is the usage of the subcommand that failed, or the top-level one when none
    // was recognised.
    EXPECT_EQ(lines[1], c.usage);
  }
}

// No text, chart or PNG goes over a picture: not over the input under any name, nor over another
// picture file; the picture stays as it was. Pictures saved under
// another format's extension are written with a warning.
TEST(CommandLine, OutputsNeverGoOverAPicture) {
  // One attempt to write over a picture.
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "IN" the picture, "OUT" the output named
    const char* out;                // the output's name in the scratch folder ("" for IN)
  };
  const Case kCases[] = {
      {"rd over its input", {"rd", "IN", "-o", "OUT"}, ""},
      {"rd's chart over its input", {"rd", "IN", "--method", "zonal", "--plot", "OUT"}, ""},
      {"compaction over another picture", {"compaction", "IN", "-o", "OUT"}, "other.WMF"},
      {"compaction's lines over an input",
       {"compaction", "IN", "--format", "jsonl", "-o", "OUT"},
       ""},
      {"diff over its input through a link", {"diff", "IN", "-o", "OUT"}, "link.png"},
      {"basis over a picture", {"basis", "-t", "dct", "-o", "OUT"}, "atlas.bmp"},
      {"run's matrix over its input", {"run", "IN", "--matrix", "OUT"}, ""},
      {"sweep's chart over its input", {"sweep", "IN", "--plot", "OUT"}, ""},
  };
  // Each row gets a fresh folder, so a row that does write over a file cannot spoil the next.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string in = dir.path("in.bmp");
    write_file(in, bmp24(16, 16, busy));
    const auto before = read_file(in);
    ::symlink(in.c_str(), dir.path("link.png").c_str());
    // A copy of the bitmap under a metafile extension in capitals, which compaction must still
    // treat as a picture.
    write_file(dir.path("other.WMF"), before);
    // basis has no input, so its row is given a separate picture to be refused over.
    write_file(dir.path("atlas.bmp"), before);
    // An empty name in the row means the output named is the input itself.
    const std::string out = *c.out ? dir.path(c.out) : in;
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(a == "IN" ? in : a == "OUT" ? out : a);
    const auto r = run_cli(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "blocklab-cli: will not write over the picture " + out +
                         ": give the output a name of its own\n");
    // Both the input and the file named must be unchanged byte for byte. For the link row, reading
    // it follows the link back to the input.
    EXPECT_EQ(read_file(in), before);
    EXPECT_EQ(read_file(out), before);
  }
  // A picture over its own input is Save's business, as in the window; under another format's
  // extension it is written with a warning.
  ScratchDir dir;
  const std::string in = dir.path("in.bmp");
  write_file(in, bmp24(16, 16, busy));
  // run's -o over its own input is allowed, with no warning, because the picture keeps its bmp
  // format.
  const auto own = run_cli({"run", in, "--no-analyse", "-o", in});
  EXPECT_EQ(own.code, 0) << own.err;
  EXPECT_EQ(own.err, "");
  // A .png name gets the picture written as bmp, with a warning on standard error and exit 0.
  const auto png = run_cli({"run", in, "--no-analyse", "-o", dir.path("out.png")});
  EXPECT_EQ(png.code, 0);
  EXPECT_EQ(png.err, "blocklab-cli: warning: " + dir.path("out.png") +
                         " is written as bmp, not as its extension .png says\n");
  // copy follows the same rule: a bitmap copied to a .wmf name is written as bmp, with the same
  // warning.
  const auto copy = run_cli({"copy", in, dir.path("copy.wmf")});
  EXPECT_EQ(copy.code, 0);
  EXPECT_EQ(copy.err, "blocklab-cli: warning: " + dir.path("copy.wmf") +
                          " is written as bmp, not as its extension .wmf says\n");
}

// Standard output in a file past the file-size limit: the failure's text, not a silent death by
// SIGXFSZ.
TEST(CommandLine, AFileSizeLimitOnStandardOutputIsAFailedWrite) {
  ScratchDir dir;
  write_file(dir.path("in.bmp"), bmp24(128, 128, busy));  // 256 blocks: no few-blocks notice
  // ulimit -f 1 limits files the shell's command writes to one block. The CSV for 256 blocks
  // exceeds that, so the write fails, and the failure names the output "-".
  const auto r = run_shell("ulimit -f 1; " + std::string(BLOCKLAB_CLI) + " rd " +
                           dir.path("in.bmp") + " --format csv");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Cannot create file -\n");
}

TEST(CommandLine, HelpExitsZeroAndNamesEveryCommandAndOption) {
  const auto top = run_cli({"--help"});
  EXPECT_EQ(top.code, 0);
  EXPECT_EQ(top.err, "");
  // find matches anywhere in the help text, so a word like "rd" also passes if it appears inside
  // another word.
  for (const auto* word : {"run", "info", "copy", "sweep", "rd", "basis", "diff", "compaction"})
    EXPECT_NE(top.out.find(word), std::string::npos) << word;
  const auto run = run_cli({"run", "--help"});
  EXPECT_EQ(run.code, 0);
  // The subcommand's help is checked by the long names of its options.
  for (const auto* word : {"--transform", "--mode", "--keep", "--plus", "--proof", "--output",
                           "--gray", "--matrix", "--no-analyse", "--full-size"})
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

// A file to write under a name, and the one line info must print for it.
struct InfoCase {
  const char* name;
  const char* file;
  std::vector<std::uint8_t> bytes;
  std::string line;
};

TEST(Info, DescribesTheGraphic) {
  std::vector<graphics::Colour> grays;
  for (int i = 0; i < 256; ++i)
    grays.push_back(graphics::gray_colour(static_cast<std::uint8_t>(i)));
  // The first 16 grays. The 5 x 3 picture's indices x + y reach at most 4 + 2 = 6, so all stay
  // inside the palette.
  const std::vector<graphics::Colour> sixteen(grays.begin(), grays.begin() + 16);
  const InfoCase cases[] = {
      {"24-bit bitmap", "a.bmp", bmp24(37, 21, busy), "bitmap 37x21 24bpp"},
      {"extension in capitals", "A.BMP", bmp24(9, 4, busy), "bitmap 9x4 24bpp"},
      {"8-bit with a full palette", "p.bmp",
       bmp8(127, 64, grays, [](int x, int) { return static_cast<std::uint8_t>(x); }),
       "bitmap 127x64 8bpp 256-colour palette"},
      {"8-bit with 16 colours", "q.bmp",
       bmp8(5, 3, sixteen, [](int x, int y) { return static_cast<std::uint8_t>(x + y); }),
       "bitmap 5x3 8bpp 16-colour palette"},
      {"icon", "i.ico", ico32(16, busy), "icon 16x16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_file(dir.path(c.file), c.bytes);
    // Each file prints exactly its line, and nothing goes to standard error.
    const auto r = run_cli({"info", dir.path(c.file)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.line + "\n");
  }
}

TEST(Info, FailedLoadPrintsTheWindowsMessage) {
  ScratchDir dir;
  // Five bytes only. The verbose test below reads the same bytes and gets a short read as the
  // reason.
  write_file(dir.path("bad.ico"), {0, 0, 1, 0, 9});
  const auto r = run_cli({"info", dir.path("bad.ico")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Icon image is not valid\n");
  const auto missing = run_cli({"info", dir.path("none.bmp")});
  EXPECT_EQ(missing.code, 1);
  // A file that is not there gets the open failure with its path, not a format message.
  EXPECT_EQ(missing.err, "Cannot open file " + dir.path("none.bmp") + "\n");
}

// --verbose adds the decoder's reason after the message; a file that loads prints as without it.
TEST(Info, VerboseSaysWhyAFileIsNotValid) {
  ScratchDir dir;
  write_file(dir.path("bad.ico"), {0, 0, 1, 0, 9});
  const auto r = run_cli({"info", "--verbose", dir.path("bad.ico")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  // The reason follows the window's message as a second line starting with "detail: ".
  EXPECT_EQ(r.err, "Icon image is not valid\ndetail: short read at 0x4\n");
  const auto missing = run_cli({"info", "-v", dir.path("none.bmp")});
  EXPECT_EQ(missing.code, 1);
  // For a missing file, the detail is the stat call's system error text.
  EXPECT_EQ(missing.err, "Cannot open file " + dir.path("none.bmp") +
                             "\ndetail: stat: No such file or directory\n");
  // A file that loads prints the same single line with --verbose as without it.
  const auto good = run_cli({"info", "--verbose", BLOCKLAB_SAMPLE});
  EXPECT_EQ(good.code, 0);
  EXPECT_EQ(good.err, "");
  EXPECT_EQ(good.out, "bitmap 400x296 24bpp\n");
}

// copy writes what Save writes: the graphic in its own format, whatever the new name says.
TEST(Copy, KeepsTheGraphicsOwnFormat) {
  ScratchDir dir;
  std::vector<graphics::Colour> palette;
  // Red rises with the index and blue falls, so every entry of the 256-colour palette differs.
  for (int i = 0; i < 256; ++i)
    palette.push_back(
        graphics::make_colour(static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i)));
  write_file(dir.path("p.bmp"),
             bmp8(13, 7, palette, [](int x, int y) { return static_cast<std::uint8_t>(x * y); }));
  write_file(dir.path("i.ico"), ico32(16, busy));

  // The .jpg name does not change the format: the copy starts with the bitmap signature "BM".
  ASSERT_EQ(run_cli({"copy", dir.path("p.bmp"), dir.path("p-copy.jpg")}).code, 0);
  const auto bmp = read_file(dir.path("p-copy.jpg"));
  ASSERT_GE(bmp.size(), 2u);
  EXPECT_EQ(std::string(bmp.begin(), bmp.begin() + 2), "BM");
  // Written again under a .bmp name, because info chooses the reader by extension, and it must
  // find the same size, depth and palette.
  write_file(dir.path("back.bmp"), bmp);
  EXPECT_EQ(run_cli({"info", dir.path("back.bmp")}).out, "bitmap 13x7 8bpp 256-colour palette\n");

  const auto r = run_cli({"copy", dir.path("i.ico"), dir.path("i-copy.bmp")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  const auto ico = read_file(dir.path("i-copy.bmp"));
  ASSERT_GE(ico.size(), 4u);
  // The icon copied to a .bmp name keeps the icon header's first four bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(ico.begin(), ico.begin() + 4),
            (std::vector<std::uint8_t>{0, 0, 1, 0}));
}

TEST(Copy, Failures) {
  ScratchDir dir;
  write_file(dir.path("a.bmp"), bmp24(8, 8, busy));
  // The folder does not exist, so creating the output fails with its path.
  const auto unwritable = run_cli({"copy", dir.path("a.bmp"), dir.path("no/such/b.bmp")});
  EXPECT_EQ(unwritable.code, 1);
  EXPECT_EQ(unwritable.err, "Cannot create file " + dir.path("no/such/b.bmp") + "\n");
  // a.gif does not exist, yet the error is about its extension, so the extension is checked before
  // the file is opened.
  const auto unknown = run_cli({"copy", dir.path("a.gif"), dir.path("b.bmp")});
  EXPECT_EQ(unknown.code, 1);
  EXPECT_EQ(unknown.err, "Unknown picture file extension (.gif)\n");
}

// The committed sample is exactly what its generator draws, and it loads as a 24-bit bitmap
// whose every pixel lies in a whole block.
TEST(Sample, GeneratorDrawsTheCommittedPicture) {
  ScratchDir dir;
  // Both paths are quoted in single quotes for the shell.
  const auto made =
      run_shell(std::string("'") + BLOCKLAB_MAKE_SAMPLE + "' '" + dir.path("s.bmp") + "'");
  ASSERT_EQ(made.code, 0) << made.err;
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing both files' bytes.
  EXPECT_TRUE(read_file(dir.path("s.bmp")) == read_file(BLOCKLAB_SAMPLE));
  EXPECT_EQ(run_cli({"info", BLOCKLAB_SAMPLE}).out, "bitmap 400x296 24bpp\n");
}

// The headless demo that `make run` starts without a display: it writes every file it names.
TEST(Demo, WritesThePicturesAndThePlotItNames) {
  ScratchDir dir;
  const auto out = dir.path("demo");
  // The demo script gets the build folder and its output folder through the BUILD and OUT
  // variables.
  const auto r = run_shell(std::string("BUILD='") + BLOCKLAB_BUILD_DIR + "' OUT='" + out + "' '" +
                           BLOCKLAB_DEMO + "'");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const auto* name :
       {"sample-gray.bmp", "sample-dct-n3.bmp", "sample-dct-n3.txt", "sweep.csv", "sweep.svg"})
    EXPECT_NE(r.out.find(out + "/" + name), std::string::npos) << name;
  EXPECT_EQ(run_cli({"info", out + "/sample-dct-n3.bmp"}).out, "bitmap 400x296 24bpp\n");
  // One line per row of the 400 x 296 picture, as the matrix format writes it.
  EXPECT_EQ(split_lines(read_text(out + "/sample-dct-n3.txt")).size(), 296u);
  EXPECT_EQ(split_lines(read_text(out + "/sweep.csv")).size(), 41u);
  // Unlike svg_reader_failure, this check needs xmllint and does not skip when it is missing.
  EXPECT_EQ(run_shell("xmllint --noout '" + out + "/sweep.svg'").code, 0);
}

}  // namespace
}  // namespace blocklab::cli_test
