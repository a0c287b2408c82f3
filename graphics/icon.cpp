// Icon files: a directory of entries, each a bare DIB (colour rows plus a 1-bit AND mask) or a
// PNG stream. The picture shows one entry, the largest (width × height), then the deepest (bits
// per pixel); on a tie the first in the directory. An entry that does not decode gives way to the
// next best. The file's bytes are kept for saving.
#include "graphics/icon.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <bit>
#include <memory>

#include "graphics/bmp.h"
#include "graphics/byte_reader.h"

namespace blocklab::graphics {
namespace {

constexpr std::size_t kDirectoryHeader = 6, kEntrySize = 16;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// A PNG entry may claim at most this many pixels before it is decoded.
constexpr std::uint64_t kMaxPngPixels = std::uint64_t{1} << 24;
constexpr std::size_t kMaxPngChunk = std::size_t{1} << 24;

bool is_png(Bytes b) {
  return b.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), b.begin());
}

std::uint32_t be32(Bytes b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

struct Candidate {
  Bytes data;
  std::uint64_t area = 0;
  int depth = 0;
};

// Width, height and depth of an entry from its own header, not from the directory (which is often
// wrong: 0 for 256, a bit count of 0, or sizes hand-edited).
Candidate measure(Bytes data) {
  ByteReader r(data, text::kIconInvalid);
  Candidate c{data, 0, 0};
  if (is_png(data)) {
    r.seek(16);  // signature, IHDR length and type
    const Bytes ihdr = r.take(8);
    const std::uint64_t w = be32(ihdr, 0), h = be32(ihdr, 4);
    const int bit_depth = r.u8();
    const int colour_type = r.u8();
    const int channels = colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1;
    c.area = w * h;
    c.depth = bit_depth * channels;
  } else {
    const std::uint32_t header = r.u32();
    if (header < 12) fail(r.error());
    std::int64_t w = 0, h = 0;
    if (header == 12) {
      w = r.u16();
      h = r.u16();
      r.skip(2);
    } else {
      w = r.i32();
      h = r.i32();
      r.skip(2);
    }
    c.depth = r.u16();
    c.area =
        static_cast<std::uint64_t>(w < 0 ? -w : w) * static_cast<std::uint64_t>(h < 0 ? -h : h) / 2;
  }
  return c;
}

struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

void decode_png(Bytes data, int& width, int& height, std::vector<std::uint32_t>& argb) {
  std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(0));
  if (!ctx) fail(text::kIconInvalid);
  spng_set_image_limits(ctx.get(), bmp::kMaxDimension, bmp::kMaxDimension);
  // Ancillary chunks are cached (and text chunks inflated) within these bounds.
  spng_set_chunk_limits(ctx.get(), kMaxPngChunk, kMaxPngChunk);
  if (spng_set_png_buffer(ctx.get(), data.data(), data.size()) != 0) fail(text::kIconInvalid);
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0) fail(text::kIconInvalid);
  if (std::uint64_t{ihdr.width} * ihdr.height > kMaxPngPixels) fail(text::kIconInvalid);
  std::size_t size = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) fail(text::kIconInvalid);
  std::vector<std::uint8_t> rgba(size);
  if (spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
    fail(text::kIconInvalid);
  width = static_cast<int>(ihdr.width);
  height = static_cast<int>(ihdr.height);
  argb.resize(size / 4);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    argb[i] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
              (std::uint32_t{p[1]} << 8) | p[2];
  }
}

void decode_dib(Bytes data, int& width, int& height, std::vector<std::uint32_t>& argb) {
  const bmp::IconDib dib = bmp::decode_icon_dib(data);
  const Bitmap& image = dib.image;
  width = image.width();
  height = image.height();
  argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      const Colour c = image.colour_at(x, y);
      std::uint32_t alpha = dib.mask[i] ? 0 : 0xFF;
      if (dib.has_alpha) {
        const std::uint32_t mask =
            image.format().alpha_mask ? image.format().alpha_mask : 0xFF000000u;
        alpha = (image.raw_at(x, y) & mask) >> std::countr_zero(mask);
      }
      argb[i] = (alpha << 24) | (std::uint32_t{red_of(c)} << 16) |
                (std::uint32_t{green_of(c)} << 8) | blue_of(c);
    }
  }
}

}  // namespace

Icon Icon::decode(std::vector<std::uint8_t> bytes) {
  ByteReader r(bytes, text::kIconInvalid);
  if (r.u16() != 0 || r.u16() != 1) fail(r.error());  // reserved, type 1 = icon
  const std::uint16_t count = r.u16();
  if (count == 0) fail(r.error());
  const std::size_t directory_end = kDirectoryHeader + kEntrySize * count;
  if (directory_end > bytes.size()) fail(r.error());

  std::vector<Candidate> candidates;
  for (std::uint16_t i = 0; i < count; ++i) {
    r.seek(kDirectoryHeader + kEntrySize * i + 8);
    const std::uint32_t size = r.u32();
    const std::uint32_t offset = r.u32();
    if (offset < directory_end || size < 12) fail(r.error());
    const Bytes data = r.at(offset, size);
    try {
      candidates.push_back(measure(data));
    } catch (const GraphicsError&) {
      // An entry whose header cannot be read is never shown; the others still can be.
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     return a.area != b.area ? a.area > b.area : a.depth > b.depth;
                   });

  // The best entry that decodes is shown; a damaged entry gives way to the next best.
  Icon icon;
  bool decoded = false;
  for (const Candidate& c : candidates) {
    try {
      if (is_png(c.data))
        decode_png(c.data, icon.width_, icon.height_, icon.argb_);
      else
        decode_dib(c.data, icon.width_, icon.height_, icon.argb_);
      decoded = true;
      break;
    } catch (const GraphicsError&) {
    }
  }
  if (!decoded) fail(r.error());
  icon.bytes_ = std::move(bytes);
  return icon;
}

}  // namespace blocklab::graphics
