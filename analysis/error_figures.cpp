#include "analysis/error_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/real_text.h"

namespace blocklab::analysis {
namespace {

[[noreturn]] void fault(std::string_view message) { throw ArithmeticError(std::string(message)); }

// Division that reports what the arithmetic unit would trap on, before it happens.
double checked_div(double a, double b) {
  if (b == 0.0) fault(a == 0.0 || std::isnan(a) ? text::kInvalidOperation : text::kDivisionByZero);
  const double q = a / b;
  if (std::isinf(q) && std::isfinite(a) && std::isfinite(b)) fault(text::kOverflow);
  return q;
}

double checked_log10(double v, const NoticeSink& notice) {
  if (v == 0.0) {
    if (notice) notice(text::kLog10Singular);
    return -std::numeric_limits<double>::infinity();
  }
  return std::log10(v);
}

// The sums of squared differences of outputs[0..kCount) against input, side by side.
template <int kCount>
void squared_errors(picture::ConstMatrixView input, const picture::ConstMatrixView* outputs,
                    double* sums) {
  double sq[kCount] = {};
  for (int x = 0; x < input.width; ++x)
    for (int y = 0; y < input.height; ++y) {
      const double in = input(x, y);
      for (int i = 0; i < kCount; ++i) {
        const double d = in - outputs[i](x, y);
        sq[i] = sq[i] + d * d;
      }
    }
  for (int i = 0; i < kCount; ++i) sums[i] = sq[i];
}

}  // namespace

std::vector<double> mean_squared_errors(picture::ConstMatrixView input,
                                        std::span<const picture::ConstMatrixView> outputs) {
  std::vector<double> mse(outputs.size());
  const double cells = static_cast<double>(static_cast<long long>(input.width) * input.height);
  for (std::size_t i = 0; i < outputs.size(); i += 4) {
    double* sums = mse.data() + i;
    switch (std::min<std::size_t>(outputs.size() - i, 4)) {
      case 4:
        squared_errors<4>(input, &outputs[i], sums);
        break;
      case 3:
        squared_errors<3>(input, &outputs[i], sums);
        break;
      case 2:
        squared_errors<2>(input, &outputs[i], sums);
        break;
      default:
        squared_errors<1>(input, &outputs[i], sums);
        break;
    }
  }
  for (double& v : mse) v = v / cells;
  return mse;
}

double mean_squared_error(picture::ConstMatrixView input, picture::ConstMatrixView output) {
  double sq = 0.0;
  for (int x = 0; x < input.width; ++x)
    for (int y = 0; y < input.height; ++y) {
      const double d = input(x, y) - output(x, y);
      sq = sq + d * d;
    }
  return sq / static_cast<double>(static_cast<long long>(input.width) * input.height);
}

Figures error_figures(picture::ConstMatrixView input, picture::ConstMatrixView output,
                      const NoticeSink& notice) {
  const int w = input.width;
  const int h = input.height;
  double total = 0.0, power = 0.0, sq = 0.0;
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      const double in = input(x, y);
      const double out = output(x, y);
      total = total + in;
      power = power + out * out;
      const double d = in - out;
      sq = sq + d * d;
    }
  }
  const double cells = static_cast<double>(static_cast<long long>(w) * h);
  const double mse = checked_div(sq, cells);
  power = checked_div(power, cells);
  power = power * 0.0000152587890625;  // 2^-16
  Figures f;
  f.snr = 10.0 * checked_log10(checked_div(power, mse), notice);
  f.psnr = 10.0 * checked_log10(checked_div(65535.0, mse), notice);
  f.sum_error = checked_div(sq, total);
  return f;
}

std::vector<std::string> figure_lines(const Figures& f) {
  return {"SUM ERROR=", real_text(f.sum_error), "PSNR=", real_text(f.psnr),
          "SNR=",       real_text(f.snr)};
}

}  // namespace blocklab::analysis
