// The error figures: the worked examples, every failure text, the log10-of-zero notice, and the
// cells beyond the whole blocks that the sums still cover.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/error_figures.h"
#include "analysis/real_text.h"

namespace blocklab::analysis {
namespace {

using picture::Extent;
using picture::PictureMatrix;

struct Pair {
  std::unique_ptr<PictureMatrix> in = std::make_unique<PictureMatrix>();
  std::unique_ptr<PictureMatrix> out = std::make_unique<PictureMatrix>();
  std::vector<std::string> notices;

  void fill(Extent e, double in_value, double out_value) {
    for (int x = 0; x < e.width; ++x)
      for (int y = 0; y < e.height; ++y) {
        (*in)[x][y] = in_value;
        (*out)[x][y] = out_value;
      }
  }
  std::vector<std::string> lines(Extent e) {
    return error_lines(picture::view(*in, e), picture::view(*out, e),
                       [this](std::string_view n) { notices.emplace_back(n); });
  }
};

TEST(ErrorFigures, WorkedExample16x8) {
  Pair p;
  p.fill({16, 8}, 100.0, 110.0);
  EXPECT_EQ(p.lines({16, 8}),
            (std::vector<std::string>{"SUM ERROR=", "1", "PSNR=", "28.1647330376525",
                                      "SNR=", "-27.3369456030725"}));
  EXPECT_TRUE(p.notices.empty());
}

TEST(ErrorFigures, PeakAndPowerScaling) {
  struct Case {
    const char* name;
    double in, out;
    double psnr, snr;
  } cases[] = {
      {"mse 1: the 65535 peak", 10.0, 11.0, 48.1647330376525, 10 * std::log10(121.0 / 65536.0)},
      {"output 128, mse 100", 138.0, 128.0, 28.1647330376525, -26.0206},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p;
    p.fill({8, 8}, c.in, c.out);
    const Figures f = error_figures(picture::view(*p.in, Extent{8, 8}),
                                    picture::view(*p.out, Extent{8, 8}), nullptr);
    EXPECT_NEAR(f.psnr, c.psnr, 1e-9);
    EXPECT_NEAR(f.snr, c.snr, 1e-4);
  }
}

TEST(ErrorFigures, FailuresLogNothing) {
  struct Case {
    const char* name;
    Extent extent;
    double in, out;
    std::string_view text;
  } cases[] = {
      {"no picture", {0, 0}, 0.0, 0.0, text::kInvalidOperation},
      {"no rows", {8, 0}, 5.0, 5.0, text::kInvalidOperation},
      {"output equals input", {16, 8}, 42.0, 42.0, text::kDivisionByZero},
      {"both all zero", {16, 8}, 0.0, 0.0, text::kInvalidOperation},
      {"input sums to zero", {16, 8}, 0.0, 3.0, text::kDivisionByZero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p;
    p.fill(c.extent, c.in, c.out);
    try {
      p.lines(c.extent);
      ADD_FAILURE() << "no failure";
    } catch (const ArithmeticError& e) {
      EXPECT_EQ(std::string_view(e.what()), c.text);
    }
    EXPECT_TRUE(p.notices.empty());
  }
}

TEST(ErrorFigures, LogOfZeroIsANoticeThenMinusInfinity) {
  Pair p;
  p.fill({16, 8}, 100.0, 0.0);
  const auto lines = p.lines({16, 8});
  EXPECT_EQ(p.notices, std::vector<std::string>{"log10: SING error"});
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "SUM ERROR=");
  EXPECT_EQ(lines[1], "100");
  EXPECT_EQ(lines[3], "8.1647330376525");
  EXPECT_EQ(lines[4], "SNR=");
  EXPECT_EQ(lines[5], "-INF");
}

TEST(ErrorFigures, SumsCoverCellsBeyondWholeBlocks) {
  // A 20 x 12 picture: the only difference lies outside the 16 x 8 of whole blocks.
  Pair p;
  p.fill({20, 12}, 50.0, 50.0);
  (*p.out)[19][11] = 60.0;
  const auto lines = p.lines({20, 12});
  EXPECT_EQ(lines[1], real_text(100.0 / (50.0 * 240)));
}

TEST(ErrorFigures, SeveralOutputsInOnePassAreEachOnesBitForBit) {
  // Sums of many unlike terms, whose last bits depend on the order they are added in; one to six
  // outputs (groups of four and what is left), an empty extent, and NaN in one output.
  const Extent e{37, 23};
  picture::DynamicMatrix in(e.width, e.height);
  std::vector<picture::DynamicMatrix> outs(6, picture::DynamicMatrix(e.width, e.height));
  for (int x = 0; x < e.width; ++x)
    for (int y = 0; y < e.height; ++y) {
      in.view()(x, y) = std::fmod(x * 12.345 + y * 0.987654321, 255.0);
      for (std::size_t i = 0; i < outs.size(); ++i)
        outs[i].view()(x, y) = std::fmod(x * 1.1 * (i + 1) + y * 7.3 / (i + 1), 255.0);
    }
  outs[5].view()(3, 4) = NAN;
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (std::size_t n = 0; n <= outs.size(); ++n) {
    std::vector<picture::ConstMatrixView> views;
    for (std::size_t i = 0; i < n; ++i) views.push_back(outs[i].view());
    const auto mse = mean_squared_errors(in.view(), views);
    ASSERT_EQ(mse.size(), n);
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_EQ(bits(mse[i]), bits(mean_squared_error(in.view(), views[i])))
          << n << " outputs, output " << i;
  }
  // The window's figures from sums worked out side by side: the same figures, notices and
  // failures as error_figures (an output equal to the input: a logarithm of zero; an input of
  // zeros: a division by zero).
  const auto same_figures = [&](picture::ConstMatrixView input,
                                const std::vector<picture::ConstMatrixView>& views) {
    const auto sums = error_sums(input, views);
    ASSERT_EQ(sums.size(), views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
      // The figures' bits, or the failure's text, and the notices.
      const auto run = [&](auto figures) {
        std::vector<std::string> outcome;
        try {
          const Figures f = figures([&](std::string_view n) { outcome.emplace_back(n); });
          for (const double v : {f.sum_error, f.psnr, f.snr})
            outcome.push_back(std::to_string(bits(v)));
        } catch (const ArithmeticError& error) {
          outcome.emplace_back(error.what());
        }
        return outcome;
      };
      EXPECT_EQ(run([&](const NoticeSink& n) { return figures_of(sums[i], input.extent(), n); }),
                run([&](const NoticeSink& n) { return error_figures(input, views[i], n); }))
          << "output " << i;
    }
  };
  std::vector<picture::ConstMatrixView> views{outs[0].view(), in.view(), outs[1].view(),
                                              outs[2].view(), outs[3].view()};
  same_figures(in.view(), views);
  picture::DynamicMatrix zeros(e.width, e.height);
  const auto failing = error_sums(zeros.view(), views);
  EXPECT_THROW(figures_of(failing[0], e, {}), ArithmeticError);
  const picture::ConstMatrixView empty{in.view().data, 0, e.height, e.height};
  const auto none = mean_squared_errors(empty, std::vector<picture::ConstMatrixView>(2, empty));
  EXPECT_TRUE(std::isnan(none[0]) && std::isnan(none[1]));
}

}  // namespace
}  // namespace blocklab::analysis
