// The study's commands: each loads the picture as Open and Gray/Load do (the window's top-left
// 400 x 300 unless full-size), calls the study core and writes its table, CSV, JSON, SVG or PNG.
#include "cli/study_commands.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/guarded.h"
#include "cli/outputs.h"
#include "cli/session.h"
#include "cli/svg_plot.h"
#include "transform/kinds.h"

namespace blocklab::cli {
namespace {

// The input matrix of a picture, loaded by the window's own steps.
std::unique_ptr<Session> load(const std::string& input, bool full_size) {
  auto session = std::make_unique<Session>(
      full_size, [](const std::string&) {}, nullptr);
  session->open(input);
  session->gray_load();
  session->release_input_picture();
  return session;
}

std::string fixed(double v, int decimals) {
  if (!std::isfinite(v)) return v > 0 ? "inf" : v < 0 ? "-inf" : "";
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// Columns of text, the first left-aligned, the others right-aligned.
std::string aligned(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  const auto width_of = [](const std::string& s) {
    std::size_t n = 0;
    for (const unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], width_of(row[i]));
  }
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string pad(widths[i] - width_of(row[i]), ' ');
      if (i > 0) text += "  ";
      text += i == 0 ? row[i] + pad : pad + row[i];
    }
    text += '\n';
  }
  return text;
}

nlohmann::json number(double v) {
  if (std::isfinite(v)) return v;
  return nullptr;
}

std::string_view caption(transform::Kind kind) { return transform::kind_info(kind).caption; }
std::string_view key(transform::Kind kind) { return transform::kind_info(kind).key; }

std::string setting_name(const study::RdPoint& p) {
  switch (p.method) {
    case study::Method::Mask:
      return "N=" + fixed(p.setting, 0);
    case study::Method::Threshold:
      return "K=" + fixed(p.setting, 0);
    case study::Method::Quantise:
      return p.quantiser == study::Quantiser::JpegTable ? "Q=" + fixed(p.setting, 0)
                                                        : "step " + study::number_text(p.setting);
  }
  return "";
}

std::string rd_table(const std::vector<study::RdPoint>& points) {
  std::vector<std::vector<std::string>> rows{
      {"transform", "method", "setting", "bits/pixel", "non-zero/block", "MSE", "PSNR (dB)"}};
  for (const auto& p : points)
    rows.push_back({std::string(caption(p.kind)), std::string(study::method_key(p.method)),
                    setting_name(p), fixed(p.rate.bits_per_pixel, 4),
                    fixed(p.rate.nonzero_per_block, 2), fixed(p.distortion.mse, 4),
                    fixed(p.distortion.psnr, 2)});
  return aligned(rows) +
         "Rate: zeroth-order entropy of each coefficient position's symbols across the blocks.\n"
         "MSE and PSNR (peak 255) over the whole 8 x 8 blocks only: cells outside them are not "
         "coded.\n";
}

nlohmann::json window_json(const study::Distortion& d) {
  nlohmann::json w;
  w["sum_error"] = d.window ? number(d.window->sum_error) : nullptr;
  w["psnr"] = d.window ? number(d.window->psnr) : nullptr;
  w["snr"] = d.window ? number(d.window->snr) : nullptr;
  w["error"] = d.window_error.empty() ? nlohmann::json(nullptr) : nlohmann::json(d.window_error);
  return w;
}

nlohmann::json head_json(const std::string& input, const Session& session, bool full_size) {
  nlohmann::json doc;
  doc["input"] = input;
  doc["width"] = session.extent().width;
  doc["height"] = session.extent().height;
  doc["full_size"] = full_size;
  return doc;
}

std::string dump(const nlohmann::json& doc) {
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

std::string rd_json(const RdCommandOptions& o, const Session& session,
                    const std::vector<study::RdPoint>& points) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& p : points) {
    nlohmann::json r;
    r["transform"] = key(p.kind);
    r["caption"] = caption(p.kind);
    r["method"] = study::method_key(p.method);
    r["quantiser"] =
        p.method == study::Method::Quantise
            ? nlohmann::json(p.quantiser == study::Quantiser::JpegTable ? "jpeg" : "uniform")
            : nlohmann::json(nullptr);
    r["setting"] = p.setting;
    r["bits_per_pixel"] = p.rate.bits_per_pixel;
    r["nonzero_per_block"] = p.rate.nonzero_per_block;
    r["mse"] = number(p.distortion.mse);
    r["psnr"] = number(p.distortion.psnr);
    r["window"] = window_json(p.distortion);
    list.push_back(std::move(r));
  }
  nlohmann::json doc = head_json(o.input, session, o.full_size);
  doc["points"] = std::move(list);
  return dump(doc);
}

std::string rd_svg(const RdCommandOptions& o, const Session& session,
                   const std::vector<study::RdPoint>& points) {
  std::vector<PlotSeries> series;
  for (const auto& info : transform::kKindTable) {
    PlotSeries s{std::string(info.name), std::string(info.key), {}, {}, info.colour, {}};
    for (const auto& p : points)
      if (p.kind == info.kind) {
        s.x.push_back(p.rate.bits_per_pixel);
        s.y.push_back(std::isnan(p.distortion.psnr) ? std::nullopt
                                                    : std::optional<double>(p.distortion.psnr));
        s.point_names.push_back(setting_name(p));
      }
    if (!s.y.empty()) series.push_back(std::move(s));
  }
  const auto extent = session.extent();
  const std::string method(study::method_key(o.methods.front()));
  const PlotText text{
      o.title.empty() ? "PSNR against bits per pixel (" + method + ")" : o.title,
      o.input.substr(o.input.find_last_of('/') + 1) + ", " + std::to_string(extent.width) + " × " +
          std::to_string(extent.height) +
          " · 8 × 8 blocks · rate: zeroth-order entropy "
          "per coefficient position · PSNR with peak 255 over whole blocks",
      "bits per pixel",
      "PSNR (dB)",
      {"Cells outside whole 8 × 8 blocks are not coded and count in neither figure."},
      "bits/pixel"};
  return rate_distortion_svg(series, text);
}

}  // namespace

int rd_command(const RdCommandOptions& o, std::ostream& out, std::ostream& err) {
  return guarded(out, err, [&] {
    if (!o.plot.empty() && o.methods.size() != 1)
      throw std::invalid_argument("--plot needs one --method");
    const auto session = load(o.input, o.full_size);
    study::RdOptions options;
    if (!o.kinds.empty()) options.kinds = o.kinds;
    if (!o.methods.empty()) options.methods = o.methods;
    options.jpeg_for_dct = o.jpeg;
    const auto points = study::rate_distortion(session->input_view(), options);
    std::ostringstream data;
    switch (o.format) {
      case SweepFormat::Table:
        data << rd_table(points);
        break;
      case SweepFormat::Csv:
        warn_extension(o.output, "csv", err);
        study::write_rd_csv(data, points);
        break;
      case SweepFormat::Json:
        warn_extension(o.output, "json", err);
        data << rd_json(o, *session, points);
        break;
    }
    write_output(o.output, data.str(), out);
    if (!o.plot.empty()) {
      warn_extension(o.plot, "svg", err);
      write_output(o.plot, rd_svg(o, *session, points), out);
    }
  });
}

int basis_command(const BasisOptions& o, std::ostream& out, std::ostream& err) {
  return guarded(out, err, [&] {
    warn_extension(o.output, "png", err);
    const auto kernels = study::kernels_of(o.kind);
    const study::AtlasStyle style{o.cell, 2, 40};
    study::Image image = study::basis_atlas(kernels, o.part.value_or(study::Part::Real), style);
    if (!o.part && o.kind == transform::Kind::Dft) {
      // The real part on the left, the imaginary part on the right, a gap's width apart.
      const study::Image imaginary = study::basis_atlas(kernels, study::Part::Imaginary, style);
      study::Image both;
      both.width = 2 * image.width;
      both.height = image.height;
      both.pixels.reserve(static_cast<std::size_t>(both.width) * both.height);
      for (int y = 0; y < image.height; ++y) {
        both.pixels.insert(both.pixels.end(), image.row(y), image.row(y) + image.width);
        both.pixels.insert(both.pixels.end(), imaginary.row(y), imaginary.row(y) + image.width);
      }
      image = std::move(both);
    }
    const auto png = png_of(image);
    write_output(o.output, {reinterpret_cast<const char*>(png.data()), png.size()}, out);
  });
}

int diff_command(const DiffOptions& o, std::ostream& out, std::ostream& err) {
  return guarded(out, err, [&] {
    warn_extension(o.output, "png", err);
    const auto session = load(o.input, o.full_size);
    const auto kernels = study::kernels_of(o.kind);
    study::Coding coding;
    coding.mask = transform::zonal_mask(o.keep);
    const auto coded =
        study::code_blocks(study::forward_blocks(session->input_view(), kernels), kernels, coding);
    const auto in = session->input_view();
    const auto rebuilt = coded.output.view();
    const study::Image image =
        o.style == DiffStyle::Heat
            ? study::error_heat_map(in, rebuilt)
            : study::difference_picture(in, rebuilt, o.gain,
                                        o.style == DiffStyle::Gray
                                            ? study::DifferenceStyle::Gray
                                            : study::DifferenceStyle::Diverging);
    const auto png = png_of(image);
    write_output(o.output, {reinterpret_cast<const char*>(png.data()), png.size()}, out);
  });
}

int compaction_command(const CompactionOptions& o, std::ostream& out, std::ostream& err) {
  return guarded(out, err, [&] {
    const auto session = load(o.input, o.full_size);
    const std::vector<transform::Kind> kinds(transform::kAllKinds.begin(),
                                             transform::kAllKinds.end());
    const auto family = study::compaction_family(session->input_view(), kinds);
    std::ostringstream data;
    if (o.format == SweepFormat::Csv) {
      warn_extension(o.output, "csv", err);
      study::write_compaction_csv(data, family);
    } else if (o.format == SweepFormat::Json) {
      warn_extension(o.output, "json", err);
      nlohmann::json list = nlohmann::json::array();
      for (const auto& c : family) {
        nlohmann::json r;
        r["transform"] = key(c.kind);
        r["caption"] = caption(c.kind);
        r["blocks"] = c.blocks;
        r["zonal"] = c.zonal;
        r["largest"] = c.largest;
        list.push_back(std::move(r));
      }
      nlohmann::json doc = head_json(o.input, *session, o.full_size);
      doc["transforms"] = std::move(list);
      data << dump(doc);
    } else {
      std::vector<std::vector<std::string>> rows{{"share of the energy in"}};
      for (const auto& c : family) rows[0].push_back(std::string(caption(c.kind)));
      for (int n = 1; n <= study::kBlock; ++n) {
        rows.push_back({"top-left " + std::to_string(n) + " × " + std::to_string(n)});
        for (const auto& c : family) rows.back().push_back(fixed(c.zonal[n - 1], 4));
      }
      for (const int k : {1, 2, 4, 8, 16, 32, 64}) {
        rows.push_back({std::to_string(k) + " largest"});
        for (const auto& c : family) rows.back().push_back(fixed(c.largest[k - 1], 4));
      }
      data << aligned(rows) << "Averaged over the whole 8 x 8 blocks whose energy is not zero ("
           << (family.empty() ? 0 : family.front().blocks) << ").\n";
    }
    write_output(o.output, data.str(), out);
  });
}

}  // namespace blocklab::cli
