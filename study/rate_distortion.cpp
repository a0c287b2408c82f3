// The rate-distortion family and the compaction curves over the five transforms, and their CSV.
// Each point's rate and MSE describe one code: the symbols counted and their decoding. The zonal
// points also carry the window's own figures of Run's unrounded rebuild, which no code reaches.
// Each kind's forward transform (and, for the threshold, its magnitude ranks; for the mask and the
// threshold, its coefficients' symbols) is computed once; every setting codes from those, a few
// settings at a time, whose distortions are then measured in one pass. The rates of the mask and
// threshold settings come from histograms kept up to date from one setting to the next.
#include "study/rate_distortion.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <stdexcept>
#include <utility>

namespace blocklab::study {
namespace {

std::string_view kind_name(Kind kind) { return transform::kind_info(kind).key; }

std::string_view quantiser_key(Quantiser q) {
  return q == Quantiser::JpegTable ? "jpeg" : "uniform";
}

template <class T>
void check_count(const std::vector<T>& settings) {
  if (settings.size() > static_cast<std::size_t>(kMaxRdPoints))
    refuse(text::kTooManySettings, std::to_string(settings.size()) + " settings");
}

// How many settings are rebuilt before their whole-block MSEs are worked out together, in one pass
// whose sums run side by side.
constexpr std::size_t kGroup = 4;

// The codings of one method for one kind, with the setting each stands for.
std::vector<std::pair<Coding, double>> codings(Kind kind, Method method, const RdOptions& o) {
  std::vector<std::pair<Coding, double>> list;
  Coding c;
  c.method = method;
  switch (method) {
    case Method::Mask:
      check_count(o.zonal);
      for (const int n : o.zonal) {
        if (n < 1 || n > kBlock) refuse(text::kKeepRange, "N = " + std::to_string(n));
        c.mask = transform::zonal_mask(n);
        list.emplace_back(c, n);
      }
      break;
    case Method::Threshold:
      check_count(o.largest);
      for (const int k : o.largest) {
        c.largest = k;
        list.emplace_back(c, k);
      }
      break;
    case Method::Quantise:
      if (o.jpeg_for_dct && kind == Kind::Dct) {
        check_count(o.qualities);
        c.quantiser = Quantiser::JpegTable;
        for (const int q : o.qualities) {
          c.quality = q;
          list.emplace_back(c, q);
        }
      } else {
        check_count(o.steps);
        for (const double step : o.steps) {
          c.step = step;
          list.emplace_back(c, step);
        }
      }
      break;
  }
  return list;
}

// The rate of a coding: a mask or threshold coding's from kept_rate, brought to what it keeps.
Rate rate(const Coding& coding, const Coded& coded, const std::vector<std::uint8_t>& ranks,
          std::optional<detail::KeptRate>& kept_rate) {
  if (coding.method == Method::Quantise || !kept_rate || !kept_rate->usable())
    return rate_of(coded);
  if (coding.method == Method::Mask)
    kept_rate->keep_mask(coding.mask);
  else
    kept_rate->keep_largest(ranks, coding.largest);
  return kept_rate->rate(coded.nonzero);
}

}  // namespace

std::string csv_field(std::string_view s) {
  if (s.find_first_of(",\"\n") == std::string_view::npos) return std::string(s);
  std::string quoted = "\"";
  for (const char c : s) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string number_cell(double v, std::string_view reason, std::string& error) {
  if (std::isfinite(v)) return number_text(v);
  if (!reason.empty() && error.find(reason) == std::string::npos) {
    if (!error.empty()) error += "; ";
    error += reason;
  }
  return {};
}

std::string_view method_key(Method method) {
  switch (method) {
    case Method::Mask:
      return "zonal";
    case Method::Threshold:
      return "threshold";
    case Method::Quantise:
      return "quant";
  }
  return "";
}

RdPoint point_of(Kind kind, const Coding& coding, const Rate& rate, Distortion distortion) {
  RdPoint p;
  p.kind = kind;
  p.method = coding.method;
  p.quantiser = coding.quantiser;
  switch (coding.method) {
    case Method::Mask:
      p.setting = zonal_keep(coding.mask) ? zonal_keep(coding.mask) : NAN;
      break;
    case Method::Threshold:
      p.setting = coding.largest;
      break;
    case Method::Quantise:
      p.setting = coding.quantiser == Quantiser::JpegTable ? coding.quality : coding.step;
      break;
  }
  p.rate = rate;
  p.distortion = std::move(distortion);
  return p;
}

void add_run_figures(picture::ConstMatrixView input, const BlockCoefficients& coefficients,
                     const Kernels& kernels, const KeepMask& mask, Distortion& to) {
  const picture::DynamicMatrix run = run_rebuild(coefficients, kernels, mask);
  Distortion d = distortion_of(input, run.view());
  to.window = std::move(d.window);
  to.window_error = std::move(d.window_error);
  to.log10_notice = d.log10_notice;
}

std::vector<RdPoint> rate_distortion(picture::ConstMatrixView input, const RdOptions& options) {
  std::vector<RdPoint> points;
  // Storage reused from kind to kind.
  BlockCoefficients coefficients;
  std::vector<std::uint8_t> ranks;
  std::vector<std::int32_t> symbols;
  Coded coded;
  std::array<picture::DynamicMatrix, kGroup> outputs;
  // Run's own rebuilds of the zonal settings, for the window's figures.
  BlockCoefficients run_kept;
  std::array<picture::DynamicMatrix, kGroup> run_outputs;
  std::optional<detail::KeptRate> kept_rate;  // of the mask and threshold codings of a kind
  for (const Kind kind : options.kinds) {
    const Kernels kernels = kernels_of(kind);
    detail::forward_blocks_into(input, kernels, coefficients);
    ranks.clear();
    symbols.clear();
    kept_rate.reset();
    for (const Method method : options.methods) {
      if (method == Method::Threshold && ranks.empty()) ranks = magnitude_ranks(coefficients);
      if (method != Method::Quantise && symbols.empty()) {
        symbols = coefficient_symbols(coefficients);
        kept_rate.emplace(coefficients, symbols);
      }
      const auto list = codings(kind, method, options);
      const bool window = method == Method::Mask || options.window_figures_everywhere;
      for (std::size_t first = 0; first < list.size(); first += kGroup) {
        const std::size_t count = std::min(kGroup, list.size() - first);
        std::array<picture::ConstMatrixView, kGroup> views, run_views;
        for (std::size_t i = 0; i < count; ++i) {
          const auto& [coding, setting] = list[first + i];
          if (window && method == Method::Mask) {
            run_rebuild_into(coefficients, kernels, coding.mask, run_kept, run_outputs[i]);
            run_views[i] = run_outputs[i].view();
          }
          // Each setting of the group is rebuilt into its own output.
          std::swap(coded.output, outputs[i]);
          code_blocks_into(coefficients, kernels, coding, ranks, symbols, coded);
          std::swap(coded.output, outputs[i]);
          views[i] = outputs[i].view();
          RdPoint p;
          p.kind = kind;
          p.method = method;
          p.quantiser = coding.quantiser;
          p.setting = setting;
          p.rate = rate(coding, coded, ranks, kept_rate);
          points.push_back(std::move(p));
        }
        const std::span group(views.data(), count);
        const auto mse = whole_block_mses(input, group);
        const auto sums = !window ? std::vector<analysis::ErrorSums>()
                          : method == Method::Mask
                              ? analysis::error_sums(input, std::span(run_views.data(), count))
                              : analysis::error_sums(input, group);
        for (std::size_t i = 0; i < count; ++i)
          points[points.size() - count + i].distortion =
              distortion_from(input.extent(), mse[i], window ? &sums[i] : nullptr);
      }
    }
  }
  return points;
}

std::vector<Compaction> compaction_family(picture::ConstMatrixView input,
                                          const std::vector<Kind>& kinds) {
  std::vector<Compaction> family;
  BlockCoefficients coefficients;
  for (const Kind kind : kinds) {
    detail::forward_blocks_into(input, kernels_of(kind), coefficients);
    family.push_back(compaction_of(coefficients));
  }
  return family;
}

std::string number_text(double v) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

namespace {

constexpr std::string_view kRdHead = "transform,method,quantiser,setting,";
constexpr std::string_view kRdTail =
    "bits_per_pixel,nonzero_per_block,mse,psnr,window_sum_error,window_psnr,window_snr,error\n";

// The figures of a point, from bits_per_pixel on.
void write_rd_figures(std::ostream& out, const RdPoint& p) {
  std::string error;
  const Distortion& d = p.distortion;
  const std::string_view no_blocks = d.cells == 0 ? text::kNoWholeBlock : std::string_view();
  out << number_cell(p.rate.bits_per_pixel, text::kNoWholeBlock, error) << ','
      << number_cell(p.rate.nonzero_per_block, text::kNoWholeBlock, error) << ',';
  out << number_cell(d.mse, no_blocks, error) << ','
      << number_cell(d.psnr, d.cells == 0 ? no_blocks : text::kExact, error) << ',';
  if (d.window) {
    out << number_cell(d.window->sum_error, text::kLog10Notice, error) << ','
        << number_cell(d.window->psnr, text::kLog10Notice, error) << ','
        << number_cell(d.window->snr, text::kLog10Notice, error) << ',';
  } else {
    number_cell(NAN,
                d.window_error.empty() ? text::kNotRunsSetting : std::string_view(d.window_error),
                error);
    out << ",,,";
  }
  out << csv_field(error) << '\n';
}

}  // namespace

void write_rd_csv(std::ostream& out, const std::vector<RdPoint>& points) {
  out << kRdHead << kRdTail;
  for (const RdPoint& p : points) {
    out << kind_name(p.kind) << ',' << method_key(p.method) << ','
        << (p.method == Method::Quantise ? quantiser_key(p.quantiser) : std::string_view()) << ','
        << number_text(p.setting) << ',';
    write_rd_figures(out, p);
  }
}

void write_mask_csv(std::ostream& out, const RdPoint& point, const KeepMask& mask) {
  const int zonal = zonal_keep(mask);
  out << kRdHead << kMaskMethod << ',' << kRdTail << kind_name(point.kind) << ','
      << (zonal ? method_key(Method::Mask) : kMaskMethod) << ",,"
      << (zonal ? std::to_string(zonal) : std::string()) << ',' << mask_text(mask) << ',';
  write_rd_figures(out, point);
}

void write_compaction_csv(std::ostream& out, const std::vector<Compaction>& family) {
  out << "transform,measure,n,share,left,error\n";
  const auto row = [&](const Compaction& c, std::string_view measure, int n, double share,
                       double left) {
    std::string error;
    out << kind_name(c.kind) << ',' << measure << ',' << n << ','
        << number_cell(share, c.undefined(), error) << ','
        << number_cell(left, c.undefined(), error) << ',' << csv_field(error) << '\n';
  };
  for (const Compaction& c : family) {
    for (int n = 1; n <= kBlock; ++n) row(c, "zonal", n, c.zonal[n - 1], c.zonal_left[n - 1]);
    for (int k = 1; k <= kCoefficients; ++k)
      row(c, "largest", k, c.largest[k - 1], c.largest_left[k - 1]);
  }
}

}  // namespace blocklab::study
