/*
 * Formats user-facing error text, renders numbers for details, and throws GraphicsError.
 */
#include "graphics/errors.h"

#include <cstdio>

namespace blocklab::graphics {

std::string format_text(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  // Only the first "%s" is replaced; without one, the pattern returns unchanged.
  if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

void fail(std::string_view message, std::string_view detail) {
  throw GraphicsError(std::string(message), std::string(detail));
}

std::string hex(std::uint64_t value) {
  // 24 bytes fit "0x", 16 hex digits and the terminator.
  char out[24];
  std::snprintf(out, sizeof out, "0x%llx", static_cast<unsigned long long>(value));
  return out;
}

}  // namespace blocklab::graphics
