// Little-endian writing into a byte vector, the counterpart of byte_reader.h's le16 and le32:
// put16/put32 append, set16/set32 overwrite bytes already there. Only the low 16 bits of put16's
// and set16's value are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace blocklab::graphics {

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFFu);
  put16(out, v >> 16);
}

inline void set16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out.at(at) = static_cast<std::uint8_t>(v);
  out.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

inline void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  set16(out, at, v & 0xFFFFu);
  set16(out, at + 2, v >> 16);
}

}  // namespace blocklab::graphics
