// The charts of sweep --plot and rd --plot: what a real SVG reader makes of them whatever their
// texts hold, values off the scale as arrows with their values, the same chart for the same data,
// and texts that stay inside the canvas. The chart is called directly with data no picture gives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

#include "cli/svg_plot.h"
#include "harness.h"
#include "svg_texts.h"

namespace blocklab::cli_test {
namespace {

using cli::PlotSeries;
using cli::PlotText;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr transform::CurveStyle dft_style = transform::kind_info(transform::Kind::Dft).curve;
constexpr transform::CurveStyle dht_style = transform::kind_info(transform::Kind::Dht).curve;
constexpr transform::CurveStyle dct_style = transform::kind_info(transform::Kind::Dct).curve;

// The <title> texts of the elements of a class, in document order.
std::vector<std::string> hovers(const std::string& svg, const std::string& klass) {
  const std::regex pattern("class=\"" + klass + "\"[^>]*><title>([^<]*)</title>");
  std::vector<std::string> texts;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), pattern);
       it != std::sregex_iterator(); ++it)
    texts.push_back((*it)[1]);
  return texts;
}

std::string notes_of(const std::string& svg) {
  std::string notes;
  const std::regex pattern("class=\"note\"[^>]*>([^<]*)</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), pattern);
       it != std::sregex_iterator(); ++it)
    notes += (*it)[1].str() + " ";
  return notes;
}

// The frame's top edge: the y of the plot's rectangle.
double frame_top(const std::string& svg) {
  std::smatch m;
  const std::regex frame("<rect x=\"78.0\" y=\"([0-9.]+)\"");
  return std::regex_search(svg, m, frame) ? std::stod(m[1]) : -1;
}

PlotText text_of(const std::string& title = "Chart") {
  return {title, "a subtitle", "N", "PSNR (dB)", {}, ""};
}

std::string write_chart(const ScratchDir& dir, const std::string& svg) {
  const auto file = dir.path("chart.svg");
  write_file(file, {svg.begin(), svg.end()});
  return file;
}

void expect_readable(const std::string& file) {
  const auto failure = svg_reader_failure(file);
  if (failure.rfind("skip: ", 0) == 0) GTEST_SKIP() << failure;
  EXPECT_EQ(failure, "");
}

// Whatever the title or the picture's name holds, the document parses and renders, and a reader
// reads the title back (a character XML cannot hold as U+FFFD).
TEST(SvgPlot, EveryTextParsesAndRenders) {
  struct Case {
    const char* name;
    std::string file, title;
    std::vector<std::string> args;
    std::string title_read;  // the document's <title> as xmllint reads it
    std::string held;        // what the document holds besides
  };
  const std::vector<Case> cases = {
      {"markup characters in the title and the name",
       "R&D <1> \"x\".bmp",
       "Lecture <3> & \"rate\"",
       {"sweep"},
       "Lecture <3> & \"rate\"",
       "R&amp;D &lt;1&gt; &quot;x&quot;.bmp"},
      {"a name that is not UTF-8",
       "\xff\xfe-picture.bmp",
       "",
       {"rd", "--method", "zonal"},
       "PSNR against bits per pixel (zonal)",
       "\uFFFD\uFFFD-picture.bmp"},
      {"control characters in the title",
       "p.bmp",
       "a\x01"
       "b\tc",
       {"sweep"},
       "a\uFFFDb c",
       ">a\uFFFDb c</text>"},
      {"values above 100 dB", "p.bmp", "", {"sweep"}, "PSNR against coefficients kept", "▲"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const auto input = dir.path(c.file), plot = dir.path("plot.svg");
    write_file(input, bmp24(40, 24, busy));
    auto args = c.args;
    args.insert(args.begin() + 1, input);
    args.insert(args.end(), {"--format", "csv", "-o", dir.path("data.csv"), "--plot", plot});
    if (c.args[0] == "sweep") args.erase(args.end() - 4, args.end() - 2);  // sweep has no -o
    if (!c.title.empty()) args.insert(args.end(), {"--title", c.title});
    const auto r = run_cli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    expect_readable(plot);
    const auto title =
        run_shell("xmllint --xpath 'string(/*[local-name()=\"svg\"]/*[local-name()=\"title\"])' '" +
                  plot + "'");
    EXPECT_EQ(title.out.substr(0, title.out.find_last_not_of('\n') + 1), c.title_read);
    EXPECT_NE(read_text(plot).find(c.held), std::string::npos) << c.held;
  }
}

// A value above 100 dB or an infinite one is an arrow above the frame, not a point on its edge,
// with its value on hover; every point on the scale names its values too, and a note says what
// the arrows are.
TEST(SvgPlot, ValuesOffTheScaleAreArrowsAboveTheFrame) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::optional<double>>> ys;
    std::vector<std::string> points, arrows;
    std::string note;  // in the notes, or empty for no note
  };
  const std::vector<Case> cases = {
      {"above 100 dB and infinite among values on the scale",
       {{20.0, 30.5, 150.0, kInf}, {25.0, 35.0, kInf, std::nullopt}},
       {"A, N = 1: 20.00 dB", "A, N = 2: 30.50 dB", "B, N = 1: 25.00 dB", "B, N = 2: 35.00 dB"},
       {"A, N = 3: 150.00 dB", "A, N = 4: ∞ dB, exact", "B, N = 3: ∞ dB, exact"},
       "▲ above the frame: a PSNR off the scale, above 100 dB (150 dB, exact to rounding), or ∞ dB "
       "(the rebuild equals the input)"},
      {"only infinite values",
       {{kInf, kInf}},
       {},
       {"A, N = 1: ∞ dB, exact", "A, N = 2: ∞ dB, exact"},
       "▲ above the frame: a PSNR off the scale, ∞ dB (the rebuild equals the input)"},
      {"every finite value above 100 dB makes the scale",
       {{150.0, 200.0}},
       {"A, N = 1: 150.00 dB", "A, N = 2: 200.00 dB"},
       {},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr const char* kNames[] = {"A", "B"};
    std::vector<PlotSeries> series;
    for (std::size_t i = 0; i < c.ys.size(); ++i)
      series.push_back({kNames[i], kNames[i], c.ys[i], {}, transform::kKindTable[i].curve, {}});
    const auto svg = cli::rate_distortion_svg(series, text_of());
    EXPECT_EQ(hovers(svg, "point"), c.points);
    EXPECT_EQ(hovers(svg, "off-scale"), c.arrows);
    const double top = frame_top(svg);
    const std::regex arrow("class=\"off-scale\" d=\"M[0-9.]+ ([0-9.]+)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), arrow);
         it != std::sregex_iterator(); ++it)
      EXPECT_LT(std::stod((*it)[1]), top) << "an arrow's tip is above the frame";
    if (c.note.empty())
      EXPECT_EQ(notes_of(svg).find("▲"), std::string::npos);
    else
      EXPECT_NE(notes_of(svg).find(c.note), std::string::npos) << notes_of(svg);
    ScratchDir dir;
    expect_readable(write_chart(dir, svg));
  }
}

TEST(SvgPlot, PointsOfGivenXNameTheirSettingAndRate) {
  const std::vector<PlotSeries> series = {
      {"DCT", "dct", {31.2, 40.0}, {1.23456, 2.0}, dct_style, {"K=8", "K=16"}}};
  PlotText text = text_of();
  text.x_unit = "bits/pixel";
  const auto svg = cli::rate_distortion_svg(series, text);
  EXPECT_EQ(hovers(svg, "point"),
            (std::vector<std::string>{"DCT, K=8: 1.2346 bits/pixel, 31.20 dB",
                                      "DCT, K=16: 2.0000 bits/pixel, 40.00 dB"}));
}

std::string axes_of(const std::string& svg) {
  const auto begin = svg.find("<g class=\"axes\"");
  return svg.substr(begin, svg.find("</g>", begin) - begin);
}

// The chart depends on its data alone: drawn twice, or with the series in another order, its axes
// are the same, and a point without an x value neither shows nor stretches an axis.
TEST(SvgPlot, SameDataSameChart) {
  const PlotSeries a{"A", "a", {30.0, 31.0, 35.0}, {0.5, 1.0, 2.5}, dft_style, {}};
  const PlotSeries b{"B", "b", {28.0, 33.0}, {0.75, 1.5}, dht_style, {}};
  const PlotSeries a_without_x{"A",       "a", {30.0, 31.0, 35.0, 90.0}, {0.5, 1.0, 2.5, kNaN},
                               dft_style, {}};
  const PlotSeries b_short_of_x{"B", "b", {28.0, 33.0, 70.0}, {0.75, 1.5}, dht_style, {}};
  const auto reference = cli::rate_distortion_svg({a, b}, text_of());
  struct Case {
    const char* name;
    std::vector<PlotSeries> series;
  };
  const Case cases[] = {
      {"the same series again", {a, b}},
      {"the series the other way round", {b, a}},
      {"a point whose x is not a number", {a_without_x, b}},
      {"a series with fewer x values than points", {a, b_short_of_x}},
  };
  EXPECT_EQ(cli::rate_distortion_svg({a, b}, text_of()), reference);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto svg = cli::rate_distortion_svg(c.series, text_of());
    EXPECT_EQ(axes_of(svg), axes_of(reference));
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(hovers(svg, "point").size(), 5u);
  }
}

// Long titles, subtitles and notes wrap to the canvas, which grows to hold their lines; a word too
// long for a line is broken inside, and a wide (CJK) character counts twice.
TEST(SvgPlot, TextsWrapInsideTheCanvas) {
  const std::string sentence =
      "The window's figures count the 265 cells outside whole 8 × 8 blocks (columns 32 to 36 and "
      "rows 16 to 20), which are not coded, as error; PSNR whole blocks leaves them out.";
  struct Case {
    const char* name;
    PlotText text;
    std::size_t lines;  // text lines in all, at least
  };
  const Case cases[] = {
      {"a long note", {"Chart", "sub", "N", "PSNR (dB)", {sentence}, ""}, 2},
      {"two notes and a long subtitle",
       {"Chart", sentence + " · " + sentence, "N", "PSNR (dB)", {sentence, sentence}, ""},
       8},
      {"a long title", {sentence, "sub", "N", "PSNR (dB)", {}, ""}, 3},
      {"a name with no space",
       {"Chart", std::string(200, 'w') + ".bmp", "N", "PSNR (dB)", {}, ""},
       3},
      {"wide characters",
       {"研究視窗的圖表",
        [] {
          std::string s;
          for (int i = 0; i < 24; ++i) s += "研究視窗";
          return s;
        }(),
        "N",
        "PSNR (dB)",
        {},
        ""},
       3},
  };
  const std::vector<PlotSeries> series = {{"DFT", "dft", {20.0, 25.0, kInf}, {}, dft_style, {}}};
  const auto plain = cli::rate_distortion_svg(series, text_of());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto svg = cli::rate_distortion_svg(series, c.text);
    expect_texts_inside(svg);
    EXPECT_GE(texts_of(svg).size(), texts_of(plain).size() + c.lines - 1);
    EXPECT_GT(svg_height(svg), svg_height(plain));
    EXPECT_EQ(svg_width(svg), cli::kPlotWidth);
  }
}

}  // namespace
}  // namespace blocklab::cli_test
