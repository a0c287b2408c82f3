// Helpers for the corpus tests: the manifest's rows and a PNG reader for the reference pictures.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace blocklab::graphics::testing {

struct ManifestRow {
  std::string path;    // relative to the corpus folder
  std::string expect;  // load, reject, either, reference, doc
};

std::string corpus_dir();
std::vector<ManifestRow> manifest();
std::vector<std::uint8_t> file_bytes(const std::string& path);

// A PNG as 8-bit RGBA rows, top first; empty width when it cannot be read.
struct Rgba {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
Rgba read_png(const std::string& path);

}  // namespace blocklab::graphics::testing

namespace blocklab::graphics::testing {
inline void PrintTo(const ManifestRow& row, std::ostream* os) { *os << row.path; }
}  // namespace blocklab::graphics::testing
