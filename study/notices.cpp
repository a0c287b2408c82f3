// The study's notices; see notices.h.
#include "study/notices.h"

#include <cmath>
#include <cstdio>

namespace blocklab::study {

std::string crop_notice(picture::Extent studied, picture::Extent whole) {
  // Empty when the studied extent reaches the whole picture in both dimensions; a picture cut in
  // width alone or in height alone still gets the notice.
  if (studied.width >= whole.width && studied.height >= whole.height) return {};
  return "top-left " + std::to_string(studied.width) + " × " + std::to_string(studied.height) +
         " of " + std::to_string(whole.width) + " × " + std::to_string(whole.height);
}

std::string few_blocks_notice(int blocks) {
  if (blocks <= 0 || blocks >= kFewBlocks) return {};
  char bound[32];
  // Two decimals of the bound each position can show: 100 blocks give log2 100 = 6.64. One block
  // gives 0.00, since blocks is 1..kFewBlocks-1 here.
  std::snprintf(bound, sizeof bound, "%.2f", std::log2(static_cast<double>(blocks)));
  const std::string count = std::to_string(blocks);
  return "only " + count + (blocks == 1 ? " whole 8 × 8 block" : " whole 8 × 8 blocks") +
         ": no coefficient position can show more than log2 " + count + " = " + bound +
         " bits, so the rates of fine settings read low (" + std::to_string(kFewBlocks) +
         " blocks or more let a position show 8 bits)";
}

}  // namespace blocklab::study
