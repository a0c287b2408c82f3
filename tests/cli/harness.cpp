// Runs go through /bin/sh with standard output and error redirected to files, which keeps the
// bytes exact (UTF-8 included) and the exit status plain.
#include "harness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "analysis/error_figures.h"
#include "graphics/bitmap.h"
#include "graphics/byte_writer.h"
#include "picture/gray.h"
#include "transform/kernels.h"

namespace blocklab::cli_test {
namespace {

// Wraps the text in single quotes for /bin/sh; each embedded quote becomes '\'' (close, escaped
// quote, reopen), so it's turns into 'it'\''s' and the shell passes it on unchanged.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

using graphics::put16;
using graphics::put32;

// BITMAPFILEHEADER + BITMAPINFOHEADER for a BI_RGB bitmap.
std::vector<std::uint8_t> bmp_headers(int width, int height, int bits, std::uint32_t colours,
                                      std::uint32_t pixel_bytes) {
  std::vector<std::uint8_t> v;
  // The pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per
  // palette entry: 54 for a 24-bit file without a palette, 54 + 4 * 256 = 1078 for an 8-bit one
  // with 256 colours.
  const std::uint32_t offset = 54 + 4 * colours;
  v.push_back('B');
  v.push_back('M');
  // The file size in the file header counts the headers, the palette and the pixels.
  put32(v, offset + pixel_bytes);
  put32(v, 0);
  put32(v, offset);
  put32(v, 40);
  put32(v, static_cast<std::uint32_t>(width));
  // A positive height marks the rows as stored bottom-up, which is the order bmp24 and bmp8 write
  // them in.
  put32(v, static_cast<std::uint32_t>(height));
  put16(v, 1);
  put16(v, static_cast<unsigned>(bits));
  // Compression 0 is BI_RGB: the pixel bytes are not compressed.
  put32(v, 0);
  put32(v, pixel_bytes);
  put32(v, 2835);
  put32(v, 2835);
  put32(v, colours);
  put32(v, 0);
  return v;
}

}  // namespace

// Standard input comes from /dev/null, so a program that reads it gets end of file at once. A run
// that does not end by exiting (one killed by a signal, say) gets code -1. Both files are read
// before the scratch folder is removed on return.
Result run_shell(const std::string& command) {
  ScratchDir dir;
  const std::string out = dir.path("out"), err = dir.path("err");
  const int status =
      std::system((command + " </dev/null >" + quoted(out) + " 2>" + quoted(err)).c_str());
  Result r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_text(out);
  r.err = read_text(err);
  return r;
}

// Each argument is quoted on its own, so spaces and shell characters in it reach the program as
// part of a single argument.
Result run_cli(const std::vector<std::string>& args) {
  std::string command = quoted(BLOCKLAB_CLI);
  for (const auto& a : args) {
    command += ' ';
    command += quoted(a);
  }
  return run_shell(command);
}

ScratchDir::ScratchDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "blocklab-cli-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX inside the buffer itself, which is why the pattern's own data is
  // passed; without a folder no run can go on, so the process stops.
  if (!mkdtemp(pattern.data())) std::abort();
  root_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Taking an error code keeps remove_all from throwing, so this destructor never throws.
  std::filesystem::remove_all(root_, ignored);
}

std::vector<std::uint8_t> bmp24(int width, int height, const PixelFn& pixel) {
  // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, and (15 + 3) / 4 * 4
  // = 16.
  const std::uint32_t row = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
  auto v = bmp_headers(width, height, 24, 0, row * static_cast<std::uint32_t>(height));
  // Rows go from the bottom of the picture up, with each pixel in blue, green, red order.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const auto c = pixel(x, y);
      v.push_back(graphics::blue_of(c));
      v.push_back(graphics::green_of(c));
      v.push_back(graphics::red_of(c));
    }
    for (std::uint32_t i = static_cast<std::uint32_t>(width) * 3; i < row; ++i) v.push_back(0);
  }
  return v;
}

std::vector<std::uint8_t> bmp8(int width, int height, const std::vector<graphics::Colour>& palette,
                               const std::function<std::uint8_t(int, int)>& index) {
  const std::uint32_t row = (static_cast<std::uint32_t>(width) + 3) / 4 * 4;
  auto v = bmp_headers(width, height, 8, static_cast<std::uint32_t>(palette.size()),
                       row * static_cast<std::uint32_t>(height));
  // Each palette entry takes 4 bytes (blue, green, red, 0), matching the 4 * colours in the pixel
  // offset.
  for (const auto c : palette) {
    v.push_back(graphics::blue_of(c));
    v.push_back(graphics::green_of(c));
    v.push_back(graphics::red_of(c));
    v.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) v.push_back(index(x, y));
    for (std::uint32_t i = static_cast<std::uint32_t>(width); i < row; ++i) v.push_back(0);
  }
  return v;
}

std::vector<std::uint8_t> ico32(int size, const PixelFn& pixel) {
  // The mask has one bit per pixel, padded to whole 32-bit words: a size of 16 gives (16 + 31) /
  // 32 * 4 = 4 bytes a row.
  const std::uint32_t mask_row = (static_cast<std::uint32_t>(size) + 31) / 32 * 4;
  const std::uint32_t n = static_cast<std::uint32_t>(size);
  const std::uint32_t image_bytes = 40 + n * n * 4 + mask_row * n;
  std::vector<std::uint8_t> v;
  put16(v, 0);  // ICONDIR: reserved, type 1 (icon), one entry
  put16(v, 1);
  put16(v, 1);
  v.push_back(static_cast<std::uint8_t>(size));  // ICONDIRENTRY
  v.push_back(static_cast<std::uint8_t>(size));
  v.push_back(0);
  v.push_back(0);
  put16(v, 1);
  put16(v, 32);
  put32(v, image_bytes);
  // The image data starts after the 6-byte directory and the 16-byte entry: 6 + 16 = 22.
  put32(v, 22);
  put32(v, 40);  // BITMAPINFOHEADER: the height counts the colour rows and the mask rows
  put32(v, n);
  put32(v, 2 * n);
  put16(v, 1);
  put16(v, 32);
  put32(v, 0);
  put32(v, n * n * 4 + mask_row * n);
  put32(v, 0);
  put32(v, 0);
  put32(v, 0);
  put32(v, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) {
      const auto c = pixel(x, y);
      v.push_back(graphics::blue_of(c));
      v.push_back(graphics::green_of(c));
      v.push_back(graphics::red_of(c));
      // Alpha 255 makes every pixel fully opaque, as the zeroed mask below does too.
      v.push_back(255);
    }
  for (std::uint32_t i = 0; i < mask_row * n; ++i) v.push_back(0);  // every pixel opaque
  return v;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// getline drops each '\n' and yields no empty last line after a trailing newline: "a\nb\n" gives
// {"a", "b"}, and "" gives {}.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  // getline yields no empty field after a final comma, so one is added: "a,b," gives {"a", "b",
  // ""}, while an empty line gives {}.
  if (!line.empty() && line.back() == ',') fields.push_back("");
  return fields;
}

// Reads the little-endian header fields (pixel offset at byte 10, width at 18, height at 22). at()
// throws std::out_of_range when the file is too short for the pixel asked for.
graphics::Colour pixel_of_bmp24(const std::vector<std::uint8_t>& file, int x, int y) {
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t{file.at(at)} | std::uint32_t{file.at(at + 1)} << 8 |
           std::uint32_t{file.at(at + 2)} << 16 | std::uint32_t{file.at(at + 3)} << 24;
  };
  const std::uint32_t offset = u32(10);
  const auto width = static_cast<std::int32_t>(u32(18));
  const auto height = static_cast<std::int32_t>(u32(22));
  const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  // A positive height means the rows are stored bottom-up, so with height 4, y = 0 is file row 3;
  // a negative height means top-down, where file row y is picture row y.
  const std::size_t file_row =
      height > 0 ? static_cast<std::size_t>(height - 1 - y) : static_cast<std::size_t>(y);
  const std::size_t at = offset + file_row * row + static_cast<std::size_t>(x) * 3;
  return graphics::make_colour(file.at(at + 2), file.at(at + 1), file.at(at));
}

graphics::Colour busy(int x, int y) {
  const unsigned h = (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u);
  // The green base changes between 30 and 200 in bands 5 columns wide and 3 rows high, and h adds
  // 0 to 39 on top, so green stays at or below 239 and neighbouring cells differ.
  const int edge = (x / 5 + y / 3) % 2 ? 200 : 30;
  return graphics::make_colour(static_cast<std::uint8_t>((x * 7 + y * 3) % 256),
                               static_cast<std::uint8_t>(edge + (h >> 13) % 40),
                               static_cast<std::uint8_t>((h >> 7) % 256));
}

// Builds the expected result from the same library calls: the bitmap is filled, turned to gray in
// a matrix of the chosen extent, and transformed block by block, and the expected lines are
// collected in order.
Expected expected_run(int width, int height, const PixelFn& pixel,
                      const transform::Settings& settings, bool proof, bool full_size) {
  graphics::Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.set_colour(x, y, pixel(x, y));
  const picture::Extent e =
      full_size ? picture::Extent{width, height} : picture::clip({width, height});
  Expected ex{
      picture::DynamicMatrix(e.width, e.height), picture::DynamicMatrix(e.width, e.height), {}};
  picture::gray_from(bitmap, ex.input.view());
  ex.lines = {"開檔完成", "灰階運算完成,載入矩陣!!"};

  transform::RealMatrix8 kernel{}, work{}, coefficient{};
  transform::ComplexMatrix8 forward{}, inverse{}, complex_work{}, complex_coefficient{};
  transform::build_kernels(settings.kind, kernel, forward, inverse);
  if (proof)
    for (const auto& line : transform::proof_lines(kernel)) ex.lines.push_back(line);
  transform::Scratch scratch{work, coefficient, complex_work, complex_coefficient};
  transform::run_blocks_plain(ex.input.view(), ex.output.view(), {kernel, forward, inverse},
                              settings, scratch);
  ex.lines.push_back(transform::completion_line(settings.kind));
  // When error_lines throws an ArithmeticError, the lines already pushed stay and the rest are
  // left out.
  try {
    for (const auto& line :
         analysis::error_lines(ex.input.view(), ex.output.view(), [](std::string_view) {}))
      ex.lines.push_back(line);
  } catch (const analysis::ArithmeticError&) {
  }
  return ex;
}

std::string matrix_text(picture::ConstMatrixView m) {
  std::string text;
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      char b[40];
      // %.17g prints enough digits for each double to read back exactly. Values are separated by
      // spaces along x, with one line per row.
      std::snprintf(b, sizeof b, "%.17g", m(x, y));
      if (x > 0) text += ' ';
      text += b;
    }
    text += '\n';
  }
  return text;
}

}  // namespace blocklab::cli_test
