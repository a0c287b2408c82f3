// A keep-mask as the data files write it (rows of 0s and 1s), the mask of the first K positions
// in zig-zag order, and the CSV of one mask coding: each against a reading written out here.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "study/coding.h"
#include "study/rate_distortion.h"
#include "tests/study/pictures_for_tests.h"

namespace blocklab::study {
namespace {

using testing::photo;

// The first positions of JPEG's zig-zag as (s, t), s the horizontal frequency.
constexpr std::pair<int, int> kFirstTen[] = {{0, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 1},
                                             {2, 0}, {3, 0}, {2, 1}, {1, 2}, {0, 3}};

TEST(MaskText, ReadsWhatItWritesAndNothingElse) {
  KeepMask dc{};
  dc[0][0] = true;
  KeepMask row_s7{};  // s = 7 in every row t: the last character of each row
  for (int t = 0; t < kBlock; ++t) row_s7[7][t] = true;
  struct Case {
    const char* text;
    std::optional<KeepMask> mask;
  };
  const Case cases[] = {
      {"10000000/00000000/00000000/00000000/00000000/00000000/00000000/00000000", dc},
      {"00000001/00000001/00000001/00000001/00000001/00000001/00000001/00000001", row_s7},
      {"11111111/11111111/11111111/11111111/11111111/11111111/11111111/11111111",
       transform::zonal_mask(8)},
      {"", std::nullopt},
      {"10000000", std::nullopt},
      {"10000000/00000000/00000000/00000000/00000000/00000000/00000000/0000000", std::nullopt},
      {"10000000/00000000/00000000/00000000/00000000/00000000/00000000/000000000", std::nullopt},
      {"10000000,00000000,00000000,00000000,00000000,00000000,00000000,00000000", std::nullopt},
      {"20000000/00000000/00000000/00000000/00000000/00000000/00000000/00000000", std::nullopt},
      {"1000000/000000000/00000000/00000000/00000000/00000000/00000000/00000000", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mask_of(c.text), c.mask);
    if (c.mask) {
      EXPECT_EQ(mask_text(*c.mask), c.text);
    }
  }
}

TEST(MaskText, ZigZagMaskKeepsTheFirstK) {
  for (int k = 0; k <= 10; ++k) {
    KeepMask expected{};
    for (int i = 0; i < k; ++i) expected[kFirstTen[i].first][kFirstTen[i].second] = true;
    EXPECT_EQ(zig_zag_mask(k), expected) << k;
  }
  EXPECT_EQ(zig_zag_mask(64), transform::zonal_mask(8));
  // Every diagonal s + t < d is whole after the first d (d + 1) / 2 positions.
  for (int d = 1; d <= kBlock; ++d) {
    const KeepMask m = zig_zag_mask(d * (d + 1) / 2);
    for (int s = 0; s < kBlock; ++s)
      for (int t = 0; t < kBlock; ++t) EXPECT_EQ(m[s][t], s + t < d) << d << " " << s << t;
  }
}

// The mask's CSV is the rate-distortion row with the mask after the setting; a top-left N x N is
// the zonal setting N, any other mask the method "mask" with no setting.
TEST(MaskText, MaskCsvIsTheRdRowWithTheMask) {
  const auto picture = photo(32, 24);
  const Kernels k = kernels_of(Kind::Dct);
  const auto c = forward_blocks(picture.view(), k);
  struct Case {
    const char* name;
    KeepMask mask;
    std::string method, setting;
  };
  const Case cases[] = {
      {"3 x 3", transform::zonal_mask(3), "zonal", "3"},
      {"first 6 in zig-zag order", zig_zag_mask(6), "mask", ""},
  };
  for (const auto& m : cases) {
    SCOPED_TRACE(m.name);
    Coding coding;
    coding.mask = m.mask;
    const Coded coded = code_blocks(c, k, coding);
    RdPoint p;
    p.kind = Kind::Dct;
    p.setting = 3;
    p.rate = rate_of(coded);
    p.distortion = distortion_of(picture.view(), coded.output.view());
    std::ostringstream rd, mask;
    write_rd_csv(rd, {p});
    write_mask_csv(mask, p, m.mask);
    const auto lines = [](const std::string& text) {
      std::vector<std::string> out;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);) out.push_back(line);
      return out;
    };
    const auto rd_lines = lines(rd.str()), mask_lines = lines(mask.str());
    ASSERT_EQ(mask_lines.size(), 2u);
    const std::string rd_head = rd_lines[0], rd_row = rd_lines[1];
    const auto after = [](const std::string& line, int commas) {
      std::size_t at = 0;
      for (int i = 0; i < commas; ++i) at = line.find(',', at) + 1;
      return line.substr(at);
    };
    EXPECT_EQ(mask_lines[0], "transform,method,quantiser,setting,mask," + after(rd_head, 4));
    EXPECT_EQ(mask_lines[1], "dct," + m.method + ",," + m.setting + "," + mask_text(m.mask) + "," +
                                 after(rd_row, 4));
  }
}

}  // namespace
}  // namespace blocklab::study
