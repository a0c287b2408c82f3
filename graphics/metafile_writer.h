// Little-endian output for the metafile converters: a growing byte buffer that refuses to grow
// past a fixed budget, so that no input can make a converter write without bound.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/byte_reader.h"
#include "graphics/errors.h"

namespace blocklab::graphics {

class ByteWriter {
 public:
  explicit ByteWriter(std::size_t budget) : budget_(budget) {}

  std::size_t size() const { return bytes_.size(); }
  bool full() const { return full_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

  void u8(std::uint8_t v) {
    room(1);
    bytes_.push_back(v);
  }
  void u16(std::uint32_t v) {
    room(2);
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void i16(std::int32_t v) { u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void append(Bytes b) {
    room(b.size());
    bytes_.insert(bytes_.end(), b.begin(), b.end());
  }
  void pad_to(std::size_t multiple) {
    while (bytes_.size() % multiple != 0) u8(0);
  }
  // Drops everything from byte n on: a record left unfinished.
  void truncate(std::size_t n) { bytes_.resize(std::min(n, bytes_.size())); }
  void set_u16(std::size_t at, std::uint32_t v) {
    bytes_[at] = static_cast<std::uint8_t>(v);
    bytes_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void set_u32(std::size_t at, std::uint32_t v) {
    set_u16(at, v & 0xFFFF);
    set_u16(at + 2, v >> 16);
  }

 private:
  void room(std::size_t n) {
    if (n > budget_ - bytes_.size()) {
      full_ = true;
      fail(text::kMetafileInvalid, "converted file past its size bound");
    }
  }

  std::vector<std::uint8_t> bytes_;
  std::size_t budget_;
  bool full_ = false;
};

// The output budget for an input of n bytes.
inline std::size_t output_budget(std::size_t n, std::size_t growth, std::size_t slack) {
  return n > (SIZE_MAX - slack) / growth ? SIZE_MAX : n * growth + slack;
}

}  // namespace blocklab::graphics
