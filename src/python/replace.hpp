// Python faces of the replace session: one-shot replace() and the
// StructuredRedactor that keeps one session across the cells of a document.
#pragma once

#include <optional>
#include <string_view>

#include "../core/replace.hpp"
#include "frame.hpp"

namespace vexil::py {

extern const Function REPLACE;

PyTypeObject* structured_redactor_type();  // borrowed; created once per process

core::ReplaceSettings replace_settings(std::string_view person_prefix, std::string_view org_prefix,
                                       std::optional<std::string_view> unified_prefix,
                                       core::StringSet keep_whitelist);

// The session's key (replacement -> original) and aliases (fake -> other
// spellings) as new dicts.
Ref key_dict(const core::ReplaceSession& session);
Ref aliases_dict(const core::ReplaceSession& session);

}  // namespace vexil::py
