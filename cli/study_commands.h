// The study's commands of blocklab-cli: the rate-distortion family, the basis atlases, the
// difference picture, one coding's figures and the energy compaction, from the same core as the
// window's study. Each returns the process's exit code: 0, or 1 on a failure (its text on err).
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "study/pictures.h"
#include "study/rate_distortion.h"

namespace blocklab::cli {

// The study commands rd and compaction take several inputs, files or folders (a folder's
// picture files, by name), with the format JsonLines: one object per picture and setting, and a
// picture that fails as a row of its own ({"input", "error", "detail"}) while the others go on.
// With any other format they take one picture file.
struct RdCommandOptions {
  std::string input;
  std::vector<std::string> inputs;     // several, with JsonLines; input is the first
  std::vector<study::Method> methods;  // empty: all three
  std::vector<transform::Kind> kinds;  // empty: all five
  bool jpeg = false;                   // the DCT's quantiser is the JPEG table
  SweepFormat format = SweepFormat::Table;
  std::string output = "-";  // the table, CSV or JSON
  std::string plot;          // PSNR against bits per pixel as SVG, or empty
  std::string title;         // the plot's title, or empty for the usual one
  bool full_size = false;
};

struct BasisOptions {
  transform::Kind kind = transform::Kind::Dct;
  std::string output;
  std::optional<study::Part> part;  // empty: the real part, and for the DFT both side by side
  int cell = 4;
};

enum class DiffStyle { Gray, Diverging, Heat };

using study::HeatScale;
// The scales a heat map takes by name; any other is a number of gray levels.
struct NamedHeatScale {
  std::string_view name;
  HeatScale::Kind kind;
};
inline constexpr std::array<NamedHeatScale, 2> kNamedHeatScales = {{
    {"own", HeatScale::Kind::Own},
    {"shared", HeatScale::Kind::Shared},
}};
// A named scale (any case) or a number of gray levels greater than 0; empty for anything else.
std::optional<HeatScale> heat_scale_of(std::string text);

// How a command codes each block: the top-left N x N (keep), or one of the study's codings (a
// mask, the K largest, a uniform step, the JPEG table at a quality) when the line names one.
struct CodingChoice {
  int keep = 3;
  std::optional<study::Coding> coding;
  // The coding itself; N x N as a mask coding when no other is named.
  study::Coding or_zonal() const;
};

struct DiffOptions {
  std::string input;
  transform::Kind kind = transform::Kind::Dft;
  // Without a coding named, the rebuild is Run's own output for the top-left N x N (its
  // coefficients unrounded); with one, the picture its symbols decode to.
  CodingChoice choice;
  int gain = 4;  // gray and diverging only
  DiffStyle style = DiffStyle::Gray;
  HeatScale scale;  // heat only
  // Whether the command line gave --gain or --scale: each is refused with the style it does not
  // belong to, rather than ignored.
  bool gain_given = false, scale_given = false;
  std::string output;
  bool full_size = false;
};

// One coding of one picture, as 研究視窗's 編碼 view shows it: its rate and distortion (and for a
// mask Run's own figures of its unrounded rebuild), and the decoded picture if asked for.
struct CodeOptions {
  std::string input;
  transform::Kind kind = transform::Kind::Dft;
  CodingChoice choice;
  SweepFormat format = SweepFormat::Table;  // table, csv or json
  std::string output = "-";
  std::string rebuilt;  // the decoded picture as PNG, or empty
  bool full_size = false;
};

struct CompactionOptions {
  std::string input;
  std::vector<std::string> inputs;  // several, with JsonLines; input is the first
  SweepFormat format = SweepFormat::Table;
  std::string output = "-";
  bool full_size = false;
};

// The picture files inputs name: a file as given, and a folder's files that Picture::load
// opens by their extension (bmp, ico, emf, wmf, any case), sorted by name.
std::vector<std::string> pictures_of(const std::vector<std::string>& inputs);

int rd_command(const RdCommandOptions& options, std::ostream& out, std::ostream& err);
int basis_command(const BasisOptions& options, std::ostream& out, std::ostream& err);
int diff_command(const DiffOptions& options, std::ostream& out, std::ostream& err);
int code_command(const CodeOptions& options, std::ostream& out, std::ostream& err);
int compaction_command(const CompactionOptions& options, std::ostream& out, std::ostream& err);

}  // namespace blocklab::cli
