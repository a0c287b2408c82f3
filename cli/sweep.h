// The sweep: every transform with keep sizes N = 1..8 in roundtrip mode over one gray picture,
// with the program's three figures and the conventional PSNR (peak 255^2) over the extent, as the
// window counts them (cells outside whole blocks, which are not coded, count as error), and over
// the whole blocks only; written as an aligned table, CSV or JSON, one row per (transform, N).
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/error_figures.h"
#include "transform/kinds.h"

namespace blocklab::cli {

class Session;
class Progress;

inline constexpr int kMaxKeep = 8;

struct SweepRow {
  transform::Kind kind = transform::Kind::Dft;
  int keep = 0;
  // The program's figures, or the text of the failure that stopped them.
  std::optional<analysis::Figures> figures;
  std::string error;
  bool log10_notice = false;  // "log10: SING error" was raised while computing them
  // 10 log10(255^2 / MSE) over the extent, as the window's figures count; +infinity when the
  // output equals the input.
  double psnr_peak_255 = 0.0;
  // The same over the whole 8 x 8 blocks only, the cells the pipeline codes.
  double psnr_whole_blocks = 0.0;
};

struct SweepInfo {
  std::string input;
  int width = 0, height = 0;  // the extent swept
  bool full_size = false;
};

// Runs the 40 settings on a session whose input matrix is loaded. notice receives each
// "log10: SING error" with the row it belongs to.
std::vector<SweepRow> run_sweep(Session& session, Progress* progress,
                                const std::function<void(const SweepRow&)>& notice);

// The line that says how the window's figures count the cells outside whole blocks, for the
// table and the plot; empty when the extent has no such cells.
std::string outside_blocks_note(int width, int height);

void write_table(std::ostream& out, const std::vector<SweepRow>& rows,
                 const std::string& note = "");
void write_csv(std::ostream& out, const std::vector<SweepRow>& rows);
void write_json(std::ostream& out, const SweepInfo& info, const std::vector<SweepRow>& rows);

}  // namespace blocklab::cli
