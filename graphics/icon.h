// An icon file: the bytes as loaded and the decoded image that is shown (the largest, deepest
// entry), as 32-bit RGBA pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace blocklab::graphics {

class Icon {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  // Row-major, top row first; each pixel 0xAARRGGBB.
  const std::vector<std::uint32_t>& argb() const { return argb_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  static Icon decode(std::vector<std::uint8_t> bytes);  // throws "Icon image is not valid"

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> argb_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace blocklab::graphics
