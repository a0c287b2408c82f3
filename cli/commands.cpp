// Every failure the user can meet travels as the layer's exception with the window's text; this
// is the one place that catches them. Standard output is flushed before anything goes to standard
// error, so a terminal shows both in the order they happened.
#include "cli/commands.h"

#include <cmath>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>

#include "analysis/error_figures.h"
#include "cli/guarded.h"
#include "cli/matrix_text.h"
#include "cli/outputs.h"
#include "cli/progress.h"
#include "cli/session.h"
#include "cli/svg_plot.h"
#include "cli/sweep.h"
#include "cli/texts.h"
#include "graphics/errors.h"
#include "graphics/file_io.h"
#include "study/figures.h"
#include "study/notices.h"
#include "transform/kernels.h"

namespace blocklab::cli {
namespace {

// Keeps what follows the last '/', or the whole path when there is none: "dir/a.bmp" gives
// "a.bmp", "a.bmp" stays as it is, and "dir/" gives an empty name.
std::string file_name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Tests the picture's kinds in a fixed order (bitmap, metafile, icon) and falls back to "empty". A
// 640x480 bitmap of 8 bits per pixel with a 256-entry palette gives "bitmap 640x480 8bpp
// 256-colour palette".
std::string info_line(const graphics::Picture& picture) {
  std::ostringstream line;
  const auto size = std::to_string(picture.width()) + "x" + std::to_string(picture.height());
  if (const auto* b = picture.as_bitmap()) {
    line << "bitmap " << size << ' ' << b->bits_per_pixel() << "bpp";
    if (b->format().paletted()) line << ' ' << b->palette().size() << "-colour palette";
    if (b->format().bitfields) line << " bitfields";
  } else if (const auto* m = picture.as_metafile()) {
    line << "metafile " << size
         << (m->format() == graphics::Metafile::Format::Wmf ? " wmf" : " emf");
  } else if (picture.as_icon()) {
    line << "icon " << size;
  } else {
    line << "empty";
  }
  return line.str();
}

// The run goes through open, gray load, Run, the picture saves and the matrix text, in that order.
// In table mode the log and the analysis are written as they come. In JSON mode they are gathered
// into one document printed at the end. The result is guarded's status, or 1 when the JSON
// analysis failed.
int run_command(const RunOptions& o, std::ostream& out, std::ostream& err) {
  Progress progress(std::string("run ") +
                    std::string(transform::kind_info(o.settings.kind).caption));
  const bool json = o.format == SweepFormat::Json;
  std::vector<std::string> lines;  // the log, kept for the JSON document
  // Set by the notice callback so the JSON document can report that the notice appeared, even
  // though its text already went to the sink.
  bool log10_notice = false;
  // Progress shares the terminal with the log: its line is erased before anything else is written.
  const auto log = [&](const std::string& line) {
    progress.clear();
    if (json)
      lines.push_back(line);
    else
      out << line << '\n';
  };
  // The sink is made once from the two streams and captured by value, so every notice shares it.
  const auto notice = [&, sink = notices_to(out, err)](std::string_view text) {
    progress.clear();
    log10_notice = true;
    sink(text);
  };
  // Filled only by a failed JSON analysis. It is read after guarded returns, so the document that
  // names the failure is printed before the command fails.
  std::string failure;
  const int code = guarded(out, err, [&] {
    refuse_over_pictures({o.input}, {o.matrix});
    Session session(o.full_size, log, notice);
    session.open(o.input);
    progress.update(0.2);
    session.gray_load();
    // Saves come after Run, as in the window (the gray picture may overwrite the file Run
    // reloads); a picture nothing will read again is freed at once to keep large runs small.
    if (o.gray.empty()) session.release_input_picture();
    progress.update(0.35);

    // Run reports into the span 0.4 to 0.8 of the bar, which lies between the fixed updates around
    // it.
    session.run(o.settings, o.proof, &progress, 0.4, 0.8);
    progress.update(0.85);
    if (!o.gray.empty()) save_picture(session.input_picture(), o.gray, err);
    session.release_input_picture();
    if (!o.output.empty()) save_picture(session.output_picture(), o.output, err);
    session.release_output_picture();
    // Streamed, never held whole: a full-size matrix runs to hundreds of megabytes of text.
    if (o.matrix == kStandardOutput) {
      write_matrix_text(out, session.output_view());
    } else if (!o.matrix.empty()) {
      save_matrix_text(o.matrix, session.output_view());
    }
    progress.update(0.95);
    out.flush();
    // In table mode the analysis writes its figures through the session's own log. Returning here
    // ends the guarded body, so guarded's status becomes the result.
    if (!json) {
      if (o.analyse) session.analyse();
      progress.clear();
      return;
    }
    // One document: the sweep's keys for the run's one setting, and the log's lines.
    nlohmann::json doc;
    const auto extent = session.extent();
    doc["input"] = o.input;
    doc["width"] = extent.width;
    doc["height"] = extent.height;
    doc["full_size"] = o.full_size;
    doc["mode"] = o.settings.mode == transform::Mode::Transform   ? "transform"
                  : o.settings.mode == transform::Mode::Roundtrip ? "roundtrip"
                                                                  : "none";
    doc["psnr_peak"] = text::kPsnrPeak;
    doc["transform"] = transform::kind_info(o.settings.kind).key;
    doc["caption"] = transform::kind_info(o.settings.kind).caption;
    doc["n"] = o.settings.keep;
    doc["plus"] = o.settings.plus;
    // JSON has no infinity or NaN, so such figures become null. A PSNR of +inf is written as null.
    const auto number = [](double v) -> nlohmann::json {
      if (std::isfinite(v)) return v;
      return nullptr;
    };
    // Every key is set to null first, so the document has the same keys whether or not --analyse
    // was given or the analysis failed.
    for (const char* key : {"sum_error", "psnr", "snr", "psnr_peak_255", "psnr_whole_blocks"})
      doc[key] = nullptr;
    doc["error"] = nullptr;
    // Only the figures sit inside the try. The two 255-peak PSNRs are computed even after an
    // ArithmeticError.
    if (o.analyse) {
      try {
        const auto f = session.figures();
        for (const auto& line : analysis::figure_lines(f)) lines.push_back(line);
        doc["sum_error"] = number(f.sum_error);
        doc["psnr"] = number(f.psnr);
        doc["snr"] = number(f.snr);
      } catch (const analysis::ArithmeticError& e) {
        failure = e.what();
        doc["error"] = failure;
      }
      const auto in = session.input_view(), rebuilt = session.output_view();
      doc["psnr_peak_255"] = number(study::psnr_255(analysis::mean_squared_error(in, rebuilt)));
      doc["psnr_whole_blocks"] = number(study::psnr_255(study::whole_block_mse(in, rebuilt)));
    }
    // The notice text appears only if the session raised at least one notice during this run.
    doc["notice"] = log10_notice ? nlohmann::json(std::string(analysis::text::kLog10Singular))
                                 : nlohmann::json(nullptr);
    doc["log"] = lines;
    progress.clear();
    // The document is indented by two spaces. Invalid UTF-8 in a file name or log line is replaced
    // instead of making dump throw.
    out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  });
  // A failed analysis stops the command as in table mode, after the document that says why.
  if (code == 0 && !failure.empty()) {
    err << failure << '\n';
    return 1;
  }
  return code;
}

// Forwards with the table format, leaving verbose to the other overload's default.
int info_command(const std::string& file, std::ostream& out, std::ostream& err) {
  return info_command(file, SweepFormat::Table, out, err);
}

namespace {

// info's JSON document: the picture's size and kind, and the line the table mode prints.
nlohmann::json info_document(const std::string& file, const graphics::Picture& picture) {
  nlohmann::json doc;
  doc["input"] = file;
  doc["width"] = picture.width();
  doc["height"] = picture.height();
  // Uses the same kind order as info_line, but icon and empty share one branch. "palette" is null
  // for a picture without a palette.
  if (const auto* b = picture.as_bitmap()) {
    doc["kind"] = "bitmap";
    doc["bits_per_pixel"] = b->bits_per_pixel();
    doc["palette"] =
        b->format().paletted() ? nlohmann::json(b->palette().size()) : nlohmann::json(nullptr);
    doc["bitfields"] = b->format().bitfields;
  } else if (const auto* m = picture.as_metafile()) {
    doc["kind"] = "metafile";
    doc["format"] = m->format() == graphics::Metafile::Format::Wmf ? "wmf" : "emf";
  } else {
    doc["kind"] = picture.as_icon() ? "icon" : "empty";
  }
  doc["line"] = info_line(picture);
  return doc;
}

}  // namespace

// Loads the file inside guarded, so a load failure becomes guarded's status and text. verbose is
// passed on to guarded.
int info_command(const std::string& file, SweepFormat format, std::ostream& out, std::ostream& err,
                 bool verbose) {
  const auto body = [&] {
    graphics::Picture picture;
    picture.load(file);
    if (format == SweepFormat::Json)
      out << info_document(file, picture)
                 .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
          << '\n';
    else
      out << info_line(picture) << '\n';
  };
  return guarded(out, err, body, verbose);
}

// Standard output gets nothing: guarded is handed a string stream that is dropped. Any warning
// from save_picture still reaches err.
int copy_command(const std::string& from, const std::string& to, std::ostream& err) {
  std::ostringstream none;
  return guarded(none, err, [&] {
    graphics::Picture picture;
    picture.load(from);
    save_picture(picture, to, err);
  });
}

int sweep_command(const SweepOptions& o, std::ostream& out, std::ostream& err) {
  return guarded(out, err, [&] {
    refuse_over_pictures({o.input}, {o.plot});
    // The sweep's log lines are dropped and no notice callback is given. Singular logarithms are
    // reported by the row callback instead.
    Session session(o.full_size, [](const std::string&) {}, {});
    session.open(o.input);
    // The full picture size is taken before the gray load and the release. session.extent() may be
    // smaller afterwards, and crop_notice compares the two sizes.
    const picture::Extent whole{session.input_picture().width(), session.input_picture().height()};
    session.gray_load();
    session.release_input_picture();

    Progress progress("sweep");
    // Called for a row whose logarithm was singular. It clears the bar and flushes out so the
    // warning on err lands after the lines before it.
    const auto rows = run_sweep(session, &progress, [&](const SweepRow& row) {
      progress.clear();
      out.flush();
      err << transform::kind_info(row.kind).name << " N=" << row.keep << ": "
          << analysis::text::kLog10Singular << '\n';
    });

    progress.clear();
    const auto extent = session.extent();
    const std::string note = outside_blocks_note(extent.width, extent.height);
    switch (o.format) {
      case SweepFormat::Table:
        write_table(out, rows, note);
        break;
      case SweepFormat::Csv:
        write_csv(out, rows);
        break;
      case SweepFormat::Json:
      case SweepFormat::JsonLines:  // not offered by sweep
        write_json(out, {o.input, extent.width, extent.height, o.full_size}, rows);
        break;
    }
    out.flush();

    // Makes one series per entry of kKindTable, with its PSNRs in row order. A row without figures
    // adds an empty value, so its point is missing from the curve.
    if (!o.plot.empty()) {
      std::vector<PlotSeries> series;
      for (const auto& info : transform::kKindTable) {
        PlotSeries s{std::string(info.name), std::string(info.key), {}, {}, info.curve, {}};
        for (const auto& row : rows)
          if (row.kind == info.kind)
            s.y.push_back(row.figures ? std::optional<double>(row.figures->psnr) : std::nullopt);
        series.push_back(std::move(s));
      }
      const std::string crop = study::crop_notice(extent, whole);
      // With no crop this reads like "a.bmp, 512 × 512 · 8 × 8 blocks, transform and inverse ·
      // PSNR with the program's peak …". A crop notice takes the place of the size.
      const std::string subtitle =
          file_name_of(o.input) + ", " +
          (crop.empty() ? std::to_string(extent.width) + " × " + std::to_string(extent.height)
                        : crop) +
          " · 8 × 8 blocks, transform and inverse · PSNR with the program's peak " +
          std::to_string(text::kPsnrPeak);
      // An empty --title falls back to the fixed title. Notes start empty and get the
      // outside-blocks note below.
      PlotText text{o.title.empty() ? "PSNR against coefficients kept" : o.title,
                    subtitle,
                    "N (top-left N × N coefficients kept in each 8 × 8 block)",
                    "PSNR (dB)",
                    {},
                    ""};
      if (!note.empty()) text.notes.push_back(note);
      // Warns when the plot's file does not end in svg, but writes it anyway.
      warn_extension(o.plot, "svg", err);
      write_output(o.plot, rate_distortion_svg(series, text), out);
    }
  });
}

}  // namespace blocklab::cli
