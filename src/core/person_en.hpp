// English person names: names the caller knows, found case-insensitively, and
// candidates anchored on a pooled surname, scored on their given-name slot.
// The same scorer judges spans proposed by an outside recogniser.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entity.hpp"

namespace vexil::core {

// Every occurrence of a known name (whole words, any letter case; confidence
// 1.0), then every surname candidate whose given-name slot scores at least
// `threshold` (a given name from the pool always counts), each span once.
// Known names come first, then candidates, both in text order; `person`
// entities of layer 0 with the text as written. `pii_entities` give the
// proximity evidence. A search that fails at run time finds nothing.
std::vector<Entity> detect_person_names_en(std::string_view text,
                                           std::span<const Entity> pii_entities,
                                           std::span<const std::string> known_names,
                                           double threshold);

// Keep (true) or drop for each span [start, end) of `text` in characters: its
// first name-shaped word is scored as the given-name slot, and the span is
// kept when `threshold` <= that score. An empty, reversed or out-of-text span
// scores 0. Each span costs time in proportion to its own length.
std::vector<bool> score_person_candidates_en(std::string_view text,
                                             std::span<const CharSpan> candidates,
                                             std::span<const Entity> pii_entities,
                                             double threshold);

}  // namespace vexil::core
