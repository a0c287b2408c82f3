/*
 * Computes error figures between one input matrix and one or more output matrices over the input's
 * extent. Three sums are added column after column: the input levels, the output power and the
 * squared differences. figures_of turns those sums into sum error, PSNR and SNR. Every division
 * goes through checked_div, which throws ArithmeticError before a zero divisor or an overflow; a
 * logarithm of zero sends a notice and yields minus infinity. The batch functions take the outputs
 * in groups of up to four, and each output keeps its own sums in the single-output order, so their
 * results match bit for bit.
 */
#include "analysis/error_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "analysis/real_text.h"

namespace blocklab::analysis {
namespace {

// Never returns, so a caller's path past a fault needs no value.
[[noreturn]] void fault(std::string_view message) { throw ArithmeticError(std::string(message)); }

// Division that reports what the arithmetic unit would trap on, before it happens.
double checked_div(double a, double b) {
  // A zero numerator or a NaN numerator over zero counts as an invalid operation; any other
  // numerator is a division by zero. For example, 0/0 gives kInvalidOperation and 5/0 gives
  // kDivisionByZero.
  if (b == 0.0) fault(a == 0.0 || std::isnan(a) ? text::kInvalidOperation : text::kDivisionByZero);
  const double q = a / b;
  // Overflow is reported only when both operands are finite and the quotient is not, as with
  // 1e300/1e-10; an infinite operand passes through unreported.
  if (std::isinf(q) && std::isfinite(a) && std::isfinite(b)) fault(text::kOverflow);
  return q;
}

// Zero takes the notice path, while negative values go straight to std::log10 and give NaN with no
// notice.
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
  // x runs outermost and y innermost in every summing loop of this file; because floating-point
  // addition is not associative, this shared order is what lets the batch and single results agree
  // bit for bit.
  for (int x = 0; x < input.width; ++x)
    for (int y = 0; y < input.height; ++y) {
      const double in = input(x, y);
      for (int i = 0; i < kCount; ++i) {
        const double d = in - outputs[i](x, y);
        sq[i] = sq[i] + d * d;
      }
    }
  // Each output's sum is stored only after the whole pass.
  for (int i = 0; i < kCount; ++i) sums[i] = sq[i];
}

// error_figures's sums of outputs[0..kCount) against input, side by side; the input's total is
// the same sum for every output.
template <int kCount>
void window_sums(picture::ConstMatrixView input, const picture::ConstMatrixView* outputs,
                 ErrorSums* sums) {
  // The input total does not depend on the output, so it is summed once and copied into each
  // output's entry.
  double total = 0.0, power[kCount] = {}, sq[kCount] = {};
  for (int x = 0; x < input.width; ++x)
    for (int y = 0; y < input.height; ++y) {
      const double in = input(x, y);
      total = total + in;
      for (int i = 0; i < kCount; ++i) {
        const double out = outputs[i](x, y);
        power[i] = power[i] + out * out;
        const double d = in - out;
        sq[i] = sq[i] + d * d;
      }
    }
  for (int i = 0; i < kCount; ++i) sums[i] = {total, power[i], sq[i]};
}

// f(first, count) for the outputs in groups of up to four, count a compile-time constant.
template <class F>
void in_fours(std::size_t n, const F& f) {
  // For n = 6, this calls f(0, 4) and then f(4, 2); for n = 0 it calls nothing. The default case
  // covers a remainder of 1, because i < n keeps the remainder at least 1.
  for (std::size_t i = 0; i < n; i += 4) {
    switch (std::min<std::size_t>(n - i, 4)) {
      case 4:
        f(i, std::integral_constant<int, 4>());
        break;
      case 3:
        f(i, std::integral_constant<int, 3>());
        break;
      case 2:
        f(i, std::integral_constant<int, 2>());
        break;
      default:
        f(i, std::integral_constant<int, 1>());
        break;
    }
  }
}

}  // namespace

std::vector<double> mean_squared_errors(picture::ConstMatrixView input,
                                        std::span<const picture::ConstMatrixView> outputs) {
  std::vector<double> mse(outputs.size());
  in_fours(outputs.size(), [&](std::size_t i, auto count) {
    // count() reads the integral_constant as a constant expression, which selects the template's
    // group size.
    squared_errors<count()>(input, &outputs[i], mse.data() + i);
  });
  // The width is multiplied by the height in long long so the product cannot overflow int. An
  // empty extent gives 0/0, which is NaN, and this division is not checked.
  const double cells = static_cast<double>(static_cast<long long>(input.width) * input.height);
  for (double& v : mse) v = v / cells;
  return mse;
}

std::vector<ErrorSums> error_sums(picture::ConstMatrixView input,
                                  std::span<const picture::ConstMatrixView> outputs) {
  std::vector<ErrorSums> sums(outputs.size());
  in_fours(outputs.size(), [&](std::size_t i, auto count) {
    window_sums<count()>(input, &outputs[i], sums.data() + i);
  });
  return sums;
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
  // The output is read over the input's extent, and the sums are finished by the same figures_of
  // that error_sums' callers use.
  return figures_of({total, power, sq}, input.extent(), notice);
}

Figures figures_of(const ErrorSums& sums, picture::Extent extent, const NoticeSink& notice) {
  const double sq = sums.squared;
  const double cells = static_cast<double>(static_cast<long long>(extent.width) * extent.height);
  // An empty extent makes both sq and cells zero, so this throws kInvalidOperation.
  const double mse = checked_div(sq, cells);
  double power = checked_div(sums.power, cells);
  power = power * 0.0000152587890625;  // 2^-16
  Figures f;
  // SNR is computed before PSNR, so its failure is the one raised. Identical pictures with nonzero
  // power make mse zero and throw kDivisionByZero. A zero power gives log10(0): a notice, and an
  // SNR of minus infinity.
  f.snr = 10.0 * checked_log10(checked_div(power, mse), notice);
  // For mse = 4: 65535/4 = 16383.75, log10 of that is about 4.2144, so PSNR is about 42.14.
  f.psnr = 10.0 * checked_log10(checked_div(kPsnrPeak, mse), notice);
  // An input whose levels sum to zero throws here, after SNR and PSNR have both been computed.
  f.sum_error = checked_div(sq, sums.total);
  return f;
}

// Labels and formatted values alternate, making six strings in all.
std::vector<std::string> figure_lines(const Figures& f) {
  return {"SUM ERROR=", real_text(f.sum_error), "PSNR=", real_text(f.psnr),
          "SNR=",       real_text(f.snr)};
}

}  // namespace blocklab::analysis
