// The log's text for a real number: rounded to 15 significant digits, trailing zeros dropped;
// fixed notation when at most 15 digits stand before the point and the magnitude is at least
// 0.0001, else scientific ("1.5E20", "1E-5": no plus sign, no leading zeros in the exponent).
// Zero is "0", infinities "INF" and "-INF".
#pragma once

#include <string>

namespace blocklab::analysis {

std::string real_text(double v);

}  // namespace blocklab::analysis
