// The fast ("L1") detection of one text: normalization, the built-in pattern
// tables, the candidate views, hints, person names and, for Chinese, the
// attribute detectors. The result is raw and unmerged, in seven components.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entity.hpp"
#include "error.hpp"
#include "hints.hpp"
#include "patterns.hpp"

namespace vexil::core {

struct L1Detection {
  std::vector<Entity> layer1;      // accepted pattern matches, then the views' additions
  std::vector<Entity> person;      // person names
  std::vector<Entity> regions;     // `location`, Chinese only
  std::vector<Entity> job_titles;  // `job_title`, Chinese only
  std::vector<Entity> framework;   // `medical` then `hobby`, Chinese only
  std::vector<Hint> hints;
  std::vector<Entity> near_misses;  // offsets of the scanned (normalized) text
};

// Offsets are characters of `text`, except the near misses'. Fails with the
// size message, an engine error, or CANCELLED_MESSAGE when `cancel` trips at
// a poll; nothing partial is returned then. `langs` codes that name no table
// are ignored.
Result<L1Detection> detect_l1(std::string_view text, std::span<const std::string> langs,
                              std::span<const std::string> known_names,
                              const CancelFlag* cancel = nullptr);

}  // namespace vexil::core
