// Small files that ask for a lot of work, made byte by byte for the bounded-work tests of the
// picture layer and of blocklab-cli: icons whose directories point many times at one image, a
// PNG that fails only at its last row, metafiles with huge frames, large sparse files.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/graphics/little_endian.h"

namespace blocklab::graphics::testing {

inline void put_be32(Data& d, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) d.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void put_png_chunk(Data& png, const char* type, const Data& body) {
  put_be32(png, static_cast<std::uint32_t>(body.size()));
  const std::size_t type_at = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  const uLong crc = crc32(0L, png.data() + type_at, static_cast<uInt>(4 + body.size()));
  put_be32(png, static_cast<std::uint32_t>(crc));
}

// A side x side 8-bit gray PNG whose compressed rows stop one row short: a decoder finds that
// only after inflating the whole picture.
inline Data png_missing_last_row(std::uint32_t side) {
  Data rows(static_cast<std::size_t>(side - 1) * (side + 1), 0);  // filter byte + pixels per row
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  Data packed(packed_size);
  if (compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), 9) !=
      Z_OK)
    throw std::runtime_error("zlib");
  packed.resize(packed_size);
  Data png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Data ihdr;
  put_be32(ihdr, side);
  put_be32(ihdr, side);
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8 bits, gray, deflate, no filter set, progressive
  put_png_chunk(png, "IHDR", ihdr);
  put_png_chunk(png, "IDAT", packed);
  put_png_chunk(png, "IEND", {});
  return png;
}

// A 32-bit bitmap entry of side x side opaque pixels of one colour, with its AND mask.
inline Data icon_dib(std::uint32_t side, std::uint32_t bgra) {
  Data d;
  put32(d, 40);
  put32(d, side);
  put32(d, 2 * side);  // colour rows and mask rows
  put16(d, 1);
  put16(d, 32);
  for (int i = 0; i < 6; ++i) put32(d, 0);
  for (std::uint32_t i = 0; i < side * side; ++i) put32(d, bgra | 0xFF000000u);
  d.resize(d.size() + (side + 31) / 32 * 4 * side, 0);
  return d;
}

struct IconEntry {
  std::size_t at;    // offset into the image data that follows the directory
  std::size_t size;  // bytes the entry claims
};

// An icon file: the directory of entries, then the image data they point into.
inline Data icon_file(const std::vector<IconEntry>& entries, const Data& images) {
  Data d;
  put16(d, 0);
  put16(d, 1);
  put16(d, static_cast<std::uint32_t>(entries.size()));
  const std::size_t data_at = 6 + 16 * entries.size();
  for (const IconEntry& e : entries) {
    d.insert(d.end(), {0, 0, 0, 0});  // 256 x 256, no palette
    put16(d, 1);
    put16(d, 32);
    put32(d, static_cast<std::uint32_t>(e.size));
    put32(d, static_cast<std::uint32_t>(data_at + e.at));
  }
  d.insert(d.end(), images.begin(), images.end());
  return d;
}

// count entries that all name the one image.
inline Data icon_repeating(const Data& image, std::size_t count) {
  return icon_file(std::vector<IconEntry>(count, IconEntry{0, image.size()}), image);
}

// An EMF of a header record and EMR_EOF whose frame is width x height pixels at 96 dpi, plus
// an EMR_COMMENT of comment_bytes between them (sizes are written; the bytes are not).
inline Data emf_header(std::int32_t width, std::int32_t height, std::uint32_t comment_bytes = 0) {
  Data d;
  put32(d, 1);                              // EMR_HEADER
  put32(d, 88);                             // its size
  for (int i = 0; i < 4; ++i) put32(d, 0);  // bounds
  put32(d, 0);                              // frame, 0.01 mm
  put32(d, 0);
  put32(d, static_cast<std::uint32_t>((std::int64_t{width} * 2540 + 95) / 96));
  put32(d, static_cast<std::uint32_t>((std::int64_t{height} * 2540 + 95) / 96));
  put32(d, 0x464D4520);                                          // " EMF"
  put32(d, 0x10000);                                             // version
  put32(d, 88 + (comment_bytes ? comment_bytes + 12 : 0) + 20);  // file size
  put32(d, comment_bytes ? 3 : 2);                               // records
  put16(d, 1);                                                   // handles
  put16(d, 0);
  for (int i = 0; i < 3; ++i) put32(d, 0);  // description, palette
  put32(d, 1024);                           // device size, pixels and millimetres
  put32(d, 768);
  put32(d, 320);
  put32(d, 240);
  if (comment_bytes) {
    put32(d, 70);  // EMR_COMMENT
    put32(d, comment_bytes + 12);
    put32(d, comment_bytes);
  }
  return d;
}

inline Data emf_eof() {
  Data d;
  put32(d, 14);
  put32(d, 20);
  put32(d, 0);
  put32(d, 16);
  put32(d, 20);
  return d;
}

inline Data emf_with_frame(std::int32_t width, std::int32_t height) {
  Data d = emf_header(width, height);
  const Data eof = emf_eof();
  d.insert(d.end(), eof.begin(), eof.end());
  return d;
}

// A file of size bytes that starts with head, ends with tail and holds zeros (a hole, which
// takes no disk space) in between.
inline void write_sparse(const std::string& path, const Data& head, std::uint64_t size,
                         const Data& tail = {}) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
  ok = ok && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  if (ok && !tail.empty())
    ok = ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) ==
         static_cast<ssize_t>(tail.size());
  if (fd >= 0) ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace blocklab::graphics::testing
