/*
 * Prints the magnitude with %.14e and takes the digits and exponent from fixed places in the
 * buffer. It trims trailing zeros, then builds fixed notation for exponents from -4 to 14 and
 * digit-E-exponent otherwise.
 */
#include "analysis/real_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace blocklab::analysis {

std::string real_text(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0.0) return "0";

  // "%.14e" rounds to 15 significant digits: d.dddddddddddddde±XX.
  char buf[40];
  // Using fabs keeps buf[0] a digit. buf[1] holds the point, buf+2 holds the 14 further digits,
  // and buf+17 holds the signed exponent, which atoi reads.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 14);
  const int exponent = std::atoi(buf + 17);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = v < 0 ? "-" : "";
  // 123.5 has digits "1235" and exponent 2, giving "123.5". 0.00125 has digits "125" and exponent
  // -3, giving "0.00125".
  if (exponent >= -4 && exponent < 15) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      const auto whole = static_cast<std::size_t>(exponent) + 1;
      // 1500 has digits "15" and exponent 3, so two zeros pad it to four whole digits.
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
      } else {
        out += digits.substr(0, whole);
        out += '.';
        out += digits.substr(whole);
      }
    }
    return out;
  }
  // For example, 1.5e20 becomes "1.5E20". std::to_string adds no plus sign and no padding.
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += 'E';
  out += std::to_string(exponent);
  return out;
}

}  // namespace blocklab::analysis
