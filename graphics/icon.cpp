// Icon files: a directory of entries, each a bare DIB (colour rows plus a 1-bit AND mask) or a
// PNG stream. The picture shows one entry, the largest (width × height), then the deepest (bits
// per pixel); on a tie the first in the directory. An entry that does not decode gives way to the
// next best, within the bounds icon.h states. The file's bytes are kept for saving.
#include "graphics/icon.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <memory>

#include "graphics/bmp.h"
#include "graphics/byte_reader.h"

namespace blocklab::graphics {
namespace {

constexpr std::size_t kDirectoryHeader = 6, kEntrySize = 16;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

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
  std::size_t offset = 0;
};

// Width, height and depth of an entry from its own header, not from the directory (which is often
// wrong: 0 for 256, a bit count of 0, or sizes hand-edited).
Candidate measure(Bytes data) {
  ByteReader r(data, text::kIconInvalid);
  Candidate c{data, 0, 0, 0};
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
    if (header < 12) fail(r.error(), "entry header size < 12");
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

// Fails with libspng's own words for a nonzero result.
void check_png(int result) {
  if (result != 0) fail(text::kIconInvalid, std::string("png: ") + spng_strerror(result));
}

void decode_png(Bytes data, int& width, int& height, std::vector<std::uint32_t>& argb) {
  std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(0));
  if (!ctx) fail(text::kIconInvalid, "png: no decoder");
  spng_set_image_limits(ctx.get(), bmp::kMaxDimension, bmp::kMaxDimension);
  // Ancillary chunks are cached (and text chunks inflated) within these bounds.
  spng_set_chunk_limits(ctx.get(), Icon::kMaxPngChunk, Icon::kMaxPngChunk);
  check_png(spng_set_png_buffer(ctx.get(), data.data(), data.size()));
  spng_ihdr ihdr{};
  check_png(spng_get_ihdr(ctx.get(), &ihdr));
  if (std::uint64_t{ihdr.width} * ihdr.height > Icon::kMaxPngPixels)
    fail(text::kIconInvalid, "png width * height > pixel limit");
  std::size_t size = 0;
  check_png(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size));
  std::vector<std::uint8_t> rgba(size);
  check_png(
      spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS));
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

struct Entry {
  std::size_t offset = 0, size = 0;
};

// The directory's entries in its order, checked against the file's size; an entry outside the
// file makes the whole file invalid. Entries that start at one offset are one image, listed
// where it first appears, with the longest size any of them gives.
std::vector<Entry> read_directory(ByteReader& r, std::uint64_t file_size,
                                  std::size_t entries_in_view) {
  r.seek(4);
  const std::uint16_t count = r.u16();
  if (count == 0) fail(r.error(), "no entries");
  const std::uint64_t directory_end = kDirectoryHeader + kEntrySize * std::uint64_t{count};
  if (directory_end > file_size) fail(r.error(), "directory past the end");
  std::vector<Entry> entries;
  std::map<std::size_t, std::size_t> index_at;  // offset -> its place in entries
  for (std::size_t i = 0; i < std::min<std::size_t>(count, entries_in_view); ++i) {
    r.seek(kDirectoryHeader + kEntrySize * i + 8);
    const std::uint64_t size = r.u32();
    const std::uint64_t offset = r.u32();
    if (offset < directory_end) fail(r.error(), "entry offset inside the directory");
    if (size < 12) fail(r.error(), "entry size < 12");
    if (offset + size > file_size) fail(r.error(), "entry past the end");
    const auto [at, added] = index_at.emplace(offset, entries.size());
    if (added)
      entries.push_back({static_cast<std::size_t>(offset), static_cast<std::size_t>(size)});
    else
      entries[at->second].size = std::max(entries[at->second].size, static_cast<std::size_t>(size));
  }
  return entries;
}

// Spans of the file already handed to a decoder, which never overlap.
class TriedSpans {
 public:
  bool overlaps(std::size_t begin, std::size_t end) const {
    auto next = spans_.lower_bound(begin);
    if (next != spans_.end() && next->first < end) return true;
    return next != spans_.begin() && std::prev(next)->second > begin;
  }
  void add(std::size_t begin, std::size_t end) { spans_.emplace(begin, end); }

 private:
  std::map<std::size_t, std::size_t> spans_;  // begin -> end
};

void check_header(ByteReader& r) {
  if (r.u16() != 0) fail(r.error(), "reserved != 0");
  if (r.u16() != 1) fail(r.error(), "type != 1");  // 1: icon, 2: cursor
}

}  // namespace

std::uint64_t Icon::bytes_needed(Bytes head, std::uint64_t file_size) {
  ByteReader r(head, text::kIconInvalid);
  check_header(r);
  // The entries that the first bytes hold are checked; the rest when the file is decoded.
  read_directory(r, file_size,
                 (head.size() - std::min(head.size(), kDirectoryHeader)) / kEntrySize);
  return file_size;
}

Icon Icon::decode(std::vector<std::uint8_t> bytes) {
  ByteReader r(bytes, text::kIconInvalid);
  check_header(r);
  std::vector<Candidate> candidates;
  std::string why;  // why the first unreadable entry could not be measured
  for (const Entry& e : read_directory(r, bytes.size(), std::size_t{1} << 16)) {
    try {
      candidates.push_back(measure(r.at(e.offset, e.size)));
      candidates.back().offset = e.offset;
    } catch (const GraphicsError& e) {
      // An entry whose header cannot be read is never shown; the others still can be.
      if (why.empty()) why = e.detail();
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     return a.area != b.area ? a.area > b.area : a.depth > b.depth;
                   });

  // The best entry that decodes is shown; a damaged entry gives way to the next best, unless its
  // bytes were already tried or the decoding budget would be passed.
  Icon icon;
  bool decoded = false;
  std::string first_failure;  // why the best entry tried did not decode
  std::uint64_t budget = kMaxDecodedPixels;
  TriedSpans tried;
  for (const Candidate& c : candidates) {
    const std::size_t begin = c.offset, end = c.offset + c.data.size();
    if (c.area > budget || tried.overlaps(begin, end)) continue;
    budget -= c.area;
    tried.add(begin, end);
    try {
      if (is_png(c.data))
        decode_png(c.data, icon.width_, icon.height_, icon.argb_);
      else
        decode_dib(c.data, icon.width_, icon.height_, icon.argb_);
      decoded = true;
      break;
    } catch (const GraphicsError& e) {
      if (first_failure.empty()) first_failure = "entry at " + hex(c.offset) + ": " + e.detail();
    }
  }
  if (!decoded)
    fail(r.error(), !first_failure.empty() ? first_failure
                    : candidates.empty()   ? "no entry readable: " + why
                                           : std::string("no entry within the decoding budget"));
  icon.bytes_ = std::move(bytes);
  return icon;
}

}  // namespace blocklab::graphics
