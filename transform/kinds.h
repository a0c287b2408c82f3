// The five transforms and every name they go by: the radio item's caption, the command line's
// name, the line Run logs when it completes and the style of the kind's curve in the sweep's chart.
// Everything that names a transform reads it here.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace blocklab::transform {

// The transform kind is the index of the radio item: 0 "DFT" ... 4 "Hadamand".
enum class Kind { Dft = 0, Dht = 1, Dct = 2, Walsh = 3, Hadamard = 4 };

struct KindInfo {
  Kind kind;
  std::string_view caption;  // the radio item's text (its misspelling kept), the benchmark's name
  std::string_view name;     // the transform's proper name, for charts, 研究視窗 and the CLI
  std::string_view key;      // the command line's name, lower case
  std::string_view completion;  // the line Run logs when it completes
  int colour;                   // the colour (with its dash and marker) of the sweep chart's curve
};

// In radio order, so kKindTable[i].kind is Kind(i).
inline constexpr std::array<KindInfo, 5> kKindTable = {{
    {Kind::Dft, "DFT", "DFT", "dft", "DFT運算完成", 0},
    {Kind::Dht, "DHT", "DHT", "dht", "DHT運算完成", 1},
    {Kind::Dct, "DCT", "DCT", "dct", "DCT運算完成", 2},
    {Kind::Walsh, "WALSH", "Walsh", "walsh", "Walsh運算完成", 3},
    {Kind::Hadamard, "Hadamand", "Hadamard", "hadamard", "Hadamand運算完成", 4},
}};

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
