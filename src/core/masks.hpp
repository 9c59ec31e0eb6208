// The name and landline masks, and the suffix rule that keeps every label in
// a key unique, so the key can still be inverted. Lengths count characters,
// never bytes.
#pragma once

#include <string>
#include <string_view>

#include "error.hpp"
#include "string_set.hpp"

namespace vexil::core {

std::string mask_name(std::string_view value);

std::string mask_landline(std::string_view value);

// The first of label, label①..label⑳, label(21)..label(9999) not in `used`;
// `used` is left unchanged.
Result<std::string> resolve_collision(std::string_view label, const StringSet& used);

}  // namespace vexil::core
