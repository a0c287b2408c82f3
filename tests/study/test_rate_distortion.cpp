// The rate-distortion family: every kind, method and setting once, each point's rate and MSE
// those of one code, the zonal points' window figures those of Run's unrounded rebuild, rates
// growing from coarse to fine, and CSV whose numeric columns stay numeric.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "study/notices.h"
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
      SCOPED_TRACE(std::string(transform::kind_info(kind).name) + " " +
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
          const Distortion run =
              distortion_of(picture.view(), run_rebuild(c, k, coding.mask).view());
          ASSERT_TRUE(p.distortion.window && run.window);
          EXPECT_EQ(p.distortion.window->sum_error, run.window->sum_error);
          EXPECT_EQ(p.distortion.window->psnr, run.window->psnr);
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

// The cases where a point once paired the rate of rounded symbols with the error of unrounded
// coefficients, or counted a DFT position for free: each is a claim a class may check by hand.
TEST(StudyRateDistortion, EveryPointIsOneCode) {
  const auto picture = photo(96, 72);
  const auto family = rate_distortion(picture.view(), RdOptions{});
  const auto point = [&](Kind kind, Method method, double setting) {
    for (const RdPoint& p : family)
      if (p.kind == kind && p.method == method && p.setting == setting) return p;
    ADD_FAILURE() << "no point";
    return RdPoint{};
  };
  // The rate and distortion of a mask coding of kind, on its own.
  const auto masked = [&](Kind kind, const std::function<bool(int, int)>& keep) {
    const Kernels k = kernels_of(kind);
    Coding coding;
    for (int s = 0; s < kBlock; ++s)
      for (int t = 0; t < kBlock; ++t) coding.mask[s][t] = keep(s, t);
    const Coded coded = code_blocks(forward_blocks(picture.view(), k), k, coding);
    return std::pair{rate_of(coded), distortion_of(picture.view(), coded.output.view(), false)};
  };
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(transform::kind_info(kind).name);
    // Keeping every coefficient on the grid of whole numbers is the quantiser of step 1: the same
    // symbols, so the same rate and the same error.
    const RdPoint all = point(kind, Method::Mask, 8), step1 = point(kind, Method::Quantise, 1);
    EXPECT_EQ(all.rate.bits_per_pixel, step1.rate.bits_per_pixel);
    EXPECT_EQ(all.distortion.mse, step1.distortion.mse);
    EXPECT_GT(all.distortion.mse, 0.0);
    // Dropping coefficients costs at least their rounding: on a photo, where the clamp to 0..255
    // hardly acts, no zonal or threshold point is finer than the quantiser of step 1.
    for (const RdPoint& p : family)
      if (p.kind == kind && p.method != Method::Quantise) {
        EXPECT_LE(p.distortion.psnr, step1.distortion.psnr + 1e-9)
            << method_key(p.method) << " " << p.setting;
      }
  }
  // The DFT: a mask and its conjugate mirror send the same information (each partner the
  // conjugate of the other), so they cost the same and rebuild the same picture; the DC term with
  // one partner of a pair costs more than the DC term alone.
  const auto dc_and = [](int s2, int t2) {
    return [=](int s, int t) { return (s == 0 && t == 0) || (s == s2 && t == t2); };
  };
  const auto dc = masked(Kind::Dft, dc_and(0, 0));
  for (const auto& [s2, t2] : {std::pair{1, 0}, {7, 0}, {0, 3}, {0, 5}, {2, 6}, {6, 2}}) {
    SCOPED_TRACE(std::to_string(s2) + ", " + std::to_string(t2));
    const auto one = masked(Kind::Dft, dc_and(s2, t2));
    const auto mirror = masked(Kind::Dft, dc_and((8 - s2) % 8, (8 - t2) % 8));
    EXPECT_GT(one.first.bits_per_pixel, dc.first.bits_per_pixel + 0.01);
    EXPECT_NEAR(one.first.bits_per_pixel, mirror.first.bits_per_pixel, 1e-9);
    EXPECT_NEAR(one.second.mse, mirror.second.mse, 1e-6);  // the kernels are not exact
  }
  for (int n = 1; n <= kBlock; ++n) {
    SCOPED_TRACE("N=" + std::to_string(n));
    const auto zonal = masked(Kind::Dft, [n](int s, int t) { return s < n && t < n; });
    const auto mirror =
        masked(Kind::Dft, [n](int s, int t) { return (8 - s) % 8 < n && (8 - t) % 8 < n; });
    EXPECT_NEAR(zonal.first.bits_per_pixel, mirror.first.bits_per_pixel, 1e-9);
    EXPECT_NEAR(zonal.second.mse, mirror.second.mse, 1e-6);
  }
}

// Figures over no block are undefined, never 0: an empty cell and the reason.
TEST(StudyRateDistortion, FiguresOverNoBlockAreUndefined) {
  const auto thin = testing::picture_of(7, 30, [](int x, int y) { return 10.0 * x + y; });
  const auto black = testing::picture_of(16, 16, [](int, int) { return 0.0; });
  RdOptions options;
  options.kinds = {Kind::Dct};
  options.methods = {Method::Mask};
  options.zonal = {2};
  const auto points = rate_distortion(thin.view(), options);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_TRUE(std::isnan(points[0].rate.bits_per_pixel));
  EXPECT_TRUE(std::isnan(points[0].rate.nonzero_per_block));
  std::ostringstream rd;
  write_rd_csv(rd, points);
  EXPECT_NE(rd.str().find("dct,zonal,,2,,,,,"), std::string::npos) << rd.str();
  EXPECT_NE(rd.str().find(text::kNoWholeBlock), std::string::npos);
  struct Case {
    const char* name;
    const picture::DynamicMatrix& picture;
    std::string_view reason;
  };
  for (const Case& c :
       {Case{"7 x 30", thin, text::kNoWholeBlock}, Case{"black", black, text::kNoEnergy}}) {
    SCOPED_TRACE(c.name);
    const auto family = compaction_family(c.picture.view(), {Kind::Dct, Kind::Dft});
    EXPECT_FALSE(family[0].defined());
    EXPECT_EQ(family[0].undefined(), c.reason);
    EXPECT_TRUE(std::isnan(family[0].zonal[7]));
    EXPECT_TRUE(std::isnan(family[1].largest_left[0]));
    std::ostringstream csv;
    write_compaction_csv(csv, family);
    std::istringstream lines(csv.str());
    std::string header, first;
    std::getline(lines, header);
    std::getline(lines, first);
    EXPECT_EQ(header, "transform,measure,n,share,left,error");
    EXPECT_EQ(first, "dct,zonal,1,,," + std::string(c.reason));
  }
}

TEST(StudyRateDistortion, FewBlocksAreNoticed) {
  EXPECT_EQ(few_blocks_notice(0), "");
  EXPECT_EQ(few_blocks_notice(kFewBlocks), "");
  EXPECT_NE(few_blocks_notice(2).find("log2 2 = 1.00 bits"), std::string::npos);
  EXPECT_NE(few_blocks_notice(255).find("7.99 bits"), std::string::npos);
  // Two blocks at step 1: no position can show more than one bit.
  RdOptions options;
  options.kinds = {Kind::Dct};
  options.methods = {Method::Quantise};
  options.steps = {1};
  const auto p = rate_distortion(photo(16, 8).view(), options);
  EXPECT_LE(p[0].rate.bits_per_pixel, 1.0);
  EXPECT_EQ(crop_notice({400, 300}, {1600, 1200}), "top-left 400 × 300 of 1600 × 1200");
  EXPECT_EQ(crop_notice({400, 300}, {400, 300}), "");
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
    } catch (const SettingError& e) {
      EXPECT_EQ(e.what(), std::string(text));
      EXPECT_FALSE(e.detail().empty());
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
