// The pipeline's inverse steps on one 8 x 8 block without the clamp, and with the imaginary part
// of the DFT's result, for the basis pictures: every element is a sum that starts at +0.0 and adds
// its terms for k = 0..7 in turn, as the plain pipeline's loops do.
//
// The inverse leaves out the terms of coefficient rows and columns that are all zero. A term with
// a zero coefficient is a zero (the kernels are finite), and adding a zero to a sum that started
// at +0.0 leaves it as it is: such a sum is never -0.0, and x + (+-0.0) is x for any other x. A
// column k of the coefficients that is all zero makes column k of the work matrix all zero too,
// so the last step leaves out its terms k as well.
#pragma once

#include <array>

#include "study/coding.h"

namespace blocklab::study::detail {

using Block = std::array<double, kCoefficients>;  // [s][t] at 8 s + t

// The inverse steps (inverse rows, inverse columns) without the clamp; c_im is ignored for the
// real kinds and im (the imaginary part of the result) is only written for the DFT when given.
void inverse_real(const transform::RealMatrix8& T, const Block& c, Block& v);
void inverse_complex(const transform::ComplexMatrix8& I, const Block& c_re, const Block& c_im,
                     Block& v_re, Block* v_im);

// A block's 64 values sorted larger first by a bitonic network: the same comparisons for every
// block, without branches, in loops of fixed length the compiler runs on vectors. For values
// that are not NaN it gives what std::sort with std::greater gives.
void sort_larger_first(Block& e);

}  // namespace blocklab::study::detail
