// Draws the sample picture, a 400 x 296 24-bit test chart, and writes it as a Windows bitmap:
// top left a photo-like landscape (smooth sky, soft sun, noisy hills), top right fine stripes and
// a zone plate, bottom left sharp edges and shapes, bottom right smooth ramps and colour bars.
// Integer arithmetic only, so every machine draws the same bytes.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "graphics/byte_writer.h"

namespace {

using blocklab::graphics::put16;
using blocklab::graphics::put32;

constexpr int kWidth = 400, kHeight = 296;  // every pixel in a whole 8 x 8 block

struct Rgb {
  int r, g, b;
};

int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

Rgb mix(Rgb a, Rgb b, int t, int scale) {  // a + (b - a) * t / scale
  return {a.r + (b.r - a.r) * t / scale, a.g + (b.g - a.g) * t / scale,
          a.b + (b.b - a.b) * t / scale};
}

// A repeatable pseudo-random byte for a lattice point.
int lattice(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<int>(h & 0xFF);
}

// Value noise at one cell size: the lattice bilinearly interpolated, 0..255.
int value_noise(int x, int y, int cell, std::uint32_t seed) {
  const int cx = x / cell, cy = y / cell, fx = x % cell, fy = y % cell;
  const int a = lattice(cx, cy, seed), b = lattice(cx + 1, cy, seed);
  const int c = lattice(cx, cy + 1, seed), d = lattice(cx + 1, cy + 1, seed);
  const int top = a * (cell - fx) + b * fx, bottom = c * (cell - fx) + d * fx;
  return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

// Fractal noise: octaves of cell 32 down to 2, each half the weight of the one before; 0..255.
int fractal_noise(int x, int y, std::uint32_t seed) {
  int sum = 0, weight = 0;
  for (int cell = 32, w = 16; cell >= 2; cell /= 2, w /= 2) {
    sum += value_noise(x, y, cell, seed + static_cast<std::uint32_t>(cell)) * w;
    weight += w;
  }
  return sum / weight;
}

Rgb landscape(int x, int y) {  // 0..199 x 0..149
  const int horizon = 70 + (fractal_noise(x, 0, 7) - 128) / 5;
  const int hills = 95 + (fractal_noise(x * 2, 0, 11) - 128) / 3;
  const int dx = x - 148, dy = y - 34, d2 = dx * dx + dy * dy;
  if (y < horizon) {
    Rgb sky = mix({38, 86, 168}, {206, 222, 236}, y < 80 ? y : 80, 80);
    if (d2 < 13 * 13) return {255, 244, 200};
    if (d2 < 22 * 22) return mix({255, 236, 180}, sky, d2 - 169, 22 * 22 - 169);  // soft halo
    return sky;
  }
  const int n = fractal_noise(x * 2, y * 2, 3);
  if (y < hills) {  // distant hills, hazy
    return {clamp255(92 + (n - 128) / 4), clamp255(116 + (n - 128) / 4),
            clamp255(140 + (n - 128) / 5)};
  }
  // Foreground meadow and rocks: green, with gray rock where the noise is high.
  const int fine = lattice(x, y, 5) - 128;
  if (n > 150) {
    const int g = clamp255(110 + (n - 150) + fine / 6);
    return {g, g, clamp255(g - 8)};
  }
  const int shade = (y - hills) * 40 / (150 - hills + 1);
  return {clamp255(60 + n / 5 - shade + fine / 8), clamp255(118 + n / 3 - shade + fine / 5),
          clamp255(40 + n / 8 - shade / 2 + fine / 10)};
}

Rgb stripes(int x, int y) {  // 200..399 x 0..149
  const int u = x - 200;
  if (y < 74) {
    static constexpr int kPeriods[] = {2, 3, 4, 6, 8};
    const int period = kPeriods[u / 40];
    const int along = y < 37 ? u : y;  // vertical stripes on top, horizontal below
    const bool dark = (along % period) < period / 2 + (period % 2);
    const int v = dark ? 16 : 240;
    return {v, v, v};
  }
  // Zone plate: a triangle wave of the squared distance, so the rings get finer outward.
  const int dx = x - 300, dy = y - 112;
  const int phase = (dx * dx + dy * dy) % 512;
  const int v = phase < 256 ? phase : 511 - phase;
  return {v, v, v};
}

Rgb edges(int x, int y) {  // 0..199 x 150..299
  const int v = y - 150;
  // A slanted edge (slope 1 in 5) splits the background, and a checkerboard off the block grid.
  Rgb c = (5 * v < x + 600) ? Rgb{232, 232, 228} : Rgb{52, 52, 60};
  if (x >= 115 && x < 195 && v >= 5 && v < 45) {
    const bool dark = (((x - 115 + 3) / 8) + ((v - 5 + 3) / 8)) % 2 == 0;
    c = dark ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
  }
  const int cx = x - 50, cy = v - 95;
  if (cx * cx + cy * cy <= 33 * 33) c = {10, 10, 10};     // black disc
  if (cx * cx + cy * cy <= 12 * 12) c = {250, 250, 250};  // white centre
  const int qx = x - 140, qy = v - 105;
  if ((qx < 0 ? -qx : qx) + (qy < 0 ? -qy : qy) <= 30) c = {214, 38, 38};  // red diamond
  if (x >= 12 && x < 92 && v >= 10 && v < 40 && ((x - 12) / 5) % 3 != 2 && v % 10 < 7)
    c = {20, 40, 150};                                                // a line of "text"
  if (x >= 100 && x < 196 && v >= 140 && v < 146) c = {255, 200, 0};  // thin yellow bar
  if (x >= 8 && x < 104 && v == 142) c = {255, 255, 255};             // 1-pixel line
  return c;
}

Rgb hue(int h) {  // 0..1535 around the colour wheel, full saturation
  const int s = h / 256, f = h % 256;
  switch (s) {
    case 0:
      return {255, f, 0};
    case 1:
      return {255 - f, 255, 0};
    case 2:
      return {0, 255, f};
    case 3:
      return {0, 255 - f, 255};
    case 4:
      return {f, 0, 255};
    default:
      return {255, 0, 255 - f};
  }
}

Rgb gradients(int x, int y) {  // 200..399 x 150..299
  const int u = x - 200;
  if (y < 180) {
    const int v = u * 255 / 199;
    return {v, v, v};
  }
  if (y < 210) return hue(u * 1535 / 199);
  if (y < 240) {
    static constexpr Rgb kBars[] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                    {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
    return kBars[u / 25];
  }
  // A warm-to-cool field with a soft bright blob.
  const int w = y - 240;
  Rgb c = {clamp255(60 + u * 160 / 199), clamp255(50 + w * 2), clamp255(200 - u * 140 / 199)};
  const int dx = u - 140, dy = w - 30, d2 = dx * dx + dy * dy;
  if (d2 < 40 * 40) c = mix({255, 255, 255}, c, d2, 40 * 40);
  return c;
}

Rgb chart(int x, int y) {
  if (y < 150) return x < 200 ? landscape(x, y) : stripes(x, y);
  return x < 200 ? edges(x, y) : gradients(x, y);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: blocklab-make-sample OUT.bmp\n");
    return 2;
  }
  const std::uint32_t row_bytes = (kWidth * 3 + 3) / 4 * 4;
  const std::uint32_t pixel_bytes = row_bytes * kHeight;
  std::vector<std::uint8_t> file;
  // BITMAPFILEHEADER, then a 40-byte BITMAPINFOHEADER: 24 bits, BI_RGB, rows bottom-up.
  file.push_back('B');
  file.push_back('M');
  put32(file, 54 + pixel_bytes);
  put32(file, 0);
  put32(file, 54);
  put32(file, 40);
  put32(file, kWidth);
  put32(file, kHeight);
  put16(file, 1);
  put16(file, 24);
  put32(file, 0);
  put32(file, pixel_bytes);
  put32(file, 2835);  // 72 dpi
  put32(file, 2835);
  put32(file, 0);
  put32(file, 0);
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = chart(x, y);
      file.push_back(static_cast<std::uint8_t>(clamp255(c.b)));
      file.push_back(static_cast<std::uint8_t>(clamp255(c.g)));
      file.push_back(static_cast<std::uint8_t>(clamp255(c.r)));
    }
    for (std::uint32_t pad = kWidth * 3; pad < row_bytes; ++pad) file.push_back(0);
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "Cannot create file %s\n", argv[1]);
    return 1;
  }
  return 0;
}
