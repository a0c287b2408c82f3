#include "study/pictures.h"

namespace blocklab::study {

Image difference_picture(picture::ConstMatrixView, picture::ConstMatrixView, int, DifferenceStyle) {
  return {};
}
Rgb diverging_colour(double) { return {}; }
Image error_heat_map(picture::ConstMatrixView, picture::ConstMatrixView, double) { return {}; }
Rgb heat_colour(double) { return {}; }
double largest_error(picture::ConstMatrixView, picture::ConstMatrixView) { return 0.0; }
Image coefficient_picture(const BlockCoefficients&) { return {}; }
std::array<BasisPicture, kCoefficients> basis_pictures(const Kernels&, Part) { return {}; }
Image basis_atlas(const Kernels&, Part, AtlasStyle) { return {}; }

}  // namespace blocklab::study
