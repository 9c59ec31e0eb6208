// The safety check of a model's answer before its pseudonyms are restored:
// a pseudonym repeated more often than it was sent (injection), one close
// to a way of sending data away (exfiltration), and more reserved-range
// values than were sent (fabrication). It only warns; it never fails.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexil::core {

// The warnings for `llm_output`, the answer to `redacted`, given the key's
// pseudonyms (empty ones are ignored): per pseudonym in byte order its
// injection warning, then its exfiltration warning; the fabrication warning
// last. A text over MAX_INPUT_SIZE gives one warning that nothing was
// checked.
std::vector<std::string> check_restore_safety(std::string_view redacted,
                                              std::string_view llm_output,
                                              std::span<const std::string> pseudonyms);

}  // namespace vexil::core
