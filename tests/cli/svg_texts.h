// What the tests of the SVG charts read from a document: every <text> line with where it stands
// and the font it inherits, and the checks of a real SVG reader.
#pragma once

#include <string>
#include <vector>

namespace blocklab::cli_test {

struct SvgText {
  double x = 0, y = 0, size = 0;
  std::string anchor = "start";       // start, middle or end
  bool bold = false, turned = false;  // turned: under a transform (the y axis's title)
  std::string content;                // with XML's entities read back
};

// The <text> elements of a chart as blocklab-cli writes it (attributes in double quotes, font size
// and anchor on the element or an enclosing <g>).
std::vector<SvgText> texts_of(const std::string& svg);

// Every text line of the chart (the y axis's turned title aside) lies inside its canvas by the
// chart's own estimate of its width, as a GoogleTest expectation per line that does not.
void expect_texts_inside(const std::string& svg);

// The width and height attributes of the <svg> element.
double svg_width(const std::string& svg);
double svg_height(const std::string& svg);

// What a real reader makes of the file: xmllint parses it, rsvg-convert renders it. Empty when
// both succeed, else what they said; "skip: ..." when a tool is not installed.
std::string svg_reader_failure(const std::string& file);

}  // namespace blocklab::cli_test
