// Little-endian byte writers for the hand-made files of the codec tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace blocklab::graphics::testing {

using Data = std::vector<std::uint8_t>;

inline void put16(Data& d, std::uint32_t v) {
  d.push_back(static_cast<std::uint8_t>(v));
  d.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Data& d, std::uint32_t v) {
  put16(d, v & 0xFFFF);
  put16(d, v >> 16);
}
inline void set16(Data& d, std::size_t at, std::uint32_t v) {
  d[at] = static_cast<std::uint8_t>(v);
  d[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void set32(Data& d, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace blocklab::graphics::testing
