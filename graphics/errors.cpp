#include "graphics/errors.h"

namespace blocklab::graphics {

std::string format_text(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

void fail(std::string_view message) { throw GraphicsError(std::string(message)); }

}  // namespace blocklab::graphics
