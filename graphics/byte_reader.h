// Bounds-checked little-endian reading over a byte span, shared by the decoders. Every read past
// the end, and every size product that would overflow, throws GraphicsError with the decoder's
// own text and a detail that says where ("short read at 0x36"), so a decoder never has to test a
// length by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "graphics/errors.h"

namespace blocklab::graphics {

using Bytes = std::span<const std::uint8_t>;

class ByteReader {
 public:
  ByteReader(Bytes data, std::string_view error) : data_(data), error_(error) {}

  std::size_t size() const { return data_.size(); }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  std::string_view error() const { return error_; }

  void seek(std::size_t pos) {
    if (pos > data_.size()) fail(error_, "seek past the end to " + hex(pos));
    pos_ = pos;
  }
  void skip(std::size_t n) { take(n); }

  std::uint8_t u8() { return take(1)[0]; }
  std::uint16_t u16() {
    const auto b = take(2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::uint32_t u32() {
    const auto b = take(4);
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
           (std::uint32_t{b[3]} << 24);
  }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

  // The next n bytes, as a span into the input.
  Bytes take(std::size_t n) {
    if (n > remaining()) fail(error_, "short read at " + hex(pos_));
    const Bytes out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
  }
  // n bytes at an absolute offset, without moving.
  Bytes at(std::size_t offset, std::size_t n) const {
    if (offset > data_.size() || n > data_.size() - offset)
      fail(error_, "short read at " + hex(offset));
    return data_.subspan(offset, n);
  }

  std::size_t checked_add(std::size_t a, std::size_t b) const {
    if (a > std::numeric_limits<std::size_t>::max() - b) fail(error_, "size overflow");
    return a + b;
  }
  std::size_t checked_mul(std::size_t a, std::size_t b) const {
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) fail(error_, "size overflow");
    return a * b;
  }

 private:
  Bytes data_;
  std::size_t pos_ = 0;
  std::string_view error_;
};

inline std::uint16_t le16(Bytes b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t le32(Bytes b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

}  // namespace blocklab::graphics
