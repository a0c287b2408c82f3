// The error figures between the input and output matrices over the input's extent: SUM ERROR
// (squared error over the sum of the input levels), PSNR with the peak term 65535, and SNR with
// the output power scaled by 2^-16. All arithmetic is done before any line is produced.
#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "picture/matrix.h"
#include "support/user_error.h"

namespace blocklab::analysis {

// The peak term of the window's PSNR, 65535 rather than the 255² of 8-bit levels: its figures
// are kept as the program has always given them.
inline constexpr double kPsnrPeak = 65535.0;
// The conventional peak of 8-bit levels, for figures beside the window's own.
inline constexpr double kPeak255Squared = 255.0 * 255.0;

// An arithmetic fault of the analysis; what() is the text the user sees.
class ArithmeticError : public support::UserError {
 public:
  using support::UserError::UserError;
};

namespace text {
inline constexpr std::string_view kDivisionByZero = "Floating point division by zero";
inline constexpr std::string_view kInvalidOperation = "Invalid floating point operation";
inline constexpr std::string_view kOverflow = "Floating point overflow";
inline constexpr std::string_view kLog10Singular = "log10: SING error";
}  // namespace text

struct Figures {
  double sum_error = 0.0;
  double psnr = 0.0;
  double snr = 0.0;
};

// Called with "log10: SING error" when a logarithm of zero is taken; the analysis then goes on
// with minus infinity.
using NoticeSink = std::function<void(std::string_view)>;

// Throws ArithmeticError where a divisor is zero or a quotient overflows.
Figures error_figures(picture::ConstMatrixView input, picture::ConstMatrixView output,
                      const NoticeSink& notice);

// The sums error_figures works from, each added column after column over the input's extent: the
// input's levels, the output's power (squared levels) and the squared differences.
struct ErrorSums {
  double total = 0.0;
  double power = 0.0;
  double squared = 0.0;
};

// error_figures's sums of each output against the one input, in one pass whose sums run side by
// side, each added in error_figures's order; figures_of(sums[i], input.extent(), notice) is then
// error_figures(input, outputs[i], notice) bit for bit, the same failure included.
std::vector<ErrorSums> error_sums(picture::ConstMatrixView input,
                                  std::span<const picture::ConstMatrixView> outputs);
Figures figures_of(const ErrorSums& sums, picture::Extent extent, const NoticeSink& notice);

// The mean of the squared differences over the input's extent, summed column after column as
// error_figures sums them; NaN for an empty extent. No check, no notice: for figures beside the
// window's own (PSNR with peak 255).
double mean_squared_error(picture::ConstMatrixView input, picture::ConstMatrixView output);

// mean_squared_error of each output against the one input (all of its extent), in one pass over
// the cells: each output has its own sum, added in the same order, so each result equals
// mean_squared_error's bit for bit; up to four sums run side by side instead of one waiting on its
// last addition before the next.
std::vector<double> mean_squared_errors(picture::ConstMatrixView input,
                                        std::span<const picture::ConstMatrixView> outputs);

// "SUM ERROR=", its value, "PSNR=", its value, "SNR=", its value.
std::vector<std::string> figure_lines(const Figures& figures);

inline std::vector<std::string> error_lines(picture::ConstMatrixView input,
                                            picture::ConstMatrixView output,
                                            const NoticeSink& notice) {
  return figure_lines(error_figures(input, output, notice));
}

}  // namespace blocklab::analysis
