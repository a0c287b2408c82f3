// Gray conversion and drawing through per-format lookup tables built with the bitmap's own colour
// conversions, so the results are those of colour_at / set_colour pixel by pixel: a paletted
// bitmap's gray per index and nearest colour per gray byte, and per-channel weights for packed
// pixels. The tables depend only on the pixel format and palette; the caller keeps them between
// calls in a GrayTables.
// Pixels are walked in tiles a strip of columns wide, through a small buffer, so that the bitmap
// is read or written along its rows while each matrix column is walked in order.
#include "picture/gray.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "support/threads.h"
#include "support/vector_builds.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace blocklab::picture {
namespace {

using graphics::Bitmap;
using graphics::Colour;

// Columns per strip. The gray conversion reads 64 pixels of a row at a time, so that a large
// bitmap costs fewer page walks; drawing measured best with 16.
constexpr int kGrayStrip = 64;
constexpr int kDrawStrip = 16;
// Rows per tile when drawing.
constexpr int kGrayTile = 64;

// Channel tables up to this many entries; wider channel fields go through colour_of_raw.
constexpr std::uint32_t kMaxChannelTable = 1u << 16;

// The weighted channel sum 77 R + 151 G + 28 B of a native value, as gray_level weighs it.
class GrayTable {
 public:
  // False when the format cannot be tabled (channel fields wider than kMaxChannelTable).
  bool build(const Bitmap& bitmap) {
    format_ = bitmap.format();
    palette_ = bitmap.palette();
    paletted_ = format_.paletted();
    if (paletted_) {
      const std::uint32_t size = 1u << std::clamp(format_.bits_per_pixel, 1, 8);
      index_.resize(size);
      for (std::uint32_t raw = 0; raw < size; ++raw)
        index_[raw] = weighted(bitmap.colour_of_raw(raw));
      return true;
    }
    return channel(bitmap, format_.red_mask, 77, 0, red_) &&
           channel(bitmap, format_.green_mask, 151, 1, green_) &&
           channel(bitmap, format_.blue_mask, 28, 2, blue_);
  }

  bool built_for(const Bitmap& bitmap) const {
    return valid_ && bitmap.format() == format_ && bitmap.palette() == palette_;
  }
  void set_valid(bool valid) { valid_ = valid; }

  bool paletted() const { return paletted_; }
  const std::vector<int>& by_index() const { return index_; }

  // The shifts of the red, green and blue bytes when every channel is a whole byte of the value
  // read as it stands (as in the usual 24- and 32-bit formats); false otherwise.
  bool byte_channels(int& red_shift, int& green_shift, int& blue_shift) const {
    if (paletted_ || !red_.is_byte(77) || !green_.is_byte(151) || !blue_.is_byte(28)) return false;
    red_shift = red_.shift;
    green_shift = green_.shift;
    blue_shift = blue_.shift;
    return true;
  }

  // The weighted sum of packed value raw.
  int sum(std::uint32_t raw) const { return red_.sum(raw) + green_.sum(raw) + blue_.sum(raw); }

 private:
  struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::vector<int> weighted;  // by field value (raw & mask) >> shift
    int sum(std::uint32_t raw) const { return mask == 0 ? 0 : weighted[(raw & mask) >> shift]; }
    bool is_byte(int weight) const {
      if (mask != 0xFFu << shift) return false;
      for (int v = 0; v < 256; ++v)
        if (weighted[static_cast<std::size_t>(v)] != weight * v) return false;
      return true;
    }
  };

  static int weighted(Colour c) {
    return 77 * graphics::red_of(c) + 151 * graphics::green_of(c) + 28 * graphics::blue_of(c);
  }

  // One channel's weighted value per field value. The channel of a native value depends only on
  // the bits under its mask, so colour_of_raw of the field alone gives it.
  static bool channel(const Bitmap& bitmap, std::uint32_t mask, int weight, int which,
                      Channel& out) {
    out.mask = mask;
    out.weighted.clear();
    if (mask == 0) return true;
    out.shift = std::countr_zero(mask);
    const std::uint32_t top = mask >> out.shift;
    if (top >= kMaxChannelTable) return false;
    out.weighted.assign(top + 1, 0);
    for (std::uint32_t v = 0; v <= top; ++v) {
      const std::uint32_t raw = (v << out.shift) & mask;
      const Colour c = bitmap.colour_of_raw(raw);
      const int level = which == 0   ? graphics::red_of(c)
                        : which == 1 ? graphics::green_of(c)
                                     : graphics::blue_of(c);
      out.weighted[v] = weight * level;
    }
    return true;
  }

  bool valid_ = false;
  bool paletted_ = false;
  graphics::PixelFormat format_;
  std::vector<Colour> palette_;
  std::vector<int> index_;
  Channel red_, green_, blue_;
};

// The native value of gray byte g, as set_colour stores it.
class DrawTable {
 public:
  void build(const Bitmap& bitmap) {
    format_ = bitmap.format();
    palette_ = bitmap.palette();
    for (int g = 0; g < 256; ++g)
      raw_[static_cast<std::size_t>(g)] =
          bitmap.raw_of_colour(graphics::gray_colour(static_cast<std::uint8_t>(g)));
    valid_ = true;
  }
  bool built_for(const Bitmap& bitmap) const {
    return valid_ && bitmap.format() == format_ && bitmap.palette() == palette_;
  }
  std::uint32_t operator[](std::uint8_t g) const { return raw_[g]; }
  // True when gray byte g is stored as g in each of the three low bytes.
  bool gray_bytes() const {
    for (std::uint32_t g = 0; g < 256; ++g)
      if (raw_[g] != g * 0x010101u) return false;
    return true;
  }

 private:
  bool valid_ = false;
  graphics::PixelFormat format_;
  std::vector<Colour> palette_;
  std::array<std::uint32_t, 256> raw_{};
};

// The tables for bitmap, rebuilt when they were built for another format or palette; no gray
// table when the format cannot be tabled.
const GrayTable* gray_table(GrayTable& table, const Bitmap& bitmap) {
  if (!table.built_for(bitmap)) table.set_valid(table.build(bitmap));
  return table.built_for(bitmap) ? &table : nullptr;
}

const DrawTable& draw_table(DrawTable& table, const Bitmap& bitmap) {
  if (!table.built_for(bitmap)) table.build(bitmap);
  return table;
}

// The part of the view that lies on the bitmap.
Extent on_bitmap(const Bitmap& bitmap, Extent e) {
  return {std::clamp(e.width, 0, bitmap.width()), std::clamp(e.height, 0, bitmap.height())};
}

}  // namespace

std::uint8_t gray_byte(double v) {
  // The range check comes first: converting an out-of-range double is undefined behaviour.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (!(v >= -kTwo63 && v < kTwo63)) return 0;  // low byte of 0x8000000000000000
  const auto whole = static_cast<std::int64_t>(v);
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(whole) & 0xFFu);
}

namespace {

// Fills the cells of inside from level(raw), a tile of kStrip columns by kTile rows at a time:
// rows of the tile are computed into a buffer (where the compiler can vectorise them), then
// written down each column in order.
template <class Level>
BLOCKLAB_INLINED void convert(const Bitmap& bitmap, MatrixView out, Extent inside, int x_begin,
                              int x_end, const Level& level) {
  constexpr int kStrip = kGrayStrip;
  constexpr int kTile = 64;
  double levels[kTile][kStrip];  // 32 KiB
  for (int x0 = x_begin; x0 < x_end; x0 += kStrip) {
    const int n = std::min(kStrip, x_end - x0);
    for (int y0 = 0; y0 < inside.height; y0 += kTile) {
      const int m = std::min(kTile, inside.height - y0);
      for (int y = 0; y < m; ++y) {
        const std::uint32_t* raw = bitmap.row(y0 + y) + x0;
        if (n == kStrip) {
          for (int i = 0; i < kStrip; ++i) levels[y][i] = level(raw[i]);
        } else {
          for (int i = 0; i < n; ++i) levels[y][i] = level(raw[i]);
        }
      }
      for (int i = 0; i < n; ++i) {
        double* column = out.column(x0 + i) + y0;
        for (int y = 0; y < m; ++y) column[y] = levels[y][i];
      }
    }
  }
}

// The gray bytes of n cells of one column. Cells within the 32-bit range (all of them, in any
// real picture) convert through a 32-bit integer, whose low byte is that of the 64-bit one; the
// loop then vectorises. Any other cell goes through gray_byte.
BLOCKLAB_INLINED void column_bytes(const double* cells, int n, std::uint8_t* bytes) {
  // |v| < 2^31 compared on the bits with the sign shifted out (NaN and infinities compare
  // above every finite value): the difference wraps past 2^63 exactly when a cell is out of range.
  constexpr std::uint64_t kLimit = std::bit_cast<std::uint64_t>(2147483648.0) << 1;
  std::uint64_t wrapped = 0;
  for (int i = 0; i < n; ++i)
    wrapped |= (kLimit - 1) - (std::bit_cast<std::uint64_t>(cells[i]) << 1);
  if ((wrapped >> 63) == 0) {
    for (int i = 0; i < n; ++i)
      bytes[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(cells[i]));
  } else {
    for (int i = 0; i < n; ++i) bytes[i] = gray_byte(cells[i]);
  }
}

// Sets the pixels of columns [x_begin, x_end) and rows [0, height) to raw_of(gray byte of the
// cell), a tile of kStrip columns by kTile rows at a time: the bytes of each column are taken in
// order, then written row by row.
template <class RawOf>
BLOCKLAB_INLINED void paint(Bitmap& bitmap, ConstMatrixView in, int x_begin, int x_end, int height,
                            const RawOf& raw_of) {
  constexpr int kStrip = kDrawStrip;
  constexpr int kTile = 64;
  std::uint8_t bytes[kStrip][kTile];
  for (int x0 = x_begin; x0 < x_end; x0 += kStrip) {
    const int n = std::min(kStrip, x_end - x0);
    for (int y0 = 0; y0 < height; y0 += kTile) {
      const int m = std::min(kTile, height - y0);
      for (int i = 0; i < n; ++i) column_bytes(in.column(x0 + i) + y0, m, bytes[i]);
      for (int y = 0; y < m; ++y) {
        std::uint32_t* raw = bitmap.row(y0 + y) + x0;
        for (int i = 0; i < n; ++i) raw[i] = raw_of(bytes[i][y]);
      }
    }
  }
}

#if defined(__SSE2__)
// Writes 16 pixels on each of 16 rows, the first at `row` and each next one `stride` pixels on,
// as gray pixels stored as the byte three times (the usual 24- and 32-bit formats): pixel i of
// row j gets bytes[i][y + j]. The bytes are transposed by interleaving ever wider elements, then
// each row's 16 bytes are spread to 16 pixels (g g g 0 in memory: x86 is little-endian).
BLOCKLAB_INLINED void transpose_gray(const std::uint8_t (*bytes)[kGrayTile], int y,
                                     std::uint32_t* row, std::size_t stride) {
  __m128i c[16], a[16], b[16], t[16];
  for (int i = 0; i < 16; ++i)
    c[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[i] + y));
  // a[g], a[8 + g]: rows 0-7 and 8-15 of columns 2g, 2g + 1.
  for (int g = 0; g < 8; ++g) {
    a[g] = _mm_unpacklo_epi8(c[2 * g], c[2 * g + 1]);
    a[8 + g] = _mm_unpackhi_epi8(c[2 * g], c[2 * g + 1]);
  }
  // b[2 * (4h + g) + k]: rows 8h + 4k .. 8h + 4k + 3 of columns 4g .. 4g + 3.
  for (int h = 0; h < 2; ++h)
    for (int g = 0; g < 4; ++g) {
      b[2 * (4 * h + g)] = _mm_unpacklo_epi16(a[8 * h + 2 * g], a[8 * h + 2 * g + 1]);
      b[2 * (4 * h + g) + 1] = _mm_unpackhi_epi16(a[8 * h + 2 * g], a[8 * h + 2 * g + 1]);
    }
  // t[2 * (2q + g)]: rows 4q, 4q + 1 and t[2 * (2q + g) + 1]: rows 4q + 2, 4q + 3, of columns
  // 8g .. 8g + 7, where q = 2h + k numbers the groups of four rows.
  for (int q = 0; q < 4; ++q)
    for (int g = 0; g < 2; ++g) {
      const __m128i lo = b[2 * (4 * (q / 2) + 2 * g) + q % 2];
      const __m128i hi = b[2 * (4 * (q / 2) + 2 * g + 1) + q % 2];
      t[2 * (2 * q + g)] = _mm_unpacklo_epi32(lo, hi);
      t[2 * (2 * q + g) + 1] = _mm_unpackhi_epi32(lo, hi);
    }
  const __m128i zero = _mm_setzero_si128();
  for (int q = 0; q < 4; ++q)
    for (int k = 0; k < 2; ++k) {
      // Rows 4q + 2k and 4q + 2k + 1: columns 0-7 in t[2 * 2q + k], 8-15 in t[2 * (2q + 1) + k].
      const __m128i left = t[2 * (2 * q) + k], right = t[2 * (2 * q + 1) + k];
      const __m128i pair[2] = {_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right)};
      for (const __m128i r : pair) {
        const __m128i twice_lo = _mm_unpacklo_epi8(r, r), zero_lo = _mm_unpacklo_epi8(r, zero);
        const __m128i twice_hi = _mm_unpackhi_epi8(r, r), zero_hi = _mm_unpackhi_epi8(r, zero);
        __m128i* out = reinterpret_cast<__m128i*>(row);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(twice_lo, zero_lo));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(twice_lo, zero_lo));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(twice_hi, zero_hi));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(twice_hi, zero_hi));
        row += stride;
      }
    }
}
#endif

// Gray pixels stored as the byte three times: as paint, with whole 16 x 16 blocks transposed
// in vector registers.
BLOCKLAB_INLINED void paint_gray(Bitmap& bitmap, ConstMatrixView in, int x_begin, int x_end,
                                 int height) {
  const auto gray = [](std::uint8_t g) { return std::uint32_t{g} * 0x010101u; };
#if defined(__SSE2__)
  constexpr int kStrip = 16;
  alignas(16) std::uint8_t bytes[kStrip][kGrayTile];
  const std::size_t stride = static_cast<std::size_t>(bitmap.width());
  const int strips_end = x_begin + (x_end - x_begin) / kStrip * kStrip;
  for (int x0 = x_begin; x0 < strips_end; x0 += kStrip) {
    for (int y0 = 0; y0 < height; y0 += kGrayTile) {
      const int m = std::min(kGrayTile, height - y0);
      for (int i = 0; i < kStrip; ++i) column_bytes(in.column(x0 + i) + y0, m, bytes[i]);
      int y = 0;
      for (; y + 16 <= m; y += 16) transpose_gray(bytes, y, bitmap.row(y0 + y) + x0, stride);
      for (; y < m; ++y) {
        std::uint32_t* raw = bitmap.row(y0 + y) + x0;
        for (int i = 0; i < kStrip; ++i) raw[i] = gray(bytes[i][y]);
      }
    }
  }
  paint(bitmap, in, strips_end, x_end, height, gray);
#else
  paint(bitmap, in, x_begin, x_end, height, gray);
#endif
}

// Columns [x_begin, x_end) of out; table is gray_table(bitmap).
BLOCKLAB_CLONED void gray_cells(const Bitmap& bitmap, MatrixView out, const GrayTable* table,
                                int x_begin, int x_end) {
  constexpr double kStep = 0.00390625;  // 1/256, as gray_level
  const Extent inside = on_bitmap(bitmap, out.extent());
  const int convert_end = std::min(x_end, inside.width);
  int rs = 0, gs = 0, bs = 0;
  if (table == nullptr) {
    convert(bitmap, out, inside, x_begin, convert_end,
            [&](std::uint32_t raw) { return gray_level(bitmap.colour_of_raw(raw)); });
  } else if (table->paletted()) {
    const std::vector<int>& sums = table->by_index();
    convert(bitmap, out, inside, x_begin, convert_end, [&](std::uint32_t raw) {
      return raw < sums.size() ? sums[raw] * kStep : gray_level(bitmap.colour_of_raw(raw));
    });
  } else if (table->byte_channels(rs, gs, bs)) {
    convert(bitmap, out, inside, x_begin, convert_end, [=](std::uint32_t raw) {
      const int sum = 77 * static_cast<int>(raw >> rs & 0xFFu) +
                      151 * static_cast<int>(raw >> gs & 0xFFu) +
                      28 * static_cast<int>(raw >> bs & 0xFFu);
      return sum * kStep;
    });
  } else {
    convert(bitmap, out, inside, x_begin, convert_end,
            [&](std::uint32_t raw) { return table->sum(raw) * kStep; });
  }
  // Cells beyond the bitmap read as colour 0.
  for (int x = x_begin; x < x_end; ++x)
    std::fill(out.column(x) + (x < inside.width ? inside.height : 0), out.column(x) + out.height,
              0.0);
}

// Columns [x_begin, x_end) of the part of in that lies on the bitmap; table is draw_table(bitmap).
BLOCKLAB_CLONED void draw_cells(Bitmap& bitmap, ConstMatrixView in, const DrawTable& table,
                                int x_begin, int x_end) {
  const Extent inside = on_bitmap(bitmap, in.extent());
  if (table.gray_bytes())
    paint_gray(bitmap, in, x_begin, x_end, inside.height);
  else
    paint(bitmap, in, x_begin, x_end, inside.height, [&](std::uint8_t g) { return table[g]; });
}

}  // namespace

struct GrayTables::Tables {
  GrayTable gray;
  DrawTable draw;
};

GrayTables::GrayTables() : tables_(std::make_unique<Tables>()) {}
GrayTables::~GrayTables() = default;

// Large pictures are split into runs of whole strips, one per thread; the tables are made first,
// here, and only read by the threads.
void gray_from(const graphics::Bitmap& bitmap, MatrixView out, GrayTables& tables) {
  const GrayTable* table = gray_table(tables.tables_->gray, bitmap);
  const long pixels = static_cast<long>(out.width) * out.height;
  support::in_parts(out.width, kGrayStrip, support::threads_for(pixels),
                    [&](int begin, int end) { gray_cells(bitmap, out, table, begin, end); });
}

void draw_into(graphics::Bitmap& bitmap, ConstMatrixView in, GrayTables& tables) {
  const Extent inside = on_bitmap(bitmap, in.extent());
  if (inside.width == 0 || inside.height == 0) return;
  const DrawTable& table = draw_table(tables.tables_->draw, bitmap);
  const long pixels = static_cast<long>(inside.width) * inside.height;
  support::in_parts(inside.width, kDrawStrip, support::threads_for(pixels),
                    [&](int begin, int end) { draw_cells(bitmap, in, table, begin, end); });
}

void gray_from(const graphics::Bitmap& bitmap, MatrixView out) {
  GrayTables tables;
  gray_from(bitmap, out, tables);
}

void draw_into(graphics::Bitmap& bitmap, ConstMatrixView in) {
  GrayTables tables;
  draw_into(bitmap, in, tables);
}

}  // namespace blocklab::picture
