// blocklab-cli: the window's commands without a window. Parses the command line with CLI11 and
// hands over to the commands; usage errors exit 2 with a short usage line, --help and --version
// exit 0.
#include <CLI/CLI.hpp>
#include <cctype>
#include <csignal>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/study_commands.h"
#include "cli/texts.h"
#include "transform/kinds.h"

namespace {

using namespace blocklab;

constexpr const char* kUsage =
    "Usage: blocklab-cli run INPUT [options] | info FILE | copy IN OUT | sweep INPUT [options] | "
    "rd INPUT [options] | basis -t KIND -o FILE.png | diff INPUT -o FILE.png | compaction INPUT";
const std::string kRunUsage =
    "Usage: blocklab-cli run INPUT [-t " + transform::kind_keys("|") +
    "] [-m transform|roundtrip] [-n 1..8] [--plus] [--proof] [-o FILE] [--gray FILE] "
    "[--matrix FILE|-] [--no-analyse] [--full-size] [--format table|json]";
constexpr const char* kInfoUsage = "Usage: blocklab-cli info FILE [--format table|json]";
constexpr const char* kCopyUsage = "Usage: blocklab-cli copy IN OUT";
constexpr const char* kSweepUsage =
    "Usage: blocklab-cli sweep INPUT [--format table|csv|json] [--plot FILE.svg|-] [--title TEXT] "
    "[--full-size]";
const std::string kRdUsage =
    "Usage: blocklab-cli rd INPUT... [--method zonal|threshold|quant] [-t " +
    transform::kind_keys("|") +
    "] [--jpeg] [--format table|csv|json|jsonl] [-o FILE|-] [--plot FILE.svg|-] "
    "[--title TEXT] [--full-size]";
const std::string kBasisUsage = "Usage: blocklab-cli basis -t " + transform::kind_keys("|") +
                                " -o FILE.png|- [--part real|imaginary] [--cell 1..64]";
const std::string kDiffUsage = "Usage: blocklab-cli diff INPUT [-t " + transform::kind_keys("|") +
                               "] [-n 1..8] [--style gray|diverging [--gain 1|4|16] | "
                               "--style heat [--scale own|shared|VALUE]] -o FILE.png|- "
                               "[--full-size]";
constexpr const char* kCompactionUsage =
    "Usage: blocklab-cli compaction INPUT... [--format table|csv|json|jsonl] [-o FILE|-] "
    "[--full-size]";

// Names are matched whatever their case; a wrong one is a usage error listing the right ones.
template <typename T>
CLI::Option* add_choice(CLI::App* app, const std::string& name, T& target,
                        const std::map<std::string, T>& choices, const std::string& help) {
  std::vector<std::string> names;
  for (const auto& [key, value] : choices) names.push_back(key);
  return app
      ->add_option_function<std::string>(
          name,
          [&target, &choices](std::string v) {
            for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            target = choices.at(v);
          },
          help)
      ->check(CLI::IsMember(names, CLI::ignore_case).description(""));
}

const std::map<std::string, transform::Kind> kKinds = [] {
  std::map<std::string, transform::Kind> kinds;
  for (const auto& k : transform::kKindTable) kinds.emplace(k.key, k.kind);
  return kinds;
}();
const std::map<std::string, transform::Mode> kModes = {{"transform", transform::Mode::Transform},
                                                       {"roundtrip", transform::Mode::Roundtrip}};
const std::map<std::string, cli::SweepFormat> kFormats = {{"table", cli::SweepFormat::Table},
                                                          {"csv", cli::SweepFormat::Csv},
                                                          {"json", cli::SweepFormat::Json}};
// The study commands' formats: the sweep's, and JSON Lines over several pictures.
const std::map<std::string, cli::SweepFormat> kStudyFormats = [] {
  auto formats = kFormats;
  formats.emplace("jsonl", cli::SweepFormat::JsonLines);
  return formats;
}();
const std::map<std::string, cli::SweepFormat> kTableOrJson = {{"table", cli::SweepFormat::Table},
                                                              {"json", cli::SweepFormat::Json}};
const std::map<std::string, study::Method> kMethods = {{"zonal", study::Method::Mask},
                                                       {"threshold", study::Method::Threshold},
                                                       {"quant", study::Method::Quantise}};
const std::map<std::string, std::optional<study::Part>> kParts = {
    {"real", study::Part::Real}, {"imaginary", study::Part::Imaginary}};
const std::map<std::string, cli::DiffStyle> kStyles = {{"gray", cli::DiffStyle::Gray},
                                                       {"diverging", cli::DiffStyle::Diverging},
                                                       {"heat", cli::DiffStyle::Heat}};

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails and says so, on standard output as in every file the
  // program writes, instead of ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{
      "blocklab-cli: 8 x 8 block transforms of a picture without a window.\n"
      "Prints the lines the window's log would show, UTF-8, one per line.",
      "blocklab-cli"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("blocklab ") + BLOCKLAB_VERSION,
                       "Print the version and exit");
  app.footer(
      "A failure prints the window's message on standard error and exits 1; "
      "usage errors exit 2.");

  cli::RunOptions run;
  auto* run_cmd = app.add_subcommand(
      "run", "Open, Gray/Load, Run and Analyse one picture, as the window's commands would");
  run_cmd->add_option("INPUT", run.input, "picture file (.bmp, .ico, .emf, .wmf)")
      ->required()
      ->type_name("FILE");
  add_choice(run_cmd, "-t,--transform", run.settings.kind, kKinds,
             transform::kind_keys("|") + " (default " +
                 std::string(transform::kind_info(transform::Kind::Dft).key) + ")")
      ->type_name("KIND");
  add_choice(run_cmd, "-m,--mode", run.settings.mode, kModes,
             "transform (轉換) or roundtrip (轉換加反轉換), default roundtrip")
      ->type_name("MODE");
  run_cmd
      ->add_option("-n,--keep", run.settings.keep,
                   "N, 1..8: the top-left N x N coefficients kept (default 3)")
      ->check(CLI::Range(1, 8).description(""))
      ->type_name("N");
  run_cmd->add_flag("--plus", run.settings.plus,
                    "PLUS ticked: clamp the coefficients in transform mode");
  run_cmd->add_flag("--proof", run.proof, "Proof ticked: list the kernel times its transpose");
  run_cmd->add_option("-o,--output", run.output, "save the output picture, as Save with 輸出 would")
      ->type_name("FILE");
  run_cmd->add_option("--gray", run.gray, "save the input picture after the gray conversion")
      ->type_name("FILE");
  run_cmd
      ->add_option("--matrix", run.matrix,
                   "write the output matrix as text: a line per row, values in %.17g")
      ->type_name("FILE");
  bool no_analyse = false;
  run_cmd->add_flag("--no-analyse", no_analyse, "skip the analysis");
  add_choice(run_cmd, "--format", run.format, kTableOrJson,
             "table (the log's lines, default) or json (one document with the sweep's keys)")
      ->type_name("FORMAT");
  run_cmd->add_flag(
      "--full-size", run.full_size,
      "use the whole picture, whatever its size (the window uses its top-left 400 x 300)");

  std::string info_file;
  auto* info_cmd = app.add_subcommand("info", "Load a picture as Open would and describe it");
  info_cmd->add_option("FILE", info_file, "picture file")->required()->type_name("FILE");
  cli::SweepFormat info_format = cli::SweepFormat::Table;
  add_choice(info_cmd, "--format", info_format, kTableOrJson, "table (default) or json")
      ->type_name("FORMAT");
  bool info_verbose = false;
  info_cmd->add_flag("-v,--verbose", info_verbose,
                     "after a failure, say why the file is not valid");

  std::string copy_from, copy_to;
  auto* copy_cmd = app.add_subcommand("copy", "Load IN and save it to OUT as Save would");
  copy_cmd->add_option("IN", copy_from, "picture file")->required()->type_name("FILE");
  copy_cmd
      ->add_option("OUT", copy_to, "written in the graphic's own format, whatever its extension")
      ->required()
      ->type_name("FILE");

  cli::SweepOptions sweep;
  auto* sweep_cmd = app.add_subcommand(
      "sweep", "Every transform with N = 1..8 in transform-and-inverse mode: the error figures");
  sweep_cmd->add_option("INPUT", sweep.input, "picture file")->required()->type_name("FILE");
  add_choice(sweep_cmd, "--format", sweep.format, kFormats, "table|csv|json (default table)")
      ->type_name("FORMAT");
  sweep_cmd->add_option("--plot", sweep.plot, "write a PSNR against N chart as SVG")
      ->type_name("FILE.svg");
  sweep_cmd->add_option("--title", sweep.title, "the plot's title")->type_name("TEXT");
  sweep_cmd->add_flag("--full-size", sweep.full_size, "use the whole picture, whatever its size");

  cli::RdCommandOptions rd;
  auto* rd_cmd = app.add_subcommand(
      "rd", "Rate (bits per pixel) against distortion (PSNR) of the five transforms");
  rd_cmd
      ->add_option("INPUT", rd.inputs,
                   "picture file; with --format jsonl any number of files and folders")
      ->required()
      ->type_name("FILE");
  rd_cmd
      ->add_option_function<std::string>(
          "--method",
          [&rd](std::string v) {
            for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            rd.methods = {kMethods.at(v)};
          },
          "zonal (top-left N x N, N = 1..8), threshold (the K largest of each block) or quant "
          "(a uniform step); default all three")
      ->check(CLI::IsMember({"zonal", "threshold", "quant"}, CLI::ignore_case).description(""))
      ->type_name("METHOD");
  rd_cmd
      ->add_option_function<std::string>(
          "-t,--transform",
          [&rd](std::string v) {
            for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            rd.kinds = {kKinds.at(v)};
          },
          transform::kind_keys("|") + " (default all five)")
      ->check(CLI::IsMember(kKinds, CLI::ignore_case).description(""))
      ->type_name("KIND");
  rd_cmd->add_flag("--jpeg", rd.jpeg,
                   "quantise the DCT with the JPEG luminance table at qualities 5..100");
  add_choice(rd_cmd, "--format", rd.format, kStudyFormats,
             "table|csv|json|jsonl (default table; jsonl: a JSON object per picture and point)")
      ->type_name("FORMAT");
  rd_cmd->add_option("-o,--output", rd.output, "the data's file, - for standard output (default)")
      ->type_name("FILE");
  rd_cmd->add_option("--plot", rd.plot, "write PSNR against bits per pixel as SVG (one method)")
      ->type_name("FILE.svg");
  rd_cmd->add_option("--title", rd.title, "the plot's title")->type_name("TEXT");
  rd_cmd->add_flag("--full-size", rd.full_size, "use the whole picture, whatever its size");

  cli::BasisOptions basis;
  auto* basis_cmd =
      app.add_subcommand("basis", "The 64 basis pictures of a transform in an 8 x 8 atlas, as PNG");
  add_choice(basis_cmd, "-t,--transform", basis.kind, kKinds, transform::kind_keys("|"))
      ->required()
      ->type_name("KIND");
  basis_cmd->add_option("-o,--output", basis.output, "PNG file, - for standard output")
      ->required()
      ->type_name("FILE.png");
  add_choice(basis_cmd, "--part", basis.part, kParts,
             "the DFT's real or imaginary part (default both, side by side)")
      ->type_name("PART");
  basis_cmd->add_option("--cell", basis.cell, "pixels per sample, 1..64 (default 4)")
      ->check(CLI::Range(1, 64).description(""))
      ->type_name("N");

  cli::DiffOptions diff;
  auto* diff_cmd = app.add_subcommand(
      "diff", "The difference between the rebuilt picture (top-left N x N kept) and the input");
  diff_cmd->add_option("INPUT", diff.input, "picture file")->required()->type_name("FILE");
  add_choice(diff_cmd, "-t,--transform", diff.kind, kKinds,
             transform::kind_keys("|") + " (default dft)")
      ->type_name("KIND");
  diff_cmd->add_option("-n,--keep", diff.keep, "N, 1..8 (default 3)")
      ->check(CLI::Range(1, 8).description(""))
      ->type_name("N");
  auto* gain = diff_cmd->add_option("--gain", diff.gain, "1, 4 or 16 (default 4), not for heat")
                   ->check(CLI::IsMember({1, 4, 16}).description(""))
                   ->type_name("GAIN");
  add_choice(diff_cmd, "--style", diff.style, kStyles,
             "gray (128 + gain x difference, default), diverging (blue, white, red) or heat "
             "(|difference|, with a colour bar of its scale in gray levels)")
      ->type_name("STYLE");
  auto* scale =
      diff_cmd
          ->add_option_function<std::string>(
              "--scale", [&diff](const std::string& v) { diff.scale = *cli::heat_scale_of(v); },
              "heat: the error shown at full colour: own (the picture's largest, default), shared "
              "(the largest of the five transforms at the same N) or a number of gray levels")
          ->check(CLI::Validator(
              [](const std::string& v) {
                return cli::heat_scale_of(v) ? std::string()
                                             : "must be own, shared or a number greater than 0";
              },
              ""))
          ->type_name("SCALE");
  diff_cmd->add_option("-o,--output", diff.output, "PNG file, - for standard output")
      ->required()
      ->type_name("FILE.png");
  diff_cmd->add_flag("--full-size", diff.full_size, "use the whole picture, whatever its size");

  cli::CompactionOptions compaction;
  auto* compaction_cmd = app.add_subcommand(
      "compaction", "The share of the block energy in the first coefficients, per transform");
  compaction_cmd
      ->add_option("INPUT", compaction.inputs,
                   "picture file; with --format jsonl any number of files and folders")
      ->required()
      ->type_name("FILE");
  add_choice(compaction_cmd, "--format", compaction.format, kStudyFormats,
             "table|csv|json|jsonl (default table; jsonl: a JSON object per picture and transform)")
      ->type_name("FORMAT");
  compaction_cmd
      ->add_option("-o,--output", compaction.output, "the data's file, - for standard output")
      ->type_name("FILE");
  compaction_cmd->add_flag("--full-size", compaction.full_size,
                           "use the whole picture, whatever its size");

  // Every name given must name a file; a picture is read from a file, never from standard input.
  const CLI::Validator names_a_file(
      [](std::string& name) { return name.empty() ? std::string(cli::text::kNoName) : ""; }, "");
  const CLI::Validator picture_file(
      [](std::string& name) {
        return name.empty()  ? std::string(cli::text::kNoName)
               : name == "-" ? std::string(cli::text::kNotFromStandardInput)
                             : std::string();
      },
      "");
  for (CLI::App* cmd :
       {run_cmd, info_cmd, copy_cmd, sweep_cmd, rd_cmd, basis_cmd, diff_cmd, compaction_cmd}) {
    for (const char* name : {"INPUT", "FILE", "IN"})
      if (CLI::Option* option = cmd->get_option_no_throw(name)) option->check(picture_file);
    for (const char* name : {"--output", "--gray", "--matrix", "--plot", "OUT"})
      if (CLI::Option* option = cmd->get_option_no_throw(name)) option->check(names_a_file);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    const char* usage = run_cmd->parsed()          ? kRunUsage.c_str()
                        : info_cmd->parsed()       ? kInfoUsage
                        : copy_cmd->parsed()       ? kCopyUsage
                        : sweep_cmd->parsed()      ? kSweepUsage
                        : rd_cmd->parsed()         ? kRdUsage.c_str()
                        : basis_cmd->parsed()      ? kBasisUsage.c_str()
                        : diff_cmd->parsed()       ? kDiffUsage.c_str()
                        : compaction_cmd->parsed() ? kCompactionUsage
                                                   : kUsage;
    std::cerr << cli::text::kProgramPrefix << e.what() << '\n' << usage << '\n';
    return 2;
  }
  if (*rd_cmd && !rd.plot.empty() && rd.format != cli::SweepFormat::JsonLines &&
      rd.methods.size() != 1) {
    std::cerr << cli::text::kProgramPrefix << cli::text::kPlotNeedsOneMethod << '\n'
              << kRdUsage << '\n';
    return 2;
  }
  run.analyse = !no_analyse;
  diff.gain_given = gain->count() > 0;
  diff.scale_given = scale->count() > 0;

  if (*run_cmd) return cli::run_command(run, std::cout, std::cerr);
  if (*info_cmd)
    return cli::info_command(info_file, info_format, std::cout, std::cerr, info_verbose);
  if (*copy_cmd) return cli::copy_command(copy_from, copy_to, std::cerr);
  if (*sweep_cmd) return cli::sweep_command(sweep, std::cout, std::cerr);
  if (*rd_cmd) return cli::rd_command(rd, std::cout, std::cerr);
  if (*basis_cmd) return cli::basis_command(basis, std::cout, std::cerr);
  if (*diff_cmd) return cli::diff_command(diff, std::cout, std::cerr);
  if (*compaction_cmd) return cli::compaction_command(compaction, std::cout, std::cerr);
  return 2;
}
