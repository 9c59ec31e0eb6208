// Chinese person names: candidates grown from surnames, scored on the words
// around them and on personal data nearby, one name kept per start; names the
// caller already knows are found by exact search and always reported.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entity.hpp"

namespace vexil::core {

// Every occurrence of each non-empty known name in `text`, left to right
// without overlap, name by name: `person` entities of confidence 1.0, layer 0.
std::vector<Entity> find_known_names(std::string_view text, std::span<const std::string> names);

// The `person` entities of `text` (layer 0), sorted by start: every
// occurrence of a known name with confidence 1.0, and the generated names
// whose score reaches `threshold`, with their score as confidence.
// `pii_entities` are the personal data already found, read as proximity
// evidence.
std::vector<Entity> detect_person_names_zh(std::string_view text,
                                           std::span<const Entity> pii_entities,
                                           std::span<const std::string> known_names,
                                           double threshold);

}  // namespace vexil::core
