// The five transforms and every name they go by: the radio item's caption, the command line's
// name, the line Run logs when it completes, and how the kind's curve looks in every chart (the
// command line's SVG and 研究視窗 alike). Everything that names or draws a transform reads it here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace blocklab::transform {

// The transform kind is the index of the radio item: 0 "DFT" ... 4 "Hadamand".
enum class Kind { Dft = 0, Dht = 1, Dct = 2, Walsh = 3, Hadamard = 4 };

// A colour as plain data, 0xRRGGBB: the core draws nothing itself.
using Rgb = std::uint32_t;

enum class Marker { Circle, Square, TriangleUp, Diamond, TriangleDown };
enum class Dash { Solid, Dashed, Dotted };

// How a kind's curve looks in a chart. The colours are the Okabe-Ito set, which stays apart for
// colour-blind readers and in gray print; the marker and the dash tell the curves apart as well.
struct CurveStyle {
  Rgb rgb;
  Marker marker;
  Dash dash;
};

struct KindInfo {
  Kind kind;
  std::string_view caption;  // the radio item's text (its misspelling kept), the benchmark's name
  std::string_view name;     // the transform's proper name, for charts, 研究視窗 and the CLI
  std::string_view key;      // the command line's name, lower case
  std::string_view completion;  // the line Run logs when it completes
  CurveStyle curve;             // the colour, marker and dash of the kind's curves in a chart
};

// In radio order, so kKindTable[i].kind is Kind(i).
// clang-format off
inline constexpr std::array<KindInfo, 5> kKindTable = {{
    {Kind::Dft,      "DFT",      "DFT",      "dft",      "DFT運算完成",
     {0x0072B2, Marker::Circle,       Dash::Solid}},
    {Kind::Dht,      "DHT",      "DHT",      "dht",      "DHT運算完成",
     {0xE69F00, Marker::Square,       Dash::Solid}},
    {Kind::Dct,      "DCT",      "DCT",      "dct",      "DCT運算完成",
     {0x009E73, Marker::TriangleUp,   Dash::Solid}},
    {Kind::Walsh,    "WALSH",    "Walsh",    "walsh",    "Walsh運算完成",
     {0xCC79A7, Marker::Diamond,      Dash::Dashed}},
    {Kind::Hadamard, "Hadamand", "Hadamard", "hadamard", "Hadamand運算完成",
     {0xD55E00, Marker::TriangleDown, Dash::Dotted}},
}};
// clang-format on

constexpr const KindInfo& kind_info(Kind kind) {
  return kKindTable[static_cast<std::size_t>(kind)];
}

// The kind of a radio item index; none for an index outside the table (-1: no item selected).
constexpr std::optional<Kind> kind_from_index(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= kKindTable.size()) return std::nullopt;
  return kKindTable[static_cast<std::size_t>(index)].kind;
}

// Every kind, in radio order.
inline constexpr std::array<Kind, kKindTable.size()> kAllKinds = [] {
  std::array<Kind, kKindTable.size()> kinds{};
  for (std::size_t i = 0; i < kinds.size(); ++i) kinds[i] = kKindTable[i].kind;
  return kinds;
}();

static_assert([] {
  for (std::size_t i = 0; i < kKindTable.size(); ++i)
    if (static_cast<std::size_t>(kKindTable[i].kind) != i) return false;
  return true;
}());

// The command-line names joined by separator: "dft|dht|dct|walsh|hadamard" for "|".
inline std::string kind_keys(std::string_view separator) {
  std::string keys;
  for (const auto& k : kKindTable) {
    if (!keys.empty()) keys += separator;
    keys += k.key;
  }
  return keys;
}

}  // namespace blocklab::transform
