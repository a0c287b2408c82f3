// blocklab-cli's subcommands, one builder each, and the usage lines made from them; see
// command_line.h.
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <utility>

#include "cli/commands.h"
#include "cli/study_commands.h"
#include "cli/texts.h"
#include "graphics/picture.h"
#include "transform/kinds.h"

namespace blocklab::cli {
namespace {

// A choice's names, in the order they are offered, and what each stands for.
template <typename T>
using Names = std::vector<std::pair<std::string, T>>;

// The kinds are offered in the order of transform::kKindTable, each under its table key; choice()
// keeps this order for usage and completions and sorts a copy only for the error text.
const Names<transform::Kind> kKinds = [] {
  Names<transform::Kind> kinds;
  for (const auto& k : transform::kKindTable) kinds.emplace_back(k.key, k.kind);
  return kinds;
}();
// Used only by run, whose help names roundtrip as the default; the default itself lives in the
// settings the option writes to.
const Names<transform::Mode> kModes = {{"transform", transform::Mode::Transform},
                                       {"roundtrip", transform::Mode::Roundtrip}};
// The two formats of run and info, which have no CSV form.
const Names<SweepFormat> kTableOrJson = {{"table", SweepFormat::Table},
                                         {"json", SweepFormat::Json}};
const Names<SweepFormat> kFormats = {
    {"table", SweepFormat::Table}, {"csv", SweepFormat::Csv}, {"json", SweepFormat::Json}};
// The study commands' formats: the sweep's, and JSON Lines over several pictures.
const Names<SweepFormat> kStudyFormats = [] {
  // A copy of kFormats with jsonl appended, so jsonl is offered last, after table, csv and json.
  auto formats = kFormats;
  formats.emplace_back("jsonl", SweepFormat::JsonLines);
  return formats;
}();
// The command-line word "zonal" stands for study::Method::Mask, the same method that --mask and
// --zig-zag choose in add_coding.
const Names<study::Method> kMethods = {{"zonal", study::Method::Mask},
                                       {"threshold", study::Method::Threshold},
                                       {"quant", study::Method::Quantise}};
const Names<study::Part> kParts = {{"real", study::Part::Real},
                                   {"imaginary", study::Part::Imaginary}};
const Names<DiffStyle> kStyles = {
    {"gray", DiffStyle::Gray}, {"diverging", DiffStyle::Diverging}, {"heat", DiffStyle::Heat}};
// Checked by CLI::IsMember in number_choice, so --gain 2 is a usage error; usage shows them as
// 1|4|16.
const std::vector<int> kGains = {1, 4, 16};

constexpr int kMaxKeep = 8;   // a block's side
constexpr int kMaxCell = 64;  // the basis atlas's pixels per sample

// The picture extensions offered for every picture positional and every picture output.
const std::vector<std::string> kPictures(graphics::kPictureExtensions.begin(),
                                         graphics::kPictureExtensions.end());
const std::vector<std::string> kPng = {"png"};
const std::vector<std::string> kSvg = {"svg"};
// An empty list: the file may have any name and no extension is offered for it.
const std::vector<std::string> kAnyFile = {};

// The cast through unsigned char keeps bytes above 127 from reaching std::tolower as negative
// values, which it does not accept.
std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The separator goes only between words: {"table", "csv"} with "|" gives "table|csv", and an empty
// list gives "".
std::string joined(const std::vector<std::string>& words, const std::string& separator) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : separator) + word;
  return text;
}

// Every name given must name a file; a picture is read from a file, never from standard input.
CLI::Validator names_a_file() {
  // The lambda returns an empty string to accept and the error text to refuse; the empty
  // description keeps the validator out of the help text.
  return CLI::Validator(
      [](std::string& name) { return name.empty() ? std::string(text::kNoName) : ""; }, "");
}
// Like names_a_file, but "-" is refused too, with its own text, so a picture is never read from
// standard input.
CLI::Validator picture_file() {
  return CLI::Validator(
      [](std::string& name) {
        return name.empty()  ? std::string(text::kNoName)
               : name == "-" ? std::string(text::kNotFromStandardInput)
                             : std::string();
      },
      "");
}

// Only kind is set; extensions, choices, the range and other keep their defaults.
Values values_of(Values::Kind kind) {
  Values values;
  values.kind = kind;
  return values;
}

// standard_output makes usage_of append "|-" to the option's type name.
Values file_values(const std::vector<std::string>& extensions, bool standard_output) {
  Values values = values_of(Values::Kind::File);
  values.extensions = extensions;
  values.standard_output = standard_output;
  return values;
}

// Adds one subcommand's arguments to the parser, each with what it takes.
class Builder {
 public:
  // The subcommand is created and owned by app; app_ points into it and is valid as long as app
  // is.
  Builder(CLI::App& app, const std::string& name, const std::string& description)
      : app_(app.add_subcommand(name, description)) {}

  CLI::App* app() const { return app_; }

  // Records the option together with what it takes; the order of add calls is the order of the
  // subcommand's usage line, and the option is returned so that callers can chain ->required() and
  // the like.
  CLI::Option* add(CLI::Option* option, Values values) {
    Argument& argument = arguments_.emplace_back();
    argument.option = option;
    argument.values = std::move(values);
    return option;
  }

  // A picture file to read (a positional; several when target is a vector).
  template <typename T>
  CLI::Option* picture(const std::string& name, T& target, const std::string& help) {
    // Always required and typed FILE; a vector target makes the positional take several names,
    // which usage_of shows as "NAME...".
    return add(
        app_->add_option(name, target, help)->required()->type_name("FILE")->check(picture_file()),
        file_values(kPictures, false));
  }

  // A file to write, with the extensions offered for it; standard_output: "-" names stdout.
  CLI::Option* output(const std::string& name, std::string& target, const std::string& help,
                      const std::string& type, const std::vector<std::string>& extensions,
                      bool standard_output) {
    // Not required unless the caller chains ->required(); the check refuses only an empty name.
    return add(app_->add_option(name, target, help)->type_name(type)->check(names_a_file()),
               file_values(extensions, standard_output));
  }

  // One of names, matched whatever its case; a wrong one is a usage error listing the right
  // ones in alphabetical order.
  template <typename T>
  CLI::Option* choice(const std::string& name, const Names<T>& names, std::function<void(T)> set,
                      const std::string& help, const std::string& type) {
    // keys stays in the offered order for usage and completions; the sorted copy goes to
    // CLI::IsMember so that its error lists the accepted names alphabetically.
    std::vector<std::string> keys;
    for (const auto& [key, value] : names) keys.push_back(key);
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    // The callback receives the raw text; it is lowered before being compared with the keys, so
    // only keys written in lower case can match it.
    auto* option = app_->add_option_function<std::string>(
                           name,
                           [names, set = std::move(set)](const std::string& v) {
                             const std::string key = lower(v);
                             // set runs once for every key equal to the lowered text; a text that
                             // matches none leaves the target as it was.
                             for (const auto& [k, value] : names)
                               if (k == key) set(value);
                           },
                           help)
                       ->check(CLI::IsMember(sorted, CLI::ignore_case).description(""))
                       ->type_name(type);
    // The usage fragment is the keys joined by "|", as in "--format table|json".
    Values values = values_of(Values::Kind::Choice);
    values.choices = keys;
    return add(option, std::move(values));
  }
  template <typename T>
  CLI::Option* choice(const std::string& name, T& target, const Names<T>& names,
                      const std::string& help, const std::string& type) {
    // The target is captured by reference and written during parsing, so it must outlive the
    // parse; the builders keep theirs inside a shared State.
    return choice<T>(
        name, names, [&target](T value) { target = value; }, help, type);
  }

  // The numbers become strings for usage, so kGains gives "--gain 1|4|16", while the check still
  // compares integers.
  CLI::Option* number_choice(const std::string& name, int& target, const std::vector<int>& numbers,
                             const std::string& help, const std::string& type) {
    Values values = values_of(Values::Kind::Choice);
    for (int n : numbers) values.choices.push_back(std::to_string(n));
    return add(app_->add_option(name, target, help)
                   ->check(CLI::IsMember(numbers).description(""))
                   ->type_name(type),
               std::move(values));
  }

  // CLI::Range includes both ends; usage shows "-n 1..8" for low 1 and high 8.
  CLI::Option* range(const std::string& name, int& target, int low, int high,
                     const std::string& help, const std::string& type) {
    Values values = values_of(Values::Kind::Range);
    values.low = low;
    values.high = high;
    return add(app_->add_option(name, target, help)
                   ->check(CLI::Range(low, high).description(""))
                   ->type_name(type),
               std::move(values));
  }

  // A flag takes no value, so usage_of adds nothing after its name.
  CLI::Option* flag(const std::string& name, bool& target, const std::string& help) {
    return add(app_->add_flag(name, target, help), values_of(Values::Kind::Flag));
  }

  // No check: any text is accepted, and usage shows only the type name.
  CLI::Option* text(const std::string& name, std::string& target, const std::string& help,
                    const std::string& type) {
    return add(app_->add_option(name, target, help)->type_name(type),
               values_of(Values::Kind::Text));
  }

  // Shows the folded options only inside the fragment of another: usage is that fragment.
  void fold(const CLI::Option* into, const std::string& usage,
            const std::vector<const CLI::Option*>& folded) {
    // The into option's own fragment is replaced by usage, and each folded option drops out of the
    // usage line; options not recorded here are passed over.
    for (auto& a : arguments_) {
      if (a.option == into) a.usage = usage;
      if (std::find(folded.begin(), folded.end(), a.option) != folded.end()) a.in_usage = false;
    }
  }
  const Argument& argument(const CLI::Option* option) const {
    // Expects an option recorded through add on this builder; it is found by comparing pointers.
    return *std::find_if(arguments_.begin(), arguments_.end(),
                         [option](const Argument& a) { return a.option == option; });
  }

  Subcommand done(std::function<int()> run) {
    // arguments_ is moved into the Subcommand, so the builder must not record or look up anything
    // afterwards.
    return Subcommand{app_, std::move(arguments_), std::move(run)};
  }

 private:
  CLI::App* app_;
  std::vector<Argument> arguments_;
};

// The upper limit of --zig-zag and --largest and the high end of their usage range.
constexpr int kMaxLargest = study::kCoefficients;
constexpr int kMaxQuality = 100;

// The ways a command codes each block, one at most: -n (the top-left N x N, by default), a mask,
// the first K in zig-zag order, the K largest, a uniform step or the JPEG table at a quality. The
// values out of range are the core's to refuse, with its own texts; their completions are the
// ranges it takes. All of them show in usage as one fragment, that of -n.
void add_coding(Builder& b, CodingChoice& choice, const std::string& keep_help) {
  // A method's setting, once its value is read.
  const auto set = [&choice](auto fill) {
    // Every method's callback starts from a default study::Coding, fills its own fields and
    // replaces choice.coding whole, so no field of another method is left behind.
    return [&choice, fill](const auto& value) {
      study::Coding coding;
      fill(coding, value);
      choice.coding = coding;
    };
  };
  // -n writes choice.keep and not choice.coding, so a command that is given no method keeps its
  // top-left N x N.
  auto* keep = b.range("-n,--keep", choice.keep, 1, kMaxKeep, keep_help, "N");
  Values mask_values = values_of(Values::Kind::Text);
  auto* mask = b.add(b.app()
                         ->add_option_function<std::string>(
                             "--mask", set([](study::Coding& c, const std::string& v) {
                               c.method = study::Method::Mask;
                               // The check below refuses any text that mask_of cannot read.
                               c.mask = *study::mask_of(v);
                             }),
                             "keep the coefficients this mask marks: eight rows of eight 0s and "
                             "1s split by /, row t with s from left to right, as the mask view's "
                             "data file writes it (10000000/00000000/... keeps the DC term)")
                         ->check(CLI::Validator(
                             [](const std::string& v) {
                               return study::mask_of(v) ? std::string()
                                                        : "must be eight rows of eight 0s and "
                                                          "1s split by /";
                             },
                             ""))
                         ->type_name("ROWS"),
                     mask_values);
  // One range description, 1..kMaxLargest, shared by --zig-zag and --largest for their usage
  // fragments.
  Values positions = values_of(Values::Kind::Range);
  positions.low = 1;
  positions.high = kMaxLargest;
  auto* zig_zag =
      b.add(b.app()
                ->add_option_function<int>("--zig-zag", set([](study::Coding& c, int k) {
                                             c.method = study::Method::Mask;
                                             c.mask = study::zig_zag_mask(k);
                                           }),
                                           "keep the first K coefficients in zig-zag order, 1..64")
                ->check(CLI::Range(1, kMaxLargest).description(""))
                ->type_name("K"),
            positions);
  // Unlike --zig-zag, no CLI::Range check: a K out of range reaches the core, which refuses it
  // with its own text.
  auto* largest =
      b.add(b.app()
                ->add_option_function<int>("--largest", set([](study::Coding& c, int k) {
                                             c.method = study::Method::Threshold;
                                             c.largest = k;
                                           }),
                                           "keep the K largest coefficients of each block, 1..64")
                ->type_name("K"),
            positions);
  // Shown as Text, so usage gives "--step STEP" without a range; a step of 0 or below is left to
  // the core.
  auto* step = b.add(b.app()
                         ->add_option_function<double>(
                             "--step", set([](study::Coding& c, double step) {
                               c.method = study::Method::Quantise;
                               c.quantiser = study::Quantiser::Uniform;
                               c.step = step;
                             }),
                             "quantise every coefficient with this uniform step, greater than 0")
                         ->type_name("STEP"),
                     values_of(Values::Kind::Text));
  // The quality's usage range, 1..kMaxQuality; as with --largest, no check is attached.
  Values qualities = values_of(Values::Kind::Range);
  qualities.low = 1;
  qualities.high = kMaxQuality;
  auto* quality =
      b.add(b.app()
                ->add_option_function<int>(
                    "--quality", set([](study::Coding& c, int quality) {
                      c.method = study::Method::Quantise;
                      c.quantiser = study::Quantiser::JpegTable;
                      c.quality = quality;
                    }),
                    "quantise with the JPEG luminance table scaled to this quality, 1..100 "
                    "(the DCT only)")
                ->type_name("Q"),
            qualities);
  // This order is the order of the alternatives in the folded usage fragment.
  const std::vector<CLI::Option*> methods{keep, mask, zig_zag, largest, step, quality};
  // One coding at most (the subcommand's callback: no other command sets one).
  b.app()->callback([methods] {
    // A ValidationError is a CLI::ParseError, so CommandLine::main reports it with the
    // subcommand's usage line and exits 2.
    int given = 0;
    for (const CLI::Option* option : methods) given += option->count() > 0 ? 1 : 0;
    if (given > 1) throw CLI::ValidationError(text::kOneCoding);
  });
  std::string usage;
  for (const CLI::Option* option : methods) {
    // None of these six options is required, so usage_of brackets each one; the brackets are
    // stripped and the fragments joined with " | ", as in "[-n 1..8 | --mask ROWS | --zig-zag 1..K
    // | ... | --quality 1..100]".
    std::string fragment = usage_of(b.argument(option));
    fragment = fragment.substr(1, fragment.size() - 2);  // without its brackets
    usage += (usage.empty() ? "[" : " | ") + fragment;
  }
  // The whole alternative takes the place of -n's fragment, and the other five options drop out of
  // the line.
  b.fold(keep, usage + "]", {mask, zig_zag, largest, step, quality});
}

// Picture sizes: the window works on the top-left 400 x 300 of a picture.
constexpr const char* kFullSize = "--full-size";
// Shared by the commands whose --full-size needs no more words.
constexpr const char* kFullSizeHelp = "use the whole picture, whatever its size";

// The state is held by a shared_ptr that the run lambda captures, so the references the options
// write through stay valid after build_run returns.
Subcommand build_run(CLI::App& app) {
  struct State {
    RunOptions options;
    bool no_analyse = false;
  };
  auto s = std::make_shared<State>();
  RunOptions& run = s->options;
  Builder b(app, "run",
            "Open, Gray/Load, Run and Analyse one picture, as the window's commands would");
  b.picture("INPUT", run.input, "picture file (.bmp, .ico, .emf, .wmf)");
  // The default is whatever RunOptions starts with; the help names the DFT's key as that default.
  b.choice("-t,--transform", run.settings.kind, kKinds,
           transform::kind_keys("|") + " (default " +
               std::string(transform::kind_info(transform::Kind::Dft).key) + ")",
           "KIND");
  b.choice("-m,--mode", run.settings.mode, kModes,
           "transform (轉換) or roundtrip (轉換加反轉換), default roundtrip", "MODE");
  b.range("-n,--keep", run.settings.keep, 1, kMaxKeep,
          "N, 1..8: the top-left N x N coefficients kept (default 3)", "N");
  b.flag("--plus", run.settings.plus, "PLUS ticked: clamp the coefficients in transform mode");
  b.flag("--proof", run.proof, "Proof ticked: list the kernel times its transpose");
  b.output("-o,--output", run.output, "save the output picture, as Save with 輸出 would", "FILE",
           kPictures, false);
  b.output("--gray", run.gray, "save the input picture after the gray conversion", "FILE",
           kPictures, false);
  b.output("--matrix", run.matrix,
           "write the output matrix as text: a line per row, values in %.17g", "FILE", kAnyFile,
           true);
  // A flag can only set a value to true, so the negative flag is kept apart and turned into
  // options.analyse when the command runs.
  b.flag("--no-analyse", s->no_analyse, "skip the analysis");
  b.choice("--format", run.format, kTableOrJson,
           "table (the log's lines, default) or json (one document with the sweep's keys)",
           "FORMAT");
  b.flag(kFullSize, run.full_size,
         "use the whole picture, whatever its size (the window uses its top-left 400 x 300)");
  return b.done([s] {
    s->options.analyse = !s->no_analyse;
    return run_command(s->options, std::cout, std::cerr);
  });
}

// Its format, table by default, is chosen between table and json only.
Subcommand build_info(CLI::App& app) {
  struct State {
    std::string file;
    SweepFormat format = SweepFormat::Table;
    bool verbose = false;
  };
  auto s = std::make_shared<State>();
  Builder b(app, "info", "Load a picture as Open would and describe it");
  b.picture("FILE", s->file, "picture file");
  b.choice("--format", s->format, kTableOrJson, "table (default) or json", "FORMAT");
  b.flag("-v,--verbose", s->verbose, "after a failure, say why the file is not valid");
  return b.done([s] { return info_command(s->file, s->format, std::cout, std::cerr, s->verbose); });
}

// The output is made required after it is built, since output() leaves every output optional.
Subcommand build_copy(CLI::App& app) {
  struct State {
    std::string from, to;
  };
  auto s = std::make_shared<State>();
  Builder b(app, "copy", "Load IN and save it to OUT as Save would");
  b.picture("IN", s->from, "picture file");
  b.output("OUT", s->to, "written in the graphic's own format, whatever its extension", "FILE",
           kAnyFile, false)
      ->required();
  return b.done([s] { return copy_command(s->from, s->to, std::cerr); });
}

// --plot may be "-", so the SVG can go to standard output.
Subcommand build_sweep(CLI::App& app) {
  auto s = std::make_shared<SweepOptions>();
  Builder b(app, "sweep",
            "Every transform with N = 1..8 in transform-and-inverse mode: the error figures");
  b.picture("INPUT", s->input, "picture file");
  b.choice("--format", s->format, kFormats, "table|csv|json (default table)", "FORMAT");
  b.output("--plot", s->plot, "write a PSNR against N chart as SVG", "FILE.svg", kSvg, true);
  b.text("--title", s->title, "the plot's title", "TEXT");
  b.flag(kFullSize, s->full_size, kFullSizeHelp);
  return b.done([s] { return sweep_command(*s, std::cout, std::cerr); });
}

// Several inputs are accepted only with jsonl, as the INPUT help says; the parser itself takes any
// number.
Subcommand build_rd(CLI::App& app) {
  auto s = std::make_shared<RdCommandOptions>();
  Builder b(app, "rd", "Rate (bits per pixel) against distortion (PSNR) of the five transforms");
  b.picture("INPUT", s->inputs,
            "picture file; with --format jsonl any number of files and folders");
  // A given --method replaces the method list with that one method; without it the list keeps what
  // RdCommandOptions starts with.
  b.choice<study::Method>(
      "--method", kMethods, [s](study::Method m) { s->methods = {m}; },
      "zonal (top-left N x N, N = 1..8), threshold (the K largest of each block) or quant "
      "(a uniform step); default all three",
      "METHOD");
  b.choice<transform::Kind>(
      "-t,--transform", kKinds, [s](transform::Kind k) { s->kinds = {k}; },
      transform::kind_keys("|") + " (default all five)", "KIND");
  b.flag("--jpeg", s->jpeg, "quantise the DCT with the JPEG luminance table at qualities 5..100");
  b.choice("--format", s->format, kStudyFormats,
           "table|csv|json|jsonl (default table; jsonl: a JSON object per picture and point)",
           "FORMAT");
  b.output("-o,--output", s->output, "the data's file, - for standard output (default)", "FILE",
           kAnyFile, true);
  b.output("--plot", s->plot, "write PSNR against bits per pixel as SVG (one method)", "FILE.svg",
           kSvg, true);
  b.text("--title", s->title, "the plot's title", "TEXT");
  b.flag(kFullSize, s->full_size, kFullSizeHelp);
  // A chart draws one method's points; JSON Lines plots each picture's own.
  b.app()->callback([s] {
    // The check runs after every option has been read: with --plot and any format but jsonl, the
    // method list must hold exactly one method, so --plot with no --method is refused whenever the
    // starting list holds several.
    if (!s->plot.empty() && s->format != SweepFormat::JsonLines && s->methods.size() != 1)
      throw CLI::ValidationError(text::kPlotNeedsOneMethod);
  });
  return b.done([s] { return rd_command(*s, std::cout, std::cerr); });
}

Subcommand build_basis(CLI::App& app) {
  auto s = std::make_shared<BasisOptions>();
  Builder b(app, "basis", "The 64 basis pictures of a transform in an 8 x 8 atlas, as PNG");
  // Both the kind and the output are required, so the general usage line shows this command as
  // "basis -t KIND -o FILE.png [options]".
  b.choice("-t,--transform", s->kind, kKinds, transform::kind_keys("|"), "KIND")->required();
  b.output("-o,--output", s->output, "PNG file, - for standard output", "FILE.png", kPng, true)
      ->required();
  b.choice<study::Part>(
      "--part", kParts, [s](study::Part p) { s->part = p; },
      "the DFT's real or imaginary part (default both, side by side)", "PART");
  // The default cell size comes from BasisOptions; the range only bounds what may be given.
  b.range("--cell", s->cell, 1, kMaxCell, "pixels per sample, 1..64 (default 4)", "N");
  return b.done([s] { return basis_command(*s, std::cout, std::cerr); });
}

Subcommand build_diff(CLI::App& app) {
  auto s = std::make_shared<DiffOptions>();
  Builder b(app, "diff",
            "The difference between the rebuilt picture and the input: Run's output keeping the "
            "top-left N x N, or what the symbols of another coding decode to");
  b.picture("INPUT", s->input, "picture file");
  b.choice("-t,--transform", s->kind, kKinds, transform::kind_keys("|") + " (default dft)", "KIND");
  add_coding(b, s->choice, "N, 1..8 (default 3): Run's output keeping the top-left N x N");
  auto* gain =
      b.number_choice("--gain", s->gain, kGains, "1, 4 or 16 (default 4), not for heat", "GAIN");
  auto* style = b.choice("--style", s->style, kStyles,
                         "gray (128 + gain x difference, default), diverging (blue, white, red) "
                         "or heat (|difference|, with a colour bar of its scale in gray levels)",
                         "STYLE");
  // The named scales from kNamedHeatScales are offered as choices, and other appends "|VALUE" to
  // them in usage for a number given instead.
  Values scales = values_of(Values::Kind::Choice);
  for (const auto& named : kNamedHeatScales) scales.choices.emplace_back(named.name);
  scales.other = "VALUE";
  // The check refuses any text that heat_scale_of cannot read.
  auto* scale = b.add(
      b.app()
          ->add_option_function<std::string>(
              "--scale", [s](const std::string& v) { s->scale = *heat_scale_of(v); },
              "heat: the error shown at full colour: own (the picture's largest, default), shared "
              "(the largest of the five transforms at the same N) or a number of gray levels")
          ->check(CLI::Validator(
              [](const std::string& v) {
                return heat_scale_of(v) ? std::string()
                                        : "must be own, shared or a number greater than 0";
              },
              ""))
          ->type_name("SCALE"),
      scales);
  b.output("-o,--output", s->output, "PNG file, - for standard output", "FILE.png", kPng, true)
      ->required();
  b.flag(kFullSize, s->full_size, kFullSizeHelp);
  // --gain belongs to the gray and diverging styles, --scale to heat: the line says so.
  std::vector<std::string> gain_styles, scale_styles;
  // Heat goes to the --scale side and every other style to the --gain side, so the fragment reads
  // "[--style gray|diverging [--gain 1|4|16] | --style heat [--scale NAMES|VALUE]]".
  for (const auto& [name, style_kind] : kStyles)
    (style_kind == DiffStyle::Heat ? scale_styles : gain_styles).push_back(name);
  b.fold(style,
         "[--style " + joined(gain_styles, "|") + " " + usage_of(b.argument(gain)) + " | --style " +
             joined(scale_styles, "|") + " " + usage_of(b.argument(scale)) + "]",
         {gain, scale});
  // gain and scale are options owned by the subcommand; their counts are read only once parsing is
  // over, so that diff_command can tell a given value from a default.
  return b.done([s, gain, scale] {
    s->gain_given = gain->count() > 0;
    s->scale_given = scale->count() > 0;
    return diff_command(*s, std::cout, std::cerr);
  });
}

Subcommand build_code(CLI::App& app) {
  auto s = std::make_shared<CodeOptions>();
  Builder b(app, "code",
            "Code the blocks of one picture by one method: its rate and distortion, as "
            "研究視窗's 編碼 view gives them");
  b.picture("INPUT", s->input, "picture file");
  b.choice("-t,--transform", s->kind, kKinds, transform::kind_keys("|") + " (default dft)", "KIND");
  // The same coding options as diff, with a help for -n that speaks of keeping rather than of
  // Run's output.
  add_coding(b, s->choice, "N, 1..8 (default 3): keep the top-left N x N");
  b.choice("--format", s->format, kFormats, "table|csv|json (default table)", "FORMAT");
  b.output("-o,--output", s->output, "the figures' file, - for standard output (default)", "FILE",
           kAnyFile, true);
  b.output("--rebuilt", s->rebuilt, "write the decoded picture as PNG, - for standard output",
           "FILE.png", kPng, true);
  b.flag(kFullSize, s->full_size, kFullSizeHelp);
  return b.done([s] { return code_command(*s, std::cout, std::cerr); });
}

Subcommand build_compaction(CLI::App& app) {
  auto s = std::make_shared<CompactionOptions>();
  Builder b(app, "compaction",
            "The share of the block energy in the first coefficients, per transform");
  b.picture("INPUT", s->inputs,
            "picture file; with --format jsonl any number of files and folders");
  // Its jsonl form writes one object per picture and transform, where rd's writes one per picture
  // and point.
  b.choice("--format", s->format, kStudyFormats,
           "table|csv|json|jsonl (default table; jsonl: a JSON object per picture and transform)",
           "FORMAT");
  b.output("-o,--output", s->output, "the data's file, - for standard output", "FILE", kAnyFile,
           true);
  b.flag(kFullSize, s->full_size, kFullSizeHelp);
  return b.done([s] { return compaction_command(*s, std::cout, std::cerr); });
}

// The option's name as a usage line gives it: its short name if it has one.
std::string shown_name(const CLI::Option& option) {
  // An option declared "-t,--transform" is shown as "-t", and one with a long name only, such as
  // "--mask", as "--mask".
  return option.get_snames().empty() ? "--" + option.get_lnames().front()
                                     : "-" + option.get_snames().front();
}

// True for a positional bound to a vector, which usage_of then shows as "INPUT...".
bool takes_several(const CLI::Option& option) { return option.get_items_expected_max() > 1; }

}  // namespace

CommandLine::CommandLine()
    : app_(
          "blocklab-cli: 8 x 8 block transforms of a picture without a window.\n"
          "Prints the lines the window's log would show, UTF-8, one per line.",
          text::kProgram) {
  // Exactly one subcommand must be given; none, or a second one, is a parse error.
  app_.require_subcommand(1);
  app_.set_version_flag("--version", std::string(text::kProgram) + " " + BLOCKLAB_VERSION,
                        "Print the version and exit");
  app_.footer(
      "A failure prints the window's message on standard error and exits 1; "
      "usage errors exit 2.");
  // The builders' order is the order of the general usage line and of the subcommands that main
  // searches.
  for (auto* build : {build_run, build_info, build_copy, build_sweep, build_rd, build_basis,
                      build_diff, build_code, build_compaction})
    subcommands_.push_back(build(app_));
}

int CommandLine::main(int argc, const char* const* argv) {
  try {
    // The catch order matters: help and version requests are CLI11 parse errors too, so they must
    // be caught before ParseError to end through app_.exit rather than as usage errors.
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app_.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app_.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app_.exit(e);
  } catch (const CLI::ParseError& e) {
    // The general usage line is used unless a subcommand was parsed before the error, in which
    // case that subcommand's own line replaces it.
    std::string usage = usage_line(*this);
    for (const auto& sub : subcommands_)
      if (sub.app->parsed()) usage = usage_line(sub);
    std::cerr << text::kProgramPrefix << e.what() << '\n' << usage << '\n';
    return 2;
  }
  // Only the parsed subcommand's run is called, and its code is main's result; with none parsed,
  // main returns 2.
  for (const auto& sub : subcommands_)
    if (sub.app->parsed()) return sub.run();
  return 2;
}

// A linear search over every subcommand's recorded arguments; nullptr for options never recorded
// through a Builder, such as help.
const Argument* CommandLine::argument(const CLI::Option* option) const {
  for (const auto& sub : subcommands_)
    for (const auto& a : sub.arguments)
      if (a.option == option) return &a;
  return nullptr;
}

std::string usage_of(const Argument& argument) {
  // A folded fragment set by Builder::fold is used as it stands, brackets included.
  if (!argument.usage.empty()) return argument.usage;
  const CLI::Option& option = *argument.option;
  if (option.get_positional()) return option.get_name(true) + (takes_several(option) ? "..." : "");
  std::string text = shown_name(option);
  const Values& v = argument.values;
  // The fragment after the name: nothing for a flag, "a|b" for a choice, "1..8" for a range, the
  // type name for a file or text, with "|-" added for a file that may be standard output, as in
  // "--matrix FILE|-".
  switch (v.kind) {
    case Values::Kind::Flag:
      break;
    case Values::Kind::Choice:
      text += " " + joined(v.choices, "|") + (v.other.empty() ? "" : "|" + v.other);
      break;
    case Values::Kind::Range:
      text += " " + std::to_string(v.low) + ".." + std::to_string(v.high);
      break;
    case Values::Kind::File:
      text += " " + option.get_type_name() + (v.standard_output ? "|-" : "");
      break;
    case Values::Kind::Text:
      text += " " + option.get_type_name();
      break;
  }
  // Only required options are left without brackets.
  return option.get_required() ? text : "[" + text + "]";
}

std::string usage_line(const Subcommand& subcommand) {
  std::string line = std::string("Usage: ") + text::kProgram + " " + subcommand.app->get_name();
  // Arguments folded into another's fragment are left out here, since that fragment already shows
  // them.
  for (const auto& a : subcommand.arguments)
    if (a.in_usage) line.append(" ").append(usage_of(a));
  return line;
}

std::string usage_line(const CommandLine& command_line) {
  // Subcommands are split by " | "; each lists its positionals and required options, and the rest
  // of its options collapse into one " [options]".
  std::string line = std::string("Usage: ") + text::kProgram;
  const char* separator = " ";
  for (const auto& sub : command_line.subcommands()) {
    line.append(separator).append(sub.app->get_name());
    separator = " | ";
    bool optional = false;
    for (const auto& a : sub.arguments) {
      const CLI::Option& option = *a.option;
      if (option.get_positional())
        line.append(" ").append(usage_of(a));
      else if (option.get_required())
        line.append(" ").append(shown_name(option)).append(" ").append(option.get_type_name());
      else
        optional = true;
    }
    if (optional) line += " [options]";
  }
  return line;
}

// Each entry is "subcommand option-name" for an option on a subcommand that no Builder recorded,
// leaving out the help option; options on the top-level app are not looked at.
std::vector<std::string> undescribed_options(const CommandLine& command_line) {
  std::vector<std::string> names;
  for (const auto& sub : command_line.subcommands())
    for (const CLI::Option* option : sub.app->get_options())
      if (option != sub.app->get_help_ptr() && !command_line.argument(option))
        names.push_back(sub.app->get_name() + " " + option->get_name());
  return names;
}

}  // namespace blocklab::cli
