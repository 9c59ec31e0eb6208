// Places in Chinese text: administrative division names (provinces, cities,
// districts), scored by words of living or working somewhere, the address
// shape that follows them and the identifiers near them.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "entity.hpp"

namespace vexil::core {

// The `location` entities of `text`: each kept name extended back over the
// division names (and their short forms) written right before it, one
// entity per start, in scan order.
std::vector<Entity> regions(std::u32string_view text, std::span<const Entity> evidence);

}  // namespace vexil::core
