// The 8x8 kernels of the five transforms, indexed [s][t]: row s is basis vector s, column t the
// position of a sample. The angle constants are the ten-digit decimals 6.283185308 and
// 3.141592654, not 2*pi and pi: the Proof listing shows the difference.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "transform/complex.h"
#include "transform/kinds.h"

namespace blocklab::transform {

using RealMatrix8 = std::array<std::array<double, 8>, 8>;
using ComplexMatrix8 = std::array<std::array<Complex, 8>, 8>;

inline constexpr double kTwoPiTenDigits = 6.283185308;  // the ten-digit value, not 2*pi
inline constexpr double kPiTenDigits = 3.141592654;     // the ten-digit value, not pi

// Walsh functions in sequency order (row k changes sign k times) and the Sylvester Hadamard matrix.
extern const RealMatrix8 Walsh_Table;
extern const RealMatrix8 Hadamard_Table;

// Builds the kernel of kind: every entry of kernel, and for Dft also every entry of forward and
// inverse (kernel is then all 0.0). Other kinds leave forward and inverse as they were.
void build_kernels(Kind kind, RealMatrix8& kernel, ComplexMatrix8& forward,
                   ComplexMatrix8& inverse);

// "Proof" followed by the 64 entries of kernel x kernel^T, row by row, in the log's number format.
std::vector<std::string> proof_lines(const RealMatrix8& kernel);

// The line Run logs when it completes, from the kinds' table.
std::string completion_line(Kind kind);

}  // namespace blocklab::transform
