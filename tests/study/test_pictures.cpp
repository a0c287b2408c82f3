// The study's pictures: the difference's gray and diverging renderings with their gains, the
// heat map's scale and its colour bar, the coefficient picture's log scale and the basis atlas's
// layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "study/pictures.h"
#include "tests/study/pictures_for_tests.h"

namespace blocklab::study {
namespace {

using testing::picture_of;

TEST(StudyPictures, DifferenceShowsOutputMinusInput) {
  // Output 100 + d over input 100 in the 16 x 8 whole block of a 20 x 12 picture.
  struct Case {
    const char* name;
    double d;
    int gain;
    std::uint8_t gray;
  };
  constexpr Case kCases[] = {
      {"no difference", 0.0, 16, 128},  {"+2, gain 1", 2.0, 1, 130},
      {"+2, gain 16", 2.0, 16, 160},    {"-3, gain 4", -3.0, 4, 116},
      {"clamped above", 20.0, 16, 255}, {"clamped below", -20.0, 16, 0},
  };
  const auto input = picture_of(20, 12, [](int, int) { return 100.0; });
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto output = picture_of(20, 12, [&](int, int) { return 100.0 + c.d; });
    const Image gray =
        difference_picture(input.view(), output.view(), c.gain, DifferenceStyle::Gray);
    ASSERT_EQ(gray.width, 20);
    ASSERT_EQ(gray.height, 12);
    ASSERT_EQ(gray.channels, 1);
    EXPECT_EQ(gray.row(7)[15], c.gray);
    EXPECT_EQ(gray.row(8)[3], 128) << "a cell outside whole blocks shows no difference";
    EXPECT_EQ(gray.row(2)[17], 128);
    const Image colour =
        difference_picture(input.view(), output.view(), c.gain, DifferenceStyle::Diverging);
    ASSERT_EQ(colour.channels, 3);
    const Rgb expected = diverging_colour(c.gain * c.d / 127.0);
    EXPECT_EQ((Rgb{colour.row(7)[45], colour.row(7)[46], colour.row(7)[47]}), expected);
  }
  EXPECT_EQ(diverging_colour(0.0), (Rgb{247, 247, 247}));
  EXPECT_EQ(diverging_colour(-1.0), (Rgb{33, 102, 172}));
  EXPECT_EQ(diverging_colour(5.0), (Rgb{178, 24, 43}));
  EXPECT_GT(diverging_colour(0.3).r, diverging_colour(0.3).b);  // red above zero
  EXPECT_LT(diverging_colour(-0.3).r, diverging_colour(-0.3).b);
}

TEST(StudyPictures, HeatMapScalesToTheLargestError) {
  const auto input = picture_of(16, 8, [](int, int) { return 50.0; });
  const auto output = picture_of(16, 8, [](int x, int) { return 50.0 - x; });  // errors 0..15
  EXPECT_EQ(largest_error(input.view(), output.view()), 15.0);
  const Image auto_scale = error_heat_map(input.view(), output.view());
  const Image fixed = error_heat_map(input.view(), output.view(), 30.0);
  const auto at = [](const Image& i, int x) {
    return Rgb{i.row(0)[3 * x], i.row(0)[3 * x + 1], i.row(0)[3 * x + 2]};
  };
  EXPECT_EQ(at(auto_scale, 0), heat_colour(0.0));
  EXPECT_EQ(at(auto_scale, 15), heat_colour(1.0));
  EXPECT_EQ(at(fixed, 15), heat_colour(0.5));
  EXPECT_EQ(heat_colour(0.0), (Rgb{0, 0, 4}));
  EXPECT_EQ(heat_colour(1.0), (Rgb{252, 255, 164}));
}

Rgb pixel(const Image& image, int x, int y) {
  const std::uint8_t* p = image.row(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

// The colour bar under a heat map: the picture unchanged above it, the bar running through the
// whole colour map from left to right, and its right end's number drawn right-aligned under it,
// in a band that widens a picture too narrow for the numbers.
TEST(StudyPictures, HeatScaleBarUnderTheMap) {
  struct Case {
    const char* name;
    int width, height;
    double full_scale;
  };
  constexpr Case kCases[] = {
      {"a wide picture, font pixels of two", 400, 24, 37.52},
      {"a narrow picture, font pixels of one", 45, 30, 15.0},
      {"too narrow for the numbers", 8, 8, 255.0},
  };
  constexpr Rgb kWhite{255, 255, 255};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto input = picture_of(c.width, c.height, [](int, int) { return 50.0; });
    const auto output =
        picture_of(c.width, c.height, [](int x, int y) { return 50.0 + x % 7 + y; });
    const Image map = error_heat_map(input.view(), output.view());
    const Image image = with_heat_scale(map, c.full_scale);
    ASSERT_EQ(image.channels, 3);
    ASSERT_GE(image.width, map.width);
    ASSERT_GT(image.height, map.height);
    for (int y = 0; y < map.height; ++y)
      for (int x = 0; x < image.width; ++x)
        ASSERT_EQ(pixel(image, x, y), x < map.width ? pixel(map, x, y) : kWhite) << x << ", " << y;
    // The bar: the band's first row that is not all white, from heat_colour(0) to heat_colour(1).
    int bar = map.height;
    while (bar < image.height && pixel(image, image.width / 2, bar) == kWhite) ++bar;
    ASSERT_LT(bar, image.height);
    int left = 0, right = image.width - 1;
    while (pixel(image, left, bar) == kWhite) ++left;
    while (pixel(image, right, bar) == kWhite) --right;
    EXPECT_EQ(pixel(image, left, bar), heat_colour(0.0));
    EXPECT_EQ(pixel(image, right, bar), heat_colour(1.0));
    EXPECT_EQ(left, image.width - 1 - right) << "the bar is centred";
    // Below the bar, ink reaches the bar's both ends: "0" at the left, the scale at the right.
    int ink_left = image.width, ink_right = -1;
    for (int y = bar; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (pixel(image, x, y) == (Rgb{34, 34, 34})) {
          ink_left = std::min(ink_left, x);
          ink_right = std::max(ink_right, x);
        }
    EXPECT_EQ(ink_left, left);
    EXPECT_EQ(ink_right, right);
  }
  // The same map with another scale differs in the band only.
  const auto input = picture_of(45, 30, [](int, int) { return 50.0; });
  const Image map = error_heat_map(input.view(), input.view());
  const Image a = with_heat_scale(map, 15.0), b = with_heat_scale(map, 30.0);
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  EXPECT_NE(a.pixels, b.pixels);
  EXPECT_TRUE(std::equal(a.pixels.begin(), a.pixels.begin() + 3 * 45 * 30, b.pixels.begin()));
}

TEST(StudyPictures, HeatScaleText) {
  struct Case {
    double full_scale;
    const char* text;
  };
  constexpr Case kCases[] = {{37.52, "37.5"}, {255.0, "255"}, {192.4, "192"},
                             {40.0, "40"},    {0.25, "0.25"}, {1.0, "1"},
                             {9.996, "10"},   {0.0, "0"},     {1234.6, "1235"}};
  for (const auto& c : kCases) EXPECT_EQ(heat_scale_text(c.full_scale), c.text) << c.full_scale;
}

TEST(StudyPictures, CoefficientPictureIsLogMagnitude) {
  // White blocks: the DC coefficient is 8 * 255 = 2040, about full scale; every other one about 0.
  const auto white = picture_of(19, 9, [](int, int) { return 255.0; });
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(transform::kind_info(kind).caption);
    const Image image = coefficient_picture(forward_blocks(white.view(), kernels_of(kind)));
    ASSERT_EQ(image.width, 19);
    ASSERT_EQ(image.height, 9);
    EXPECT_EQ(image.row(0)[0], 255);
    EXPECT_EQ(image.row(0)[8], 255);
    EXPECT_EQ(image.row(3)[5], 0);
    EXPECT_EQ(image.row(8)[0], 0) << "outside whole blocks";
  }
}

TEST(StudyPictures, BasisAtlasLayout) {
  const AtlasStyle style{3, 2, 40};
  const Image atlas = basis_atlas(kernels_of(Kind::Walsh), Part::Real, style);
  const int tile = 8 * 3;
  ASSERT_EQ(atlas.width, 2 + 8 * (tile + 2));
  ASSERT_EQ(atlas.height, atlas.width);
  EXPECT_EQ(atlas.row(0)[0], 40);
  // Tile (s, t) starts at 2 + s * 26 across and 2 + t * 26 down. Walsh's every value is +-1/8, the
  // atlas's largest, so white or black: row 1 of the table along x changes sign at x = 4.
  const auto at = [&](int s, int t, int x, int y) {
    return atlas.row(2 + t * (tile + 2) + 3 * y)[2 + s * (tile + 2) + 3 * x];
  };
  EXPECT_EQ(at(0, 0, 5, 5), 255);
  EXPECT_EQ(at(1, 0, 3, 0), 255);
  EXPECT_EQ(at(1, 0, 4, 0), 1);
  EXPECT_EQ(at(0, 1, 0, 4), 1);
  // The DFT's imaginary part of the DC picture is zero: mid-gray.
  const Image imaginary = basis_atlas(kernels_of(Kind::Dft), Part::Imaginary, style);
  EXPECT_EQ(imaginary.row(2)[2], 128);
}

}  // namespace
}  // namespace blocklab::study
