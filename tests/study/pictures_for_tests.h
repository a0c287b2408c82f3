// Inputs for the study's tests: gray levels as a picture gives them (multiples of 1/256 from 0 to
// 255), smooth shading with an edge and noise, and flat pictures.
#pragma once

#include <algorithm>
#include <cmath>

#include "picture/matrix.h"

namespace blocklab::study::testing {

inline double photo_level(int x, int y) {
  const double smooth = 110.0 + 70.0 * std::sin(x * 0.09) * std::cos(y * 0.045);
  const double edge = (x + y) % 97 > 60 ? 50.0 : 0.0;
  const unsigned noise =
      (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u);
  const double v = smooth + edge + static_cast<double>(noise % 4096u) / 256.0;
  return std::clamp(std::floor(v * 256.0) / 256.0, 0.0, 255.0);
}

template <class Level>
picture::DynamicMatrix picture_of(int width, int height, Level level) {
  picture::DynamicMatrix m(width, height);
  const picture::MatrixView v = m.view();
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) v(x, y) = level(x, y);
  return m;
}

inline picture::DynamicMatrix photo(int width, int height) {
  return picture_of(width, height, photo_level);
}

}  // namespace blocklab::study::testing
