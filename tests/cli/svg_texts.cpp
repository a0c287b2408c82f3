/*
 * Reads a chart's SVG back with regular expressions. texts_of walks every tag in document order
 * and keeps a stack of the font size and anchor that each open <g> passes down; it records each
 * <text> start tag with its position, font and content. expect_texts_inside checks those records
 * against the canvas that svg_width and svg_height take from the <svg> element. svg_reader_failure
 * runs xmllint and then rsvg-convert through the shell and returns what they wrote to standard
 * error.
 */
#include "svg_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "cli/svg_plot.h"
#include "harness.h"

namespace blocklab::cli_test {
namespace {

// The name must stand at the start or after whitespace, so asking for "anchor" does not match
// inside "text-anchor". An absent attribute and an empty one both give "".
std::string attribute(const std::string& attributes, const std::string& name) {
  const std::regex pattern("(^|\\s)" + name + "=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(attributes, m, pattern) ? m[2].str() : "";
}

// &amp; is replaced last, so "&amp;lt;" becomes the text "&lt;" and not "<". Each search resumes
// one past the replacement, so "&amp;amp;" becomes "&amp;" and not "&".
std::string unescaped(std::string s) {
  const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, text] : kEntities)
    for (auto at = s.find(entity); at != std::string::npos; at = s.find(entity, at + 1))
      s.replace(at, std::string(entity).size(), text);
  return s;
}

// What a <g> hands to the text inside it. The bottom entry of the stack is the default: size 0 and
// anchor start.
struct Inherited {
  double size = 0;
  std::string anchor = "start";
};

}  // namespace

std::vector<SvgText> texts_of(const std::string& svg) {
  std::vector<SvgText> texts;
  // Starts with one default entry, so groups.back() is valid before any <g> opens.
  std::vector<Inherited> groups{{}};
  // The capture groups are: 1 a closing slash, 2 the tag name, 3 the attributes, matched lazily,
  // and 4 a self-closing slash.
  const std::regex tag("<(/?)([a-zA-Z]+)([^>]*?)(/?)>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator();
       ++it) {
    const auto& m = *it;
    const std::string name = m[2], attributes = m[3];
    const bool closing = m[1].length() > 0, empty = m[4].length() > 0;
    if (name == "g" && closing) {
      groups.pop_back();
    } else if (name == "g" && !empty) {
      // Starts from the enclosing group's values, so attributes this <g> leaves out are inherited.
      Inherited g = groups.back();
      if (const auto size = attribute(attributes, "font-size"); !size.empty())
        g.size = std::atof(size.c_str());
      if (const auto anchor = attribute(attributes, "text-anchor"); !anchor.empty())
        g.anchor = anchor;
      groups.push_back(g);
    } else if (name == "text" && !closing) {
      SvgText t;
      t.x = std::atof(attribute(attributes, "x").c_str());
      t.y = std::atof(attribute(attributes, "y").c_str());
      const auto size = attribute(attributes, "font-size");
      // An attribute on the element itself wins over the one inherited from the groups.
      t.size = size.empty() ? groups.back().size : std::atof(size.c_str());
      const auto anchor = attribute(attributes, "text-anchor");
      t.anchor = anchor.empty() ? groups.back().anchor : anchor;
      t.bold = attribute(attributes, "font-weight") == "bold";
      // Any transform attribute marks the text as turned, whatever the transform is.
      t.turned = !attribute(attributes, "transform").empty();
      // The content runs from just after the start tag to the next "</text>", so any markup inside
      // is kept as raw text.
      const auto begin = static_cast<std::size_t>(m.position(0) + m.length(0));
      t.content = unescaped(svg.substr(begin, svg.find("</text>", begin) - begin));
      texts.push_back(t);
    }
  }
  return texts;
}

void expect_texts_inside(const std::string& svg) {
  const double width = svg_width(svg), height = svg_height(svg);
  for (const auto& t : texts_of(svg)) {
    if (t.turned) continue;
    const double w = cli::estimated_width(t.content, t.size, t.bold);
    // Left edge by anchor. With x = 100 and w = 40, "middle" spans 80 to 120 and "end" spans 60 to
    // 100.
    const double left = t.anchor == "end" ? t.x - w : t.anchor == "middle" ? t.x - w / 2 : t.x;
    EXPECT_GE(left, 0.0) << t.content;
    EXPECT_LE(left + w, width) << t.content;
    // y is the baseline, so the text's top is taken as y minus the font size.
    EXPECT_GE(t.y - t.size, 0.0) << t.content;
    EXPECT_LE(t.y, height) << t.content;
  }
}

double svg_width(const std::string& svg) {
  // Searches from the first "<svg", so width attributes before it are not read. The document must
  // contain "<svg", or substr throws std::out_of_range.
  return std::atof(attribute(svg.substr(svg.find("<svg")), "width").c_str());
}

double svg_height(const std::string& svg) {
  return std::atof(attribute(svg.substr(svg.find("<svg")), "height").c_str());
}

std::string svg_reader_failure(const std::string& file) {
  // Both tools are checked before either runs, so a missing tool gives a skip message and not a
  // failure.
  for (const char* tool : {"xmllint", "rsvg-convert"})
    if (run_shell(std::string("command -v ") + tool).code != 0)
      return std::string("skip: ") + tool + " is not installed (scripts/install-deps --test)";
  const auto lint = run_shell("xmllint --noout '" + file + "'");
  if (lint.code != 0) return "xmllint: " + lint.err;
  // The rendering is written beside the SVG, under its name with ".png" added.
  const auto render = run_shell("rsvg-convert -o '" + file + ".png' '" + file + "'");
  if (render.code != 0) return "rsvg-convert: " + render.err;
  return "";
}

}  // namespace blocklab::cli_test
