/*
 * Turns a WMF region record into rectangles and finds the box around a set of rectangles.
 * wmf_region_rects reads the record's parameter words through LenientWmfParams and caps its output
 * at `most`. box_around can then give the bounds of what it returns.
 */
#include "graphics/gdi/region.h"

#include <algorithm>

#include "graphics/gdi/record.h"

namespace blocklab::graphics::gdi {
namespace {

constexpr std::size_t kScans = 5;   // word of the scan count
constexpr std::size_t kBounds = 7;  // words of the bounds
// Word 11 comes just after the bounds, which take words 7 to 10.
constexpr std::size_t kFirstScan = 11;

}  // namespace

std::vector<Box> wmf_region_rects(Bytes record, std::size_t most) {
  const LenientWmfParams p(record);
  const std::size_t scans = static_cast<std::size_t>(p.u(kScans));
  std::vector<Box> rects;
  if (scans == 0) {
    // A scanless region yields its bounds only when all four bounds words (up to word 10) exist.
    if (p.words() > kBounds + 3 && most > 0)
      rects.push_back({p.s(kBounds), p.s(kBounds + 1), p.s(kBounds + 2), p.s(kBounds + 3)});
    return rects;
  }
  std::size_t at = kFirstScan;
  // Each scan needs its count, top and bottom (three words) before it is read.
  for (std::size_t i = 0; i < scans && at + 3 <= p.words() && rects.size() < most; ++i) {
    const std::size_t xs = static_cast<std::size_t>(p.u(at));
    const std::int32_t top = p.s(at + 1), bottom = p.s(at + 2);
    // Each pair of x values gives one rectangle from left to right between top and bottom; an odd
    // last x value is dropped.
    for (std::size_t k = 0; k + 1 < xs && at + 4 + k < p.words() && rects.size() < most; k += 2)
      rects.push_back({p.s(at + 3 + k), top, p.s(at + 4 + k), bottom});
    // Skips count, top, bottom, the xs x values and the trailing count; a scan with 2 x values
    // takes 6 words.
    at += 4 + xs;
  }
  return rects;
}

Box box_around(const std::vector<Box>& rects) {
  if (rects.empty()) return {0, 0, 0, 0};
  // Starting from the first rectangle, not from zeros, keeps the origin out of a box that does not
  // contain it.
  Box box = rects[0];
  for (const Box& r : rects)
    box = {std::min(box[0], r[0]), std::min(box[1], r[1]), std::max(box[2], r[2]),
           std::max(box[3], r[3])};
  return box;
}

}  // namespace blocklab::graphics::gdi
