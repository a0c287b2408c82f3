// The notices that go with the study's figures wherever a reader could take them for more than
// they are: a picture studied in part, and a rate estimated over too few blocks. 研究視窗 and the
// study commands show the same texts.
#pragma once

#include <string>

#include "picture/matrix.h"

namespace blocklab::study {

// "top-left 400 × 300 of 1600 × 1200" when the extent studied is smaller than the picture, else
// empty.
std::string crop_notice(picture::Extent studied, picture::Extent whole);

// The rate is the entropy of each coefficient position's symbols across the blocks, and B symbols
// can show at most log2 B bits. From this many blocks on (a 128 × 128 picture) a position may show
// 8 bits, as much as a raw sample; below it the fine settings' rates read low.
inline constexpr int kFewBlocks = 256;

// The notice for a picture of blocks whole 8 × 8 blocks, 0 < blocks < kFewBlocks; else empty
// (a picture of no whole block has no rate at all, and says so itself).
std::string few_blocks_notice(int blocks);

}  // namespace blocklab::study
