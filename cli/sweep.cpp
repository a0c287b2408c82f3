// The sweep reuses one session: each setting rebuilds the kernel and rewrites every whole block of
// the output matrix, and cells outside whole blocks are never written, so runs cannot leak into
// each other. Table numbers use the log's number text; CSV and JSON keep every bit ("%.17g").
#include "cli/sweep.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "analysis/real_text.h"
#include "cli/progress.h"
#include "cli/session.h"
#include "cli/texts.h"
#include "study/figures.h"
#include "study/rate_distortion.h"

namespace blocklab::cli {

// Runs every kind in transform::kAllKinds against every keep from 1 to kMaxKeep on the one
// session, so rows come kind by kind with keep rising inside each kind. A setting whose figures
// throw still yields a row, with its error text. notice is called once per row that raised a log10
// notice, after that row is complete.
std::vector<SweepRow> run_sweep(Session& session, Progress* progress,
                                const std::function<void(const SweepRow&)>& notice) {
  std::vector<SweepRow> rows;
  // Progress is rows done over this total, reported before each setting's compute. If total were
  // 40, the eleventh setting reports 10 / 40 = 0.25.
  const int total = static_cast<int>(std::size(transform::kAllKinds)) * kMaxKeep;
  for (const auto kind : transform::kAllKinds) {
    for (int keep = 1; keep <= kMaxKeep; ++keep) {
      SweepRow row;
      row.kind = kind;
      row.keep = keep;
      if (progress) {
        progress->set_label(std::string("sweep ") + std::string(transform::kind_info(kind).name) +
                            " N=" + std::to_string(keep));
        progress->update(static_cast<double>(rows.size()) / total);
      }
      session.compute({kind, transform::Mode::Roundtrip, keep, false});
      // ArithmeticError is caught here so that one failing setting becomes a row with its error
      // text while the sweep goes on to the next.
      try {
        analysis::Figures f =
            analysis::error_figures(session.input_view(), session.output_view(),
                                    [&](std::string_view) { row.log10_notice = true; });
        row.figures = f;
      } catch (const analysis::ArithmeticError& e) {
        row.error = e.what();
      }
      // Computed outside the try, so both PSNR columns are filled even when the program's figures
      // failed.
      const double mse = analysis::mean_squared_error(session.input_view(), session.output_view());
      row.psnr_peak_255 = study::psnr_255(mse);
      // Leaves out cells outside whole 8 × 8 blocks. The CSV writer reads a NaN here as the case
      // of no whole block.
      row.psnr_whole_blocks =
          study::psnr_255(study::whole_block_mse(session.input_view(), session.output_view()));
      // Called only after every column is set, so the receiver sees the finished row.
      if (row.log10_notice && notice) notice(row);
      rows.push_back(std::move(row));
    }
  }
  // The loop's last update reported (total − 1) / total, so completion is reported here.
  if (progress) progress->update(1.0);
  return rows;
}

namespace {

constexpr const char* kPsnr255Header = "PSNR (peak 255²)";
constexpr const char* kWholeHeader = "PSNR whole blocks";
constexpr std::string_view kNotFinite = "a figure is not finite (log10: SING error)";
constexpr std::string_view kExact = "PSNR is infinite: the output equals the input";

// Display width of UTF-8 text: one column per code point (the table holds no wide characters).
std::size_t width_of(std::string_view s) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which is one per code
  // point. "PSNR (peak 255²)" is 17 bytes but 16 columns.
  std::size_t n = 0;
  for (const unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Non-finite values get fixed spellings before to_chars. Seventeen significant digits let a reader
// recover the exact double.
std::string full_precision(double v) {
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  if (std::isnan(v)) return "nan";
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 17);
  return std::string(buffer, r.ptr);
}

// The three program cells of a row: numbers, or the failure's text in each.
std::array<std::string, 3> program_cells(const SweepRow& row, std::string (*number)(double)) {
  // Without figures, the failure's text is repeated in all three program columns.
  if (!row.figures) return {row.error, row.error, row.error};
  return {number(row.figures->sum_error), number(row.figures->psnr), number(row.figures->snr)};
}

std::string log_number(double v) { return analysis::real_text(v); }

}  // namespace

// w and h round down to a multiple of 8. For a 100 × 70 picture, w = 96 and h = 64, so 7000 − 6144
// = 856 cells lie outside, in "columns 96 to 99 and rows 64 to 69". The note is empty when both
// sides are multiples of 8.
std::string outside_blocks_note(int width, int height) {
  const int w = width / 8 * 8, h = height / 8 * 8;
  if (w == width && h == height) return "";
  // Widened to long so the product of the sides does not overflow int on a large picture.
  const long outside = static_cast<long>(width) * height - static_cast<long>(w) * h;
  std::string where;
  if (w < width) where += "columns " + std::to_string(w) + " to " + std::to_string(width - 1);
  if (h < height)
    where += (where.empty() ? "" : " and ") + std::string("rows ") + std::to_string(h) + " to " +
             std::to_string(height - 1);
  return "The window's figures count the " + std::to_string(outside) +
         " cells outside whole 8 × 8 blocks (" + where +
         "), which are not coded, as error; PSNR whole blocks leaves them out.";
}

void write_table(std::ostream& out, const std::vector<SweepRow>& rows, const std::string& note) {
  std::vector<std::array<std::string, 7>> cells;
  cells.push_back({"transform", "N", "SUM ERROR", "PSNR", "SNR", kPsnr255Header, kWholeHeader});
  for (const auto& row : rows) {
    const auto p = program_cells(row, log_number);
    cells.push_back({std::string(transform::kind_info(row.kind).name), std::to_string(row.keep),
                     p[0], p[1], p[2], analysis::real_text(row.psnr_peak_255),
                     analysis::real_text(row.psnr_whole_blocks)});
  }
  // Each column's width is the widest of its header and all its rows. Measured in code points, so
  // the header holding ² still lines up.
  std::array<std::size_t, 7> widths{};
  for (const auto& line : cells)
    for (std::size_t i = 0; i < line.size(); ++i)
      widths[i] = std::max(widths[i], width_of(line[i]));
  for (const auto& line : cells) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const std::string pad(widths[i] - width_of(line[i]), ' ');
      if (i > 0) text += "  ";
      text += i == 0 ? line[i] + pad : pad + line[i];  // names to the left, numbers to the right
    }
    out << text << '\n';
  }
  out << "PSNR uses the program's peak term " << text::kPsnrPeak << "; " << kPsnr255Header
      << " is the conventional 10·log10(255²/MSE).\n";
  if (!note.empty()) out << note << '\n';
}

void write_csv(std::ostream& out, const std::vector<SweepRow>& rows) {
  // Numeric columns hold numbers only: a figure that is not there, or not finite, is an empty
  // cell and the reason is in the last column.
  out << "transform,n,sum_error,psnr,snr,psnr_peak_255,psnr_whole_blocks,notice,error\n";
  for (const auto& row : rows) {
    std::string error = row.figures ? std::string() : row.error;
    // A finite value is written in full. Otherwise the cell stays empty and its reason is appended
    // to the row's error, once, however many cells share that reason.
    const auto cell = [&](double v, std::string_view reason) {
      if (std::isfinite(v)) return full_precision(v);
      if (error.find(reason) == std::string::npos)
        error += (error.empty() ? "" : "; ") + std::string(reason);
      return std::string();
    };
    out << transform::kind_info(row.kind).key << ',' << row.keep << ',';
    if (row.figures) {
      out << cell(row.figures->sum_error, kNotFinite) << ',' << cell(row.figures->psnr, kNotFinite)
          << ',' << cell(row.figures->snr, kNotFinite) << ',';
    } else {
      out << ",,,";
    }
    // Both PSNR columns share the kExact reason for an infinite value. A NaN whole-block PSNR is
    // reported as having no whole block instead.
    out << cell(row.psnr_peak_255, kExact) << ','
        << cell(row.psnr_whole_blocks,
                std::isnan(row.psnr_whole_blocks) ? study::text::kNoWholeBlock : kExact)
        << ','

        << (row.log10_notice ? analysis::text::kLog10Singular : std::string_view()) << ','
        << study::csv_field(error) << '\n';
  }
}

// Writes one object with the picture's size and the outside-blocks note, plus a row object per
// setting. Rows carry the transform's key, caption and name as well as the figures.
void write_json(std::ostream& out, const SweepInfo& info, const std::vector<SweepRow>& rows) {
  // JSON has no infinities: a figure that is not finite is null, and "error" or "notice" says why.
  const auto number = [](double v) -> nlohmann::json {
    if (std::isfinite(v)) return v;
    return nullptr;
  };
  nlohmann::json list = nlohmann::json::array();
  for (const auto& row : rows) {
    nlohmann::json r;
    r["transform"] = transform::kind_info(row.kind).key;
    r["caption"] = transform::kind_info(row.kind).caption;
    r["name"] = transform::kind_info(row.kind).name;
    r["n"] = row.keep;
    // When the figures failed, all three program values are null and "error" carries the text.
    r["sum_error"] = row.figures ? number(row.figures->sum_error) : nullptr;
    r["psnr"] = row.figures ? number(row.figures->psnr) : nullptr;
    r["snr"] = row.figures ? number(row.figures->snr) : nullptr;
    r["psnr_peak_255"] = number(row.psnr_peak_255);
    r["psnr_whole_blocks"] = number(row.psnr_whole_blocks);
    r["error"] = row.figures ? nlohmann::json(nullptr) : nlohmann::json(row.error);
    r["notice"] = row.log10_notice ? nlohmann::json(std::string(analysis::text::kLog10Singular))
                                   : nlohmann::json(nullptr);
    list.push_back(std::move(r));
  }
  nlohmann::json doc;
  doc["input"] = info.input;
  doc["width"] = info.width;
  doc["height"] = info.height;
  doc["full_size"] = info.full_size;
  doc["mode"] = "roundtrip";
  doc["psnr_peak"] = text::kPsnrPeak;
  doc["outside_whole_blocks"] = outside_blocks_note(info.width, info.height);
  doc["rows"] = std::move(list);
  // Printed with two-space indents. The replace handler substitutes U+FFFD for invalid UTF-8 in
  // strings such as the input path, rather than throwing.
  out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace blocklab::cli
