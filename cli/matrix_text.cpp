// to_chars in general format with precision 17 is defined to match "%.17g" in the C locale, and
// needs no locale or buffer juggling, which matters for a 4000 x 3000 matrix.
#include "cli/matrix_text.h"

#include <charconv>
#include <vector>

#include "graphics/file_io.h"

namespace blocklab::cli {

void write_matrix_text(std::ostream& out, picture::ConstMatrixView m) {
  std::vector<char> line;
  for (int y = 0; y < m.height; ++y) {
    line.clear();
    for (int x = 0; x < m.width; ++x) {
      char buffer[32];
      const auto result =
          std::to_chars(buffer, buffer + sizeof buffer, m(x, y), std::chars_format::general, 17);
      if (x > 0) line.push_back(' ');
      line.insert(line.end(), buffer, result.ptr);
    }
    line.push_back('\n');
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
}

void save_matrix_text(const std::string& path, picture::ConstMatrixView m) {
  graphics::write_file_replacing(path, [&](std::ostream& out) { write_matrix_text(out, m); });
}

}  // namespace blocklab::cli
