// The study's commands: each loads the picture as Open and Gray/Load do (the window's top-left
// 400 x 300 unless full-size, which a notice on standard error says), calls the study core and
// writes its table, CSV, JSON, SVG or PNG. Tables name the transforms by their proper names and
// mark a figure that is not defined, with the reason under them; JSON gives null and the reason.
#include "cli/study_commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "analysis/real_text.h"
#include "cli/guarded.h"
#include "cli/outputs.h"
#include "cli/session.h"
#include "cli/svg_plot.h"
#include "cli/texts.h"
#include "graphics/picture.h"
#include "picture/gray.h"
#include "study/notices.h"
#include "transform/kinds.h"

namespace blocklab::cli {
namespace {

// Shown wherever a figure has no value: in fixed(), left_cell(), gap_of() and the
// undefined-compaction note. The same mark then heads the reason printed under the table.
constexpr std::string_view kUndefinedMark = "–";  // a table's cell of a figure not defined
// Stands for plus infinity only: fixed() shows minus infinity and NaN as the undefined mark.
// gap_of() uses this mark for an exact decode, whose PSNR is infinite.
constexpr std::string_view kInfiniteMark = "∞";
// Printed under every rate-distortion table and, through code_table, under every table of a single
// coding. paragraph() wraps it.
constexpr std::string_view kRateNote =
    "Rate: the zeroth-order entropy of each coefficient position's symbols across the blocks "
    "(kept coefficients rounded to whole numbers, or the quantiser's indices); a DFT position "
    "counts H(re) + H(im), and a position whose conjugate partner is kept earlier in the same "
    "block counts nothing, as it is rebuilt as that partner's conjugate.";
// Printed after kRateNote. The SVG plot carries the shorter kNotCodedNote instead.
constexpr std::string_view kDistortionNote =
    "MSE and PSNR (peak 255) are those of decoding exactly these symbols, over the whole 8 x 8 "
    "blocks only: cells outside them are not coded.";
constexpr std::string_view kNotCodedNote =
    "Cells outside whole 8 × 8 blocks are not coded and count in neither figure.";
// diff_command throws this as an invalid_argument when the heat style comes with --gain. It is
// checked before any file is touched.
constexpr std::string_view kGainNotForHeat =
    "--gain is for --style gray and diverging; a heat map's scale is set with --scale";
constexpr std::string_view kScaleOnlyForHeat = "--scale is for --style heat";
// Written by one_picture, which then makes the command return 2.
constexpr std::string_view kSeveralNeedLines =
    "several pictures or a folder need --format jsonl (one JSON object per line)";
// rd_command refuses --plot with JSON lines before reading any input, because one plot cannot hold
// several pictures.
constexpr std::string_view kPlotNeedsOne = "--plot is for one picture, not --format jsonl";
// Raised only for the heat style with an explicit coding and the shared scale. Without a coding,
// diff uses the zonal mask of -n.
constexpr std::string_view kSharedIsZonal =
    "--scale shared compares the five transforms keeping the top-left N x N: give -n, not "
    "another coding";
// Labels the whole-picture figures that code_table appends for a mask coding.
constexpr std::string_view kRunFigures = "Run (unrounded), whole picture";
// The extensions Picture::load opens.

// The input matrix of a picture, loaded by the window's own steps.
std::unique_ptr<Session> load(const std::string& input, bool full_size) {
  // The step order is the window's: open, then Gray/Load builds the input matrix, and the loaded
  // picture is released only after that. The callback ignores every string it is given.
  auto session = std::make_unique<Session>(
      full_size, [](const std::string&) {}, nullptr);
  session->open(input);
  session->gray_load();
  session->release_input_picture();
  return session;
}

// "top-left 400 × 300 of 1600 × 1200" when the commands walk part of the picture, else empty.
std::string crop_of(const Session& session) {
  // Empty when the extent equals the picture's size; head_json and notify both rely on that empty
  // case.
  return study::crop_notice(session.extent(), session.picture_size());
}

// Counts only whole blocks; partial edge blocks are dropped by integer division. With kBlock of 8,
// a 403 × 300 extent gives 50 × 37 = 1850 blocks, and a 7 × 300 extent gives 0.
int whole_blocks(picture::Extent extent) {
  return (extent.width / study::kBlock) * (extent.height / study::kBlock);
}

// A notice on standard error, after the program's name; nothing for an empty one.
void notify(std::ostream& out, std::ostream& err, const std::string& notice) {
  // notices_to chooses the sink for the given streams. The program prefix is added here, so
  // callers pass the bare notice.
  if (!notice.empty()) notices_to(out, err)(text::kProgramPrefix + notice);
}

// A notice as a sentence of its own: a capital first and a full stop last.
std::string sentence(std::string text) {
  // Only an ASCII lowercase first byte is raised, by subtracting 32: "few blocks" becomes "Few
  // blocks.". A leading multi-byte UTF-8 letter stays as it is. The full stop is added even to an
  // empty text.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text + ".";
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). So "8 × 8" has width 5, not
// 6, and "∞" has width 1. aligned() and paragraph() depend on this to line up columns that contain
// these marks.
std::size_t width_of(std::string_view s) {
  std::size_t n = 0;
  for (const unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// text broken at spaces into lines of at most 100 characters, each ending in a line break.
std::string paragraph(std::string_view text) {
  constexpr std::size_t kColumns = 100;
  std::string lines;
  while (width_of(text) > kColumns) {
    // rfind searches byte positions up to 100, so a line holding multi-byte characters can end up
    // shorter than 100 columns.
    std::size_t cut = text.rfind(' ', kColumns);
    while (cut != std::string_view::npos && cut > 0 && width_of(text.substr(0, cut)) > kColumns)
      cut = text.rfind(' ', cut - 1);
    // If no space lies inside the limit, or the only one is at index 0, the rest of the text is
    // kept as one over-long line rather than being split inside a word.
    if (cut == std::string_view::npos || cut == 0) break;
    lines += std::string(text.substr(0, cut)) + '\n';
    // Drops the space the line broke at, so the next line does not start with a blank.
    text.remove_prefix(cut + 1);
  }
  // The last piece, possibly empty, always ends in a line break, so each call returns at least
  // "\n".
  return lines + std::string(text) + '\n';
}

// A figure for a table: digits, "∞" for plus infinity, "–" for a figure not defined.
std::string fixed(double v, int decimals) {
  // Checked before isfinite, so plus infinity gets its own mark while minus infinity and NaN both
  // fall to the undefined mark.
  if (std::isinf(v) && v > 0) return std::string(kInfiniteMark);
  if (!std::isfinite(v)) return std::string(kUndefinedMark);
  char b[48];
  // %.*f takes the precision as an argument. For example, fixed(3.14159, 2) gives "3.14", and
  // fixed(8, 0) gives "8" for an "N=" setting. The 48-byte buffer holds any double printed this
  // way.
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// Columns of text, the first left-aligned, the others right-aligned.
std::string aligned(const std::vector<std::vector<std::string>>& rows) {
  // Rows may have different lengths. Each column's width is the widest cell of every row that
  // reaches that column, measured in code points.
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], width_of(row[i]));
  }
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // widths[i] is never smaller than this cell's width because of the first pass, so the
      // subtraction cannot wrap.
      const std::string pad(widths[i] - width_of(row[i]), ' ');
      if (i > 0) text += "  ";
      // Columns are separated by two spaces. A row with no cells, such as the blank row between
      // compaction sections, prints just a line break.
      text += i == 0 ? row[i] + pad : pad + row[i];
    }
    text += '\n';
  }
  return text;
}

// JSON has no infinity or NaN, so every non-finite figure becomes null. Readers find the reason in
// the "error" key that the callers set.
nlohmann::json number(double v) {
  if (std::isfinite(v)) return v;
  return nullptr;
}

// Used on the compaction arrays, whose length is fixed at compile time. The order of positions is
// kept.
template <std::size_t N>
nlohmann::json numbers(const std::array<double, N>& values) {
  nlohmann::json list = nlohmann::json::array();
  for (const double v : values) list.push_back(number(v));
  return list;
}

// An empty text means there is no notice or error, and gives null rather than "".
nlohmann::json text_or_null(std::string_view text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(std::string(text));
}

std::string_view caption(transform::Kind kind) { return transform::kind_info(kind).caption; }
std::string_view name(transform::Kind kind) { return transform::kind_info(kind).name; }
std::string_view key(transform::Kind kind) { return transform::kind_info(kind).key; }

// The method's name: a mask other than a top-left N x N (no setting) is "mask".
std::string_view method_name(const study::RdPoint& p) {
  // A NaN setting marks a mask that is not a top-left N × N. Such a mask is named by kMaskMethod
  // instead of the method's key.
  return p.method == study::Method::Mask && std::isnan(p.setting) ? study::kMaskMethod
                                                                  : study::method_key(p.method);
}

// Used both as the table's setting column and as the SVG point labels. A free-form mask gets an
// empty cell.
std::string setting_name(const study::RdPoint& p) {
  switch (p.method) {
    case study::Method::Mask:
      return std::isnan(p.setting) ? "" : "N=" + fixed(p.setting, 0);
    case study::Method::Threshold:
      return "K=" + fixed(p.setting, 0);
    case study::Method::Quantise:
      // The JPEG-table quantiser shows a whole-number quality such as "Q=50". The uniform one
      // shows its step through study::number_text, which keeps its own digits.
      return p.quantiser == study::Quantiser::JpegTable ? "Q=" + fixed(p.setting, 0)
                                                        : "step " + study::number_text(p.setting);
  }
  // Reached only for a method value outside the three cases handled above.
  return "";
}

// Why a point's figures are not all numbers, with the mark its table cells show.
struct Gap {
  std::string_view mark, reason;
};
// The no-whole-block case is checked first, so a picture without blocks is reported as undefined
// even if its PSNR is also infinite.
std::optional<Gap> gap_of(const study::RdPoint& p) {
  if (p.distortion.cells == 0) return Gap{kUndefinedMark, study::text::kNoWholeBlock};
  // An infinite PSNR means the decode matched exactly. It is shown as "∞", with kExact as the
  // reason.
  if (std::isinf(p.distortion.psnr)) return Gap{kInfiniteMark, study::text::kExact};
  return std::nullopt;
}

// "–: the picture has no whole 8x8 block." for each reason of the points', once each.
std::string gap_notes(const std::vector<study::RdPoint>& points) {
  std::string notes;
  for (const auto& p : points)
    if (const auto gap = gap_of(p)) {
      const std::string note = std::string(gap->mark) + ": " + std::string(gap->reason) + ".\n";
      // A substring search over the notes gathered so far keeps each reason once, however many
      // points share it. The first point's order is kept.
      if (notes.find(note) == std::string::npos) notes += note;
    }
  return notes;
}

std::string rd_table(const std::vector<study::RdPoint>& points, const std::string& few_blocks) {
  std::vector<std::vector<std::string>> rows{{"transform", "method", "setting", "bits/pixel",
                                              "non-zero symbols/block", "MSE", "PSNR (dB)"}};
  // One row per point, in the order rate_distortion returned them. Rate columns use 4 and 2
  // decimals, MSE 4, and PSNR 2.
  for (const auto& p : points)
    rows.push_back({std::string(name(p.kind)), std::string(method_name(p)), setting_name(p),
                    fixed(p.rate.bits_per_pixel, 4), fixed(p.rate.nonzero_per_block, 2),
                    fixed(p.distortion.mse, 4), fixed(p.distortion.psnr, 2)});
  // The output is built in a fixed order: table, mark reasons, rate note, distortion note, and the
  // few-blocks notice last.
  std::string text =
      aligned(rows) + gap_notes(points) + paragraph(kRateNote) + paragraph(kDistortionNote);
  if (!few_blocks.empty()) text += paragraph(sentence(few_blocks));
  return text;
}

nlohmann::json window_json(const study::Distortion& d) {
  nlohmann::json w;
  // Each figure is null when the point has no window figures, and also when a figure is not
  // finite.
  w["sum_error"] = d.window ? number(d.window->sum_error) : nullptr;
  w["psnr"] = d.window ? number(d.window->psnr) : nullptr;
  w["snr"] = d.window ? number(d.window->snr) : nullptr;
  w["error"] = text_or_null(d.window_error);
  return w;
}

// The keys every study document begins with; cropped_from is the whole picture's size when the
// figures are of its top-left part, else null.
nlohmann::json head_json(const std::string& input, const Session& session, bool full_size) {
  nlohmann::json doc;
  doc["input"] = input;
  doc["width"] = session.extent().width;
  doc["height"] = session.extent().height;
  doc["full_size"] = full_size;
  // Set to null first so the key is always present. It is replaced by the picture's full size only
  // when a crop notice exists.
  doc["cropped_from"] = nullptr;
  if (!crop_of(session).empty())
    doc["cropped_from"] = {{"width", session.picture_size().width},
                           {"height", session.picture_size().height}};
  return doc;
}

std::string dump(const nlohmann::json& doc) {
  // Indented by 2, without escaping non-ASCII, so "×" and "∞" stay readable. Invalid UTF-8 is
  // replaced rather than throwing during output.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

nlohmann::json point_json(const study::RdPoint& p) {
  nlohmann::json r;
  // Keeps the short key, the caption and the proper name side by side, so a reader of the JSON can
  // pick any of them.
  r["transform"] = key(p.kind);
  r["caption"] = caption(p.kind);
  r["name"] = name(p.kind);
  r["method"] = method_name(p);
  // The quantiser is named only for quantise points; for every other method it is null.
  r["quantiser"] =
      p.method == study::Method::Quantise
          ? nlohmann::json(p.quantiser == study::Quantiser::JpegTable ? "jpeg" : "uniform")
          : nlohmann::json(nullptr);
  // Written without number(). A NaN setting (a free-form mask) is still written as null when
  // nlohmann dumps it.
  r["setting"] = p.setting;
  r["bits_per_pixel"] = number(p.rate.bits_per_pixel);
  r["nonzero_per_block"] = number(p.rate.nonzero_per_block);
  r["mse"] = number(p.distortion.mse);
  r["psnr"] = number(p.distortion.psnr);
  const auto gap = gap_of(p);
  // Carries the same reason the table prints under its rows. An exact decode thus gives psnr null
  // together with the kExact reason.
  r["error"] = text_or_null(gap ? gap->reason : std::string_view());
  r["window"] = window_json(p.distortion);
  return r;
}

std::string rd_json(const RdCommandOptions& o, const Session& session,
                    const std::vector<study::RdPoint>& points, const std::string& few_blocks) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& p : points) list.push_back(point_json(p));
  nlohmann::json doc = head_json(o.input, session, o.full_size);
  // The few-blocks notice, or null when there is none.
  doc["notice"] = text_or_null(few_blocks);
  doc["points"] = std::move(list);
  return dump(doc);
}

std::string rd_svg(const RdCommandOptions& o, const Session& session,
                   const std::vector<study::RdPoint>& points, const std::string& few_blocks) {
  std::vector<PlotSeries> series;
  // One series per transform, in kKindTable's order. A kind with no points is dropped, so the
  // legend shows only transforms that were run.
  for (const auto& info : transform::kKindTable) {
    PlotSeries s{std::string(info.name), std::string(info.key), {}, {}, info.curve, {}};
    for (const auto& p : points)
      if (p.kind == info.kind) {
        s.x.push_back(p.rate.bits_per_pixel);
        // A NaN PSNR becomes a missing point. An infinite PSNR is passed on unchanged to the plot.
        s.y.push_back(std::isnan(p.distortion.psnr) ? std::nullopt
                                                    : std::optional<double>(p.distortion.psnr));
        s.point_names.push_back(setting_name(p));
      }
    if (!s.y.empty()) series.push_back(std::move(s));
  }
  const auto extent = session.extent();
  const std::string crop = crop_of(session);
  // The points' own method: --plot takes one.
  const std::string method(
      study::method_key(points.empty() ? study::Method::Mask : points.front().method));
  // For the subtitle, an input of "pics/a.png" gives "a.png". An input with no '/' gives npos + 1
  // == 0, so the whole input is used.
  PlotText text{
      o.title.empty() ? "PSNR against bits per pixel (" + method + ")" : o.title,
      o.input.substr(o.input.find_last_of('/') + 1) + ", " +
          (crop.empty() ? std::to_string(extent.width) + " × " + std::to_string(extent.height)
                        : crop) +
          " · 8 × 8 blocks · rate: zeroth-order entropy of each coefficient position's "
          "symbols · PSNR (peak 255) of decoding exactly those symbols",
      "bits per pixel",
      "PSNR (dB)",
      {std::string(kNotCodedNote)},
      "bits/pixel"};
  // Added after kNotCodedNote, as a sentence of its own.
  if (!few_blocks.empty()) text.notes.push_back(sentence(few_blocks));
  return rate_distortion_svg(series, text);
}

// The energy left over, whose digits matter where the share reads 1.0000.
std::string left_cell(double v) {
  // Zero prints as "0" rather than "0.00e+00". Any other finite value keeps two significant
  // decimals, so 0.000123 gives "1.23e-04".
  if (v == 0.0) return "0";
  if (!std::isfinite(v)) return std::string(kUndefinedMark);
  char b[48];
  std::snprintf(b, sizeof b, "%.2e", v);
  return b;
}

std::string compaction_table(const std::vector<study::Compaction>& family) {
  // Both sections share one aligned() call, so their columns line up across the blank row between
  // them.
  std::vector<std::vector<std::string>> rows;
  const auto heading = [&](const std::string& title) {
    rows.push_back({title});
    for (const auto& c : family) rows.back().push_back(std::string(name(c.kind)));
  };
  const auto figures = [&](const auto& cell_of) {
    // The zonal rows take index n − 1 for the top-left n × n square, with n running from 1 to
    // kBlock.
    for (int n = 1; n <= study::kBlock; ++n) {
      rows.push_back({"top-left " + std::to_string(n) + " × " + std::to_string(n)});
      for (const auto& c : family) rows.back().push_back(cell_of(c, true, n - 1));
    }
    // The largest-k rows read index k − 1, up to 63 for all 64 coefficients of an 8 × 8 block.
    for (const int k : {1, 2, 4, 8, 16, 32, 64}) {
      rows.push_back({std::to_string(k) + " largest"});
      for (const auto& c : family) rows.back().push_back(cell_of(c, false, k - 1));
    }
  };
  heading("share of the energy in");
  figures([](const study::Compaction& c, bool zonal, int i) {
    return fixed(zonal ? c.zonal[i] : c.largest[i], 4);
  });
  rows.emplace_back();
  heading("energy left outside");
  figures([](const study::Compaction& c, bool zonal, int i) {
    return left_cell(zonal ? c.zonal_left[i] : c.largest_left[i]);
  });
  // The block count and the undefined reason come from the first transform, because every member
  // of the family covers the same blocks.
  const int blocks = family.empty() ? 0 : family.front().blocks;
  std::string text =
      aligned(rows) + paragraph("Averaged over the whole 8 x 8 blocks whose energy is not zero (" +
                                std::to_string(blocks) +
                                "); the energy left outside is summed from the coefficients left "
                                "out, so it keeps its digits where the share rounds to 1.");
  // Only the first transform's defined() state is checked. A single reason line follows the
  // averaging note.
  if (!family.empty() && !family.front().defined())
    text += std::string(kUndefinedMark) + ": " + std::string(family.front().undefined()) + ".\n";
  return text;
}

nlohmann::json compaction_json(const study::Compaction& c) {
  nlohmann::json r;
  r["transform"] = key(c.kind);
  r["caption"] = caption(c.kind);
  r["name"] = name(c.kind);
  r["blocks"] = c.blocks;
  r["whole_blocks"] = c.whole_blocks;
  r["zonal"] = numbers(c.zonal);
  r["largest"] = numbers(c.largest);
  r["zonal_left"] = numbers(c.zonal_left);
  r["largest_left"] = numbers(c.largest_left);
  // Null when the figures are defined; otherwise the same reason the table gives.
  r["error"] = text_or_null(c.defined() ? std::string_view() : c.undefined());
  return r;
}

study::Image diff_picture(const DiffOptions& o, picture::ConstMatrixView input,
                          picture::ConstMatrixView rebuilt) {
  // The heat map uses -n's keep and the heat scale. The other two styles use the gain and differ
  // only in the DifferenceStyle passed.
  if (o.style == DiffStyle::Heat)
    return study::scaled_heat_map(input, rebuilt, o.choice.keep, o.scale);
  return study::difference_picture(input, rebuilt, o.gain,
                                   o.style == DiffStyle::Gray ? study::DifferenceStyle::Gray
                                                              : study::DifferenceStyle::Diverging);
}

void write_png(const std::string& path, const study::Image& image, std::ostream& out) {
  const auto png = png_of(image);
  // The PNG bytes are passed as a char view of the same buffer, because write_output takes text.
  write_output(path, {reinterpret_cast<const char*>(png.data()), png.size()}, out);
}

// One coding of a picture as the 編碼 view computes it (StudyModel::code): the rate of its symbols
// and the distortion of their decode over whole blocks; for a mask also Run's own figures of its
// unrounded rebuild over the whole picture. A mask other than a top-left N x N has no setting.
struct CodeResult {
  study::RdPoint point;
  study::Coded coded;
};
CodeResult code_picture(picture::ConstMatrixView input, transform::Kind kind,
                        const study::Coding& coding) {
  // The order matters: the forward coefficients are computed once and shared by code_blocks and by
  // the Run figures of a mask.
  const auto kernels = study::kernels_of(kind);
  const auto coefficients = study::forward_blocks(input, kernels);
  CodeResult r{{}, study::code_blocks(coefficients, kernels, coding)};
  // The distortion is measured between the input and the coded decode. point_of combines it with
  // the rate of the coded symbols.
  r.point = study::point_of(kind, coding, study::rate_of(r.coded),
                            study::distortion_of(input, r.coded.output.view(), false));
  // Only a mask gets the Run figures, added into the point's own distortion. That is where
  // code_table and window_json read them.
  if (coding.method == study::Method::Mask)
    study::add_run_figures(input, coefficients, kernels, coding.mask, r.point.distortion);
  return r;
}

// The table of one coding: rd's columns, then Run's own figures for a mask.
std::string code_table(const CodeResult& r, const study::Coding& coding,
                       const std::string& few_blocks) {
  // A single point reuses rd_table, so the columns, notes and mark reasons match the rd command's
  // output.
  std::string text = rd_table({r.point}, few_blocks);
  if (coding.method == study::Method::Mask) {
    const study::Distortion& d = r.point.distortion;
    text += "mask " + study::mask_text(coding.mask) + "\n" + std::string(kRunFigures) + ": ";
    // Figures use analysis::real_text. Without window figures, the undefined mark is shown with
    // the reason in parentheses.
    text += d.window ? "SUM ERROR=" + analysis::real_text(d.window->sum_error) +
                           "  PSNR=" + analysis::real_text(d.window->psnr) +
                           "  SNR=" + analysis::real_text(d.window->snr)
                     : std::string(kUndefinedMark) + " (" + d.window_error + ")";
    if (d.log10_notice) text += " (" + std::string(study::text::kLog10Notice) + ")";
    text += '\n';
  }
  return text;
}

std::string code_json(const CodeOptions& o, const Session& session, const CodeResult& r,
                      const study::Coding& coding, const std::string& few_blocks) {
  nlohmann::json doc = head_json(o.input, session, o.full_size);
  doc["notice"] = text_or_null(few_blocks);
  // The point's keys are merged at the top level after the head and notice, so the document is
  // flat rather than nested.
  doc.update(point_json(r.point));
  // The mask's text, or null for a threshold or quantise coding.
  doc["mask"] = coding.method == study::Method::Mask ? nlohmann::json(study::mask_text(coding.mask))
                                                     : nlohmann::json(nullptr);
  return dump(doc);
}

study::Image gray_picture(picture::ConstMatrixView m) {
  study::Image image;
  image.width = m.width;
  image.height = m.height;
  // Sized before rows are written, because row(y) is indexed in place. Each cell becomes one byte
  // through picture::gray_byte.
  image.pixels.resize(static_cast<std::size_t>(m.width) * m.height);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) image.row(y)[x] = picture::gray_byte(m(x, y));
  return image;
}

study::RdOptions rd_options(const RdCommandOptions& o) {
  study::RdOptions options;
  // An empty list on the command line keeps RdOptions' own default kinds or methods.
  if (!o.kinds.empty()) options.kinds = o.kinds;
  if (!o.methods.empty()) options.methods = o.methods;
  options.jpeg_for_dct = o.jpeg;
  return options;
}

std::string line_of(const nlohmann::json& row) {
  // Dumped with no indentation, so each object stays on one line as JSON lines needs. Invalid
  // UTF-8 is replaced here as in dump().
  return row.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

// A picture that failed: its text as the one-picture command prints it, and the decoder's reason.
nlohmann::json failure_row(const std::string& input, const std::exception& e) {
  // Has the same three keys for any failure, so a line reader can test "error" without knowing the
  // cause.
  return {{"input", input}, {"error", failure_text(e)}, {"detail", failure_detail(e)}};
}

// rows(picture) of every picture inputs name, one JSON object per line, to output as each
// picture is done ("-": standard output, flushed after each); a picture that fails is a row of its
// own and the rest go on. 1 when any failed.
template <class Rows>
int json_lines(const std::vector<std::string>& inputs, const std::string& output, std::ostream& out,
               std::ostream& err, const Rows& rows) {
  // Set by any picture that fails, even though guarded itself succeeds. It turns a run that
  // otherwise finished into exit code 1.
  bool failed = false;
  std::ostringstream kept;  // for a file, written whole at the end
  // Standard output gets each picture's lines as they are done. A file collects them in kept and
  // is written once, after the last picture.
  std::ostream& lines = output == kStandardOutput ? out : kept;
  const int code = guarded(out, err, [&] {
    const auto pictures = pictures_of(inputs);
    // Runs once over every picture found, before the first one is loaded.
    refuse_over_pictures(pictures, {output});
    for (const auto& picture : pictures) {
      std::string text;
      try {
        // Rows are gathered into text before anything is written. A picture that throws partway
        // leaves no partial rows, only its failure row.
        for (const auto& row : rows(picture)) text += line_of(row);
      } catch (const std::exception& e) {
        text = line_of(failure_row(picture, e));
        failed = true;
      }
      // Flushed after each picture, so a reader of standard output sees each row as soon as it is
      // done.
      lines << text << std::flush;
    }
    if (output != kStandardOutput) write_output(output, kept.str(), out);
  });
  // guarded's own non-zero code wins. For example, pictures that all load give 0, and one failed
  // picture with the rest fine gives 1.
  return code != 0 ? code : failed ? 1 : 0;
}

// With a format other than JsonLines a command takes one picture file: the message and exit code
// 2 otherwise, as for a usage error.
bool one_picture(const std::vector<std::string>& inputs, std::ostream& err) {
  // Accepts no inputs, or a single input that is not a folder. Two files, or one folder, fall
  // through to the usage message.
  if (inputs.size() <= 1 && (inputs.empty() || !std::filesystem::is_directory(inputs.front())))
    return true;
  err << text::kProgramPrefix << kSeveralNeedLines << '\n';
  return false;
}

std::vector<nlohmann::json> rd_rows(const RdCommandOptions& o, const std::string& input) {
  // Each picture gets its own session, freed when this returns.
  const auto session = load(input, o.full_size);
  nlohmann::json head = head_json(input, *session, o.full_size);
  // The notice belongs to the picture, so it is computed here and not shared between rows.
  head["notice"] = text_or_null(study::few_blocks_notice(whole_blocks(session->extent())));
  std::vector<nlohmann::json> rows;
  for (const auto& p : study::rate_distortion(session->input_view(), rd_options(o))) {
    // Each row starts from a copy of the head, so every line stands alone with the input, its size
    // and any crop.
    rows.push_back(head);
    rows.back().update(point_json(p));
  }
  return rows;
}

std::vector<nlohmann::json> compaction_rows(const CompactionOptions& o, const std::string& input) {
  const auto session = load(input, o.full_size);
  const nlohmann::json head = head_json(input, *session, o.full_size);
  std::vector<nlohmann::json> rows;
  // Every transform is always compared; this command has no option to choose kinds.
  const std::vector<transform::Kind> kinds(transform::kAllKinds.begin(),
                                           transform::kAllKinds.end());
  for (const auto& c : study::compaction_family(session->input_view(), kinds)) {
    rows.push_back(head);
    rows.back().update(compaction_json(c));
  }
  return rows;
}

// The options of the one picture, from the command line's inputs.
template <class Options>
Options for_one(Options o) {
  // With no inputs, the input already in the options is left unchanged.
  if (!o.inputs.empty()) o.input = o.inputs.front();
  return o;
}

}  // namespace

std::vector<std::string> pictures_of(const std::vector<std::string>& inputs) {
  namespace fs = std::filesystem;
  std::vector<std::string> pictures;
  for (const auto& input : inputs) {
    std::error_code error;
    // With the error_code overload, a path that cannot be inspected counts as not a folder. It is
    // passed on as a picture and fails later with its own message.
    if (!fs::is_directory(input, error)) {
      pictures.push_back(input);
      continue;
    }
    std::vector<std::string> found;
    // Only the folder's own entries are read, not its subfolders. If the folder cannot be opened,
    // the iterator ends at once and adds nothing.
    for (const auto& entry : fs::directory_iterator(input, error)) {
      if (graphics::is_picture_name(entry.path().string()) && !entry.is_directory(error))
        found.push_back(entry.path().string());
    }
    // Sorted by path string, so the order of rows does not depend on the order the system returns
    // entries. Duplicate inputs are kept.
    std::sort(found.begin(), found.end());
    pictures.insert(pictures.end(), found.begin(), found.end());
  }
  return pictures;
}

study::Coding CodingChoice::or_zonal() const {
  // An explicit coding always wins. Otherwise it is the top-left keep × keep mask, as Run uses.
  if (coding) return *coding;
  study::Coding zonal;
  zonal.method = study::Method::Mask;
  zonal.mask = transform::zonal_mask(keep);
  return zonal;
}

std::optional<HeatScale> heat_scale_of(std::string text) {
  // Matching ignores case, so "Shared" and "SHARED" both choose the shared scale.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& named : kNamedHeatScales)
    if (text == named.name) return HeatScale{named.kind, 0.0};
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must parse as a positive finite number. "2.5" gives a fixed 2.5, while "0",
  // "-3", "2x", "nan" and an out-of-range "1e999" all give nullopt. Written as !(value > 0.0), the
  // test also rejects NaN.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      !(value > 0.0))
    return std::nullopt;
  return HeatScale{HeatScale::Kind::Fixed, value};
}

int rd_command(const RdCommandOptions& options, std::ostream& out, std::ostream& err) {
  if (options.format == SweepFormat::JsonLines) {
    // Refused before any input is read, with the usage exit code 2.
    if (!options.plot.empty()) {
      err << text::kProgramPrefix << kPlotNeedsOne << '\n';
      return 2;
    }
    return json_lines(options.inputs, options.output, out, err,
                      [&](const std::string& input) { return rd_rows(options, input); });
  }
  if (!one_picture(options.inputs, err)) return 2;
  const auto o = for_one(options);
  return guarded(out, err, [&] {
    refuse_over_pictures({o.input}, {o.output, o.plot});
    const auto session = load(o.input, o.full_size);
    // Computed before the notices are shown, so the same text reaches standard error, the table
    // and the JSON.
    const std::string few_blocks = study::few_blocks_notice(whole_blocks(session->extent()));
    notify(out, err, crop_of(*session));
    notify(out, err, few_blocks);
    const auto points = study::rate_distortion(session->input_view(), rd_options(o));
    std::ostringstream data;
    switch (o.format) {
      case SweepFormat::Table:
        data << rd_table(points, few_blocks);
        break;
      case SweepFormat::Csv:
        warn_extension(o.output, "csv", err);
        study::write_rd_csv(data, points);
        break;
      case SweepFormat::Json:
      // Never reached with JSON lines, which returned above. It shares the JSON branch so the
      // switch covers every format.
      case SweepFormat::JsonLines:  // several pictures, above
        warn_extension(o.output, "json", err);
        data << rd_json(o, *session, points, few_blocks);
        break;
    }
    // The data is written before the plot. A plot that fails to write still leaves the table or
    // file in place.
    write_output(o.output, data.str(), out);
    if (!o.plot.empty()) {
      warn_extension(o.plot, "svg", err);
      write_output(o.plot, rd_svg(o, *session, points, few_blocks), out);
    }
  });
}

int basis_command(const BasisOptions& o, std::ostream& out, std::ostream& err) {
  return guarded(out, err, [&] {
    // No picture is read, so only the output path is passed.
    refuse_over_pictures({}, {o.output});
    warn_extension(o.output, "png", err);
    const auto kernels = study::kernels_of(o.kind);
    const study::AtlasStyle style{o.cell, 2, 40};
    // Without --part the real part is drawn. The DFT then also gets its imaginary atlas beside it.
    study::Image image = study::basis_atlas(kernels, o.part.value_or(study::Part::Real), style);
    if (!o.part && o.kind == transform::Kind::Dft) {
      // The real part on the left, the imaginary part on the right, a gap's width apart.
      const study::Image imaginary = study::basis_atlas(kernels, study::Part::Imaginary, style);
      study::Image both;
      both.width = 2 * image.width;
      both.height = image.height;
      both.pixels.reserve(static_cast<std::size_t>(both.width) * both.height);
      for (int y = 0; y < image.height; ++y) {
        // Each output row is the real row followed by the imaginary row of the same y. Both
        // atlases come from the same kernels and style, so they share width and height.
        both.pixels.insert(both.pixels.end(), image.row(y), image.row(y) + image.width);
        both.pixels.insert(both.pixels.end(), imaginary.row(y), imaginary.row(y) + image.width);
      }
      image = std::move(both);
    }
    write_png(o.output, image, out);
  });
}

int diff_command(const DiffOptions& o, std::ostream& out, std::ostream& err) {
  return guarded(out, err, [&] {
    const bool heat = o.style == DiffStyle::Heat;
    // All three option checks run before any file is read, so a misuse costs no decode.
    if (heat && o.gain_given) throw std::invalid_argument(std::string(kGainNotForHeat));
    if (!heat && o.scale_given) throw std::invalid_argument(std::string(kScaleOnlyForHeat));
    if (heat && o.choice.coding && o.scale.kind == HeatScale::Kind::Shared)
      throw std::invalid_argument(std::string(kSharedIsZonal));
    refuse_over_pictures({o.input}, {o.output});
    warn_extension(o.output, "png", err);
    const auto session = load(o.input, o.full_size);
    notify(out, err, crop_of(*session));
    const auto in = session->input_view();
    // Without a coding named, what Run leaves: the window's own output; with one, its decode.
    const auto rebuilt = o.choice.coding
                             ? code_picture(in, o.kind, *o.choice.coding).coded.output
                             : study::run_rebuild(in, o.kind, transform::zonal_mask(o.choice.keep));
    write_png(o.output, diff_picture(o, in, rebuilt.view()), out);
  });
}

int code_command(const CodeOptions& o, std::ostream& out, std::ostream& err) {
  return guarded(out, err, [&] {
    refuse_over_pictures({o.input}, {o.output, o.rebuilt});
    const study::Coding coding = o.choice.or_zonal();
    const auto session = load(o.input, o.full_size);
    const std::string few_blocks = study::few_blocks_notice(whole_blocks(session->extent()));
    // A coding out of range is refused before any notice.
    const CodeResult r = code_picture(session->input_view(), o.kind, coding);
    notify(out, err, crop_of(*session));
    notify(out, err, few_blocks);
    std::ostringstream data;
    switch (o.format) {
      case SweepFormat::Table:
        data << code_table(r, coding, few_blocks);
        break;
      case SweepFormat::Csv:
        warn_extension(o.output, "csv", err);
        // A mask gets its own CSV layout that includes the mask. Other codings use the
        // rate-distortion CSV with one point.
        if (coding.method == study::Method::Mask)
          study::write_mask_csv(data, r.point, coding.mask);
        else
          study::write_rd_csv(data, {r.point});
        break;
      case SweepFormat::Json:
      // The code command does not offer JSON lines. It shares the JSON branch so the switch covers
      // every format.
      case SweepFormat::JsonLines:  // not offered
        warn_extension(o.output, "json", err);
        data << code_json(o, *session, r, coding, few_blocks);
        break;
    }
    if (!o.rebuilt.empty()) {
      warn_extension(o.rebuilt, "png", err);
      // The rebuilt picture is written before the data output, from the same decode the figures
      // describe.
      write_png(o.rebuilt, gray_picture(r.coded.output.view()), out);
    }
    write_output(o.output, data.str(), out);
  });
}

int compaction_command(const CompactionOptions& options, std::ostream& out, std::ostream& err) {
  if (options.format == SweepFormat::JsonLines)
    return json_lines(options.inputs, options.output, out, err,
                      [&](const std::string& input) { return compaction_rows(options, input); });
  if (!one_picture(options.inputs, err)) return 2;
  const auto o = for_one(options);
  return guarded(out, err, [&] {
    refuse_over_pictures({o.input}, {o.output});
    const auto session = load(o.input, o.full_size);
    notify(out, err, crop_of(*session));
    const std::vector<transform::Kind> kinds(transform::kAllKinds.begin(),
                                             transform::kAllKinds.end());
    const auto family = study::compaction_family(session->input_view(), kinds);
    std::ostringstream data;
    // Any format other than CSV and JSON, which includes Table, falls to the aligned table.
    if (o.format == SweepFormat::Csv) {
      warn_extension(o.output, "csv", err);
      study::write_compaction_csv(data, family);
    } else if (o.format == SweepFormat::Json) {
      warn_extension(o.output, "json", err);
      nlohmann::json list = nlohmann::json::array();
      for (const auto& c : family) list.push_back(compaction_json(c));
      nlohmann::json doc = head_json(o.input, *session, o.full_size);
      doc["transforms"] = std::move(list);
      // Unlike rd's JSON, this document has no notice key: only the head and the list of
      // transforms.
      data << dump(doc);
    } else {
      data << compaction_table(family);
    }
    write_output(o.output, data.str(), out);
  });
}

}  // namespace blocklab::cli
