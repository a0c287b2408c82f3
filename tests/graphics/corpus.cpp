// Manifest reading (tab-separated, header row first) and PNG decoding through libspng.
#include "corpus.h"

#include <spng.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace blocklab::graphics::testing {

// A non-empty BLOCKLAB_CORPUS_DIR in the environment wins; when it is unset or empty, the folder
// fixed at build time is used.
std::string corpus_dir() {
  if (const char* env = std::getenv("BLOCKLAB_CORPUS_DIR"); env && *env) return env;
  return BLOCKLAB_CORPUS_DIR;
}

std::vector<ManifestRow> manifest() {
  std::ifstream in(corpus_dir() + "/MANIFEST.tsv");
  std::vector<ManifestRow> rows;
  std::string line;
  // Drops the header row. If the manifest cannot be opened, getline fails here, the loop never
  // runs and no rows are returned.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ManifestRow row;
    std::string skip;
    std::getline(fields, row.path, '\t');
    // The second and third columns are read and thrown away; a row with fewer than four columns
    // leaves expect empty.
    std::getline(fields, skip, '\t');
    std::getline(fields, skip, '\t');
    std::getline(fields, row.expect, '\t');
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Rgba read_png(const std::string& path) {
  const auto bytes = file_bytes(path);
  Rgba out;
  spng_ctx* ctx = spng_ctx_new(0);
  spng_ihdr ihdr{};
  std::size_t size = 0;
  if (spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
      spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
    // libspng gives the byte count for RGBA8 output, which is width × height × 4.
    out.pixels.resize(size);
    if (spng_decode_image(ctx, out.pixels.data(), size, SPNG_FMT_RGBA8, 0) == 0) {
      // Width and height are set only when decoding succeeds, so a width of 0 marks a failed read
      // even when pixels was already sized.
      out.width = static_cast<int>(ihdr.width);
      out.height = static_cast<int>(ihdr.height);
    }
  }
  spng_ctx_free(ctx);
  return out;
}

}  // namespace blocklab::graphics::testing
