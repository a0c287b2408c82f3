// Picture matrices: doubles indexed [x][y], x the column (left to right) and y the row (top to
// bottom); the cells of one column lie together, column after column. The window's matrices are
// fixed at 400 columns by 300 rows; the headless front end can size one to a whole picture.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace blocklab::picture {

inline constexpr int kColumns = 400;
inline constexpr int kRows = 300;

// The part of a picture in use: its width and height, clipped to a matrix's capacity.
struct Extent {
  int width = 0;
  int height = 0;
  bool operator==(const Extent&) const = default;
};

// A picture larger than the matrix uses its top-left part.
constexpr Extent clip(Extent e, int columns = kColumns, int rows = kRows) {
  return {std::clamp(e.width, 0, columns), std::clamp(e.height, 0, rows)};
}

// A window onto a matrix: cell (x, y) is data[x * stride + y * step]. The core's own matrices
// are column-major (step 1: the cells of one column lie together); a view of someone else's
// row-major array, such as a C-ordered NumPy array, has stride 1 and step = its row length, and
// is read where it lies rather than copied. column(x) is a column's cells in a row only when
// step is 1.
template <typename T>
struct BasicView {
  T* data = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
  std::ptrdiff_t step = 1;

  T& operator()(int x, int y) const { return data[x * stride + y * step]; }
  T* column(int x) const { return data + x * stride; }
  bool columns_contiguous() const { return step == 1; }
  Extent extent() const { return {width, height}; }
  // The width x height cells from (x0, y0) on, as a view of their own.
  BasicView part(int x0, int y0, int w, int h) const {
    return {&(*this)(x0, y0), w, h, stride, step};
  }
  operator BasicView<const T>() const requires(!std::is_const_v<T>) {
    return {data, width, height, stride, step};
  }
};
using MatrixView = BasicView<double>;
using ConstMatrixView = BasicView<const double>;

inline ConstMatrixView as_const(MatrixView v) { return v; }

// The window's fixed matrix: 400 columns of 300 rows.
using PictureMatrix = std::array<std::array<double, kRows>, kColumns>;

inline MatrixView view(PictureMatrix& m, Extent e) {
  e = clip(e);
  return {m[0].data(), e.width, e.height, kRows};
}
inline ConstMatrixView view(const PictureMatrix& m, Extent e) {
  e = clip(e);
  return {m[0].data(), e.width, e.height, kRows};
}

// A matrix sized to a whole picture, for the headless front end's full-size runs.
class DynamicMatrix {
 public:
  DynamicMatrix() = default;
  DynamicMatrix(int width, int height)
      : width_(std::max(width, 0)),
        height_(std::max(height, 0)),
        cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0.0) {}

  MatrixView view() { return {cells_.data(), width_, height_, height_}; }
  ConstMatrixView view() const { return {cells_.data(), width_, height_, height_}; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<double> cells_;
};

}  // namespace blocklab::picture
