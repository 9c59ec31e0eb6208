// Job titles in Chinese text: known titles and words built on a productive
// suffix (工程师, 外卖员, 产品经理), scored by the words that introduce an
// occupation and the identifiers near them.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "entity.hpp"

namespace vexil::core {

// The `job_title` entities of `text`, in start order.
std::vector<Entity> occupation(std::u32string_view text, std::span<const Entity> evidence);

}  // namespace vexil::core
