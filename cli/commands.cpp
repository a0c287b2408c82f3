// Every failure the user can meet travels as the layer's exception with the window's text; this
// is the one place that catches them. Standard output is flushed before anything goes to standard
// error, so a terminal shows both in the order they happened.
#include "cli/commands.h"

#include <new>
#include <sstream>

#include "analysis/error_figures.h"
#include "cli/matrix_text.h"
#include "cli/progress.h"
#include "cli/session.h"
#include "cli/svg_plot.h"
#include "cli/sweep.h"
#include "cli/texts.h"
#include "graphics/errors.h"
#include "graphics/file_io.h"
#include "transform/kernels.h"

namespace blocklab::cli {
namespace {

// The text a failure shows: the layer's own for a picture or figures the program cannot handle,
// a fixed one when memory runs out, and the program's name before a fault of the system.
std::string failure_text(const std::exception& e) {
  if (dynamic_cast<const graphics::GraphicsError*>(&e) ||
      dynamic_cast<const analysis::ArithmeticError*>(&e))
    return e.what();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return text::kOutOfMemory;
  return std::string(text::kProgramPrefix) + e.what();
}

// Runs body; a failure prints its text and gives exit code 1.
template <typename Body>
int guarded(std::ostream& out, std::ostream& err, Body&& body) {
  try {
    body();
    out.flush();
    return 0;
  } catch (const std::exception& e) {
    out.flush();
    err << failure_text(e) << '\n';
  }
  return 1;
}

analysis::NoticeSink notices_to(std::ostream& out, std::ostream& err) {
  return [&out, &err](std::string_view text) {
    out.flush();
    err << text << '\n';
    err.flush();
  };
}

std::string file_name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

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

int run_command(const RunOptions& o, std::ostream& out, std::ostream& err) {
  Progress progress(std::string("run ") +
                    std::string(transform::kind_info(o.settings.kind).caption));
  // Progress shares the terminal with the log: its line is erased before anything else is written.
  const auto log = [&](const std::string& line) {
    progress.clear();
    out << line << '\n';
  };
  const auto notice = [&, sink = notices_to(out, err)](std::string_view text) {
    progress.clear();
    sink(text);
  };
  return guarded(out, err, [&] {
    Session session(o.full_size, log, notice);
    session.open(o.input);
    progress.update(0.2);
    session.gray_load();
    // Saves come after Run, as in the window (the gray picture may overwrite the file Run
    // reloads); a picture nothing will read again is freed at once to keep large runs small.
    if (o.gray.empty()) session.release_input_picture();
    progress.update(0.35);

    session.run(o.settings, o.proof, &progress, 0.4, 0.8);
    progress.update(0.85);
    if (!o.gray.empty()) session.input_picture().save(o.gray);
    session.release_input_picture();
    if (!o.output.empty()) session.output_picture().save(o.output);
    session.release_output_picture();
    if (!o.matrix.empty()) save_matrix_text(o.matrix, session.output_view());
    progress.update(0.95);
    out.flush();
    if (o.analyse) session.analyse();
    progress.clear();
  });
}

int info_command(const std::string& file, std::ostream& out, std::ostream& err, bool verbose) {
  std::string detail;  // why the picture did not load, for --verbose
  const int code = guarded(out, err, [&] {
    graphics::Picture picture;
    try {
      picture.load(file);
    } catch (const graphics::GraphicsError& e) {
      detail = e.detail();
      throw;
    }
    out << info_line(picture) << '\n';
  });
  if (verbose && !detail.empty()) err << text::kDetailPrefix << detail << '\n';
  return code;
}

int copy_command(const std::string& from, const std::string& to, std::ostream& err) {
  std::ostringstream none;
  return guarded(none, err, [&] {
    graphics::Picture picture;
    picture.load(from);
    picture.save(to);
  });
}

int sweep_command(const SweepOptions& o, std::ostream& out, std::ostream& err) {
  return guarded(out, err, [&] {
    Session session(o.full_size, [](const std::string&) {}, {});
    session.open(o.input);
    const picture::Extent whole{session.input_picture().width(), session.input_picture().height()};
    session.gray_load();
    session.release_input_picture();

    Progress progress("sweep");
    const auto rows = run_sweep(session, &progress, [&](const SweepRow& row) {
      progress.clear();
      out.flush();
      err << transform::kind_info(row.kind).caption << " N=" << row.keep << ": "
          << analysis::text::kLog10Singular << '\n';
    });

    progress.clear();
    const auto extent = session.extent();
    switch (o.format) {
      case SweepFormat::Table:
        write_table(out, rows);
        break;
      case SweepFormat::Csv:
        write_csv(out, rows);
        break;
      case SweepFormat::Json:
        write_json(out, {o.input, extent.width, extent.height, o.full_size}, rows);
        break;
    }
    out.flush();

    if (!o.plot.empty()) {
      std::vector<PlotSeries> series;
      for (const auto& info : transform::kKindTable) {
        const auto kind = info.kind;
        PlotSeries s{std::string(info.caption), std::string(info.key), {}, info.colour};
        for (const auto& row : rows)
          if (row.kind == kind)
            s.y.push_back(row.figures ? std::optional<double>(row.figures->psnr) : std::nullopt);
        series.push_back(std::move(s));
      }
      std::string subtitle = file_name_of(o.input) + ", " + std::to_string(extent.width) + " × " +
                             std::to_string(extent.height);
      if (!(extent == whole))
        subtitle += " (top-left part of " + std::to_string(whole.width) + " × " +
                    std::to_string(whole.height) + ")";
      subtitle += " · 8 × 8 blocks, transform and inverse · PSNR with the program's peak 65535";
      const PlotText text{"PSNR against coefficients kept", subtitle,
                          "N (top-left N × N coefficients kept in each 8 × 8 block)", "PSNR (dB)"};
      graphics::write_file_replacing(o.plot, rate_distortion_svg(series, text));
    }
  });
}

}  // namespace blocklab::cli
