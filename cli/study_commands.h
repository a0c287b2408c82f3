// The study's commands of blocklab-cli: the rate-distortion family, the basis atlases, the
// difference picture and the energy compaction, from the same core as the window's study.
// Each returns the process's exit code: 0, or 1 on a failure (its text on err).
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

struct DiffOptions {
  std::string input;
  transform::Kind kind = transform::Kind::Dft;
  int keep = 3;
  int gain = 4;  // gray and diverging only
  DiffStyle style = DiffStyle::Gray;
  HeatScale scale;  // heat only
  // Whether the command line gave --gain or --scale: each is refused with the style it does not
  // belong to, rather than ignored.
  bool gain_given = false, scale_given = false;
  std::string output;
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
int compaction_command(const CompactionOptions& options, std::ostream& out, std::ostream& err);

}  // namespace blocklab::cli
