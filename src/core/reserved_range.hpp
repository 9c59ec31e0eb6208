// The reserved-range scanner: finds in any text the values that only fakes
// can have (reserved telephone blocks and identity numbers, documentation
// IP, MAC and e-mail ranges, the fictional name and address pools), so that
// a text polluted with fakes can be told from one that is not.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexil::core {

struct ReservedPattern {
  std::string name;
  std::string expression;
};

// The canonical rows, in scan order, built once from the fake pools.
const std::vector<ReservedPattern>& reserved_range_patterns();

struct PollutionHit {
  std::uint64_t start;  // characters, end exclusive
  std::uint64_t end;
  std::string_view name;  // a row name of reserved_range_patterns()
};

// A row replaced by the alternation of literal texts; no texts removes it.
using PatternOverride = std::pair<std::string, std::vector<std::string>>;

// The hits left to right, never overlapping; at one start the earlier row
// wins. A search that fails at run time ends the scan with the hits so far.
std::vector<PollutionHit> scan_for_pollution(std::string_view text);

// The same with some rows replaced or removed, compiled for this call only.
// Unknown names are ignored; nothing is found when no row is left.
std::vector<PollutionHit> scan_for_pollution(std::string_view text,
                                             std::span<const PatternOverride> overrides);

}  // namespace vexil::core
