// Fast-mode redaction: the L1 detection of a text, its parts merged and
// filtered into one entity list, one replace call, and for English the verb
// agreement after redacted first-person pronouns.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "coverage.hpp"
#include "error.hpp"
#include "replace.hpp"

namespace vexil::core {

// The redacted text; the key, aliases and signals are read from `session`,
// a fresh one. `filter` carries the caller's allow and deny lists (its
// self-reference flag is set here from the detection's hints). Fails with a
// detection or replacement error; nothing partial is returned.
Result<std::string> redact_l1(std::string_view text, std::span<const std::string> langs,
                              std::span<const std::string> known_names, TypeFilter filter,
                              ReplaceSession& session, const StringMap<TypeInfo>& type_info,
                              const CustomFakerRegistry* custom_fakers);

}  // namespace vexil::core
