// The hand-made files of the codec tests: byte vectors written with the library's little-endian
// writers (graphics/byte_writer.h).
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/byte_writer.h"

namespace blocklab::graphics::testing {

using Data = std::vector<std::uint8_t>;
using graphics::put16;
using graphics::put32;
using graphics::set16;
using graphics::set32;

}  // namespace blocklab::graphics::testing
