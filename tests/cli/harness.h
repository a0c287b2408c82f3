// What the tests of blocklab-cli share: running the executable with its output captured, a
// scratch folder per test, picture files written byte by byte, and the window's lines for a
// picture as the core computes them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/colour.h"
#include "picture/matrix.h"
#include "transform/pipeline.h"

namespace blocklab::cli_test {

struct Result {
  int code = -1;
  std::string out, err;
};

// Runs blocklab-cli with args; standard input is empty.
Result run_cli(const std::vector<std::string>& args);
// Runs any command line through the shell; returns its exit code and output.
Result run_shell(const std::string& command);

// A fresh folder, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string path(const std::string& name) const { return root_ + "/" + name; }

 private:
  std::string root_;
};

using PixelFn = std::function<graphics::Colour(int x, int y)>;

// A 24-bit BI_RGB Windows bitmap, rows bottom-up, as bytes.
std::vector<std::uint8_t> bmp24(int width, int height, const PixelFn& pixel);
// An 8-bit paletted bitmap with the given palette (up to 256 colours) and palette indices.
std::vector<std::uint8_t> bmp8(int width, int height, const std::vector<graphics::Colour>& palette,
                               const std::function<std::uint8_t(int x, int y)>& index);
// An icon file with one 32-bit entry.
std::vector<std::uint8_t> ico32(int size, const PixelFn& pixel);

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_file(const std::string& path);
std::string read_text(const std::string& path);
std::vector<std::string> split_lines(const std::string& text);
// The comma-separated fields of a CSV line without quoting; a trailing comma ends an empty field.
std::vector<std::string> fields_of(const std::string& line);

// The colour of pixel (x, y) of a 24-bit bitmap file as bmp24 writes it (and as Save writes one).
graphics::Colour pixel_of_bmp24(const std::vector<std::uint8_t>& file, int x, int y);

// A test picture with texture, edges and a gradient, different in every cell.
graphics::Colour busy(int x, int y);

// What the window computes for a picture: the input and output matrices over the extent (the
// picture's size, clipped to 400 x 300 unless full) and the log lines of Open, Gray/Load, Run
// and Analyse. The reference pipeline is used: the plain loop.
struct Expected {
  picture::DynamicMatrix input, output;
  std::vector<std::string> lines;
};
Expected expected_run(int width, int height, const PixelFn& pixel,
                      const transform::Settings& settings, bool proof, bool full_size);

// "%.17g" of every cell, a line per row: the --matrix format.
std::string matrix_text(picture::ConstMatrixView m);

}  // namespace blocklab::cli_test
