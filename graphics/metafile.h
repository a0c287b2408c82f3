// A metafile (EMF or WMF): its bytes, checked at the header, and its size in pixels at 96 dpi.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/byte_reader.h"

namespace blocklab::graphics {

class Metafile {
 public:
  enum class Format { Emf, Wmf };

  Format format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // WMF only: the rectangle of logical units that the picture shows when the file sets no window
  // (the placeable frame, or for a plain file its window extent or the box around its drawing).
  struct Frame {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  const Frame& frame() const { return frame_; }

  static Metafile decode(std::vector<std::uint8_t> bytes,
                         Format format);  // "Metafile is not valid"
  // From the first bytes of a metafile and its size: throws "Metafile is not valid" when its
  // header already makes it invalid; else the whole file is needed (its bytes are kept).
  static std::uint64_t bytes_needed(Bytes head, std::uint64_t file_size, Format format);

 private:
  Format format_ = Format::Emf;
  int width_ = 0, height_ = 0;
  Frame frame_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace blocklab::graphics
