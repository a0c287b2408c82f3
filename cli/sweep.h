// The sweep: every transform with keep sizes N = 1..8 in roundtrip mode over one gray picture,
// with the program's three figures and the conventional PSNR (peak 255^2), written as an aligned
// table, CSV or JSON with one row per (transform, N).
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
  // 10 log10(255^2 / MSE); +infinity when the output equals the input.
  double psnr_peak_255 = 0.0;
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

// The mean squared error over the extent, summed in the analysis's order.
double mean_squared_error(picture::ConstMatrixView input, picture::ConstMatrixView output);

void write_table(std::ostream& out, const std::vector<SweepRow>& rows);
void write_csv(std::ostream& out, const std::vector<SweepRow>& rows);
void write_json(std::ostream& out, const SweepInfo& info, const std::vector<SweepRow>& rows);

}  // namespace blocklab::cli
