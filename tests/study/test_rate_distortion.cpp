// The rate-distortion family: every kind, method and setting once, the zonal points as Run gives
// them, rates and PSNRs growing from coarse to fine, and CSV whose numeric columns stay numeric.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "study/rate_distortion.h"
#include "tests/study/pictures_for_tests.h"

namespace blocklab::study {
namespace {

using testing::photo;

TEST(StudyRateDistortion, TheFamily) {
  const auto picture = photo(96, 72);
  const RdOptions options;
  const auto points = rate_distortion(picture.view(), options);
  ASSERT_EQ(points.size(), 5u * (8 + 20 + 20));
  std::size_t i = 0;
  for (const Kind kind : kKinds) {
    const Kernels k = kernels_of(kind);
    const BlockCoefficients c = forward_blocks(picture.view(), k);
    for (const Method method : kMethods) {
      SCOPED_TRACE(std::string(transform::kind_info(kind).caption) + " " +
                   std::string(method_key(method)));
      const RdPoint* previous = nullptr;
      for (; i < points.size() && points[i].kind == kind && points[i].method == method; ++i) {
        const RdPoint& p = points[i];
        if (method == Method::Mask) {
          Coding coding;
          coding.mask = transform::zonal_mask(static_cast<int>(p.setting));
          const Coded coded = code_blocks(c, k, coding);
          EXPECT_EQ(p.distortion.mse, whole_block_mse(picture.view(), coded.output.view()));
          EXPECT_EQ(p.rate.bits_per_pixel, rate_of(coded).bits_per_pixel);
        }
        if (previous) {
          EXPECT_GE(p.rate.bits_per_pixel, previous->rate.bits_per_pixel - 1e-12) << p.setting;
          EXPECT_GE(p.rate.nonzero_per_block, previous->rate.nonzero_per_block) << p.setting;
        }
        previous = &p;
      }
    }
  }
  EXPECT_EQ(i, points.size());
}

TEST(StudyRateDistortion, JpegTableForTheDct) {
  RdOptions options;
  options.kinds = {Kind::Dct, Kind::Walsh};
  options.methods = {Method::Quantise};
  options.jpeg_for_dct = true;
  const auto points = rate_distortion(photo(64, 64).view(), options);
  ASSERT_EQ(points.size(), options.qualities.size() + options.steps.size());
  EXPECT_EQ(points.front().quantiser, Quantiser::JpegTable);
  EXPECT_EQ(points.back().quantiser, Quantiser::Uniform);
  // Quality 100 divides by ones: nearly the input.
  EXPECT_GT(points[options.qualities.size() - 1].distortion.psnr, 50.0);
}

TEST(StudyRateDistortion, SettingsAreChecked) {
  const auto picture = photo(16, 16);
  RdOptions too_many;
  too_many.methods = {Method::Threshold};
  too_many.largest.assign(21, 3);
  RdOptions zonal_nine;
  zonal_nine.zonal = {9};
  RdOptions no_step;
  no_step.steps = {4, 0};
  for (const auto& [options, text] :
       {std::pair{too_many, text::kTooManySettings}, std::pair{zonal_nine, text::kKeepRange},
        std::pair{no_step, text::kStepRange}}) {
    try {
      rate_distortion(picture.view(), options);
      ADD_FAILURE() << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), std::string(text));
    }
  }
}

TEST(StudyRateDistortion, CsvColumnsStayNumeric) {
  RdOptions options;
  options.kinds = {Kind::Walsh, Kind::Dft};
  options.methods = {Method::Mask, Method::Quantise};
  options.zonal = {1, 8};
  options.steps = {10};
  // Black: every rebuild is exact, so the PSNR is infinite and the window's analysis stops.
  const auto black = testing::picture_of(16, 16, [](int, int) { return 0.0; });
  std::ostringstream csv;
  write_rd_csv(csv, rate_distortion(black.view(), options));
  std::istringstream lines(csv.str());
  std::string header, first;
  std::getline(lines, header);
  std::getline(lines, first);
  EXPECT_EQ(header,
            "transform,method,quantiser,setting,bits_per_pixel,nonzero_per_block,mse,psnr,"
            "window_sum_error,window_psnr,window_snr,error");
  EXPECT_EQ(first,
            "walsh,zonal,,1,0,0,0,,,,,PSNR is infinite: the rebuilt blocks equal the input; "
            "Invalid floating point operation");
  // A photograph: every cell of the numeric columns is a number, or empty with the reason.
  options.window_figures_everywhere = true;
  std::ostringstream photo_csv;
  write_rd_csv(photo_csv, rate_distortion(photo(40, 24).view(), options));
  std::istringstream rows(photo_csv.str());
  std::string row;
  std::getline(rows, row);
  int count = 0;
  while (std::getline(rows, row)) {
    ++count;
    std::vector<std::string> cells;
    std::stringstream fields(row);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    ASSERT_GE(cells.size(), 11u) << row;
    for (int column = 3; column <= 10; ++column) {
      std::size_t used = 0;
      EXPECT_NO_THROW(std::stod(cells[column], &used)) << row;
      EXPECT_EQ(used, cells[column].size()) << row;
    }
  }
  EXPECT_EQ(count, 6);
  options.window_figures_everywhere = false;
  std::ostringstream zonal_only;
  write_rd_csv(zonal_only, rate_distortion(photo(40, 24).view(), options));
  EXPECT_NE(zonal_only.str().find(",,,,the window's figures are for its zonal runs\n"),
            std::string::npos);
}

}  // namespace
}  // namespace blocklab::study
