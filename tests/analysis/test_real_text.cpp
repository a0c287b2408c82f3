// The log's number format: 15 significant digits, fixed or scientific by magnitude.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/real_text.h"

namespace blocklab::analysis {
namespace {

// One table row: the double to format and the exact text real_text must give for it.
struct TextCase {
  const char* name;
  double value;
  const char* text;
};

// Both infinities are expected as the texts INF and -INF, not as numbers.
const double kInf = std::numeric_limits<double>::infinity();

// The rows cover both signs of zero (negative zero gives "0"), E notation below 0.0001 and from
// 1E15 up, and rounding to 15 significant digits that can carry into the next power of ten:
// 999999999999999.9 becomes 1E15.
const TextCase kCases[] = {
    {"zero", 0.0, "0"},
    {"negative zero", -0.0, "0"},
    {"one", 1.0, "1"},
    {"negative fraction", -0.5, "-0.5"},
    {"large exponent", 1.5e20, "1.5E20"},
    {"below 0.0001", 1e-5, "1E-5"},
    {"exactly 0.0001", 0.0001, "0.0001"},
    {"15 digits before the point", 123456789012345.0, "123456789012345"},
    {"16 digits before the point", 1234567890123456.0, "1.23456789012346E15"},
    {"1E15", 1e15, "1E15"},
    {"rounds up to 1E15", 999999999999999.9, "1E15"},
    {"rounding to 15 digits", 28.164658275758237, "28.1646582757582"},
    {"negative PSNR-like", -27.336882012958985, "-27.336882012959"},
    {"trailing zeros dropped", 2.5, "2.5"},
    {"tiny negative", -7.31e-10, "-7.31E-10"},
    {"rounds to 0.0001", 0.000099999999999999999, "0.0001"},
    {"small fixed", 0.00012345, "0.00012345"},
    {"whole number", 255.0, "255"},
    {"Proof diagonal", 1.0000000009399999, "1.00000000094"},
    {"max double", std::numeric_limits<double>::max(), "1.79769313486232E308"},
    {"min normal", 2.2250738585072014e-308, "2.2250738585072E-308"},
    {"infinity", kInf, "INF"},
    {"minus infinity", -kInf, "-INF"},
};

// SCOPED_TRACE adds each row's name to any failing check, and EXPECT_EQ lets the loop go on to the
// remaining rows.
TEST(RealText, Table) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(real_text(c.value), c.text);
  }
}

}  // namespace
}  // namespace blocklab::analysis
